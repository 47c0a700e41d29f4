// Undoable operations. The snapshot is complete before the operation runs:
// the outputs table is copied before the operation too, so an operation
// that edits the outputs itself is undone as well.
#include "model/undo_wrappers.h"

#include <algorithm>
#include <cstring>

#include "core/engine_lock.h"
#include "core/memory_helpers.h"
#include "core/user_feedback.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/iterators.h"
#include "model/plugins_hooks.h"
#include "model/position_record.h"
#include "model/section.h"
#include "model/selection_range.h"
#include "model/track_outputs.h"
#include "model/undo_store.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {

// Clearing the history first also drops the step just begun, so a partly filled snapshot cannot be
// undone later.
void RefuseForMemory() {
  ClearUndoHistory();
  ReportAppMessage(kUndoMemoryMessage);
}

// Begins a step and copies the current section's header, lists and
// selected tracks into it; false (the history cleared and the message
// shown) when memory ran out.
bool TakeUndoSnapshot(UndoCopyContext* context, bool withPluginState) {
  *context = UndoCopyContext{};
  // Without a current section no step is begun, the history stays and no message appears, so a
  // false result does not always mean that memory ran out.
  if (gCurrentSection == nullptr) return false;
  UndoRecord* record = BeginUndoRecord();
  if (record == nullptr || record->snapshotSection == 0) {
    RefuseForMemory();
    return false;
  }
  // The record is packed, so the hook gets the address of a local and the field is read and
  // written by value.
  Handle placements = record->pluginPlacements;
  gPluginHost.CapturePluginWindowPlacements(&placements);
  record->pluginPlacements = placements;
  StoreSelectionInSection();
  {
    // The clock writes the section's and the tracks' play fields on every
    // tick while a song plays: the copy is taken between two of its steps.
    EngineEditScope edit;
    // The header copy has to come first: SnapshotTrackForUndo appends each track to the section
    // this call leaves in the record.
    SnapshotSectionForUndo(record, context);
    if (!context->failed) {
      SaveUndoLocators(record);
      context->destination = record->snapshotSection;
      ForEachTrackRecord(SnapshotTrackForUndo, context, true);
    }
  }
  if (!context->failed && withPluginState) {
    Handle state = NewHandleChecked(0);
    if (state == 0) {
      context->failed = 1;
    } else {
      // The walk may replace the handle in the local, so the record takes it only afterwards.
      ForEachTrackRecord(gPluginHost.SavePluginStateForUndo, &state, true);
      record->pluginState = state;
    }
  }
  if (!context->failed) return true;
  RefuseForMemory();
  return false;
}

// Overwrites only the selection in the section's header. A zero handle or a block shorter than a
// header is passed over.
void StoreSelectionCopy(Handle section, const TrackSelection& selection) {
  if (section == 0 || TbHandleSize(section) < kSectionHeaderSize) return;
  std::memcpy(static_cast<Section*>(TbHandleDeref(section))->trackSelection, &selection, sizeof selection);
}

}  // namespace

// Must run while gTrackSelection still holds the step's own set, because the record's selection
// decides which tracks the exchange touches.
void SaveUndoLocators(UndoRecord* record) {
  record->selection = gTrackSelection;
  record->viewBytes[0] = gLaneKind;
  record->viewBytes[1] = gCurrentChannel;
}

// A null operation counts as success and begins no step. Otherwise 0 means the operation was not
// run; what the operation itself achieves is not reported.
uint8_t RunUndoableOperation(UndoCopyContext* context, UndoOperation operation, bool withPluginState) {
  if (operation == nullptr) {
    context->failed = 0;
    return 1;
  }
  if (!TakeUndoSnapshot(context, withPluginState)) return 0;
  operation();
  context->failed = 0;
  return 1;
}

uint8_t RunUndoable(UndoOperation operation) {
  UndoCopyContext context{};
  return RunUndoableOperation(&context, operation, false);
}

uint8_t RunUndoableWithSelection(UndoOperation operation, const TrackSelection* selection) {
  // Taken by value because the set is needed again after the operation, which may have changed
  // what the pointer refers to.
  const TrackSelection chosen = *selection;
  const TrackSelection saved = gTrackSelection;
  gTrackSelection = chosen;
  const uint8_t taken = RunUndoable(operation);
  gTrackSelection = saved;
  if (taken && operation != nullptr) {
    // The global selection is already back, but both headers get the chosen set. The record is
    // looked up anew since the operation may have cleared the history; StoreSelectionCopy skips a
    // zero snapshot handle.
    if (const UndoRecord* record = GetCurrentUndoRecord()) StoreSelectionCopy(record->snapshotSection, chosen);
    StoreSelectionCopy(gCurrentSectionHandle, chosen);
  }
  return taken;
}

// Track 10 gives first = last = 10 and bits[1] = 1 << 2 = 4. A number out of range leaves every
// bit clear, yet the operation still runs as a step.
uint8_t RunUndoableCurrentTrack(UndoOperation operation) {
  TrackSelection selection{};
  const int32_t number = gCurrentTrackNumber;
  if (number >= 0 && number <= kMaxTrackNumber) {
    selection.first = uint8_t(number);
    selection.last = uint8_t(number);
    selection.bits[number / 8] = uint8_t(1u << (number % 8));
  }
  return RunUndoableWithSelection(operation, &selection);
}

namespace {

// What CallWithTrackSetReset runs once the snapshot is taken.
struct TrackSetReset {
  // An UndoOperation takes no argument, so the operation and the set to restore travel through
  // this one instance, which must be filled before RunUndoable is called.
  UndoOperation operation;
  TrackSelection kept;
} gTrackSetReset{};

void RestoreTrackSetThenOperate() {
  gTrackSelection = gTrackSetReset.kept;
  StoreSelectionCopy(gCurrentSectionHandle, gTrackSetReset.kept);
  gTrackSetReset.operation();
}

}  // namespace

uint8_t CallWithTrackSetReset(UndoOperation operation) {
  const TrackSelection kept = gTrackSelection;
  // The step's own set stays empty: its undo then exchanges no track.
  TrackSelection none{};
  // With first 255 above last 0 the range is empty as well as the bits; a zeroed set would still
  // span track 0.
  none.first = UINT8_MAX;
  gTrackSelection = none;
  gTrackSetReset = {operation, kept};
  // Null is passed on as null, so that RunUndoable takes no step and the wrapper never calls a
  // null pointer.
  const uint8_t taken = RunUndoable(operation != nullptr ? RestoreTrackSetThenOperate : nullptr);
  gTrackSelection = kept;
  StoreSelectionCopy(gCurrentSectionHandle, kept);
  // The header copied into the step shows the user's selection too.
  if (taken && operation != nullptr)
    if (const UndoRecord* record = GetCurrentUndoRecord()) StoreSelectionCopy(record->snapshotSection, kept);
  return taken;
}

// Any refusal comes back as kErrMemFull, a missing current section included, and then the editors
// are not marked.
OSErr RunUndoableAllTracks(UndoOperation operation) {
  TrackSelection selection{};
  selection.first = 0;
  selection.last = kMaxTrackNumber;
  std::memset(selection.bits, 0xFF, sizeof selection.bits);
  if (!RunUndoableWithSelection(operation, &selection)) return kErrMemFull;
  gEditors.MarkEditorSlotsDirty();
  return noErr;
}

namespace {

// The operation of a step with the outputs table, run once the tracks are
// in the step: the table is copied into it, then the caller's operation.
UndoOperation gOperationAfterOutputs = nullptr;
// RunUndoable reports success once CopyOutputsThenOperate has run, even if the table copy failed
// in it; this flag carries that failure to the callers.
bool gOutputsCopied = false;

void CopyOutputsThenOperate() {
  UndoCopyContext context{};
  SnapshotOutputsForUndo(&context, nullptr);
  gOutputsCopied = !context.failed;
  if (!gOutputsCopied) {
    RefuseForMemory();
    return;
  }
  gOperationAfterOutputs();
}

}  // namespace

OSErr RunUndoableAllTracksAndOutputs(UndoOperation operation) {
  if (operation == nullptr) return noErr;
  gOperationAfterOutputs = operation;
  gOutputsCopied = false;
  const OSErr status = RunUndoableAllTracks(CopyOutputsThenOperate);
  gOperationAfterOutputs = nullptr;
  // A noErr status with the flag still false means the tracks were copied but the outputs were
  // not, so the operation never ran.
  return status == noErr && !gOutputsCopied ? kErrMemFull : status;
}

uint8_t RunUndoableWithOutputs(UndoOperation operation) {
  if (operation == nullptr) return 1;
  gOperationAfterOutputs = operation;
  gOutputsCopied = false;
  const uint8_t taken = RunUndoable(CopyOutputsThenOperate);
  gOperationAfterOutputs = nullptr;
  return taken != 0 && gOutputsCopied ? 1 : 0;
}

uint8_t RunUndoableKeepLocators(UndoOperation operation) {
  if (operation == nullptr) return 1;
  const TrackSelection savedSelection = gTrackSelection;
  PositionRecord start;
  PositionRecord end;
  // Read before the range is reset below; these values go into the snapshot header and back into
  // the live song.
  GetSelectionLocators(&start, &end);
  ResetRangeAndRefreshWindow(true);
  SelectAllTracks();
  UndoCopyContext context{};
  bool taken = TakeUndoSnapshot(&context, false);
  if (taken) {
    SnapshotOutputsForUndo(&context, nullptr);
    if (context.failed) {
      RefuseForMemory();
      taken = false;
    }
  }
  if (taken) {
    const UndoRecord* record = GetCurrentUndoRecord();
    auto* snapshot = static_cast<Section*>(TbHandleDeref(record->snapshotSection));
    // The header was copied with all tracks selected and the range reset, so the user's selection
    // and range are patched in. The record's own selection keeps all tracks, which the exchange
    // needs.
    std::memcpy(snapshot->trackSelection, &savedSelection, sizeof savedSelection);
    // The header keeps its range in samples or in ticks, depending on its own flag, so the
    // matching half of each locator is stored.
    const bool samples = (snapshot->playFlags & kSectionLocatorMode) != 0;
    snapshot->selectionStart = samples ? int32_t(start.sample) : start.tick;
    snapshot->selectionEnd = samples ? int32_t(end.sample) : end.tick;
    operation();
  }
  // Runs after a refusal too, since selection and range were changed before the snapshot was
  // tried.
  gTrackSelection = savedSelection;
  SetSelectionLocators(&start, &end);
  return taken ? 1 : 0;
}

uint8_t RunUndoableOnAllSections(UndoOperation operation, bool withOutputs) {
  if (operation == nullptr) return 1;
  UndoRecord* record = BeginUndoRecord();
  if (record == nullptr) return 0;
  const int32_t count = SectionSlotCount();
  const Handle array = NewHandleChecked(count * int32_t(sizeof(Handle)));
  if (array == 0) {
    ClearUndoHistory();
    return 0;
  }
  // The record owns the array before it is filled, so the failure path below needs no dispose of
  // its own.
  record->sectionArray = array;
  // Replaces the 0xFF00 of a new snapshot section, which would read as slot 0, track 0 and no
  // subsection.
  if (record->snapshotSection != 0) SetSectionPositionWord(record->snapshotSection, PackSectionPosition());
  UndoCopyContext context{};
  for (int32_t i = 0; i < count && !context.failed; ++i) {
    const Handle copy = CloneSectionForUndo(gSectionHandles[i], &context);
    // The array is dereferenced after the clone, whose allocations may move blocks. Entry i
    // belongs to slot i: with 4-byte handles, slot 2 is at offset 8.
    StoreField<Handle>(TbHandleDeref(array), size_t(i) * sizeof(Handle), copy);
  }
  if (!context.failed && withOutputs) SnapshotOutputsForUndo(&context, nullptr);
  if (context.failed) {
    ClearUndoHistory();
    return 0;
  }
  operation();
  return 1;
}
