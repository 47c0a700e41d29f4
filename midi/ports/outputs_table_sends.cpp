// Messages sent outside playback: to one output through its slot-0 send
// routine, or to every port and soft synth at once.
#include "midi/ports/outputs_table_sends.h"

#include "core/user_feedback.h"
#include "midi/clock/midi_packet.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/timed_events.h"
#include "midi/input/thru.h"
#include "midi/ports/midi_settings.h"
#include "midi/ports/port_table.h"
#include "model/midi_bytes.h"
#include "model/plugins_hooks.h"
#include "model/send_routines.h"
#include "platform/time.h"

namespace {
// Wraps raw MIDI bytes in packets and sends them at once. A message for one output gets its
// channel and port from the output's slot 0, while a broadcast must carry its channel in the
// status byte. Controller and notes-off messages are built on these two paths.
constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kAllNotesOffController = 123;

MidiPacket MakePacket(const uint8_t* message, int32_t length) {
  // Out-of-range lengths are clamped, so at least the status byte is read and the packet's data is
  // never overrun.
  if (length < 1) length = 1;
  if (length > kMidiPacketMaxBytes) length = kMidiPacketMaxBytes;
  MidiPacket packet{};
  packet.flags = kPacketFromProgram;
  packet.length = uint8_t(kMidiPacketHeaderSize + length);
  for (int32_t i = 0; i < length; ++i) packet.data[i] = message[i];
  return packet;
}

// Program change and channel pressure carry one data byte, other channel
// messages two.
int32_t ChannelMessageLength(uint8_t status) {
  const uint8_t kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}
}  // namespace

void SendShortToOutput(const uint8_t* message, const OutputChannel* output, int32_t length) {
  const MidiSendRoutine routine = SendRoutineFromId(output->slotRoutine[0]);
  // An output without a send routine drops the message silently.
  if (routine == nullptr) return;
  MidiPacket packet = MakePacket(message, length);
  // The channel is merged by OR, so the status must come with channel bits 0: 0xB0 on channel 5
  // gives 0xB5.
  packet.data[0] = uint8_t(packet.data[0] | (output->slotChannel[0] & 0x0F));
  routine(&packet, output->slotPort[0]);
}

void SendControllerToOutput(const OutputChannel* output, int32_t value, int32_t controller) {
  if (controller == kVolumeController) value = ScaleByMasterVolume(value, output->slotType[0]);
  const uint8_t message[] = {kControlChange, uint8_t(controller), uint8_t(value)};
  SendShortToOutput(message, output, 3);
}

void SendToAllDestinations(const uint8_t* message) {
  const MidiPacket packet = MakePacket(message, ChannelMessageLength(message[0]));
  // False includes open ports that have not been sent to before.
  SendShortToChannelPorts(&packet, false);
  gPluginHost.DeliverToSynthPort(&packet, 0);
}

void SendControllerToAllChannels(int32_t controller, int32_t value) {
  for (uint8_t channel = 0; channel < 16; ++channel) {
    const uint8_t message[] = {uint8_t(kControlChange | channel), uint8_t(controller), uint8_t(value)};
    SendToAllDestinations(message);
  }
}

void SendAllNotesOff() {
  // Pending events and held notes are dealt with first, before the general silencing.
  FlushTimedEventsLocked();
  ReleaseAllHeldNotes();
  if ((gDisplayOptions & kDisplaySlowAllNotesOff) == 0) {
    SendControllerToAllChannels(kAllNotesOffController, 0);
    return;
  }
  for (uint8_t channel = 0; channel < 16; ++channel) {
    for (uint8_t note = 0; note < 128; ++note) {
      const uint8_t message[] = {uint8_t(kNoteOff | channel), note, 0};
      SendToAllDestinations(message);
      // Pausing after each odd note gives 64 pauses per channel, 1024 over the 2048 note-offs,
      // which spreads out the flood.
      if (note & 1) {
        TbDelayTicks(1, nullptr);
        gUserFeedback.AnimateBusyCursor();
      }
    }
  }
}
