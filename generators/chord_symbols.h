// Chord symbols written as text (C, Cm7, F#9/A): the chord type and root
// they name, and the notes a chord type stacks on a root. User-interface
// thread.
#pragma once
#include <cstdint>
#include <string_view>

#include "generators/chord_scale_tables.h"
#include "model/markers.h"

// What a text says as a chord symbol.
enum class ChordSymbolResult : int16_t {
  kChord = 0,            // a chord: its root and type (and bass) are set
  kNotAChordSymbol = 1,  // the text does not start with a note letter
  kUnknownType = 2,      // a root with a type name no table has: the Triad
};

// The chord word (model/markers.h) keeps the key byte of the root's major
// key in its high byte (bit 15 also set while the current scale is the
// minor one) and the chord table id in its low byte.

struct ChordSymbol {
  uint16_t chordWord = 0;
  int32_t rootClass = 0;  // 0..11
  bool hasBass = false;   // a '/' with a note after a known type
  int32_t bassClass = 0;  // 0..11 when hasBass
};

// The chord word of a root pitch class and a chord table id: the key byte
// of the root's major key (bit 15 too while the current scale is the minor
// one) and the id.
uint16_t ChordWordOf(int32_t rootClass, int32_t chordId);

// Parses a chord symbol: a note letter (A-G, either case) with at most one
// '#' or 'b', a chord type name (none: the Triad), and an optional '/'
// with the bass note. The bass is read only after a known, non-empty type
// name. Program settings are left as they were.
ChordSymbolResult ParseChordSymbol(std::string_view text, ChordSymbol* symbol);

// The notes a chord record holds, and how many a chord stacks.
constexpr int32_t kChordRecordNotes = 16;
constexpr int32_t kStackedChordNotes = 8;
struct ChordNotes {
  uint8_t count = 0;
  uint8_t notes[kChordRecordNotes] = {};
};

// Stacks the table's tones upwards from the root until kStackedChordNotes
// notes are placed; a flagged extension tone is left out of its first
// octave and sounds from the next one up. Notes are folded into 0..127 by
// whole octaves.
ChordNotes BuildChordNotes(const IntervalTable& table, int32_t root);

// The chord-name slot of the song model's generator record: the chord
// word, and the bass as its pitch class with bit 7 set (0 without a bass).
int16_t ParseChordName(ConstStringPtr name, uint16_t* chord, uint8_t* bass);
constexpr uint8_t kChordNameBassGiven = 0x80;

// The scale that goes with a chord word's type: the built-in scale made of
// exactly the chord's tones (the dominant seventh, major, minor and minor
// seventh chords have one), else the minor scale for a chord with a minor
// third and no major one, else the major scale.
uint16_t ScaleOfChord(uint16_t chord);
// The chord type for a marker whose chord number is not a chord type: the
// type made of exactly the scale's tones, else the Triad. A chord number
// that is a chord type stays.
uint8_t ChordNumberOfScale(uint16_t scale, uint8_t chord);
