// Note names: a MIDI note spelled in the current key (C#4, Bb3, Cb4...) and a
// typed note name or number read back. The octave written is always that of
// the pitch (n / 12), never that of the letter, so a name reads back as the
// note it was made from.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The current key as the note names see it: the circle-of-fifths position
// (0 C, 1 G ... 11 F) in the low 6 bits, bit 6 for keys spelled with flats,
// bit 7 for minor keys. Whoever makes a key current stores it here.
extern uint8_t gKeyByte;
constexpr uint8_t kKeyPositionMask = 0x3F;
constexpr uint8_t kKeyFlatSide = 0x40;
constexpr uint8_t kKeyMinor = 0x80;

// n / 12 of the last note spelled.
extern int16_t gNoteOctave;

// Option bits saved with the preferences; bit 2: note 60 is C4 (else C3).
// The byte carries three more settings: the track selection synced between
// windows (bit 0), overlapping notes kept in order (bit 1), and AIFF as the
// audio files' default type (bit 7).
extern uint8_t gNoteNameOptions;
constexpr uint8_t kNoteNameMiddleCIsC4 = 0x04;
constexpr uint8_t kNoteNameSyncTrackSelection = 0x01;
constexpr uint8_t kNoteNameOverlapInOrder = 0x02;
constexpr uint8_t kNoteNameAiffDefault = 0x80;

// Accidentals ever typed: bit 0 a flat, bit 1 a sharp. Never cleared here.
extern uint8_t gTypedAccidentals;
constexpr uint8_t kTypedFlat = 0x01;
constexpr uint8_t kTypedSharp = 0x02;

// Spelling modes: by the key, one sharp, one flat, by the key again, two
// sharps, two flats. Any other value spells by the key. A mode whose
// accidental cannot name the pitch (one sharp on D) spells by the key too.
constexpr int16_t kSpellByKey = 0;
constexpr int16_t kSpellSharp = 1;
constexpr int16_t kSpellFlat = 2;
constexpr int16_t kSpellDoubleSharp = 4;
constexpr int16_t kSpellDoubleFlat = 5;

// The letter and accidentals of note n (0..127) into out; sets gNoteOctave.
StringPtr FormatNoteLetter(StringPtr out, int16_t n, int16_t mode);
// The name with its octave ("C4", "C-1"); a null out writes gPascalScratch.
StringPtr FormatNoteName(StringPtr out, int16_t n, int16_t mode);

// The pitch class 0..11 of a typed letter with its accidentals. *rest (when
// given) points at the first byte of the text after them, inside the text;
// *accidental (when given) is the spelling mode typed (0, 1, 2, 4 or 5).
// Letters after G count as C.
int16_t ParseNoteLetter(ConstStringPtr text, const uint8_t** rest, int16_t* accidental);
// A typed note: "" gives 0, digits give their number unchecked ("200" is
// 200), a name gives its note folded into 0..127 by whole octaves.
int32_t ParseNoteName(ConstStringPtr text, int16_t* accidental);
// A note number moved into the MIDI range by whole octaves, so the pitch
// class survives: notes below 0 land in 0..11, notes above 127 in 116..127.
int32_t FoldNoteIntoMidiRange(int32_t note);
// The longest note name typed: a letter, two accidentals and the octave
// "-1".
constexpr int16_t kNoteNameCharacters = 5;
// ParseNoteName for a value stored as a MIDI data byte: out of 0..127 it is
// clamped with a beep.
uint8_t ParseMidiNoteName(ConstStringPtr text, int16_t* accidental);
