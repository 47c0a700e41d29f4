// The generator: the notes of the current track inside the time selection
// turned into eight alternative parts by algorithms drawn at random from a
// table, with the random state recorded before each part and each slot so
// that a set of parts can be drawn again exactly. Also the one output path
// every algorithm writes its events through, and the random choices the
// algorithms share. User-interface thread only.
#pragma once
#include <cstdint>

#include "core/random.h"
#include "generators/generator_settings.h"
#include "model/section.h"
#include "model/track_event.h"
#include "platform/types.h"

constexpr int32_t kGeneratorParts = 8;
constexpr int32_t kGeneratorMaxSlots = 6;
// Seed 0 of a part is taken before the part, seeds 1..6 before its slots.
constexpr int32_t kSeedsPerPart = kGeneratorMaxSlots + 1;
constexpr int32_t kAlgorithmCount = 21;
constexpr uint8_t kNoAlgorithm = 255;
// The algorithm used when none is enabled: Pat 8ths.
constexpr int32_t kPatternEighthsIndex = 13;

// What a run does with the recorded seeds.
constexpr char kGenerateNew = '2';      // draw new seeds
constexpr char kRegenerate = '$';       // replay the stored seeds
constexpr char kGeneratePrevious = '+'; // replay

struct PartSlotEntry {
  Handle events;
  uint8_t reserved[2];
  uint8_t algorithm;  // the algorithm that succeeded; kNoAlgorithm none
  uint8_t flags;      // bits 3-5: the arpeggio shape + 1
};

// A track's generator state (its generatorState handle), zeroed at
// creation.
struct GeneratorState {
  Handle source;         // the track's own events; 0 while idle
  int32_t currentPart;   // -1 none
  int32_t secondCursor;  // -1 none
  int32_t trackEnd;
  int32_t trackNumber;   // -1 none
  int32_t recordStart, recordEnd;
  int32_t selectionStart, selectionEnd;
  Handle parts[kGeneratorParts + 1];  // the eight parts and a scratch copy
  RandomState seeds[kGeneratorParts][kSeedsPerPart];
  PartSlotEntry slots[kGeneratorParts][kGeneratorMaxSlots];
  uint8_t layered[kGeneratorParts];
  uint8_t pitchesUsed[16];  // 128 bits; drum parts mark their pitches
  uint8_t busy;
  int8_t transposition;     // semitones the window's octave buttons moved every list
  uint8_t partIndex;        // the part being generated
  uint8_t replayOnce;
  uint8_t partCount;
};
static_assert(sizeof(GeneratorState::seeds) == 1120);

// The algorithm table: each works on the current track's list inside the
// selection (the walk filters installed for its part and slot) and says
// whether it changed something.
using GeneratorAlgorithm = bool (*)();
struct GeneratorAlgorithmEntry {
  const char* name;
  GeneratorAlgorithm run;
};
extern const GeneratorAlgorithmEntry kGeneratorAlgorithms[kAlgorithmCount];

// ---- The generate step -------------------------------------------------------

// The state a track's generatorState handle holds; null for none (or a
// handle too small to be one).
GeneratorState* GeneratorStateOf(Handle h);
// The current track's state, made when it has none; null when out of memory.
GeneratorState* GetTrackGeneratorState();
void ClearPartSlotEntries(GeneratorState* state);
// The state (or, when 0, the current track's) detached: its track shows
// its own events again, the parts are disposed.
void ResetTrackGenerator(Handle state);
// Before the current track is changed while it holds generated parts:
// asks ("Save?" with the track's name) whether the parts stay; Don't Save
// lets them go and the track shows its own events again.
void ConfirmGeneratorTrackChange();
// -1 for the current track's source list, 1..9 for its part lists, else 0.
int32_t FindGeneratorPartIndex(Handle list);
// Generates the eight parts of the current track over the selection: mode
// kGenerateNew, kRegenerate or kGeneratePrevious; with applyFirst part 0
// goes into the track. Refused (false) without a time selection.
bool GenerateCurrentTrack(char mode, bool applyFirst);
// The generate step for a state whose source is set; 0 or a status.
OSErr GenerateTrackParts(GeneratorState* state, bool applyFirst, char mode);

// A layered part: the selection of the part (the current track's list
// from now on) rebuilt from the slots' results, segment by segment of a
// random pattern of lengths, the slots taking turns; notes repeating
// across a seam are removed.
void MergeSlotsIntoPart(Handle part, const Handle* slots, int32_t count);

// The list's events that start in [from, to) merged into the current
// track's list at `at` (CopyEventsWithin), each note whole: a generated
// note is neither cut at a seam of the collage nor struck again after it.
// The memory status.
OSErr CopyWholeNotesWithin(Handle list, int32_t from, int32_t to, int32_t at);
// The current track (the state's) shows part index (0-7, or 8 the scratch
// list) or, for any other index, its own events; the state's current part follows. True
// when the track's list changed; false too without a source or the part.
bool ShowGeneratorList(GeneratorState* state, int32_t index);
// The part's events put into the track as one undo step; 0 or a status
// (the track as it was).
OSErr ApplyPartToTrack(GeneratorState* state, int32_t part);

// Whether the walk's current event is a note the part's filter accepts.
bool IsAcceptedGeneratorNote();

// The generator window's follow flag: while set (Auto unchecked) no track
// is linked.
extern bool gGeneratorFollowsCurrentTrack;
// The number of the track whose parts the window shows; kNoGeneratorTrack
// none.
constexpr int32_t kNoGeneratorTrack = 255;
extern int32_t gGeneratorTrack;
// Whether the track goes with the generated one: Auto is on and its own
// settings carry the link flag.
bool IsGeneratorLinkedTrack(const Track* track);

// The slot the running algorithm works for, and the slots per part.
extern int32_t gGeneratorSlot;
extern int32_t gGeneratorSlots;
// The chord gap: notes starting within it of each other are one chord
// (one eighth of a sixteenth).
int32_t ChordGap();

// ---- Output path ------------------------------------------------------------

// The song's note lengths in clocks, whole note first.
int32_t NoteLengthClocks(int32_t index);
void BeginGeneratorOutput();
// Adds a generated event (a note's end is clipped to the selection); -50
// for a note of no length or longer than a note holds, else 0 or the
// memory status.
OSErr EmitGeneratedEvent(const EventTemplate& event);
// EmitGeneratedEvent, marking the note's pitch in the pitch set.
OSErr EmitMarkingPitch(const EventTemplate& event);
// Merges what was emitted into the current track; 0 or a status.
OSErr FlushGeneratorOutput();
// Sets bits of the running part slot's entry flags (a drum beat's ghost
// notes, extra hits and rides); nothing outside a generation.
void MarkRunningSlotFlags(uint8_t bits);
void ClearRunningSlotFlags(uint8_t bits);
// The entry flags' bits 3-5: the arpeggio shape + 1 of the slot's run.
constexpr uint8_t kArpShapeBits = 0x38;
constexpr int32_t kArpShapeShift = 3;
// Removes the selection's events the algorithms marked (flag bit 1).
void RemoveMarkedEvents();
// Velocities of the notes emitted since BeginGeneratorOutput.
int32_t EmittedVelocitySum();
int32_t EmittedNoteCount();

// ---- Random choices ---------------------------------------------------------

// An index of the weights whose bit is set in mask, each as likely as its
// weight; total 0 sums them. 0 without a draw when they weigh nothing.
int32_t WeightedPick(const uint8_t* weights, int32_t total, uint32_t mask);
// A note length from the settings' weights over mask.
int32_t PickNoteLength(uint32_t mask);
// A note length suited to the tempo (a random bit decides whether it
// counts); mask 0 is the settings' allowed lengths.
int32_t PickRhythmNoteLength(uint32_t mask);
bool PercentChance(int32_t percent);
// The template's velocity becomes the current note's less d (3..127); the
// next d.
int32_t NextVelocityDelta(int32_t d);
// Clocks per beat, three beats when the bar counts beats in threes.
int32_t GetPulseClocks();
