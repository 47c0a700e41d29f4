// MIDI devices: one short message sent through the loopback port (the device
// layer alone, and the program's send inside its output lock), and received
// input from the device callback to the program's input queue (the callback
// alone, and through the layer's dispatcher thread from an injected message).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "midi/clock/midi_packet.h"
#include "midi/input/input_queues.h"
#include "midi/input/midi_devices_input.h"
#include "midi/ports/device_names.h"
#include "midi/ports/midi_devices.h"
#include "platform/layer.h"
#include "platform/midi.h"

namespace {

void StartLayer() {
  if (!TbLayerStarted()) TbLayerInit(0x47);
}

// The first loopback port; the layer lists it first.
constexpr uint32_t kLoopbackDevice = 0;

void BM_ShortSendLayer(benchmark::State& state) {
  StartLayer();
  HMIDIOUT out = 0;
  if (midiOutOpen(&out, kLoopbackDevice, nullptr, 0, 0) != MMSYSERR_NOERROR) {
    state.SkipWithError("no loopback output");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(midiOutShortMsg(out, 0x7F3C90));
  midiOutClose(out);
  MidiLoopbackClearSent(0);
}
BENCHMARK(BM_ShortSendLayer);

void BM_SendShortMidi(benchmark::State& state) {
  StartLayer();
  HMIDIOUT out = 0;
  if (midiOutOpen(&out, kLoopbackDevice, nullptr, 0, 0) != MMSYSERR_NOERROR) {
    state.SkipWithError("no loopback output");
    return;
  }
  const MidiPacket packet = {0x80, 9, 0, {0x90, 0x3C, 0x7F}};
  for (auto _ : state) benchmark::DoNotOptimize(SendShortMidi(&packet, out));
  midiOutClose(out);
  MidiLoopbackClearSent(0);
}
BENCHMARK(BM_SendShortMidi);

struct InputFixture {
  std::vector<InputRingSlot> slots = std::vector<InputRingSlot>(256);
  MidiInputQueue queue = {};
  MidiDeviceRecord record = {};
  InputFixture() {
    InputRingInit(&queue.ring, slots.data(), int32_t(slots.size()));
    gMidiInputList = &queue;
    record.hash = HashDeviceName("Kestel Loopback 1", false);
    record.mode = kMidiModeRecord;
  }
  ~InputFixture() { gMidiInputList = nullptr; }
};

void BM_InputCallbackToQueue(benchmark::State& state) {
  StartLayer();
  InputFixture fixture;
  for (auto _ : state) {
    MidiInCallback(0, MIM_DATA, reinterpret_cast<uintptr_t>(&fixture.record), 0x643C90, 0);
    benchmark::DoNotOptimize(ReadInputQueue(&fixture.queue));
  }
}
BENCHMARK(BM_InputCallbackToQueue);

// From the device (an injected message) through the dispatcher thread and
// the callback into the queue: the latency of one message.
void BM_InjectedInputToQueue(benchmark::State& state) {
  StartLayer();
  InputFixture fixture;
  HMIDIIN in = 0;
  if (midiInOpen(&in, kLoopbackDevice, MidiInCallback, reinterpret_cast<uintptr_t>(&fixture.record), 0) !=
      MMSYSERR_NOERROR) {
    state.SkipWithError("no loopback input");
    return;
  }
  midiInStart(in);
  const uint8_t note[] = {0x90, 0x3C, 0x64};
  for (auto _ : state) {
    MidiLoopbackInject(0, note, 3);
    while (ReadInputQueue(&fixture.queue) == nullptr) {
    }
  }
  midiInStop(in);
  midiInClose(in);
}
BENCHMARK(BM_InjectedInputToQueue);

}  // namespace
