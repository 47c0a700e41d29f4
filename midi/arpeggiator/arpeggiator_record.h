// The eight real-time arpeggiators as records: one fixed-size record per
// slot, a header and 32 pattern pages of 32 steps, the same bytes in memory
// and on disk except for the 16- and 32-bit fields, which memory keeps in the
// host's order and files in big-endian order. The record is also the unit
// of storage, and older, smaller versions are widened when loaded.
//
// The user-interface thread writes the records only while it holds the
// engine lock (the clock thread reads them under that lock), and the records
// hold no pointer: the engine's play state lives beside them.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

constexpr int32_t kArpeggiatorCount = 8;
constexpr uint16_t kArpeggiatorVersion = 12;
// The first version whose first record carries the remote-control list's
// length (header bytes 20-23).
constexpr uint16_t kArpRemoteListVersion = 9;

constexpr int32_t kArpHeaderSize = 84;
constexpr int32_t kArpPageCount = 32;
constexpr int32_t kArpPageSize = 1088;
constexpr int32_t kArpStepCount = 32;
constexpr int32_t kArpStepSize = 32;
constexpr int32_t kArpPageStepsAt = 64;
constexpr int32_t kArpeggiatorRecordSize = kArpHeaderSize + kArpPageCount * kArpPageSize;
static_assert(kArpeggiatorRecordSize == 34900);
static_assert(kArpPageStepsAt + kArpStepCount * kArpStepSize == kArpPageSize);

// Header bytes.
constexpr size_t kArpVersionAt = 0;           // u16, swapped
constexpr size_t kArpPageCountAt = 2;         // u32, swapped: pages in use
constexpr size_t kArpPlayingStepAt = 6;       // the step the engine plays now
constexpr size_t kArpToneDirectionAt = 7;     // the engine's walk through the tones: 1 up, 255 down
constexpr size_t kArpModesAt = 8;             // first record of a block: the two mode bits below
constexpr size_t kArpVelocityStepAt = 9;      // the engine's velocity-step position
constexpr size_t kArpClocksPerQuarterAt = 10; // u32, swapped: resolution of the step lengths
constexpr size_t kArpInLowAt = 14;            // input range: notes outside it are not arpeggiated
constexpr size_t kArpInHighAt = 15;           // 0: no range
constexpr size_t kArpCurrentPageAt = 17;      // the page the Keyboard window shows
constexpr size_t kArpPresenceMaskAt = 18;     // first record of a block or preset: occupied slots
constexpr size_t kArpStartPageAt = 19;        // the page a resynchronisation returns to
constexpr size_t kArpRemoteListLengthAt = 20; // u32, swapped: bytes of the remote list after the records
constexpr size_t kArpRunStateAt = 24;         // 8 bytes never used in memory, zero on disk
constexpr size_t kArpRunStateBytes = 8;
constexpr size_t kArpCurrentIndexAt = 32;     // first record: the current arpeggiator
constexpr size_t kArpOptionsAt = 33;          // root source, keyboard octave, inversion mode
constexpr size_t kArpOutLowAt = 34;           // output range: played notes are folded into it
constexpr size_t kArpOutHighAt = 35;
constexpr size_t kArpCodesAt = 37;            // seven codes
constexpr size_t kArpCodeCount = 7;
// The accompaniment's section list: up to twelve section codes 1-12 from
// the seven codes on (into the header bytes after them), ended by a 0 when
// shorter.
constexpr size_t kArpSectionListBytes = 12;
static_assert(kArpCodesAt + kArpSectionListBytes <= 51);
constexpr size_t kArpAccompanimentBaseAt = 51;
constexpr size_t kArpNameAt = 52;             // NUL-terminated, at most 31 characters
constexpr size_t kArpNameBytes = 32;

// The two mode bits of the first record of a block.
constexpr uint8_t kArpModeRealTimeOn = 0x01;
constexpr uint8_t kArpModeAccompaniment = 0x02;
// Header option bits.
constexpr uint8_t kArpOptionRootFromChord = 0x01;
constexpr uint8_t kArpOptionOctaveShift = 1;  // keyboard octave + 1 in bits 1-4
constexpr uint8_t kArpOptionOctaveMask = 0x1E;
constexpr uint8_t kArpOptionInversionShift = 5;
constexpr uint8_t kArpOptionInversionMask = 0x60;

// Page bytes.
constexpr size_t kPageStepLengthAt = 0;   // u16, swapped: ticks = the note length of the sync index
constexpr size_t kPageSyncAt = 2;         // index into the note-length table
constexpr size_t kPageStepCountAt = 3;    // 1-32
constexpr size_t kPageMethodAt = 4;
constexpr size_t kPageFlagsAt = 5;
constexpr size_t kPageOctavesAt = 6;
constexpr size_t kPageSwingAt = 7;        // percent, 50 straight
constexpr size_t kPageFlamAt = 8;         // signed percent of the step length, -50..50
constexpr size_t kPageVelocityStepsAt = 9;// step velocities repeat every n steps; 0 the whole pattern
constexpr size_t kPageNextAt = 10;        // next page of the chain + 1; 0 repeats
constexpr size_t kPageScaleAt = 11;       // the pattern scale of step runs
constexpr size_t kPagePlayModeAt = 12;    // what the held notes themselves do
constexpr size_t kPageVelocityModeAt = 13;
constexpr size_t kPageFixedPitchesAt = 14;// 12 fixed pitches of the method "Fixed Note"
constexpr size_t kPageFixedPitchCount = 12;
constexpr size_t kPageToneOptionsAt = 31; // bit 5 "All Tones"; bits 2-3 order of chord tones
constexpr size_t kPageReservedAt = 32;    // 32 bytes, zero

// Page methods.
enum ArpMethod : uint8_t {
  kArpMethodUpDown = 0,
  kArpMethodUpDownEdges = 1,
  kArpMethodUp = 2,
  kArpMethodDown = 3,
  kArpMethodChords = 4,
  kArpMethodChordsStaggered = 5,
  kArpMethodFixedNote = 6,
};
// Page flag bits.
constexpr uint8_t kPageFlagRetrigger = 0x01;
constexpr uint8_t kPageFlagLatch = 0x02;
constexpr uint8_t kPageFlagDiatonic = 0x08;
constexpr uint8_t kPageFlagAltFlam = 0x10;
// Page play modes: what the held notes do besides feeding the arpeggiator.
enum ArpPlayMode : uint8_t {
  kArpPlayNone = 0,
  kArpPlayBetween = 1,
  kArpPlayAlways = 2,
  kArpPlayInRangeOnly = 3,
  kArpPlayOutOfRangeOnly = 4,
};
// Page velocity modes.
enum ArpVelocityMode : uint8_t { kArpVelocityRelative = 0, kArpVelocityAbsolute = 1, kArpVelocityKey = 2 };
constexpr uint8_t kPageAllTonesBit = 0x20;
constexpr uint8_t kPageToneOrderShift = 2;
constexpr uint8_t kPageToneOrderMask = 0x0C;

// Step bytes (memory order: the duration word's low byte is byte 4).
constexpr size_t kStepPitchAt = 0;        // i16, swapped
constexpr size_t kStepVelocityAt = 2;     // i16, swapped: 0 the played velocity
constexpr size_t kStepDurationAt = 4;     // u16, swapped: low byte duration code, high byte tone selection
constexpr size_t kStepDurationCodeAt = 4;
constexpr size_t kStepSelectionAt = 5;
constexpr size_t kStepTonesAt = 6;        // i16, swapped: bit n plays tone n + 1
constexpr size_t kStepFlamAt = 8;         // i16, swapped: flam override percent, -99..99
constexpr size_t kStepFirstRunScaleAt = 10;
constexpr size_t kStepSecondRunScaleAt = 11;
constexpr size_t kStepFirstRunTonesAt = 12;
constexpr size_t kStepSecondRunTonesAt = 13;
constexpr size_t kStepPitchCopyAt = 14;
constexpr size_t kStepFlagsAt = 15;
constexpr size_t kStepNoteListAt = 16;    // 8 bytes never used in memory, zero on disk
constexpr size_t kStepNoteListBytes = 8;
constexpr size_t kStepExtraToneAt = 24;   // additional note: tone number 1-16, 0 none
constexpr size_t kStepExtraIntervalAt = 25;// signed semitones above that tone
constexpr size_t kStepSkipMaskAt = 26;    // tones 1-8 not played
constexpr size_t kStepOctaveUpMaskAt = 27;// tones 1-8 an octave up
// The velocities of the step's 2nd to 5th note, 0 the step's velocity.
constexpr size_t kStepNoteVelocitiesAt = 28;
constexpr int32_t kStepNoteVelocityCount = 4;
static_assert(kStepNoteVelocitiesAt + kStepNoteVelocityCount == kArpStepSize);

// Step duration codes.
constexpr uint8_t kStepDurationFull = 0;
constexpr uint8_t kStepDurationSixteenths = 16;  // codes 1-20 last code/16 of the step
constexpr uint8_t kStepDurationLongest = 20;
constexpr uint8_t kStepRest = 21;
constexpr uint8_t kStepTie = 22;
constexpr uint8_t kStepLegato = 23;
// Step tone selections.
enum ArpToneSelection : uint8_t {
  kToneNormal = 0,
  kToneChord = 1,
  kToneLow = 2,
  kToneHigh = 3,
  kToneRandom = 4,
  kToneRandomSingle = 5,
  kToneInversions = 6,
  kToneMask = 7,
};
// The masks the tone popup offers with selection kToneMask, in its order:
// "1", "2", "3", "4", "1+2", "1+3", "1+4", "2+3", "2+4", "3+4".
constexpr int16_t kToneMenuMasks[] = {1, 2, 4, 8, 3, 5, 9, 6, 10, 12};
// The note-length table entries the Sync menu offers, longest first.
constexpr uint8_t kArpSyncChoices[] = {0, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 16, 17};
// Step flag bits.
constexpr uint8_t kStepFirstRunDown = 0x01;
constexpr uint8_t kStepSecondRunDown = 0x02;
constexpr uint8_t kStepFlamOverride = 0x04;
constexpr uint8_t kStepFixedPitch = 0x08;
constexpr uint8_t kStepFirstRunChord = 0x10;
constexpr uint8_t kStepSecondRunChord = 0x20;

// Page defaults.
constexpr uint8_t kArpDefaultSync = 9;  // an eighth
constexpr uint8_t kArpDefaultStepCount = 16;
constexpr uint8_t kArpStraightSwing = 50;
constexpr uint8_t kArpChromaticScale = 3;
constexpr uint8_t kArpTopKey = 127;

struct Arpeggiator {
  uint8_t bytes[kArpeggiatorRecordSize];
};
// One pattern page and one of its steps as they lie in the record (and in
// the pattern clipboard): ArpPage and ArpStep give their bytes in place.
struct ArpeggiatorStep {
  uint8_t bytes[kArpStepSize];
};
struct ArpeggiatorPage {
  uint8_t bytes[kArpPageSize];
};
static_assert(sizeof(ArpeggiatorStep) == kArpStepSize && sizeof(ArpeggiatorPage) == kArpPageSize);

// The slots: slot 0 always holds a record with static storage, slots 1-7
// are created on first use and live until the program ends. The clock thread
// reads the pointers.
extern std::atomic<Arpeggiator*> gArpeggiatorSlots[kArpeggiatorCount];
// The arpeggiator the Keyboard window shows; the clock thread's key scan
// reads it too (the arrow keys turn the current one's page).
extern std::atomic<int32_t> gCurrentArpeggiatorIndex;
// The record the Keyboard window shows and edits: the slot of
// gCurrentArpeggiatorIndex, read at each use so that whatever changes the
// index (a selection, a song read, a reset) needs no second value kept in
// step with it. Null while that slot is empty.
struct CurrentArpeggiatorRecord {
  Arpeggiator* get() const;
};
extern const CurrentArpeggiatorRecord gCurrentArpeggiator;
// Accompaniment mode: every arpeggiator takes the first one's input range
// and current page.
extern uint8_t gAccompanimentMode;
// The Keyboard window's "Real Time Arpeggiator On": the arpeggiators play
// what their inputs hold. Read by the clock and input threads.
extern std::atomic<uint8_t> gRealTimeArpOn;

// Field access in memory order.
uint8_t* ArpPage(Arpeggiator* record, int32_t page);
const uint8_t* ArpPage(const Arpeggiator* record, int32_t page);
uint8_t* ArpStep(uint8_t* page, int32_t step);
const uint8_t* ArpStep(const uint8_t* page, int32_t step);
uint16_t ArpVersion(const Arpeggiator* record);
int32_t ArpPageCount(const Arpeggiator* record);
int16_t StepWord(const uint8_t* step, size_t at);
void SetStepWord(uint8_t* step, size_t at, int16_t value);
uint16_t PageStepLength(const uint8_t* page);

// Converts the swapped fields between memory and file order; `inMemoryOrder`
// says which order the record arrives in (the version and page count are
// read before or after their swap accordingly). The record holds `size`
// bytes: a field past them is left alone.
void SwapArpeggiatorRecord(uint8_t* record, int32_t size, bool inMemoryOrder);

// The slot's record, created when the slot is empty; null when it cannot be
// created. User-interface thread.
Arpeggiator* NewArpeggiator(int32_t slot);
// Gives a page its defaults: steps zeroed, the header fields of a new record
// set; with `full` the name is cleared too.
void InitializePatternPage(Arpeggiator* record, int32_t page, bool full);
// Makes a stored record (memory order, `size` bytes of its version's layout)
// the content of slot n (n < 0: the current slot), widening older versions.
// The slot's record, or null when the slot cannot be created.
Arpeggiator* LoadArpeggiatorRecord(const uint8_t* stored, int32_t size, int32_t slot);
// Gives the record at least `count` pages (at most kArpPageCount), the
// pages added with their defaults. The caller need not hold the engine lock.
void EnsurePatternPages(Arpeggiator* record, int32_t count);
// The note length of a sync index (into the note-length table) at a
// resolution.
uint16_t SyncLength(uint8_t sync, int32_t clocksPerQuarter);
// Every used page's step length from its sync index at the resolution.
void RecomputeStepLengths(Arpeggiator* record, int32_t clocksPerQuarter);
// Bit i set when slot i holds a record the song uses.
uint8_t GetArpeggiatorPresenceMask();
// A page's method; the first time a page becomes "Fixed Note" without
// pitches it gets a drum kit's common notes and plays all its tones.
void SetPageMethod(Arpeggiator* record, int32_t page, uint8_t method);
// Rotates the used steps of a page one place: left moves step 0 to the
// last used step, right the last used step to step 0. The caller holds the
// engine lock.
void RotatePatternSteps(Arpeggiator* record, int32_t page, bool left);
// Gives every existing slot its defaults, creating slot 0 (a new document).
void ResetArpeggiators();
