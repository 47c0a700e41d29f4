// The chords the arpeggiators recognise in the held notes and the voicing
// an accompaniment plays them in. The clock thread recognises against a
// table of chord-type masks the generators publish at start-up (in the
// order their chord names try them); nothing here allocates or waits.
#pragma once
#include <atomic>
#include <cstdint>

#include "midi/arpeggiator/arpeggiator_notes.h"

constexpr int32_t kArpChordTypeCapacity = 64;
// Bit i of a chord mask: a tone i semitones above the root.
struct ArpChordTypes {
  uint16_t masks[kArpChordTypeCapacity] = {};
  std::atomic<int32_t> count{0};  // stored after the masks
};
extern ArpChordTypes gArpChordTypes;
// Publishes the chord types (at most kArpChordTypeCapacity), in the order
// recognition tries them. User-interface thread, before the arpeggiators
// play or while none does.
void PublishArpChordTypes(const uint16_t* masks, int32_t count);

struct ArpChord {
  int32_t root;   // pitch class
  uint16_t mask;  // the chord type's mask
};
// The chord the tones form: every root among the held pitch classes, from
// the lowest tone's up, against every type that holds all of them; the
// type that adds the fewest tones wins, the earlier root and type at a tie.
// False for fewer than two pitch classes or when no type holds them.
bool RecognizeChord(const ArpTones& tones, ArpChord* chord);

// The accompaniment voicing of a recognised chord, into `out`: the root in
// the octave from note 36 (an octave higher when that lies below the lowest
// accompaniment note, 38 when 0), then the chord's tones upward from a
// semitone or two above it (two for chords of four tones or more), each
// once a pass, until the chord's size (at least three tones) times the
// octaves + 1 are placed. Every tone takes `velocity`. An empty mask, or
// one of the root and its fifth, is a major triad.
//
// The inversion modes climb: whenever the voicing's lowest note lies below
// `lowLimit` the notes placed so far are dropped, so the chord inverts
// until its lowest note reaches the limit. "Closest pitches" then moves one
// note by an octave toward the centre of the last chord (`*lastCentre`, 0
// none) when that brings the centre nearer, and keeps the new centre.
enum ArpInversionMode : uint8_t { kInvertNone = 0, kInvertOutsideRange = 1, kInvertClosest = 2 };
struct ArpVoicing {
  int32_t octaves = 0;
  int32_t lowest = 0;     // the lowest accompaniment note; 0: 38
  uint8_t inversion = kInvertNone;
  int32_t lowLimit = 0;
  int32_t* lastCentre = nullptr;
};
void VoiceAccompanimentChord(const ArpChord& chord, const ArpVoicing& voicing, uint8_t velocity, ArpTones* out);
