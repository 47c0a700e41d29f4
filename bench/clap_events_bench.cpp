// What a CLAP instance's block of events costs the engine thread: 128 VST
// note events converted into CLAP note events and 128 parameter changes
// queued, both merged into the one time-ordered input the plug-in reads,
// against the plain way of appending the same 256 events to a std::vector
// and sorting it by time. The two take turns (the order swapped every
// repeat); the median, fastest and slowest repeat are reported.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <vector>

#include "bench/bench_statistics.h"
#include "plugins/plugin_events.h"
#include "plugins/plugin_format_records.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_processing.h"

namespace {

constexpr int32_t kFrames = 256;
constexpr int32_t kEventsEach = 128;
constexpr int32_t kRepeats = 15;
constexpr int32_t kBlocks = 2000;

using Clock = std::chrono::steady_clock;

template <typename Block>
double MicrosecondsPerBlock(Block block) {
  const auto start = Clock::now();
  for (int32_t b = 0; b < kBlocks; ++b) block();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kBlocks;
}

// A block's note events: note-ons and note-offs taking turns, spread over
// the block in time order.
struct NoteBlock {
  std::vector<PluginMidiEvent> midi;
  std::vector<uint8_t> bytes;
  PluginEventList* list = nullptr;
  NoteBlock() : midi(kEventsEach), bytes(sizeof(PluginEventList) + kEventsEach * sizeof(PluginEvent*)) {
    list = reinterpret_cast<PluginEventList*>(bytes.data());
    list->numEvents = kEventsEach;
    for (int32_t i = 0; i < kEventsEach; ++i) {
      PluginMidiEvent& event = midi[size_t(i)];
      event = {};
      event.type = kPluginMidiEventType;
      event.byteSize = sizeof(PluginMidiEvent);
      event.deltaFrames = i * kFrames / kEventsEach;
      event.midiData[0] = char(i % 2 == 0 ? 0x90 : 0x80);
      event.midiData[1] = char(36 + i % 48);
      event.midiData[2] = 100;
      list->events[i] = reinterpret_cast<PluginEvent*>(&event);
    }
  }
};

clap_event_param_value ParameterEvent(int32_t i) {
  clap_event_param_value event{};
  event.header = {sizeof event, uint32_t(i * kFrames / kEventsEach + 1), CLAP_CORE_EVENT_SPACE_ID,
                  CLAP_EVENT_PARAM_VALUE, 0};
  event.param_id = uint32_t(i % 8);
  event.note_id = -1;
  event.port_index = event.channel = event.key = -1;
  event.value = double(i) / kEventsEach;
  return event;
}

// The plain way: every event, note or parameter, in one vector sorted by
// its time.
union AnyEvent {
  clap_event_header header;
  clap_event_note note;
  clap_event_param_value parameter;
};

void BM_ClapBlockEvents(benchmark::State& state) {
  auto* instance = new (std::nothrow) PluginInstance();
  if (instance == nullptr || ConstructPluginInstance(instance, 48000.0f, nullptr, -1, kFrames) == nullptr) {
    delete instance;
    return state.SkipWithError("no instance");
  }
  instance->midiDialect = 1;
  NoteBlock notes;
  std::vector<clap_event_param_value> parameters;
  for (int32_t i = 0; i < kEventsEach; ++i) parameters.push_back(ParameterEvent(i));

  uint32_t merged = 0;
  auto host = [&] {
    ConvertEventsForClap(instance, notes.list);
    for (const clap_event_param_value& event : parameters) instance->records->parameterEvents.push(&event.header);
    const clap_input_events* input = MergeClapInputEvents(instance);
    merged = input->size(input);
    benchmark::DoNotOptimize(input->get(input, merged - 1));
    instance->records->noteEvents.clear();
    instance->records->parameterEvents.clear();
  };
  std::vector<AnyEvent> plain;
  plain.reserve(2 * kEventsEach);
  auto baseline = [&] {
    plain.clear();
    for (const PluginMidiEvent& midi : notes.midi) {
      AnyEvent event{};
      event.note = {{sizeof(clap_event_note), uint32_t(midi.deltaFrames), CLAP_CORE_EVENT_SPACE_ID,
                     uint16_t(uint8_t(midi.midiData[0]) >= 0x90 ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF), 0},
                    -1, 0, int16_t(midi.midiData[0] & 0x0F), int16_t(midi.midiData[1]), midi.midiData[2] / 127.0};
      plain.push_back(event);
    }
    for (const clap_event_param_value& parameter : parameters) {
      AnyEvent event{};
      event.parameter = parameter;
      plain.push_back(event);
    }
    std::stable_sort(plain.begin(), plain.end(),
                     [](const AnyEvent& a, const AnyEvent& b) { return a.header.time < b.header.time; });
    benchmark::DoNotOptimize(plain.data());
  };

  std::vector<double> hostMicros, plainMicros;
  for (auto _ : state) {
    for (int32_t r = 0; r < kRepeats; ++r) {
      double h = 0, p = 0;
      if (r % 2 == 0) {
        h = MicrosecondsPerBlock(host), p = MicrosecondsPerBlock(baseline);
      } else {
        p = MicrosecondsPerBlock(baseline), h = MicrosecondsPerBlock(host);
      }
      hostMicros.push_back(h);
      plainMicros.push_back(p);
    }
  }
  ReportDistribution(state, "convert_merge_us", hostMicros);
  ReportDistribution(state, "vector_sort_baseline_us", plainMicros);
  state.counters["events_merged"] = merged;
  DestroyPluginInstance(instance);
}
BENCHMARK(BM_ClapBlockEvents)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
