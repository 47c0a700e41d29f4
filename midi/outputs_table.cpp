// The outputs table's block, its counts, its resizing and its walks. Every
// lookup is checked against the records the block really holds, so an
// output index from a damaged song never reads past the table.
#include "midi/outputs_table.h"

#include <cstring>

#include "midi/tick_scheduler_conductor.h"
#include "core/memory_helpers.h"
#include "model/track_outputs.h"
#include "docs/default_device_type.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"

Handle gOutputsHandle = 0;
OutputChannel* gOutputs = nullptr;
int32_t gMainOutputCount = 0;
int32_t gAuxChannelCount = 0;
int32_t gCurrentOutputIndex = 0;
int32_t gOutputSlotIndex = 0;

namespace {
constexpr uint8_t kMasterDefaultPort = 0;

// Creates the block on first use, otherwise resizes it. It doesn't update gOutputs, which may
// point at the old place afterwards; SetOutputCount takes it again.
OSErr ResizeTable(int32_t records) {
  if (gOutputsHandle == 0) {
    gOutputsHandle = NewHandleChecked(records * kOutputChannelSize);
    return gOutputsHandle != 0 ? noErr : kErrMemFull;
  }
  // A locked block cannot grow past its room: the table is unlocked around
  // the resize and locked again where it then lies.
  TbHandleUnlock(gOutputsHandle);
  const OSErr status = SetHandleSizeChecked(gOutputsHandle, records * kOutputChannelSize);
  TbHandleLock(gOutputsHandle);
  return status;
}

// Applies the master record's volume to the master channel and the engine.
void ApplyMasterVolume() {
  if (const OutputChannel* master = GetMasterOutput()) SetMasterVolume(master->volume, false);
}
}  // namespace

int32_t OutputRecordCount() {
  if (gOutputs == nullptr || gOutputsHandle == 0) return 0;
  // The count comes from the block's real size, and a partial record at the end is rounded away.
  return TbHandleSize(gOutputsHandle) / kOutputChannelSize;
}

void RecountOutputs() {
  const int32_t records = OutputRecordCount();
  if (records == 0) {
    gMainOutputCount = 0;
    gAuxChannelCount = 0;
    return;
  }
  // The master's aux bit is cleared and the scan starts just before it, going backwards. With 10
  // records and the bit set on 7 and 8, aux is 2 and main is 7; a flagged record further forward,
  // behind an unflagged one, stays a main output.
  gOutputs[records - 1].flags &= uint8_t(~kOutputAuxBuss);
  int32_t aux = 0;
  while (aux < records - 1 && (gOutputs[records - 2 - aux].flags & kOutputAuxBuss)) ++aux;
  gAuxChannelCount = aux;
  gMainOutputCount = records - 1 - aux;
}

void RefreshOutputsPointer() {
  gOutputs = gOutputsHandle ? static_cast<OutputChannel*>(TbHandleLock(gOutputsHandle)) : nullptr;
  // The recount reads through gOutputs, so the pointer must be taken first; the mixer layout
  // follows once the counts are right.
  RecountOutputs();
  gWindows.LayoutMixerPanes();
}

OutputChannel* GetOutputRecord(int32_t index) {
  if (index < 0 || index >= OutputRecordCount()) return nullptr;
  return &gOutputs[index];
}

// Without a table the index is -1, which GetOutputRecord turns into null.
OutputChannel* GetMasterOutput() { return GetOutputRecord(OutputRecordCount() - 1); }

int16_t GetMasterOutputVolume() {
  const OutputChannel* master = GetMasterOutput();
  return master ? master->volume : 127;
}

OSErr SetOutputCount(int32_t main) {
  // The aux count is read from the global, so a caller that changes it must do so before this
  // call. gMainOutputCount is left for the caller to set.
  const OSErr status = ResizeTable(main + gAuxChannelCount + 1);
  // The pointer is taken again even after a failed resize, since the block was unlocked meanwhile.
  gOutputs = gOutputsHandle ? static_cast<OutputChannel*>(TbHandleLock(gOutputsHandle)) : nullptr;
  return status;
}

OSErr AllocateOutputs(int32_t main, Handle* savedOut, int32_t* countOut, int32_t aux) {
  if (main > kMaxMainOutputs) main = kMaxMainOutputs;
  if (main < 0) main = 0;
  if (aux < 0) aux = 0;
  *savedOut = 0;
  *countOut = gMainOutputCount;
  const int32_t records = OutputRecordCount();
  const int32_t kept = records - gMainOutputCount;  // the aux busses and the master
  if (kept > 0) {
    if (TbHandleFromBytes(&gOutputs[gMainOutputCount], savedOut, kept * kOutputChannelSize) != noErr) {
      *savedOut = 0;
      ShowMemoryAlert(kErrMemFull);
      return kErrMemFull;
    }
  }
  const int32_t oldAux = gAuxChannelCount;
  // Set ahead of SetOutputCount, which sizes the table from it, and put back if the resize fails.
  gAuxChannelCount = aux;
  const OSErr status = SetOutputCount(main);
  if (status != noErr) {
    gAuxChannelCount = oldAux;
    DisposeHandleAndClear(savedOut);
    ShowMemoryAlert(status);
    RefreshOutputsPointer();
    return status;
  }
  // The records after the kept main outputs are new: they start empty.
  const int32_t start = gMainOutputCount < main ? gMainOutputCount : main;
  std::memset(&gOutputs[start], 0, size_t(main + aux + 1 - start) * kOutputChannelSize);
  // The count is set directly: the cleared aux records have no aux bit yet, so RecountOutputs
  // would take them for main outputs until RestoreAuxAndMaster has run.
  gMainOutputCount = main;
  *countOut = main;
  gWindows.LayoutMixerPanes();
  return noErr;
}

void RestoreAuxAndMaster(Handle saved) {
  const int32_t records = OutputRecordCount();
  if (saved != 0 && records > 0) {
    const int32_t savedRecords = TbHandleSize(saved) / kOutputChannelSize;
    const auto* kept = static_cast<const OutputChannel*>(TbHandleDeref(saved));
    if (savedRecords > 0 && kept != nullptr) {
      const int32_t aux = records - 1 - gMainOutputCount;
      // The saved block ends with its master, so it holds savedRecords - 1 aux busses. With 3
      // saved records and room for one aux buss, one is copied and the master still comes from
      // saved index 2.
      const int32_t copied = savedRecords - 1 < aux ? savedRecords - 1 : aux;
      std::memcpy(&gOutputs[gMainOutputCount], kept, size_t(copied) * kOutputChannelSize);
      std::memcpy(&gOutputs[records - 1], &kept[savedRecords - 1], kOutputChannelSize);
    }
  }
  // The block is freed even when nothing was restored. The handle came by value, so the caller's
  // copy is stale from here on.
  DisposeHandleAndClear(&saved);
  ApplyMasterVolume();
}

void ResetMasterRecord(bool force) {
  RefreshOutputsPointer();
  ApplyMasterVolume();
  OutputChannel* master = GetMasterOutput();
  if (master == nullptr) return;
  // The flag makes this a one-time default: later calls leave the master's device and port alone
  // unless force is set.
  if ((master->flags & kOutputMasterInitialised) == 0 || force) {
    master->flags |= kOutputMasterInitialised;
    master->slotType[0] = uint8_t(gDefaultDeviceType);
    master->slotPort[0] = kMasterDefaultPort;
  }
}

void ForEachOutput(OutputVisitFn routine, void* data, int32_t n) {
  const int32_t saved = gCurrentOutputIndex;
  for (int32_t i = 0; i < n; ++i) {
    // The record is looked up afresh on each step, because the routine may resize the table and
    // move it; the walk ends early if the table has become shorter than n.
    OutputChannel* record = GetOutputRecord(i);
    if (record == nullptr) break;
    gCurrentOutputIndex = i;
    routine(record, data);
  }
  // Restoring the index lets walks nest and leaves the caller's current output as it was.
  gCurrentOutputIndex = saved;
}

void* FindOutput(OutputFindFn routine, void* data, int32_t n) {
  const int32_t saved = gCurrentOutputIndex;
  void* result = nullptr;
  for (int32_t i = 0; i < n && result == nullptr; ++i) {
    OutputChannel* record = GetOutputRecord(i);
    if (record == nullptr) break;
    gCurrentOutputIndex = i;
    result = routine(record, data);
  }
  gCurrentOutputIndex = saved;
  return result;
}

void* FindOutputIncludingAuxAndMaster(OutputFindFn routine, void* data) {
  return FindOutput(routine, data, OutputRecordCount());
}

void* ForEachOutputIn(Handle table, OutputFindFn routine, void* data) {
  const int32_t records = table ? TbHandleSize(table) / kOutputChannelSize : 0;
  for (int32_t i = 0; i < records; ++i) {
    // The block is dereferenced on every step, so a move during the routine does no harm. The
    // record count is taken once, so the routine must not shrink this table.
    auto* record = static_cast<OutputChannel*>(TbHandleDeref(table)) + i;
    if (void* result = routine(record, data)) return result;
  }
  return nullptr;
}
