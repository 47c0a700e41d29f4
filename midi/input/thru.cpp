// MIDI thru: what a destination receives goes on at once to its sound
// source, with its forced channel and transpose, and the destination counts
// the pitches it holds so that they can be released. Runs on the input
// threads: nothing here allocates or waits.
#include "midi/input/thru.h"

#include <algorithm>

#include "midi/clock/midi_clock.h"
#include "midi/clock/midi_packet.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/note_output.h"
#include "midi/recording/recording_hooks.h"
#include "model/device_types.h"
#include "model/midi_bytes.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"

uint8_t gThruTimeCode = 0;
uint8_t gMidiControlsOutputs = 0;

namespace {

constexpr uint8_t kArpeggiatorStreams = 8;

bool IsChannelMessage(uint8_t status) { return status >= 0x80 && status < 0xF0; }

// The destination feeds one of the arpeggiator's streams while they run.
bool FeedsStream(const ThruSettings& thru) {
  // Stream numbers 0 to 7 are valid, so kThruNoStream (0xFF) fails the first test and its notes
  // take the plain route.
  return thru.stream < kArpeggiatorStreams && gInputStreamsActive.load() != 0;
}

// A data2 with its top bit set can't be MIDI data and marks a two-byte message, as the 0xFF of
// InputEvent does: 0xC1, 5, 0xFF goes out with a length of the header plus 2 and a zeroed third
// byte. A null routine means no thru, so the call does nothing.
void SendPacket(MidiSendRoutine send, uint8_t port, uint8_t status, uint8_t data1, uint8_t data2) {
  if (send == nullptr) return;
  MidiPacket packet = {};
  packet.flags = kPacketFromProgram;
  packet.length = uint8_t(kMidiPacketHeaderSize + (data2 >= 0x80 ? 2 : 3));
  packet.data[0] = status;
  packet.data[1] = data1;
  packet.data[2] = data2 >= 0x80 ? 0 : data2;
  send(&packet, port);
}

OutputChannel* ThruOutput(const ThruSettings& thru) {
  // The bound is the main output count, so a thru route can't land on an aux buss or the master.
  if (gOutputs == nullptr || thru.outputIndex < 0 || thru.outputIndex >= gMainOutputCount) return nullptr;
  return &gOutputs[thru.outputIndex];
}

}  // namespace

void ApplyControllerToOutput(OutputChannel* output, uint8_t controller, uint8_t value) {
  if (!gMidiControlsOutputs) return;
  if (controller == output->volumeController) {
    SetOutputVolume(output, value);
  } else if (controller == output->panController) {
    // The pan is stored with its top bit set: a value of 64 becomes 192.
    output->pan = uint8_t(value | 0x80);
  }
  UpdateOutputBank(output, controller, value);
}

bool ThruReachesAudioSynth(const MidiInputQueue* queue) {
  if ((queue->inputFlags.load() & kInputThruOn) == 0 || !queue->thru.throughOutput) return false;
  const OutputChannel* output = ThruOutput(queue->thru);
  if (output == nullptr) return false;
  for (int32_t j = 0; j < kOutputSlots; ++j) {
    if ((output->slotMask & (1u << j)) == 0) continue;
    if (output->slotType[j] == kDeviceTypeSoftSynth || output->slotType[j] == kDeviceTypeRewire) return true;
  }
  return false;
}

void SendThroughOutput(OutputChannel* output, uint8_t status, uint8_t data1, uint8_t data2) {
  const uint8_t kind = status & 0xF0;
  for (int32_t j = 0; j < kOutputSlots; ++j) {
    // A program change goes through slot 0 only; other messages go to every slot in the mask.
    if (!(output->slotMask & (1u << j)) || (kind == 0xC0 && j != 0)) continue;
    // The slot's own channel replaces the incoming one: status 0x93 on a slot with channel 5
    // leaves as 0x95.
    SendPacket(SendRoutineFromId(output->slotRoutine[j]), output->slotPort[j],
               uint8_t(kind | (output->slotChannel[j] & 0x0F)), data1, data2);
  }
  if (kind == 0xC0) ShowOutputProgram(output, data1);
  if (kind == 0xB0) ApplyControllerToOutput(output, data1, data2);
}

void SendToThru(MidiInputQueue* queue, uint8_t status, uint8_t data1, uint8_t data2) {
  ThruSettings& thru = queue->thru;
  // A system status is left whole, since its low nibble is part of the message type. With
  // forcedChannel 2, 0x95 becomes 0x92 but 0xF2 stays.
  if (IsChannelMessage(status) && thru.forcedChannel < kThruChannelKept) {
    status = uint8_t((status & 0xF0) | thru.forcedChannel);
  }
  if ((status & 0xF0) == 0xC0 && (thru.options & kThruNoPrograms)) return;
  if (thru.throughOutput) {
    if (OutputChannel* output = ThruOutput(thru)) SendThroughOutput(output, status, data1, data2);
  } else {
    SendPacket(thru.send, thru.port, status, data1, data2);
  }
}

void ProcessLiveInput(uint8_t status, MidiInputQueue* destination, const InputEvent* event) {
  ThruSettings& thru = destination->thru;
  // Real-time messages 0xF8 to 0xFD go straight to thru.send, whatever throughOutput says, and
  // touch no held-note state.
  if (status >= 0xF8 && status < 0xFE) {
    if (thru.send != nullptr) {
      MidiPacket packet = {kPacketFromProgram, uint8_t(kMidiPacketHeaderSize + 1), 0, {status}};
      thru.send(&packet, thru.port);
    }
    QueueInputEvent(destination, event);
    return;
  }
  bool passes = status != 0xF0 && (status != kQuarterFrame || gThruTimeCode);
  uint8_t data1 = event->data1;
  const uint8_t data2 = event->data2;
  const uint8_t kind = status & 0xF0;
  if (kind == 0x80 || kind == 0x90) {
    // Note-ons and note-offs are shifted and clamped alike, so under one transpose both reach the
    // same heldCount entry: pitch 120 with +12 gives 127 for each. The queued event keeps the
    // received pitch.
    data1 = uint8_t(std::clamp(int32_t(data1) + thru.transpose, 0, 127));
    if (kind == 0x90 && data2 != 0) {
      // This is the received channel, before any forced one, because the event is queued with its
      // received status and ReleaseHeldNotes must queue note-offs to match.
      thru.heldChannels.fetch_or(uint16_t(1u << (status & 0x0F)));
      if (FeedsStream(thru)) passes = gArpeggiatorStreams.StreamNoteOn(thru.stream, &thru, data1, data2) && passes;
      thru.heldCount[data1].fetch_add(1);
      int32_t highest = thru.highestVelocity.load();
      // A failed exchange reloads highest, so the loop ends once this velocity is stored or
      // another thread has stored one at least as high.
      while (data2 > highest && !thru.highestVelocity.compare_exchange_weak(highest, data2)) {
      }
    } else if (thru.heldCount[data1].load() == 0) {
      passes = false;  // a note-off for a pitch not held is only queued
    } else {
      if (FeedsStream(thru)) passes = gArpeggiatorStreams.StreamNoteOff(thru.stream, &thru, data1) && passes;
      thru.heldCount[data1].fetch_sub(1);
      thru.lastNoteOffTick.store(event->tick);
    }
  } else if (kind == 0xB0 && data1 == kSustainController) {
    thru.sustain.store(data2 >= 64);
    if (data2 >= 64) {
      int32_t n = 0;
      // The bound keeps a place for the terminator: with all 128 pitches held, entries 0 to 127
      // fill up and the 0 goes to index 128.
      for (int32_t pitch = 0; pitch < 128 && n < kHeldAtPedalCapacity - 1; ++pitch) {
        if (thru.heldCount[pitch].load() != 0) thru.heldAtPedal[n++] = uint8_t(pitch);
      }
      thru.heldAtPedal[n] = 0;
    } else {
      if (FeedsStream(thru)) gArpeggiatorStreams.StreamPedalUp(thru.stream, &thru);
      thru.lastNoteOffTick.store(0);
    }
    // A stream sustains its own notes.
    if (FeedsStream(thru)) passes = false;
  }
  if (passes) SendToThru(destination, status, data1, data2);
  QueueInputEvent(destination, event);
}

void ReleaseHeldNotes(MidiInputQueue* queue, bool queueNoteOffs) {
  ThruSettings& thru = queue->thru;
  const bool forced = thru.forcedChannel < kThruChannelKept;
  const uint16_t channels = thru.heldChannels.load();
  OutputChannel* output = thru.throughOutput ? ThruOutput(thru) : nullptr;
  // The exchange reads and clears the flag in one step, so two releases at once can't both send
  // the pedal-up.
  if (thru.sustain.exchange(false)) {
    // The pedal is let up too, or the released notes would go on sounding.
    for (uint8_t channel = 0; channel < 16; ++channel) {
      if (!forced || channel == thru.forcedChannel) SendToThru(queue, uint8_t(0xB0 | channel), kSustainController, 0);
    }
  }
  for (int32_t pitch = 0; pitch < 128; ++pitch) {
    if (thru.heldCount[pitch].load() == 0) continue;
    if (output != nullptr) {
      // One send per pitch is enough here, because SendThroughOutput puts in each slot's channel.
      // Velocity 0 makes the note-on a note-off.
      SendThroughOutput(output, 0x90, uint8_t(pitch), 0);
    } else if (forced) {
      SendPacket(thru.send, thru.port, uint8_t(0x90 | thru.forcedChannel), uint8_t(pitch), 0);
    } else {
      // heldCount doesn't record channels, and with none forced the note may have gone out on any
      // of the 16, so each gets a note-off.
      for (uint8_t channel = 0; channel < 16; ++channel) {
        SendPacket(thru.send, thru.port, uint8_t(0x90 | channel), uint8_t(pitch), 0);
      }
    }
    if (queueNoteOffs) {
      for (uint8_t channel = 0; channel < 16; ++channel) {
        // The mask tells which channels had notes but not which pitches, so a held pitch is queued
        // on every marked channel: bits 0 and 3 give two events.
        if (!(channels & (1u << channel))) continue;
        InputEvent off = {};
        off.tick = gTickCount.load();
        off.status = uint8_t(0x90 | channel);
        off.data1 = uint8_t(pitch);
        QueueInputEvent(queue, &off);
      }
    }
    thru.heldCount[pitch].store(0);
  }
  thru.heldChannels.store(0);
  thru.lastNoteOffTick.store(0);
}

void ReleaseAllHeldNotes() {
  for (MidiInputQueue* queue = gMidiInputList; queue != nullptr; queue = queue->next) {
    ReleaseHeldNotes(queue, false);
  }
}
