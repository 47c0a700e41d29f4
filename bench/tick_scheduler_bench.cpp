// The cost of one tick of playback (PlayTickHandler: running time and
// ScheduleTick) for 1 to 1024 tracks with dense events: on every tick each
// track sends a controller, and every fourth tick starts a note of 24 ticks
// (so each track keeps about six note-offs pending). The budget is one tick
// at 1728 clocks per quarter and 450 BPM: 60 / (450 x 1728) s = 77 us.
// Sends go to the routine of a device type without a driver, so the figure
// is the scheduler's own work (the device layer has its own benchmark).
// The section has its track wakes and the note-off pool its size, as when
// playback is prepared. A running program always has outputs (two loopback
// ports of 16 channels give 32): each benchmark makes its own outputs table
// of the size it names, one output per channel of ports of the tracks'
// device type, and puts back the table it found when it ends. Every
// controller a track sends is looked up among them (the track's port and
// channel are output 0's, its controller is none of theirs).
//
// BM_ScheduleTick gives the mean, with 32 outputs. BM_TickCostAgainstBudget
// (tracks, outputs, sparse) times every tick on its own for the mean and the
// 99th percentile, beside a bare loop over the same events (timed the same
// way, in the same run): each track's events due at the tick read once,
// nothing sent. With sparse 1 the tracks play a note every 96 ticks and
// nothing between, and sleep between their notes. Both run on a thread of
// the clock thread's priority (real time where allowed: counter real_time),
// so that on a loaded machine they are preempted as seldom as the clock.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>
#include <vector>

#include "bench/bench_state.h"
#include "midi/clock/midi_clock.h"
#include "midi/ports/outputs_table.h"
#include "midi/wiring.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/tick_scheduler_fields.h"
#include "midi/clock/timed_events.h"
#include "midi/clock/track_wakes.h"
#include "midi/playback/velocity.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/threads.h"

namespace {

constexpr int32_t kListTicks = 20000;
constexpr uint8_t kDeviceTypeWithoutDriver = 18;
constexpr int32_t kSparseNoteStep = 96;
constexpr double kBudgetMicros = 60.0 / (450.0 * 1728.0) * 1e6;
constexpr int32_t kTimedTicks = 20000;
constexpr int32_t kChannelsPerPort = 16;
constexpr int32_t kProgramOutputs = 32;

template <typename Record>
void Append(std::vector<uint8_t>* bytes, const Record& record) {
  const auto* b = reinterpret_cast<const uint8_t*>(&record);
  bytes->insert(bytes->end(), b, b + sizeof record);
}

Handle MakeList(bool sparse) {
  std::vector<uint8_t> bytes;
  for (int32_t t = 1; t <= kListTicks; ++t) {
    if (!sparse) Append(&bytes, ShortEvent{t, 0, 0xB0, 1, uint8_t(t & 0x7F)});
    if (sparse ? t % kSparseNoteStep == 1 : t % 4 == 1) {
      const auto duration = uint16_t(sparse ? kSparseNoteStep / 2 : 24);
      Append(&bytes, NoteEvent{t, 0, 0x90, uint8_t(36 + t % 48), 100, 64, 0, 0, kEventLongMarker, duration});
    }
  }
  bytes.insert(bytes.end(), size_t(kEventEndRecordSize), 0);
  Handle h = 0;
  TbHandleFromBytes(bytes.data(), &h, int32_t(bytes.size()));
  TbHandleLock(h);
  return h;
}

struct BenchSong {
  Handle section = 0;
  Handle list = 0;
  Section* Deref() const { return static_cast<Section*>(TbHandleDeref(section)); }
};

BenchSong MakeSong(int32_t tracks, bool sparse) {
  if (!TbLayerStarted()) TbLayerInit(0x47);
  WireMidi();
  InitTimedEvents();
  InitVelocityTable();
  ReserveTimedEvents(kTimedEventPoolSize + int64_t(tracks) * 6);
  BenchSong song;
  song.list = MakeList(sparse);
  song.section = TbHandleNewZeroed(kSectionHeaderSize + tracks * kTrackRecordSize);
  auto* s = static_cast<Section*>(TbHandleLock(song.section));
  s->trackCount = uint16_t(tracks);
  s->sectionFlags = kChainSectionSounds;
  Track* t = SectionFirstTrack(s);
  for (int32_t i = 0; i < tracks; ++i) {
    t->recordSize = kTrackRecordSize;
    t->number = uint8_t(i);
    t->playFlags = kTrackAudible;
    t->deviceType = kDeviceTypeWithoutDriver;
    t->endTick = INT_MAX;
    t->eventList = song.list;  // every track plays the same list
    t = NextTrackRecord(t);
  }
  PrepareTrackWakes(s);
  return song;
}

void DisposeSong(const BenchSong& song) {
  gPlayChainStart.store(nullptr);
  FlushSectionNoteOffs(song.Deref());
  PrepareTrackWakes(nullptr);
  TbHandleDispose(song.section);
  TbHandleDispose(song.list);
}

// The outputs of a running program, for the benchmark's life: one per
// channel of ports of the tracks' device type.
class BenchOutputs {
 public:
  explicit BenchOutputs(int32_t count) : table_(count) {
    const uint8_t name[] = {3, 'O', 'u', 't'};
    for (int32_t i = 0; i < count; ++i) {
      InitOutputRecord(&gOutputs[i], i % kChannelsPerPort, kDeviceTypeWithoutDriver, i / kChannelsPerPort, name, 0);
    }
    RecountOutputs();
  }

 private:
  BenchOutputsTable table_;
};

void PlaceAtStart(const BenchSong& song) {
  Section* s = song.Deref();
  auto* first = static_cast<TrackEvent*>(TbHandleDeref(song.list));
  FlushSectionNoteOffs(s);
  Track* t = SectionFirstTrack(s);
  for (int32_t i = 0; i < s->trackCount; ++i) {
    t->playStartTick = 0;
    SetTrackPlayPosition(t, first);
    t = NextTrackRecord(t);
  }
  gTickCount.store(0);
  gMidiTimer.endTick.store(INT_MAX);
  gPlayChainStart.store(s);
}

void BM_ScheduleTick(benchmark::State& state) {
  const BenchSong song = MakeSong(int32_t(state.range(0)), false);
  const BenchOutputs outputs(kProgramOutputs);
  PlaceAtStart(song);
  for (auto _ : state) {
    PlayTickHandler();
    if (gTickCount.load() >= kListTicks - 100) {
      state.PauseTiming();
      PlaceAtStart(song);
      state.ResumeTiming();
    }
  }
  state.counters["pending_note_offs"] = PendingTimedEventCount();  // shows the notes really start
  state.counters["tracks"] = double(state.range(0));
  state.counters["outputs"] = kProgramOutputs;
  state.counters["budget_us"] = kBudgetMicros;
  DisposeSong(song);
}
BENCHMARK(BM_ScheduleTick)->Arg(1)->Arg(8)->Arg(32)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[size_t(p * double(v.size() - 1) + 0.5)];
}

double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return sum / double(v.size());
}

double MicrosSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// The bare loop's cursor of each track: the next event it has not read.
void ReadDueEvents(std::vector<const uint8_t*>* cursors, int32_t tick, int64_t* sink) {
  for (const uint8_t*& at : *cursors) {
    for (auto* e = reinterpret_cast<const TrackEvent*>(at); e->time != 0 && e->time <= tick;
         e = reinterpret_cast<const TrackEvent*>(at)) {
      *sink += e->status + at[6];
      at += (e->status & 0xF0) == kEventKindNote ? sizeof(NoteEvent) : sizeof(ShortEvent);
    }
  }
}

void BM_TickCostAgainstBudget(benchmark::State& state) {
  const int32_t tracks = int32_t(state.range(0));
  const BenchSong song = MakeSong(tracks, state.range(2) != 0);
  const BenchOutputs outputs(int32_t(state.range(1)));
  const auto* listStart = static_cast<const uint8_t*>(TbHandleDeref(song.list));
  std::vector<const uint8_t*> cursors(size_t(tracks), listStart);
  std::vector<double> ticks;
  std::vector<double> bare;
  ticks.reserve(kTimedTicks);
  bare.reserve(kTimedTicks);
  int64_t sink = 0;
  bool realTime = false;
  for (auto _ : state) {
    ticks.clear();
    bare.clear();
    PlaceAtStart(song);
    std::fill(cursors.begin(), cursors.end(), listStart);
    // Both loops run on a thread of the clock's own priority (real time
    // where the system allows it), as the ticks of playback do.
    std::thread clock([&] {
      realTime = ThreadRequestRealTime();
      while (int32_t(ticks.size()) < kTimedTicks) {
        if (gTickCount.load() >= kListTicks - 100) {
          PlaceAtStart(song);
          std::fill(cursors.begin(), cursors.end(), listStart);
        }
        auto start = std::chrono::steady_clock::now();
        PlayTickHandler();
        ticks.push_back(MicrosSince(start));
        start = std::chrono::steady_clock::now();
        ReadDueEvents(&cursors, gTickCount.load(), &sink);
        benchmark::DoNotOptimize(sink);
        bare.push_back(MicrosSince(start));
      }
    });
    clock.join();
  }
  const double mean = Mean(ticks);
  const double p99 = Percentile(ticks, 0.99);
  state.counters["tracks"] = double(tracks);
  state.counters["outputs"] = double(state.range(1));
  state.counters["sparse"] = double(state.range(2));
  state.counters["mean_us"] = mean;
  state.counters["p99_us"] = p99;
  state.counters["mean_budget_pct"] = mean / kBudgetMicros * 100;
  state.counters["p99_budget_pct"] = p99 / kBudgetMicros * 100;
  state.counters["bare_mean_us"] = Mean(bare);
  state.counters["bare_p99_us"] = Percentile(bare, 0.99);
  state.counters["mean_vs_bare"] = mean / Mean(bare);
  state.counters["pending_note_offs"] = PendingTimedEventCount();
  state.counters["real_time"] = realTime ? 1 : 0;
  DisposeSong(song);
}
BENCHMARK(BM_TickCostAgainstBudget)
    ->ArgNames({"tracks", "outputs", "sparse"})
    ->ArgsProduct({{32, 256, 1024}, {0, 32, 128}, {0}})
    ->Args({256, 32, 1})
    ->Args({1024, 32, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
