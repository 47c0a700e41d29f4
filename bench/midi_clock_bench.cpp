// The MIDI clock: what the idle clock costs in CPU, parked and stepping, how
// regular its periods are against a plain clock_nanosleep loop measured in
// the same run, and how far the tick count drifts in an hour of song time
// with and without the tick-length fraction carried.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "midi/clock/midi_clock.h"
#include "midi/clock/midi_clock_lfo.h"
#include "midi/clock/time_base.h"
#include "midi/clock/timed_events.h"
#include "model/tempo_tables.h"
#include "platform/layer.h"
#include "platform/mm_timer.h"

namespace {

constexpr int32_t kJitterPeriods = 3000;  // 3 s at 1 ms

void StartLayer() {
  if (!TbLayerStarted()) TbLayerInit(0x47);
}

int64_t NowNanos(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Stamps {
  std::vector<int64_t> at = std::vector<int64_t>(kJitterPeriods + 1);
  std::atomic<int32_t> count{0};
};

void StampCallback(uint32_t, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
  auto* stamps = reinterpret_cast<Stamps*>(user);
  const int32_t n = stamps->count.load(std::memory_order_relaxed);
  if (n > kJitterPeriods) return;
  stamps->at[size_t(n)] = NowNanos(CLOCK_MONOTONIC);
  stamps->count.store(n + 1, std::memory_order_release);
}

// |interval - 1 ms| of each period, in microseconds, sorted.
std::vector<double> Deviations(const std::vector<int64_t>& at) {
  std::vector<double> out;
  for (size_t i = 1; i < at.size(); ++i) out.push_back(std::fabs(double(at[i] - at[i - 1]) - 1e6) / 1000.0);
  std::sort(out.begin(), out.end());
  return out;
}

void Report(benchmark::State& state, const char* prefix, const std::vector<double>& sorted) {
  const std::string p(prefix);
  state.counters[p + "_p50_us"] = sorted[sorted.size() / 2];
  state.counters[p + "_p99_us"] = sorted[sorted.size() * 99 / 100];
  state.counters[p + "_max_us"] = sorted.back();
}

// The timer's periods and, in the same run, a plain absolute clock_nanosleep
// loop on its own thread at the same 1 ms period.
void BM_ClockPeriodJitter(benchmark::State& state) {
  StartLayer();
  MmTimerSetManual(false);
  for (auto _ : state) {
    Stamps timer;
    const uint32_t id = timeSetEvent(1, 0, StampCallback, reinterpret_cast<uintptr_t>(&timer),
                                     kTimePeriodic | kTimeKillSynchronous);
    if (id == 0) {
      state.SkipWithError("no timer");
      return;
    }
    std::vector<int64_t> plain(kJitterPeriods + 1);
    std::thread reference([&plain] {
      int64_t next = NowNanos(CLOCK_MONOTONIC);
      for (auto& stamp : plain) {
        next += 1000000;
        const timespec deadline{time_t(next / 1000000000), long(next % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
        }
        stamp = NowNanos(CLOCK_MONOTONIC);
      }
    });
    reference.join();
    while (timer.count.load(std::memory_order_acquire) <= kJitterPeriods) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    state.counters["timer_real_time"] = MmTimerIsRealTime(id) ? 1 : 0;
    timeKillEvent(id);
    Report(state, "timer", Deviations(timer.at));
    Report(state, "plain", Deviations(plain));
  }
}
BENCHMARK(BM_ClockPeriodJitter)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The MIDI clock idling with nothing to service (it parks), beside the same
// clock kept stepping at its 1 kHz period by a silent LFO (depth 0): CPU
// time of the process per second of wall time, as a percentage of one core.
void BM_IdleClockCpu(benchmark::State& state) {
  StartLayer();
  MmTimerSetManual(false);
  InitTimedEvents();
  LoadTempoTables();
  SetTickLengthForTempo(1200);
  PitchBendLfo silent{};
  silent.send = SendNothing;
  silent.enabled = 1;
  gLfoList.store(state.range(0) != 0 ? &silent : nullptr);
  for (auto _ : state) {
    StartMidiTimer(1, kClockModeIdle);
    const int64_t cpu0 = NowNanos(CLOCK_PROCESS_CPUTIME_ID);
    const int64_t wall0 = NowNanos(CLOCK_MONOTONIC);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const int64_t cpu = NowNanos(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    const int64_t wall = NowNanos(CLOCK_MONOTONIC) - wall0;
    StopMidiTimer();
    state.counters["cpu_percent"] = 100.0 * double(cpu) / double(wall);
  }
  gLfoList.store(nullptr);
}
BENCHMARK(BM_IdleClockCpu)
    ->ArgName("stepping")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int32_t gTicks = 0;
void CountTick() { ++gTicks; }

// One hour of song time at 120 BPM and 384 per quarter on the manual timer:
// ticks played against the 2,764,800 the tempo asks for, with the tick's
// 1/65536 fraction carried and with it dropped (1302 us per tick).
void BM_ClockDriftOneHour(benchmark::State& state) {
  StartLayer();
  LoadTempoTables();
  const TickLength length = TickLengthAtTempo(1200);
  for (auto _ : state) {
    for (int32_t carried = 1; carried >= 0; --carried) {
      MmTimerSetManual(true);
      gMidiTimer.tickMicros.store(int32_t(length.micros));
      gMidiTimer.tickMicrosFraction.store(carried ? length.fraction : 0);
      gMidiTimer.tickHandler.store(CountTick);
      gSyncSend.store(SendNothing);
      gTicks = 0;
      StartMidiTimer(1, kClockModeInternalPlay);
      MmTimerStep(3600 * 1000);
      StopMidiTimer();
      MmTimerSetManual(false);
      state.counters[carried ? "drift_ticks_carried" : "drift_ticks_dropped"] = double(gTicks - 2764800);
    }
  }
}
BENCHMARK(BM_ClockDriftOneHour)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
