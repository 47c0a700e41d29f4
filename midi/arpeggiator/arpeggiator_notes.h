// What one arpeggiator step sounds: which of the held tones it takes (its
// tone selection, mask, inversion and additional note), how each note is
// transposed and folded into the output range, how loud and how long it
// plays, and how a flam spreads the notes' starts. Pure functions over the
// page bytes: the clock thread calls them, the tests compute with them.
#pragma once
#include <cstdint>

#include "model/midi_bytes.h"

constexpr int32_t kTopPitch = kMidiDataMask;
// The tones a step chooses from: held notes with their octaves, ascending.
constexpr int32_t kArpToneCapacity = 48;
// The notes one step sends.
constexpr int32_t kArpStepNoteCapacity = 16;
// The tones the inversion masks and the tone masks of a step can name.
constexpr int32_t kArpMaskedTones = 8;

struct ArpTones {
  int32_t count = 0;
  uint8_t pitch[kArpToneCapacity] = {};
  uint8_t velocity[kArpToneCapacity] = {};
};
// Appends a tone unless the list is full or holds the pitch already.
void AddTone(ArpTones* tones, uint8_t pitch, uint8_t velocity);
void SortTones(ArpTones* tones);

struct ArpNote {
  uint8_t pitch;
  uint8_t velocity;
  int32_t length;
};

// Where the fill of a tone mask walks next through the held tones, kept
// from step to step while a pattern plays.
struct ArpChordWalk {
  int32_t index = 0;
  int32_t direction = 1;
};
// The page's order of chord tones: what the bits of a tone mask beyond
// the held tones add.
enum ArpToneOrder : uint8_t {
  kToneOrderAsPlayed = 0,  // nothing
  kToneOrderFill = 1,      // the highest held tone
  kToneOrderUp = 2,        // the walk's next tone up, round again
  kToneOrderUpDown = 3,    // the walk's next tone up and back down
};

// One step as the engine plays it.
// A random step's word: bit 0 set, it plays a chord of the tones the mask
// above it names (7 bits); otherwise (or when the mask names none held) one
// tone, picked by the bits from 8 on.
constexpr uint32_t kRandomChordBit = 0x01;
constexpr int32_t kRandomMaskShift = 1;
constexpr uint32_t kRandomMaskBits = 0x7F;
constexpr int32_t kRandomPickShift = 8;

struct StepContext {
  const uint8_t* page;
  int32_t step;            // index within the page
  int32_t stepCount;
  int32_t stepLength;      // this step's swung length
  int32_t baseLength;      // the page's step length
  int32_t followingLengths;// the tie steps after it
  int32_t chainRestLength; // the pages after this one up to its chain's last page
  uint8_t outLow;
  uint8_t outHigh;
  int32_t nextToneIndex;   // the method's next tone for a "Normal" step; -1 none
  uint32_t random;         // a fresh random word for the random selections (below)
  bool hasRunPitch;        // the step's run gives its pitch offset this time
  int32_t runPitch;
  int32_t root;            // pitch class the step pitches count degrees from
  const uint8_t* pageScale;// the page's pattern scale (kRunScaleBytes); null: the twelve semitones
  ArpChordWalk* chordWalk; // the fill's walk; null: the fill starts from the lowest tone
};

// One move of a walk through `count` places in a page's method: method 0
// turns at either end without playing the end place twice (one place
// repeats), method 1 turns and plays each end place twice, any other goes
// round past either end in its direction. The direction (1 forward, -1
// backward) is read and, at a turn, changed.
int32_t NextStepIndex(uint8_t method, int32_t step, int32_t count, int32_t* direction);
// The notes of the step (at most kArpStepNoteCapacity); 0 for a rest or a
// tie, or when no tone is held.
int32_t ChooseStepNotes(const StepContext& context, const ArpTones& tones, ArpNote* notes);
// The semitones a step pitch moves a tone by: the pitch itself while the
// scale (byte 0 its degree count, then the degrees' sizes; null or 0 the
// twelve semitones) is chromatic and Diatonic is off; otherwise the pitch
// counts degrees from the tone's place above the root, through the scale's
// degrees, or with Diatonic on a chromatic scale through the built-in
// table that keeps each tone's steps in the major mode around it.
int32_t StepPitchSemitones(int32_t tone, int32_t pitch, int32_t root, const uint8_t* scale, bool diatonic);
// The pitch class of the tonic of a key byte's circle-of-fifths position.
int32_t KeyRootPitchClass(uint8_t keyByte);
// A pitch moved by whole octaves into low..high.
int32_t FoldIntoRange(int32_t pitch, int32_t low, int32_t high);
// The velocity of a step velocity and a played one in the page's mode.
uint8_t StepVelocity(int32_t stepVelocity, int32_t played, uint8_t mode);
// The length of a note of the duration code over `length` ticks (the step
// and its ties): 0 the whole, 1-20 code/16 of it, legato the rest of the
// page and of its chain up to the chain's last page, less a tick. At least 1.
int32_t NoteLength(uint8_t code, int32_t length, const StepContext& context);
// The flam of a step in percent of the page's step length: its own
// override, else the page's, turned round on odd steps under Alt Flam.
int32_t StepFlamPercent(const uint8_t* page, const uint8_t* step, int32_t stepIndex);
