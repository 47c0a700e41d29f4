// Key signatures as the key fields show them: the key byte of a typed tonic
// and the name of a key. The key byte's layout is the one of gKeyByte
// (core/note_names.h).
#pragma once
#include <cstdint>

#include "platform/types.h"

// The program-wide spelling preference for key bytes: bit 0 forces the
// flat side, bit 1 the sharp side (bit 1 wins); 0 leaves the circle of
// fifths to choose. Whoever names a key from a key byte sets it.
extern uint8_t gSpellingPreference;
constexpr uint8_t kPreferFlats = 0x01;
constexpr uint8_t kPreferSharps = 0x02;

// The editing option word; bit 9: a typed tonic is that of a minor key, so
// its key byte is the one of the relative major (three semitones higher)
// marked minor.
extern uint16_t gEditingOptions;
constexpr uint16_t kEditingMinorKey = 0x0200;

// The pitch class 0..11 of a note or an interval, below zero too.
int32_t PitchClassOf(int32_t n);

// The key byte of a pitch class (any integer; taken modulo 12).
uint8_t KeySignatureFromPitchClass(int32_t pitchClass);
// The tonic pitch class (0..11) of the major key of a key byte (bits 0-5
// the position on the circle of fifths).
int32_t KeyTonicFromSignature(uint8_t keyByte);
// The tonic scales start from: that of the major key, three semitones
// lower for a minor key byte.
int32_t ScaleTonicOfSignature(uint8_t keyByte);
// The letter of the major key of the pitch class (any integer; taken
// modulo 12) as that key spells it, into gPascalScratch; gKeyByte is left
// as it was.
StringPtr FormatKeyName(int32_t pitchClass);

// The modes of a key as the key fields name them: 1 major, 2 minor.
constexpr int16_t kModeMajor = 1;
constexpr int16_t kModeMinor = 2;
// The mode's name ("Major", "Minor") into `out`; another number gives the
// empty string. Returns `out`.
StringPtr GetScaleModeString(int16_t mode, StringPtr out);
// The name of the mode the editing option word's minor bit chooses.
StringPtr GetCurrentModeString(StringPtr out);
// The editing option word's minor bit set from a key byte's, so that a
// typed tonic is read in the mode of the key shown.
void SyncModeFromKeySignature(uint8_t key);
