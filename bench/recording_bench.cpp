// Recording and MIDI file import: a 1 MB format-1 file imported through the
// recording parser beside a plain scan of its bytes; import and
// record-and-merge at 10k, 100k and 1M events (their growth is reported as a
// complexity fit) beside a copy of the same bytes; and the input path from
// device callbacks to the queue the reader sees, with 1 and 4 writers,
// beside a queue under a mutex.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "midi/clock/transport_state.h"
#include "midi/files/smf_import.h"
#include "midi/input/input_queues.h"
#include "midi/ports/midi_settings.h"
#include "midi/recording/recording.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/event_list_merge.h"
#include "model/markers.h"
#include "model/resolution.h"
#include "model/section_lifecycle.h"
#include "model/section_slots.h"
#include "platform/layer.h"
#include "tests/midi/smf_file_builder.h"
#include "tests/support/song_support.h"

namespace {

void FreshSong() {
  if (!TbLayerStarted()) TbLayerInit(0x47);
  gDocClocksPerQuarter = 384;
  FreshDocumentSection();
}

// One track chunk of `events` channel events under running status: notes
// paired on and off, with a controller every eighth event.
SmfBytes TrackOf(int32_t events, uint8_t channel) {
  SmfTrack track;
  for (int32_t i = 0; i < events; ++i) {
    if (i == 0) {
      track.Event(0, {uint8_t(0x90 | channel), 36, 100});
    } else if (i % 8 == 7) {
      track.Event(0, {uint8_t(0xB0 | channel), 7, uint8_t(i & 0x7F)});
      track.Event(0, {uint8_t(0x90 | channel), uint8_t(36 + i % 48), 100});
    } else {
      track.Event(i % 2 == 0 ? 0 : 12, {uint8_t(36 + (i / 2) % 48), uint8_t(i % 2 == 0 ? 100 : 0)});
    }
  }
  return track.Chunk();
}

SmfBytes FileOf(int32_t tracks, int32_t eventsPerTrack) {
  std::vector<SmfBytes> chunks = {SmfTrack().Meta(0, 0x51, {0x07, 0xA1, 0x20}).Chunk()};
  for (int32_t t = 0; t < tracks; ++t) chunks.push_back(TrackOf(eventsPerTrack, uint8_t(t & 15)));
  return SmfFileOf(1, 480, chunks);
}

// What any reader must do: touch every byte once.
void BM_ScanFile1MB(benchmark::State& state) {
  const SmfBytes file = FileOf(16, 18750);
  for (auto _ : state) {
    uint32_t sum = 0;
    for (uint8_t b : file) sum = sum * 31 + b;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
  state.counters["file_bytes"] = double(file.size());
}
BENCHMARK(BM_ScanFile1MB)->Unit(benchmark::kMillisecond);

void BM_ImportFile1MB(benchmark::State& state) {
  const SmfBytes file = FileOf(16, 18750);
  for (auto _ : state) {
    state.PauseTiming();
    FreshSong();
    state.ResumeTiming();
    const OSErr status = ImportStandardMidiFile(file.data(), int32_t(file.size()), false, nullptr, 0, nullptr);
    if (status != noErr) {
      state.SkipWithError(("import failed: " + std::to_string(status)).c_str());
      break;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
  state.counters["events"] = 16.0 * 18750;
}
BENCHMARK(BM_ImportFile1MB)->Unit(benchmark::kMillisecond);

void BM_ImportEvents(benchmark::State& state) {
  const SmfBytes file = SmfFileOf(0, 480, {TrackOf(int32_t(state.range(0)), 0)});
  for (auto _ : state) {
    state.PauseTiming();
    FreshSong();
    state.ResumeTiming();
    ImportStandardMidiFile(file.data(), int32_t(file.size()), false, nullptr, 0, nullptr);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ImportEvents)->Arg(10000)->Arg(100000)->Arg(1000000)->Complexity()->Unit(benchmark::kMillisecond);

// The baseline of recording: the bytes of as many 8-byte events copied.
void BM_CopyEvents(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0)) * 8;
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CopyEvents)->Arg(10000)->Arg(100000)->Arg(1000000)->Complexity()->Unit(benchmark::kMillisecond);

// n events recorded (notes paired, controllers) and merged into a track
// already holding n events.
void BM_RecordAndMerge(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  static MidiInputQueue queue;
  queue.thru.forcedChannel = kThruChannelKept;
  for (auto _ : state) {
    state.PauseTiming();
    FreshSong();
    const SmfBytes file = SmfFileOf(0, 480, {TrackOf(n, 1)});
    ImportStandardMidiFile(file.data(), int32_t(file.size()), false, nullptr, 0, nullptr);
    gRecordCriteria = kRecordEverything;
    SetLocatorTick(&gPunchInLocator, 1);
    SetLocatorTick(&gPunchOutLocator, 0x7FFFFF00);
    AllocateRecordBufferOfSize(&queue, n * 14 + 4096);
    OpenRecordBuffer(&queue);
    state.ResumeTiming();
    for (int32_t i = 0; i < n; ++i) {
      InputEvent e = {};
      e.tick = 1 + i * 3;
      e.status = i % 8 == 7 ? 0xB0 : (i % 2 == 0 ? 0x90 : 0x80);
      e.data1 = uint8_t(36 + (i / 2) % 48);
      e.data2 = 100;
      RecordEvent(e.tick, &e, &queue, true);
    }
    CloseRecordBuffer(&queue);
    MergeRecordBuffer(&queue, 1, 0x7FFFFF00, true);
    state.PauseTiming();
    DisposeRecordBuffer(&queue);
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_RecordAndMerge)->Arg(10000)->Arg(100000)->Arg(1000000)->Complexity()->Unit(benchmark::kMillisecond);

constexpr int32_t kInputEvents = 200000;

// Writers queue kInputEvents between them while the reader takes them.
template <typename Push, typename Pop>
void RunWriters(benchmark::State& state, Push push, Pop pop) {
  const int32_t writers = int32_t(state.range(0));
  for (auto _ : state) {
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int32_t w = 0; w < writers; ++w) {
      threads.emplace_back([&, w] {
        while (!go.load()) {
        }
        InputEvent e = {};
        e.status = 0x90;
        for (int32_t i = w; i < kInputEvents; i += writers) {
          e.tick = i;
          while (!push(e)) std::this_thread::yield();
        }
      });
    }
    go.store(true);
    int32_t taken = 0;
    while (taken < kInputEvents) taken += pop() ? 1 : 0;
    for (std::thread& t : threads) t.join();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kInputEvents);
}

void BM_InputRingWriters(benchmark::State& state) {
  static std::vector<InputRingSlot> slots(1024);
  static MidiInputQueue queue;
  InputRingInit(&queue.ring, slots.data(), int32_t(slots.size()));
  RunWriters(
      state, [](const InputEvent& e) { return InputRingPush(&queue.ring, e); },
      [] { return ReadInputQueue(&queue) != nullptr; });
}
BENCHMARK(BM_InputRingWriters)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MutexQueueWriters(benchmark::State& state) {
  static std::mutex lock;
  static std::deque<InputEvent> queue;
  RunWriters(
      state,
      [](const InputEvent& e) {
        std::lock_guard<std::mutex> guard(lock);
        if (queue.size() >= 1023) return false;
        queue.push_back(e);
        return true;
      },
      [] {
        std::lock_guard<std::mutex> guard(lock);
        if (queue.empty()) return false;
        queue.pop_front();
        return true;
      });
}
BENCHMARK(BM_MutexQueueWriters)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
