// Sending a playing track's events. A note-on goes out only once its
// note-off has a place (a timed-event node, or a slot of the zero-length
// ring), so no note is ever left sounding without its end.
#include "midi/playback/note_output.h"

#include <algorithm>
#include <cstring>

#include "midi/clock/midi_clock.h"
#include "midi/clock/midi_clock_lfo.h"
#include "midi/clock/midi_packet.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/tick_scheduler_fields.h"
#include "midi/clock/timed_events.h"
#include "midi/playback/controller_map.h"
#include "midi/playback/velocity.h"
#include "midi/ports/outputs_table.h"
#include "midi/ports/port_table.h"
#include "midi/ports/sysex_send.h"
#include "model/midi_bytes.h"
#include "model/output_channel.h"
#include "model/track_outputs.h"

namespace {

constexpr int32_t kSysexNameSize = 16;
constexpr int32_t kSysexDataOffset = 14 + kSysexNameSize;  // after head, data count and name

// The pitch moved by the transpose and brought back into 0..127 by octaves.
uint8_t TransposedPitch(int32_t pitch, int32_t transpose) {
  int32_t p = pitch + transpose;
  if (p > 127) p -= ((p - 127 + 11) / 12) * 12;
  if (p < 0) p += ((-p + 11) / 12) * 12;
  return uint8_t(p);
}

// A controller mapped to an output's volume or pan: the output follows it
// when it is enabled for MIDI control (the volume then scaled by the master),
// otherwise the controller is not sent.
bool ApplyMappedController(OutputChannel* output, bool isPan, int32_t deviceType, uint8_t* message) {
  const bool midiControl = (output->flags & kOutputMadeByInit) && (gSyncFlags.load() & kSyncFlagMidiControl);
  if (!midiControl) return false;
  // The mixer takes these on the user-interface thread.
  if (isPan) {
    __atomic_store_n(&output->panReceived, uint8_t(message[2] | kOutputPlayedPending), __ATOMIC_RELEASE);
  } else {
    SetOutputVolume(output, message[2]);
    __atomic_store_n(&output->playedVolume, uint8_t(message[2] | kOutputPlayedPending), __ATOMIC_RELEASE);
    __atomic_fetch_or(&output->options, kOutputVolumeFromController, __ATOMIC_RELEASE);
  }
  if (message[1] == kVolumeController) {
    message[2] = uint8_t(std::clamp(ScaleByMasterVolume(message[2], deviceType), 0, 127));
  }
  return true;
}

// The MIDI port vibrato of the output that a controller (or channel
// pressure) played through it changes: the output's state when it is on
// and the message is its controller; else null.
PitchBendLfo* PlayedVibrato(const OutputChannel* output, uint8_t kind, uint8_t controller) {
  if (output == nullptr || output->vibratoState == 0) return nullptr;
  if (kind != kEventKindController && kind != kEventKindChannelPressure) return nullptr;
  PitchBendLfo* lfo = OutputVibratoLfo(output->vibratoState);
  if (lfo == nullptr || lfo->enabled == 0) return nullptr;
  const uint8_t wanted = kind == kEventKindChannelPressure ? kVibratoChannelPressure : controller;
  return lfo->controller == wanted ? lfo : nullptr;
}

}  // namespace

void SendTrackNote(MidiSendRoutine routine, const NoteEvent* note, uint8_t port, Track* track, uint8_t status) {
  const uint8_t pitch = TransposedPitch(note->pitch, TrackTranspose(track));
  uint8_t release = note->releaseVelocity;
  uint8_t velocity;
  if (note->velocity > 127) {
    release = kReleaseAsNoteOn;
    velocity = VaryVelocity(note, note->velocity);
  } else {
    velocity = uint8_t(std::clamp(note->velocity + TrackVelocityOffset(track), 0, 127));
  }
  const bool ended = note->duration > 0
                         ? QueueNoteOff(status, pitch, release, port, routine, TrackNoteOwner(track), note->duration)
                         : QueueZeroLengthNoteOff(status, pitch, port, routine);
  if (!ended) return;  // no place for its note-off: the note does not sound
  SendProgramMessage(routine, port, 9, status, pitch, velocity);
}

void SendTrackShortEvent(MidiSendRoutine routine, OutputChannel* output, const ShortEvent* data, uint8_t port,
                         Track* track, int32_t deviceType, uint8_t status, uint8_t kind) {
  uint8_t message[3] = {status, data->data1, data->data2};
  const uint8_t length = data->data2 > 127 ? 8 : 9;
  if (kind == kEventKindController && output != nullptr) UpdateOutputBank(output, data->data1, data->data2);
  if (PitchBendLfo* lfo = PlayedVibrato(output, kind, message[1]); lfo != nullptr) {
    // The vibrato's controller deepens the output's vibrato instead of
    // reaching the instrument; only its end may go out, as the bend back.
    const int32_t value = kind == kEventKindChannelPressure ? message[1] : message[2];
    if (LfoControllerChange(lfo, message, value)) {
      SendProgramMessage(routine, port, 9, message[0], message[1], message[2]);
    }
    return;
  }
  if (kind == kEventKindController) {
    if ((track->stateFlags & kTrackStateRepeatPass) && (data->flags & kEventControllerFirstPassOnly)) return;
    if (IsMappedType(deviceType)) {
      bool isPan = false;
      OutputChannel* mapped = FindControllerOutput(deviceType, port, status & 0x0F, message[1], &isPan);
      if (mapped != nullptr && !ApplyMappedController(mapped, isPan, deviceType, message)) return;
    }
  }
  SendProgramMessage(routine, port, length, message[0], message[1], message[2]);
}

void UpdateOutputBank(OutputChannel* output, uint8_t controller, uint8_t value) {
  if (controller == kControllerBankLsb) {
    output->bankWord = uint16_t((output->bankWord & ~0x7F) | (value & 0x7F));
    output->bankFlags |= kOutputBankLsbReceived;
  } else if (controller == kControllerBankMsb) {
    output->bankWord = uint16_t((output->bankWord & ~(0x7F << 7)) | ((value & 0x7F) << 7));
    output->bankFlags |= kOutputBankMsbReceived;
  }
}

void ShowOutputProgram(OutputChannel* output, uint8_t program) {
  // The mixer takes it on the user-interface thread.
  __atomic_store_n(&output->shownProgram, uint8_t(kOutputPlayedPending | (program & 0x7F)), __ATOMIC_RELEASE);
}

bool MapControllerToOutput(int32_t deviceType, int32_t port, uint8_t* message, uint8_t status) {
  if (!IsMappedType(deviceType)) return true;
  bool isPan = false;
  OutputChannel* output = WalkForControllerOutput(deviceType, port, status & 0x0F, message[1], &isPan);
  return output == nullptr || ApplyMappedController(output, isPan, deviceType, message);
}

bool SysexEventBytes(const TrackEvent* event, const uint8_t** bytes, uint32_t* count) {
  const auto* record = reinterpret_cast<const uint8_t*>(event);
  int32_t total = 0;
  uint32_t length = 0;
  std::memcpy(&total, record + 6, 4);
  if (total < kSysexDataOffset + kSysexTailSize) return false;
  std::memcpy(&length, record + 10, 4);
  if (length > uint32_t(total - kSysexDataOffset - kSysexTailSize)) return false;
  *bytes = record + kSysexDataOffset;
  *count = length;
  return length > 0;
}

void SendTrackSysEx(Track* track, const TrackEvent* event) {
  gBehindLimit.store(kBehindLimitSysex);
  int32_t deviceType = track->deviceType;
  int32_t port = track->outputPort;
  MidiSendRoutine routine = nullptr;
  if (track->playFlags & kTrackMultiOutput) {
    if (gMainOutputCount <= 0) return;
    const int32_t index = std::min<int32_t>(track->outputs[0] >> 8, gMainOutputCount - 1);
    const OutputChannel* output = GetOutputRecord(index);
    if (output == nullptr || (output->slotMask & 0x01) == 0) return;
    deviceType = output->slotType[0];
    port = output->slotPort[0];
    routine = SendRoutineFromId(output->slotRoutine[0]);
  } else {
    routine = SendRoutineOfDeviceType(deviceType);
  }
  if (deviceType == 4 || deviceType == 5 || routine != SendShortToPortIndex) return;
  const uint8_t* bytes = nullptr;
  uint32_t count = 0;
  if (!SysexEventBytes(event, &bytes, &count)) return;
  // The sender copies the bytes before it returns.
  SendSysexBytes(bytes, count, port);
}
