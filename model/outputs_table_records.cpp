// The outputs table's block, its counts and its walks. Every lookup is
// checked against the records the block really holds, so an output index
// from a damaged song never reads past the table.
#include "model/outputs_table_records.h"

#include "model/output_channel.h"
#include "platform/memory.h"

Handle gOutputsHandle = 0;
OutputChannel* gOutputs = nullptr;
int32_t gMainOutputCount = 0;
int32_t gAuxChannelCount = 0;
int32_t gCurrentOutputIndex = 0;
int32_t gOutputSlotIndex = 0;

int32_t OutputRecordCount() {
  if (gOutputs == nullptr || gOutputsHandle == 0) return 0;
  // Integer division ignores a partial record at the end.
  return TbHandleSize(gOutputsHandle) / kOutputChannelSize;
}

// Counts aux busses backwards from the record before the master and stops at the first without the
// flag. With 6 records and the flag on 3 and 4, aux becomes 2 and the result is 3. A flagged
// record further forward, behind an unflagged one, still counts as a main output.
int32_t CountMainOutputs(const OutputChannel* records, int32_t count) {
  if (count <= 0) return 0;
  int32_t aux = 0;
  while (aux < count - 1 && (records[count - 2 - aux].flags & kOutputAuxBuss)) ++aux;
  return count - 1 - aux;
}

void RecountOutputs() {
  const int32_t records = OutputRecordCount();
  if (records == 0) {
    gMainOutputCount = 0;
    gAuxChannelCount = 0;
    return;
  }
  gOutputs[records - 1].flags &= uint8_t(~kOutputAuxBuss);
  // The counts must be set before the columns are renumbered, since that walk runs up to
  // gMainOutputCount.
  gMainOutputCount = CountMainOutputs(gOutputs, records);
  gAuxChannelCount = records - 1 - gMainOutputCount;
  RenumberMixerColumns();
}

int32_t RenumberMixerColumns() {
  int32_t shown = 0;
  for (int32_t index = 0; index < gMainOutputCount; ++index) {
    OutputChannel* record = GetOutputRecord(index);
    if (record == nullptr) break;
    // The counter advances only for shown outputs: shown, hidden, shown gives 0, kNoMixerColumn,
    // 1.
    record->displayColumn = record->hidden != 0 ? kNoMixerColumn : uint16_t(shown++);
  }
  return shown;
}

int32_t CountShownMainOutputs() {
  int32_t shown = 0;
  for (int32_t index = 0; index < gMainOutputCount; ++index) {
    const OutputChannel* record = GetOutputRecord(index);
    if (record == nullptr) break;
    if (record->hidden == 0) ++shown;
  }
  return shown;
}

void TakeOutputsPointer() {
  // Without a handle the pointer becomes null, and the recount then sets both counts to 0.
  gOutputs = gOutputsHandle ? static_cast<OutputChannel*>(TbHandleLock(gOutputsHandle)) : nullptr;
  RecountOutputs();
}

OutputChannel* GetOutputRecord(int32_t index) {
  if (index < 0 || index >= OutputRecordCount()) return nullptr;
  return &gOutputs[index];
}

// Without a table this asks for index -1, which GetOutputRecord answers with null.
OutputChannel* GetMasterOutput() { return GetOutputRecord(OutputRecordCount() - 1); }

// With 3 main outputs and 2 aux busses, numbers 1 and 2 give records 3 and 4, and 3 gives the
// master at 5. Number 0 has to be refused here, as it would otherwise land on the last main
// output.
OutputChannel* GetMixerChannelRecord(int32_t number) {
  return number >= 1 ? GetOutputRecord(gMainOutputCount + number - 1) : nullptr;
}

int16_t GetMasterOutputVolume() {
  const OutputChannel* master = GetMasterOutput();
  return master ? OutputVolume(master) : 127;
}

void ForEachOutput(OutputVisitFn routine, void* data, int32_t n) {
  // Saving the index lets a routine start a walk of its own without disturbing the caller's
  // current output.
  const int32_t saved = gCurrentOutputIndex;
  for (int32_t i = 0; i < n; ++i) {
    // The record is looked up afresh on each pass, so no address is carried over a call to the
    // routine. An `n` beyond the table ends the walk at the first null.
    OutputChannel* record = GetOutputRecord(i);
    if (record == nullptr) break;
    gCurrentOutputIndex = i;
    routine(record, data);
  }
  gCurrentOutputIndex = saved;
}

void* FindOutput(OutputFindFn routine, void* data, int32_t n) {
  const int32_t saved = gCurrentOutputIndex;
  void* result = nullptr;
  // A non-null result ends the loop, but the saved index is still put back below.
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
    // The handle is dereferenced again for each record, while the record count is taken once
    // before the loop. Unlike FindOutput, this walk leaves gCurrentOutputIndex alone, because the
    // index would refer to a different table.
    auto* record = static_cast<OutputChannel*>(TbHandleDeref(table)) + i;
    if (void* result = routine(record, data)) return result;
  }
  return nullptr;
}

// The effect-slot list belongs to plug-in hosting, which this build does not
// have; the stored SysEx records are plain blocks.
namespace {
void Dispose(Handle* block) {
  // A handle that is 0 or no longer valid is not disposed, yet the caller's variable is cleared
  // either way.
  if (*block != 0 && TbHandleIsValid(*block)) TbHandleDispose(*block);
  *block = 0;
}
}  // namespace

void FreeChannelHandles(OutputChannel* record) {
  Handle first = record->storedSysex;
  Handle second = record->storedSysex2;
  Dispose(&first);
  Dispose(&second);
  // Both locals are 0 by now, so freeing the same record again does nothing.
  record->storedSysex = first;
  record->storedSysex2 = second;
}
