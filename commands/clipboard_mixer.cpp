/*
 * Copies the selected main outputs' records into one block owned by the clipboard's info, and
 * hands that block to PasteOutputs for a paste. A first pass counts the selected outputs so that
 * the block is allocated at its exact size; a second fills it in table order and marks each output
 * in the channel set.
 */
#include "commands/clipboard_mixer.h"

#include <cstring>

#include "core/memory_helpers.h"
#include "core/user_feedback.h"
#include "midi/ports/output_edits.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {

constexpr int32_t kChannelSetBits = 8;

}  // namespace

bool CopyMixerChannelsIntoClipboard(ClipboardInfo* info) {
  int32_t selected = 0;
  for (int32_t index = 0; index < gMainOutputCount; ++index)
    if ((GetOutputRecord(index)->flags & kOutputSelected) != 0) ++selected;
  if (selected == 0) return false;
  const Handle records = TbHandleNewZeroed(selected * int32_t(sizeof(OutputChannel)));
  if (records == 0) {
    ReportOutOfMemory(kErrMemFull);
    return false;
  }
  bool ok = true;
  int32_t n = 0;
  for (int32_t index = 0; index < gMainOutputCount; ++index) {
    const OutputChannel* source = GetOutputRecord(index);
    if ((source->flags & kOutputSelected) == 0) continue;
    OutputChannel copy;
    // Built in a local record and stored only after the SysEx is cloned, because allocating may
    // move the records block. Zeroing the handles first keeps the copy from sharing the strip's
    // own.
    std::memcpy(&copy, source, sizeof copy);
    // The engine's data stays with the strip; the templates are the copy's own.
    copy.audioData = 0;
    copy.storedSysex = 0;
    copy.storedSysex2 = 0;
    if (source->storedSysex != 0) ok &= CloneHandleChecked(source->storedSysex, &copy.storedSysex) == noErr;
    if (source->storedSysex2 != 0) ok &= CloneHandleChecked(source->storedSysex2, &copy.storedSysex2) == noErr;
    std::memcpy(static_cast<OutputChannel*>(TbHandleDeref(records)) + n++, &copy, sizeof copy);
    // Output index 10 sets bit 2 of byte 1. An output past the set's size still has its record
    // copied, but gets no bit.
    if (index / kChannelSetBits < int32_t(sizeof info->channelSet))
      info->channelSet[index / kChannelSetBits] |= uint8_t(1u << (index % kChannelSetBits));
  }
  info->channelRecords = records;
  info->mainOutputs = uint16_t(gMainOutputCount);
  info->auxChannels = uint16_t(gAuxChannelCount);
  if (!ok) ReportOutOfMemory(kErrMemFull);
  return ok;
}

bool PasteClipboardChannels(const ClipboardInfo& info) {
  const OSErr status = PasteOutputs(info.channelRecords);
  // Other failures give false without a message.
  if (status == kErrMemFull) ReportError(status);
  return status == noErr;
}
