// The outputs table's resizing and its master record.
#include "midi/ports/outputs_table.h"

#include <cstring>

#include "core/memory_helpers.h"
#include "core/user_feedback.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/ports/midi_settings.h"
#include "model/track_outputs.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"

namespace {
constexpr uint8_t kMasterDefaultPort = 0;

OSErr ResizeTable(int32_t records) {
  // A first block is returned unlocked; SetOutputCount locks it when it takes gOutputs.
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
void ApplyMasterRecordVolume() {
  if (const OutputChannel* master = GetMasterOutput()) SetMasterVolume(master->volume, false);
}
}  // namespace

void RefreshOutputsPointer() {
  TakeOutputsPointer();
  gWindows.LayoutMixerPanes();
}

OSErr SetOutputCount(int32_t main) {
  // The one extra record is the master. The aux count comes from gAuxChannelCount, so a caller
  // changing it must set it first, as AllocateOutputs does.
  const OSErr status = ResizeTable(main + gAuxChannelCount + 1);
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
    // Copied before the resize, because the tail moves with the main count: with 10 main outputs
    // and 2 busses, records 10 to 12 are saved. A failure here returns with the table untouched.
    if (TbHandleFromBytes(&gOutputs[gMainOutputCount], savedOut, kept * kOutputChannelSize) != noErr) {
      *savedOut = 0;
      ReportOutOfMemory(kErrMemFull);
      return kErrMemFull;
    }
  }
  const int32_t oldAux = gAuxChannelCount;
  gAuxChannelCount = aux;
  const OSErr status = SetOutputCount(main);
  if (status != noErr) {
    gAuxChannelCount = oldAux;
    DisposeHandleAndClear(savedOut);
    ReportOutOfMemory(status);
    RefreshOutputsPointer();
    return status;
  }
  // The records after the kept main outputs are new: they start empty.
  const int32_t start = gMainOutputCount < main ? gMainOutputCount : main;
  // Growing from 10 to 12 main outputs with 2 busses clears records 10 to 14: two new outputs, the
  // busses and the master, which RestoreAuxAndMaster then fills. Main outputs below the start keep
  // their contents, so a replacing caller must initialise them itself.
  std::memset(&gOutputs[start], 0, size_t(main + aux + 1 - start) * kOutputChannelSize);
  gMainOutputCount = main;
  *countOut = main;
  gWindows.LayoutMixerPanes();
  return noErr;
}

OSErr MakeRoomForOutputs(int32_t added, bool replace, Handle* savedOut, int32_t* firstOut, int32_t* mainOut) {
  const int32_t first = replace ? 0 : gMainOutputCount;
  // With 250 outputs and 10 added this gives 254, so callers must stop at *mainOut and not count
  // on `added`.
  const int32_t wanted = first + added < kMaxMainOutputs ? first + added : kMaxMainOutputs;
  // InitOutputRecord clears a record without freeing what it holds, so the handles must go here.
  if (replace)
    for (int32_t i = 0; i < gMainOutputCount; ++i) FreeChannelHandles(&gOutputs[i]);
  *firstOut = first;
  return AllocateOutputs(wanted, savedOut, mainOut, gAuxChannelCount);
}

void RestoreAuxAndMaster(Handle saved) {
  const int32_t records = OutputRecordCount();
  if (saved != 0 && records > 0) {
    const int32_t savedRecords = TbHandleSize(saved) / kOutputChannelSize;
    const auto* kept = static_cast<const OutputChannel*>(TbHandleDeref(saved));
    if (savedRecords > 0 && kept != nullptr) {
      const int32_t aux = records - 1 - gMainOutputCount;
      // The master is the last saved record whatever the buss count. Going from 3 busses to 2, the
      // first two are copied and kept[3] becomes the master; going from 1 to 3, one is copied and
      // the two after it stay zeroed.
      const int32_t copied = savedRecords - 1 < aux ? savedRecords - 1 : aux;
      std::memcpy(&gOutputs[gMainOutputCount], kept, size_t(copied) * kOutputChannelSize);
      std::memcpy(&gOutputs[records - 1], &kept[savedRecords - 1], kOutputChannelSize);
    }
  }
  DisposeHandleAndClear(&saved);
  ApplyMasterRecordVolume();
}

void ResetMasterRecord(bool force) {
  RefreshOutputsPointer();
  ApplyMasterRecordVolume();
  OutputChannel* master = GetMasterOutput();
  if (master == nullptr) return;
  // The flag keeps later unforced calls from overwriting a destination chosen since.
  if ((master->flags & kOutputMasterInitialised) == 0 || force) {
    master->flags |= kOutputMasterInitialised;
    master->slotType[0] = uint8_t(gDefaultDeviceType);
    master->slotPort[0] = kMasterDefaultPort;
  }
}
