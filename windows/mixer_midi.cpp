/*
 * Turns a strip's volume or pan into MIDI and sends the reset messages of the menu. A knob value
 * goes through SendChannelControl, which picks between a SysEx template filled by
 * FillSysExTemplate and a plain controller message. The two current-strip senders read
 * gCurrentOutputIndex and pass their value down that same path. Resets bypass the strips: whole
 * SysEx messages go to the open ports in turn, while the other items go out as all notes off or as
 * a controller on all channels.
 */
#include "windows/mixer_midi.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/user_feedback.h"
#include "midi/ports/outputs_table_sends.h"
#include "midi/ports/port_table.h"
#include "midi/ports/sysex_send.h"
#include "model/device_types.h"
#include "model/midi_bytes.h"
#include "model/outputs_table_records.h"
#include "model/port_table_records.h"
#include "model/track_event.h"
#include "model/track_outputs.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/time.h"
#include "windows/assign_slider_dialog.h"
#include "windows/main_windows.h"
#include "windows/mixer_values.h"

namespace {

constexpr int32_t kHighestDataByte = 127;
constexpr int32_t kChecksumModulus = 128;
// The first byte a checksum covers: after F0, maker, device, model and
// command.
constexpr int32_t kFirstChecksummedByte = 5;
constexpr uint8_t kSysExStart = 0xF0;
constexpr uint8_t kSysExEnd = 0xF7;

// value x (highest - lowest) / 127, rounded half away from zero, + lowest.
int32_t ScaleIntoRange(int32_t value, int32_t lowest, int32_t highest) {
  // The product is negative when the template's range runs downwards, so the rounding works on its
  // magnitude and the sign is put back afterwards. For value 64 in 0..100 the product is 6400, and
  // (12800 + 127) / 254 gives 50; for value 127 in 127..0 the magnitude is 127 and the result 0.
  const int32_t product = value * (highest - lowest);
  const int32_t magnitude = (2 * std::abs(product) + kHighestDataByte) / (2 * kHighestDataByte);
  return lowest + (product < 0 ? -magnitude : magnitude);
}

// A byte above 127 would read as a status byte in the middle of a message, hence the clamp.
uint8_t DataByte(int32_t value) { return uint8_t(std::clamp(value, 0, kHighestDataByte)); }

// Whether a placeholder position lies on a byte between the F0 and the F7.
bool Inside(int32_t position, size_t length) { return position >= 1 && size_t(position) + 1 < length; }

Handle KnobTemplate(const OutputChannel* channel, MixerKnob knob) {
  return knob == MixerKnob::kVolume ? channel->storedSysex2 : channel->storedSysex;
}

// The flag alone is not enough: without a template event the knob falls back to its controller.
bool KnobSendsSysEx(const OutputChannel* channel, MixerKnob knob) {
  const uint8_t bit = knob == MixerKnob::kVolume ? kOutputVolumeByTemplate : kOutputPanByTemplate;
  return (channel->bankFlags & bit) != 0 && SliderTemplateEvent(KnobTemplate(channel, knob)) != nullptr;
}

// Options > MIDI Messages: the items that send a whole SysEx message or
// silence every channel, and those that send one controller.
enum MidiMessageItem : int16_t { kItemGeneralMidiOn = 1, kItemGsReset = 3, kItemXgOn = 5, kItemAllNotesOff = 7 };
// The reset messages, whole (F0 through F7).
constexpr uint8_t kGeneralMidiOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
constexpr uint8_t kGsReset[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
constexpr uint8_t kXgOn[] = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
// How long a reset waits for the SysEx senders to take it, per port.
constexpr uint64_t kResetSendMicroseconds = 1000000;

struct ControllerReset {
  int16_t item;
  uint8_t controller;
  uint8_t value;
};
// Items 10 and 11 share controller 122 and differ in the value alone, so rows are looked up by
// item.
constexpr ControllerReset kControllerResets[] = {
    {8, 120, 0},  {10, 122, 0}, {11, 122, 127}, {13, 121, 0},
    {15, 124, 0}, {16, 125, 0}, {17, 126, 0},   {18, 127, 0},
};

// The message to every open port; false when a port's senders stayed busy.
template <size_t N>
bool SendSysExToEveryPort(const uint8_t (&message)[N]) {
  bool sent = true;
  for (int32_t i = 0; const MidiPort* port = PortTableEntry(i); ++i) {
    // The walk ends at the first entry with hash 0 or at a null entry, whichever comes first.
    if (port->hash == 0) break;
    if (!IsPortIndexOpen(i)) continue;
    // Each port gets its own deadline, so one that stays busy does not use up the time of those
    // after it. The calling thread waits here meanwhile.
    const uint64_t giveUp = TimeMicroseconds() + kResetSendMicroseconds;
    while (!SendSysexBytes(message + 1, uint32_t(N - 1), i)) {
      if (TimeMicroseconds() >= giveUp) {
        sent = false;
        break;
      }
    }
  }
  return sent;
}

}  // namespace

bool FillSysExTemplate(const uint8_t* event, int32_t value, int32_t channel, std::vector<uint8_t>* message) {
  if (event == nullptr || (event[offsetof(SysexMessageHead, status)] & 0xF0) != kEventKindSysex) return false;
  const auto length = LoadField<uint32_t>(event, offsetof(SysexMessageHead, messageLength));
  const auto total = LoadField<int32_t>(event, offsetof(SysexMessageHead, totalSize));
  // Summed in 64 bits so that a huge stored length cannot wrap around and pass the test; head,
  // bytes and tail must all fit within the record's total size.
  if (length == 0 || int64_t(length) + int64_t(sizeof(SysexMessageHead)) + kSysexTailSize > int64_t(total))
    return false;
  const uint8_t* bytes = event + sizeof(SysexMessageHead);
  // The record holds the bytes after F0, so F0 is put in front. Placeholder positions therefore
  // count from F0 as 0.
  message->assign(1, kSysExStart);
  message->insert(message->end(), bytes, bytes + length);
  // On this return the caller's vector has already been overwritten; its contents count only when
  // the result is true.
  if (message->back() != kSysExEnd) return false;
  const int32_t lowest = event[kSliderLowestOffset];
  const int32_t highest = event[kSliderHighestOffset];
  const auto valueAt = LoadField<int32_t>(event, kSliderValuePosition);
  const auto channelAt = LoadField<int32_t>(event, kSliderChannelPosition);
  const auto checksumAt = LoadField<int32_t>(event, kSliderChecksumPosition);
  std::vector<uint8_t>& m = *message;
  if (Inside(valueAt, m.size())) m[size_t(valueAt)] = DataByte(ScaleIntoRange(value, lowest, highest));
  if (Inside(channelAt, m.size())) m[size_t(channelAt)] = uint8_t(channel & 0x0F);
  // The checksum comes last because it sums the value and channel bytes just written.
  if (Inside(checksumAt, m.size())) {
    int32_t sum = 0;
    for (int32_t i = kFirstChecksummedByte; i < checksumAt; ++i) sum += m[size_t(i)];
    // The outer modulus turns 128 into 0 when the sum is a multiple of 128. For the bytes 40 00 7F
    // 00 (hex) the sum is 191, the remainder 63 and the checksum 65, or 41 hex.
    m[size_t(checksumAt)] = uint8_t((kChecksumModulus - sum % kChecksumModulus) % kChecksumModulus);
  }
  return true;
}

void SendChannelControl(OutputChannel* channel, MixerKnob knob, int32_t value) {
  if (channel == nullptr || (channel->slotMask & 0x01) == 0) return;
  const uint8_t type = channel->slotType[0];
  if (FindOutputDriver(type) != nullptr) return;
  // Once a knob is set to SysEx, no controller is sent in its place, even if the slot is not a
  // MIDI port or the template cannot be filled.
  if (KnobSendsSysEx(channel, knob)) {
    std::vector<uint8_t> message;
    const uint8_t* event = SliderTemplateEvent(KnobTemplate(channel, knob));
    // A template that cannot be filled is passed over.
    if (type == kDeviceTypeMidiPort && FillSysExTemplate(event, value, channel->slotChannel[0], &message))
      SendSysexBytes(message.data() + 1, uint32_t(message.size() - 1), channel->slotPort[0]);
    return;
  }
  const uint8_t controller = knob == MixerKnob::kVolume ? channel->volumeController : channel->panController;
  SendControllerToOutput(channel, DataByte(value), controller & kHighestDataByte);
}

void SendChannelVolume() {
  if (!ShowsChannelValues()) return;
  SendChannelControl(GetOutputRecord(gCurrentOutputIndex), MixerKnob::kVolume, GetCurrentChannelLevel(true));
}

void SendChannelPan() {
  if (!ShowsChannelValues()) return;
  OutputChannel* channel = GetOutputRecord(gCurrentOutputIndex);
  // The null test is needed here because pan is read before the call; the volume path leaves that
  // test to SendChannelControl.
  if (channel != nullptr) SendChannelControl(channel, MixerKnob::kPan, channel->pan);
}

void SendMidiMessageCommand(int16_t item) { SendMidiResetCommand(item); }

void SendMidiResetCommand(int16_t item) {
  bool sent = true;
  switch (item) {
    case kItemGeneralMidiOn: sent = SendSysExToEveryPort(kGeneralMidiOn); break;
    case kItemGsReset: sent = SendSysExToEveryPort(kGsReset); break;
    case kItemXgOn: sent = SendSysExToEveryPort(kXgOn); break;
    case kItemAllNotesOff: SendAllNotesOff(); break;
    // An item with no row in the table sends nothing and leaves sent true, so it stays silent.
    default:
      for (const ControllerReset& reset : kControllerResets) {
        if (reset.item == item) SendControllerToAllChannels(reset.controller, reset.value);
      }
  }
  if (!sent) SignalBeep(1);
}
