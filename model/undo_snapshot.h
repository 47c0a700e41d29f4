// Copying the song into undo records: the current section's header and
// lists, its tracks with their data, whole sections, and the outputs table.
// A copy owns every handle it holds: each one is cloned or left 0, never
// shared with the live song, so freeing either side can never free the
// other's data. The first clone that runs out of memory marks the copy
// context failed; every later clone step then only clears its field.
#pragma once
#include <cstdint>
#include <vector>

#include "model/section.h"
#include "model/undo_store.h"
#include "platform/types.h"

// Where a snapshot of a section header records the position it was taken at.
constexpr size_t kPositionWordOffset = offsetof(Section, undoPosition);

// The copy context a RunUndoable... caller owns and hands to the copiers.
struct UndoCopyContext {
  Handle source;       // section the track comes from
  Handle destination;  // section the copy goes to
  int32_t trackIndex;  // index of the track to copy in the source
  int32_t depth;       // subsection nesting of the copy in progress
  uint8_t failed;      // set by the first clone that ran out of memory
};

// Packed position of the current section and track: bits 31-24 the low
// byte of the slot index, 23-16 the track number (the owner of the current
// subsection reference when one is current), 15-8 the subsection reference
// index (64 or more: none), 7-0 the high byte of the slot index.
constexpr uint32_t kEmptySnapshotPosition = 0xFF00;
constexpr int32_t kNoSubsectionRef = 64;
uint32_t PackSectionPosition();
int32_t PositionSlot(uint32_t position);
int32_t PositionTrackNumber(uint32_t position);
int32_t PositionSubsectionRef(uint32_t position);
// The position word a snapshot section keeps in its header (bytes 2-5).
uint32_t GetSectionPositionWord(Handle section);
void SetSectionPositionWord(Handle section, uint32_t position);

// The offsets of the whole track records of a section block, in record
// order; the walk stops at a record that would leave the block, so a
// damaged block is never read past its end.
std::vector<int32_t> TrackRecordOffsets(Handle section);
// The record at an offset from TrackRecordOffsets (valid until the block
// is resized).
Track* TrackRecordAtOffset(Handle section, int32_t offset);

// Clears the header's play-chain and conductor-position pointers, which
// belong to a block that plays, never to a copy.
void ClearSectionRunTimePointers(Section* s);

// Replaces *slot by a copy of its block (0 stays 0); on failure *slot
// becomes 0, the context is marked failed and the error shown once.
void CloneHandleInPlace(Handle* slot, UndoCopyContext* context);
// Appends a copy of track trackIndex of the source section to the
// destination section, with copies of its data and of the subsections it
// refers to. The copy keeps the track's number and end tick; its run-time
// pointers and play state, generator state and event summary are cleared.
void CopyTrackToSection(UndoCopyContext* context);
// A copy of a whole section block (header, lists, tracks and subsections);
// 0 when the context failed. A subsection block owns only the audio data
// its tracks release with it: that is all its copy clones.
Handle CloneSectionForUndo(Handle source, UndoCopyContext* context);

// The record's snapshot section becomes a copy of the current section's
// header and lists, without tracks; its position word is the packed
// position of the current section.
void SnapshotSectionForUndo(UndoRecord* record, UndoCopyContext* context);
// ForEachTrackRecord routine (data: the context): copies the current track
// into the context's destination; non-zero once the context failed.
int32_t SnapshotTrackForUndo(void* data, Track* track);
// A copy of the outputs table with copies of its channels' handles into
// *slot (the current record's outputs slot when null).
void SnapshotOutputsForUndo(UndoCopyContext* context, Handle* slot);

// Frees a section block with its tracks' contents and lists; clears *section.
void FreeSectionBlock(Handle* section);
// Frees an outputs-table copy with its channels' handles; clears *outputs.
void FreeOutputsSnapshot(Handle* outputs);
