// The undo store: a ring of gUndoLevels + 1 snapshot records in one
// non-relocatable block. Undo works by exchange, not by inverse commands:
// a record holds the state a step may touch, and applying it swaps that
// state with the live song, so the same record applied again is the redo.
// Ring invariant: slots tail .. head-1 (modulo levels + 1) are in use,
// head == tail is the empty ring, and current lies within tail .. head;
// the Undo record is slot current - 1 (slot levels for position 0), the
// Redo record slot current. Every handle a record holds is its own.
#pragma once
#include <cstddef>
#include <cstdint>

#include "model/iterators.h"
#include "model/selection.h"
#include "platform/types.h"

constexpr int32_t kUndoKindNone = -1;
constexpr int32_t kDefaultUndoLevels = 10;
constexpr int16_t kUndoStoreFatalCode = 74;

#pragma pack(push, 1)
struct UndoRecord {
  int32_t kind;                // 0: UndoKind, -1 when the record names no step
  Handle sectionArray;         // 4: section handles by slot, whole-song steps only
  Handle snapshotSection;      // 8: header, lists and selected tracks of the section
  Handle clipboardInfo;        // 12: exchanged with gClipboardInfo
  Handle clipboardData;        // 16: a section block, exchanged with gClipboardSection
  Handle outputs;              // 20: copy of the outputs table with its channels' handles
  Handle pluginPlacements;     // 24: plug-in editor window placements
  TrackSelection selection;    // 28: the tracks the exchange touches
  Handle programNames;         // 44: program-name list of kind 49
  Handle pluginState;          // 48: soft-synth state chunks, when asked for
  uint8_t viewBytes[2];        // 52: the editors' lane kind and channel
  int16_t effectsFrame[4];     // 54: top, left, height, width of the effects window
  uint8_t unused62[68];        // 62: keeps the record at the program's 130 bytes
};
struct UndoStoreHeader {
  int32_t head;     // the slot the next new step takes
  int32_t tail;     // the oldest slot in use
  int32_t current;  // the undo position
};
#pragma pack(pop)
static_assert(sizeof(UndoRecord) == 130);
static_assert(offsetof(UndoRecord, selection) == 28);
static_assert(offsetof(UndoRecord, effectsFrame) == 54);
static_assert(sizeof(UndoStoreHeader) == 12);

extern UndoStoreHeader* gUndoStore;  // the block; the records follow the header
extern int32_t gUndoLevels;

// Record of ring slot 0 .. levels; null without a store or for another slot.
UndoRecord* UndoSlot(int32_t slot);

// (Re)allocates the store for a level count (a changed count loses the
// history). When the block cannot be had it retries with one level, and
// failing that ends the program with the fatal memory message.
OSErr AllocUndoStore(int32_t levels);
// The record of slot current - 1 (the Undo record); null without a store.
UndoRecord* GetCurrentUndoRecord();
// Frees everything the record holds (null: nothing); its kind becomes -1.
void FreeUndoRecord(UndoRecord* record);
// Mode 0 drops the oldest record, mode 1 every record; with refresh the
// audio files no record uses any more are released.
void DropUndoRecords(int32_t mode, bool refresh);
// Starts a new step (dropping the oldest record of a full ring and every
// redo record) and returns its record; null without a store.
UndoRecord* BeginUndoRecord();
// Makes sure the store exists and, when the history is not empty, that the
// Undo record owns a snapshot section.
void PrepareUndoRecordSection();
// Drops the whole history, resets the Edit menu texts and returns the
// current record with its kind -1 (null without a store).
UndoRecord* ClearUndoHistory();
bool CanUndo();
bool CanRedo();
// Where the history stands, and every step begun since that mark dropped
// again (the whole history when the ring has given up older steps since):
// for edits made on a stand-in that is gone once they end.
UndoStoreHeader MarkUndoHistory();
void DropUndoStepsSince(const UndoStoreHeader& mark);

// Whether a record in use holds the current section (its snapshot, a
// section of its section array, or a subsection block one of those refers
// to), and whether the current section is the clipboard's or a record's
// clipboard snapshot: such sections are no part of the live song.
bool UndoRecordsReferSection();
bool UndoRecordsReferClipboard();
// For every record in use, every section it holds becomes current in turn
// and its tracks and subsections are walked with the context.
void ForEachUndoSnapshotTrack(DeepWalkContext* context);
