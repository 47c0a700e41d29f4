// The chase itself: every destination's collected slots are sent in time
// order before the clock starts, SysEx with the time its transmission takes.
// Runs on the user-interface thread behind a play procedure that does
// nothing, so no other procedure runs while it waits.
#include "midi/playback/chase.h"

#include <algorithm>
#include <cstring>

#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "midi/clock/midi_packet.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/playback/note_output.h"
#include "midi/playback/play_procedures.h"
#include "midi/ports/outputs_table.h"
#include "model/conductor_event.h"
#include "model/output_channel.h"
#include "model/track_outputs.h"
#include "platform/memory.h"
#include "platform/time.h"

// Empties the chase list that ChaseTrack has filled into the output ports. ChaseToPosition is the
// way in: it can first put controls back to neutral, adds volume slots to the list, drains one
// destination after another through SendChaseList and then frees the list, so the tracks must be
// collected again before each call. The option values defined here are set from the dialog and
// steer both the collection and the SysEx waits.
uint16_t gChaseOptions = 0;
uint16_t gChaseSysexDelay = 0;
uint8_t gChaseControllerLow = 0;
uint8_t gChaseControllerHigh = 0;

namespace {
constexpr int16_t kChaseProgressMessage = 38;
constexpr uint32_t kProgressWaitMs = 250;
constexpr uint32_t kProgressStepMs = 50;
constexpr uint8_t kResetMarksValid = 0x80;
// 0x80 marks the byte as set; 0x01 and 0x02 ask for a reset of channel pressure and pitch bend.
constexpr uint8_t kResetMarksDefault = 0x83;

void ChaseGuardProcedure() {}

// Sends one message through each slot that the mask enables and that has a send routine, with the
// slot's own channel in the low four bits of the status.
void SendToOutput(const OutputChannel* output, uint8_t kind, uint8_t data1, uint8_t data2) {
  for (int32_t j = 0; j < kOutputSlots; ++j) {
    if ((output->slotMask & (1u << j)) == 0) continue;
    MidiSendRoutine routine = SendRoutineFromId(output->slotRoutine[j]);
    if (routine == nullptr) continue;
    MidiPacket packet = {kPacketFromProgram, kMidiPacketHeaderSize + 3, 0,
                         {uint8_t(kind | (output->slotChannel[j] & 0x0F)), data1, data2}};
    routine(&packet, output->slotPort[j]);
  }
}

// The bytes a SysEx event holds, as counted for its transmission time.
uint32_t SysexByteCount(const TrackEvent* event) {
  const uint8_t* bytes = nullptr;
  uint32_t count = 0;
  if (!SysexEventBytes(event, &bytes, &count)) return 0;
  uint32_t stored = 0;
  std::memcpy(&stored, reinterpret_cast<const uint8_t*>(event) + 10, sizeof stored);
  return stored;
}

// Waits the transmission time of a SysEx; a long one behind a progress
// window that can cancel the wait.
void WaitForSysex(uint32_t ms, bool* progressShown) {
  if (ms <= kProgressWaitMs) {
    TimeSleepMilliseconds(ms);
    return;
  }
  if (!*progressShown) {
    // The window is open whatever the status, so it is always closed; a stop
    // given while it opened ends the wait at once.
    *progressShown = true;
    if (gUserInterface.BeginProgressDefault(kChaseProgressMessage, 0, ms, 0) != noErr) return;
  }
  // Short steps let a cancel take effect soon, and the last step is cut to the rest: 320 ms is six
  // steps of 50 and one of 20. A cancel ends this wait only; SendChaseList goes on with the next
  // slot.
  for (uint32_t waited = 0; waited < ms; waited += kProgressStepMs) {
    TimeSleepMilliseconds(std::min(kProgressStepMs, ms - waited));
    if (gUserInterface.UpdateProgress(waited) != noErr) return;
  }
}

}  // namespace

int32_t SendChaseList(ChaseListEntry* entry) {
  // The entry lies in a block that sending may move, so its fields are copied before the loop.
  MidiSendRoutine routine = SendRoutineFromId(entry->routine);
  const uint16_t port = entry->port;
  const Handle slotsHandle = entry->slots;
  const int32_t count = slotsHandle != 0 ? TbHandleSize(slotsHandle) / int32_t(sizeof(ChaseSlot)) : 0;
  int32_t sent = 0;
  bool progressShown = false;
  for (;;) {
    // Sending may move blocks: the slots are taken again for every pick.
    auto* slots = static_cast<ChaseSlot*>(TbHandleDeref(slotsHandle));
    int32_t pick = -1;
    for (int32_t i = 0; i < count; ++i) {
      // The strict comparison takes the first of several slots with equal times, so those go out
      // in the order they were added.
      if (slots[i].time != kChaseSlotDone && (pick < 0 || slots[i].time < slots[pick].time)) pick = i;
    }
    if (pick < 0) break;
    ChaseSlot slot = slots[pick];
    slots[pick].time = kChaseSlotDone;
    if (slot.status == kEventKindSysex) {
      auto* event = static_cast<const TrackEvent*>(LoadRunTimePointer(slot.event));
      auto* track = static_cast<Track*>(LoadRunTimePointer(slot.track));
      if (event == nullptr || track == nullptr) {
        ReportAppMessage(kMsgChaseLogic1);
        sent = -1;
        break;
      }
      const uint32_t bytes = SysexByteCount(event);
      // MIDI carries 3125 bytes a second, so with delay 0 a dump of 1000 bytes waits 320 ms. The
      // delay stretches the wait in proportion: 30 adds 1000 to the factor and makes it 640 ms.
      // The 64-bit product keeps a large byte count from overflowing.
      const uint32_t ms = uint32_t((((1000 * (gChaseSysexDelay * 2) / 60) + 1000) * uint64_t(bytes)) / 3125);
      SendTrackSysEx(track, event);
      WaitForSysex(ms, &progressShown);
      ++sent;
    } else if (slot.status & 0x80) {
      if (routine != nullptr) {
        const uint8_t bytes = slot.data2 < 0 ? 2 : 3;
        MidiPacket packet = {kPacketFromProgram, uint8_t(kMidiPacketHeaderSize + bytes), 0,
                             {slot.status, slot.data1, uint8_t(slot.data2 < 0 ? 0 : slot.data2)}};
        routine(&packet, uint8_t(port));
      }
      ++sent;
    } else {
      ReportAppMessage(kMsgChaseLogic2);
      sent = -1;
      break;
    }
  }
  if (progressShown) gUserInterface.EndProgress();
  return sent;
}

void ResetOutputsForChase() {
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    OutputChannel* output = GetOutputRecord(i);
    if (output == nullptr) break;
    // An unset byte gets the default even when no audible track plays the output; only the sending
    // below is limited to played outputs.
    if ((output->playReset & kResetMarksValid) == 0) output->playReset = kResetMarksDefault;
    if ((output->options & kOutputPlayedByAudibleTrack) == 0) continue;
    if (output->playReset & 0x01) SendToOutput(output, kEventKindChannelPressure, 0, 0);
    if (output->playReset & 0x02) SendToOutput(output, kEventKindPitchBend, 0, 64);
    if (output->playReset & 0x04) SendToOutput(output, kEventKindController, 1, 0);
    if (output->playReset & 0x08) SendToOutput(output, kEventKindController, 2, 0);
  }
}

// Sends nothing itself: it writes the output's volume into a controller 7 slot of the chase list,
// for SendChaseList to send later. Only the first slot of an output is considered.
void SendMasterVolumeToOutputs(int32_t /*master*/) {
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    const OutputChannel* output = GetOutputRecord(i);
    if (output == nullptr) break;
    const uint8_t type = output->slotType[0];
    if ((output->options & kOutputPlayedByAudibleTrack) == 0 || type == kDeviceTypeSoftSynth ||
        type == kDeviceTypeRewire || output->volumeController != 7 || (output->slotMask & 0x01) == 0) {
      continue;
    }
    ChaseListEntry* entry = ChaseDestinationOf(SendRoutineFromId(output->slotRoutine[0]), type, output->slotPort[0]);
    if (entry == nullptr) continue;
    ChaseSlot* slot = FindControllerSlot(entry, uint8_t(0xB0 | (output->slotChannel[0] & 0x0F)), 7);
    if (slot == nullptr) continue;
    // The slot's time is left alone: a slot found keeps its place in the order, and a new one has
    // time 0.
    slot->status = uint8_t(0xB0 | (output->slotChannel[0] & 0x0F));
    slot->data1 = 7;
    slot->data2 = int8_t(std::clamp<int32_t>(OutputVolume(output), 0, 127));
  }
}

void ChaseToPosition(int32_t delay, bool resetFirst) {
  PushPlayProcedure(ChaseGuardProcedure);
  // Neutral values go out before the list, so a chased value for the same control is the last one
  // the instrument gets.
  if (resetFirst) ResetOutputsForChase();
  if (gConductorState.volumeEvent != nullptr) SendMasterVolumeToOutputs(gConductorState.masterVolume);
  int32_t sent = 0;
  for (int32_t i = 0; i < ChaseDestinationCount(); ++i) {
    ChaseListEntry* entry = ChaseDestinationAt(i);
    const int32_t n = SendChaseList(entry);
    // A list that failed returns -1 and is not counted, and the other destinations are still sent.
    if (n > 0) sent += n;
  }
  DisposeChaseList();
  if (sent > 0 && delay > 0) TbDelayTicks(uint32_t(delay), nullptr);
  PopPlayProcedure();
}

void ChaseOptionsFromDialog(const ChaseDialogValues* values) {
  uint16_t options = kChaseOptionsSet;
  bool anyType = false;
  for (int32_t i = 0; i < 6; ++i) {
    if (values->types[i]) {
      // The type bits follow the dialog's order: item 0 gives 0x0400 and item 5 gives 0x0400 << 5
      // = 0x8000.
      options |= uint16_t(kChasePolyPressure << i);
      anyType = true;
    }
  }
  // Chasing is on only with at least one type and one occasion. The occasions are also stored by
  // themselves, so the dialog shows them again even when no type is chosen.
  if (anyType && (values->onPlay || values->onRecord)) options |= kChaseOn;
  if (values->onPlay) options |= kChaseOnPlay;
  if (values->onRecord) options |= kChaseOnRecord;
  if (values->allPrograms) options |= kChaseAllPrograms;
  gChaseOptions = options;
  gChaseSysexDelay = uint16_t(std::clamp(values->sysexDelay, 0, 127));
  // The limits are clamped separately and not put in order; a low limit above the high one is a
  // range that matches no controller.
  gChaseControllerLow = uint8_t(std::clamp(values->controllerLow, 0, 127));
  gChaseControllerHigh = uint8_t(std::clamp(values->controllerHigh, 0, 127));
}

void ChaseOptionsToDialog(ChaseDialogValues* values) {
  for (int32_t i = 0; i < 6; ++i) values->types[i] = (gChaseOptions & (kChasePolyPressure << i)) != 0;
  values->allPrograms = (gChaseOptions & kChaseAllPrograms) != 0;
  values->onPlay = (gChaseOptions & kChaseOnPlay) != 0;
  values->onRecord = (gChaseOptions & kChaseOnRecord) != 0;
  values->sysexDelay = gChaseSysexDelay;
  values->controllerLow = gChaseControllerLow;
  values->controllerHigh = gChaseControllerHigh;
}
