// Chords voiced for playing: the chord the chord chooser has made current
// at a root pitch, how many tones a voiced chord keeps, and the voicing of
// a stacked chord against the one voiced before it, so that successive
// chords move their voices as little as they can. User-interface thread
// only.
#pragma once
#include <cstdint>

#include "generators/chord_symbols.h"

constexpr int32_t kMaxChordNotes = 12;

// The chord chooser's current chord at root, voiced as VoiceChord voices
// it within 0..127, into pitches; returns how many.
int32_t VoiceCurrentChord(int32_t root, uint8_t pitches[kMaxChordNotes]);

// The program's two chord settings. Voices: 1 to 3 keep that many tones,
// kVoicesAllTones as many as the chord type has steps, above it one fewer
// than the value. Voicing: how VoiceChord places the tones.
extern int16_t gChordVoices;
extern int16_t gChordVoicing;
constexpr int16_t kVoicesAllTones = 4;
constexpr int16_t kVoicingAsBuilt = 1;
constexpr int16_t kVoicingLed = 2;
constexpr int16_t kVoicingRandomOctaves = 3;
constexpr int16_t kVoicingLedRootInBass = 4;

// The last chord VoiceChord voice-led (count 0: none yet); the next one
// aims its voices at it.
extern ChordNotes gPreviousVoicing;

// How many notes a voiced chord of a type with `chordSteps` steps keeps.
int32_t ChordToneCount(int32_t chordSteps);
// Moves the note by -24, -12, 0, 12 or 24 semitones (the middle three twice
// as likely), folded into 0..127 by whole octaves.
void RandomOctaveShift(uint8_t* note);
// Voices a chord as BuildChordNotes stacked it (its first note the root)
// by gChordVoicing (voice leading leads ChordToneCount voices, each on its
// own note), then writes into `out`, lowest first, the notes inside
// low..high, at most ChordToneCount(chordSteps) of them; a chord wholly
// below or above the range moves an octave towards it first. Returns how
// many notes were written.
int32_t VoiceChord(const ChordNotes& chord, int32_t chordSteps, int32_t low, int32_t high,
                   uint8_t out[kChordRecordNotes]);
