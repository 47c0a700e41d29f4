// Track loops: a track's loop record lists loops, each repeating the ticks
// start .. end - 1 a number of times (0: endlessly), sorted by start; a
// track without a record can loop over its own length (play flag bit 6).
// The record is a block owned by the track (Track 224). Its run-time fields
// keep indexes and byte offsets, never addresses, so the record can be stored
// and copied as it is. Counts read from a block are always bounded by what
// the block holds.
#pragma once
#include <cstddef>
#include <cstdint>

#include "model/section.h"
#include "platform/types.h"

#pragma pack(push, 1)
struct LoopEntry {
  int32_t passStart;         // 0: run time, first tick of the current pass
  int32_t start;             // 4
  int32_t end;               // 8: the loop repeats start .. end - 1
  int32_t reserved12;        // 12
  int32_t count;             // 16: 0 = endlessly
  int32_t pass;              // 20: run time, number of the current pass
  int32_t spanEnd;           // 24: start + (end - start) x count, 0x7FFFFFFF endless
  int32_t startEventOffset;  // 28: run time, byte offset of the first event at or after start
  int32_t endEventOffset;    // 32: run time, the same for end
  uint8_t runTime[12];       // 36
};
struct LoopRecordHeader {
  int32_t currentEntry;  // 0: run time, index of the entry in force
  int32_t reserved4;     // 4
  int32_t count;         // 8
  int32_t trackEnd;      // 12: the track's end while looping
};
#pragma pack(pop)
static_assert(sizeof(LoopEntry) == 48);
static_assert(offsetof(LoopEntry, spanEnd) == 24);
static_assert(sizeof(LoopRecordHeader) == 16);

constexpr int32_t kLoopRecordHeaderSize = 16;
constexpr int32_t kLoopEntrySize = 48;
constexpr int32_t kNewLoopRecordSize = kLoopRecordHeaderSize + 2 * kLoopEntrySize;
constexpr int32_t kEndlessSpan = 0x7FFFFFFF;

// The header and entries of a loop record block, with the entry count
// bounded by the block; an invalid block gives a view without entries.
struct LoopRecordView {
  LoopRecordHeader* header;
  LoopEntry* entries;
  int32_t count;
  int32_t capacity;
};
LoopRecordView ViewLoopRecord(Handle record);

struct LoopParameters {
  int32_t start;
  int32_t end;
  int32_t count;
};

void ComputeLoopSpan(LoopEntry* entry);
// The tick inside the loop that plays at the tick; sets the entry in force,
// its pass and, for a looping track, the track's end and the event offsets.
int32_t SeekLoopPosition(Track* track, int32_t tick);
// For the current track: SeekLoopPosition with a loop record, else the tick
// folded into the track's own length.
int32_t LoopPositionOf(int32_t tick);
void SetTrackPlayStart(int32_t tick);
void PrepareTrackPlayPosition(int32_t* playTick);

// 1 when the record could not be made or grown (the memory alert shown).
int32_t AddLoopEntry(const LoopParameters* parameters, Track* track);
void SetLoopEntry(int32_t end, int32_t start, int32_t count, int32_t entryIndex, bool keepFollowing);
void RemoveLoopRecord();
void DeleteLoopsInRange(int32_t rangeStart, int32_t rangeEnd, bool whole);
void DeleteLoopsOfSelectedTracks(int32_t rangeStart, int32_t rangeEnd);
using LoopEntryFn = int32_t (*)(void* data, LoopEntry* entry);
void ForEachLoopEntry(LoopEntryFn fn, void* data);

// A ForEachLoopEntry callback (data: the factor, a double): an entry that
// starts in the edit selection is scaled around the selection start.
int32_t ScaleLoopEntry(void* factor, LoopEntry* entry);
// Time inserted (delta > 0) or deleted (delta < 0) at the selection start; a
// deletion removes the selection.
void ShiftLoops(int32_t delta);

struct LoopPaste {
  int32_t position;  // tick where the pasted data starts
  int32_t length;    // ticks pasted
};
// Adds the entries of another loop record, taken from tick 1 of the pasted
// data, to the current track at the paste position, each limited to the
// pasted length.
int32_t MergeLoopRecord(Handle record, const LoopPaste* paste);
// Turns the current track's loops into real events.
OSErr UnrollLoops();
