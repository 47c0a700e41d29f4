// Playback against the tempo map on the real MIDI clock, through the
// loopback port: when each note-on leaves, against when the tempo map says it
// should, relative to the first note (p50, p99 and max error in
// microseconds, and the drift over the run in parts per million); the same,
// and the clock's reads of the memory table alone, while the user-interface
// thread moves a large block; and the catch-up after the user-interface
// thread held the engine lock for a while.
//
// Arguments of BM_NoteTiming: seconds of song, clocks per quarter, tempo in
// tenths of BPM (a second tempo, three quarters of it, from the middle). The
// default runs are 10 s long; KESTEL_PLAYBACK_BENCH_LONG=1 adds the 60 s runs
// at several resolutions and tempi. BM_NoteTimingUnderMemoryLoad plays the
// default song without (0) and with (1) the block load, side by side, and
// BM_BlockReadsUnderMemoryLoad times the reads the same way.
// BM_LockCatchUp's argument is how long the lock is held (ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "core/engine_lock.h"
#include "midi/clock/midi_clock.h"
#include "midi/ports/midi_devices.h"
#include "midi/wiring.h"
#include "midi/playback/play_procedures.h"
#include "midi/ports/port_table.h"
#include "midi/playback/song_position.h"
#include "midi/clock/time_base.h"
#include "midi/clock/timed_events.h"
#include "midi/playback/transport.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/velocity.h"
#include "model/conductor_list.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/resolution.h"
#include "model/section_slots.h"
#include "model/tempo_table.h"
#include "model/track_event.h"
#include "model/track_outputs.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/midi.h"
#include "platform/mm_timer.h"
#include "platform/time.h"

namespace {

// One note per sixteenth.
int32_t NoteStep(int32_t ppq) { return ppq >= 4 ? ppq / 4 : 1; }

struct Song {
  int32_t ppq;
  int32_t tempo;        // tenths of BPM, until the middle
  int32_t secondTempo;  // from the middle
  int32_t middle;       // the tick the second tempo starts
  int32_t end;
  HMIDIOUT out = 0;
};

double MicrosPerTick(int32_t tempo, int32_t ppq) { return 600e6 / (double(tempo) * ppq); }

// Microseconds from tick 1 to the tick by the tempo map.
double MicrosAt(const Song& song, int32_t tick) {
  const int32_t first = std::min(tick, song.middle) - 1;
  const int32_t second = tick > song.middle ? tick - song.middle : 0;
  return first * MicrosPerTick(song.tempo, song.ppq) + second * MicrosPerTick(song.secondTempo, song.ppq);
}

bool StartEngine() {
  if (!TbLayerStarted() && TbLayerInit(0x47) != noErr) return false;
  WireMidi();
  static bool once = InitTimedEvents() == noErr && InitVelocityTable() == noErr;
  return once;
}

// One section, one track on loopback 1 with a note on every sixteenth.
bool BuildSong(Song* song, int32_t seconds) {
  gDocClocksPerQuarter = song->ppq;
  gSmpteFormat = 3;
  gTempoScale = kTempoScaleUnity;
  // A fresh meter, so that the time base takes the new resolution.
  gConductorState = ConductorState{};
  gConductorState.tempo = int16_t(song->tempo);
  InitTimeBase();
  if (ResizeSectionArray(32) != noErr) return false;
  const double firstHalf = seconds * 1e6 / 2;
  song->middle = int32_t(firstHalf / MicrosPerTick(song->tempo, song->ppq)) + 1;
  song->end = song->middle + int32_t(firstHalf / MicrosPerTick(song->secondTempo, song->ppq));
  const Handle h = TbHandleNewZeroed(kSectionHeaderSize + kTrackRecordSize);
  if (h == 0) return false;
  gSectionHandles[0] = h;
  SelectSectionByIndex(0);
  RelockCurrentSection();
  Section* s = gCurrentSection;
  s->trackCount = 1;
  s->defaultTempo = uint16_t(song->tempo);
  s->defaultBeatsPerBar = 4;
  s->defaultClocksPerBeat = uint16_t(song->ppq);
  s->sectionLength = song->end;
  s->lastBarLow = uint16_t(song->end / (4 * song->ppq) + 2);
  Track* t = SectionFirstTrack(s);
  t->recordSize = kTrackRecordSize;
  t->deviceType = kDeviceTypeMidiPort;
  t->playFlags = kTrackAudible;
  t->endTick = song->end;
  t->pitchBend = 8192;
  SetCurrentTrackIndex(0);
  if (CreateConductorList() != noErr) return false;
  ConductorEvent change = {kConductorTempo, 0, song->middle, uint16_t(song->secondTempo), 0};
  if (PutConductorEvent(song->middle, &change) != noErr) return false;
  NoteConductorListChanged();

  std::vector<uint8_t> bytes;
  const int32_t step = NoteStep(song->ppq);
  for (int32_t tick = 1, n = 0; tick < song->end; tick += step, ++n) {
    NoteEvent e = {tick, 0, 0x90, uint8_t(36 + n % 60), 100, 64, 0, 0, kEventLongMarker,
                 uint16_t(step > 1 ? step / 2 : 1)};
    const auto* b = reinterpret_cast<const uint8_t*>(&e);
    bytes.insert(bytes.end(), b, b + sizeof e);
  }
  bytes.insert(bytes.end(), size_t(kEventEndRecordSize), 0);
  Handle list = 0;
  if (TbHandleFromBytes(bytes.data(), &list, int32_t(bytes.size())) != noErr) return false;
  gCurrentTrack->eventList = list;
  gCurrentTrack->eventBytes = int32_t(bytes.size());

  const Handle table = TbHandleNewZeroed(kPortTableCapacity * int32_t(sizeof(MidiPort)));
  if (table == 0) return false;
  InitPortTableEntries(table, 0);
  if (midiOutOpen(&song->out, 0, nullptr, 0, 0) != MMSYSERR_NOERROR) return false;
  MakePortEntry(table, 0, "Kestel Loopback 1", song->out, 0xFFFF, 0);
  gMidiPorts = table;
  gMidiPortCount = uint8_t(kPortTableCapacity);
  gListedPortCount = 1;
  MidiLoopbackClearSent(0);
  return true;
}

void DisposeSong(Song* song) {
  // Playing left the clock idling on its own thread: it goes with the song,
  // or it would step the timed events of the benchmarks after this one.
  StopMidiTimer();
  if (gMidiPorts != 0) TbHandleDispose(gMidiPorts);
  gMidiPorts = 0;
  if (song->out != 0) midiOutClose(song->out);
  if (gCurrentSection != nullptr) {
    if (gCurrentTrack->eventList != 0) TbHandleDispose(gCurrentTrack->eventList);
    if (gCurrentSection->conductorList != 0) TbHandleDispose(gCurrentSection->conductorList);
  }
  if (gSectionHandles != nullptr && gSectionHandles[0] != 0) TbHandleDispose(gSectionHandles[0]);
  if (gSectionHandles != nullptr) gSectionHandles[0] = 0;
  SetCurrentSection(0);
  gCurrentTrack = &gDummyTrack;
  MidiLoopbackClearSent(0);
}

void ServicePass() {
  ProcessTransportRequests();
  RunPlayProcedure(true);
}

void RestBetweenPasses() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

// Plays from the top; `during` runs on this (the user-interface) thread
// while the clock plays, before the service passes, and `between` after
// each of them.
template <typename During, typename Between = void (*)()>
void PlaySong(During during, Between between = RestBetweenPasses) {
  MmTimerSetManual(false);
  LocateSongPosition(1);
  SetTransportRequestBits(kTransportPlay);
  ServicePass();
  during();
  while (IsMidiClockPlaying()) {
    ServicePass();
    between();
  }
  for (int32_t i = 0; i < 10 && PlayProcedureCount() > 0; ++i) ServicePass();
}

struct Sent {
  uint64_t micros;
  int32_t tick;
};

// The note-ons loopback 1 received, with the tick each stands for.
std::vector<Sent> NoteOns(const Song& song) {
  std::vector<Sent> out;
  MidiLoopbackMessage m;
  int32_t n = 0;
  while (MidiLoopbackNextSent(0, &m)) {
    if (m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] != 0) {
      out.push_back({m.microseconds, 1 + n * NoteStep(song.ppq)});
      ++n;
    }
  }
  return out;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[size_t(std::min<double>(v.size() - 1, std::floor(p * (v.size() - 1) + 0.5)))];
}

// The error of each note-on against the tempo map, as counters.
void CountTimingErrors(benchmark::State& state, const Song& song, const std::vector<Sent>& notes) {
  if (notes.size() < 3) {
    state.SkipWithError("too few notes arrived");
    return;
  }
  std::vector<double> errors;
  const double firstExpected = MicrosAt(song, notes.front().tick);
  for (const Sent& s : notes) {
    const double actual = double(s.micros - notes.front().micros);
    const double expected = MicrosAt(song, s.tick) - firstExpected;
    errors.push_back(std::fabs(actual - expected));
  }
  const double span = MicrosAt(song, notes.back().tick) - firstExpected;
  const double took = double(notes.back().micros - notes.front().micros);
  state.counters["notes"] = double(notes.size());
  state.counters["p50_us"] = Percentile(errors, 0.50);
  state.counters["p99_us"] = Percentile(errors, 0.99);
  state.counters["max_us"] = *std::max_element(errors.begin(), errors.end());
  state.counters["drift_ppm"] = (took / span - 1.0) * 1e6;
}

// The song of a timing run, its second tempo three quarters of the first.
bool StartTimingSong(benchmark::State& state, Song* song, int32_t seconds, int32_t ppq, int32_t tempo) {
  if (!StartEngine()) {
    state.SkipWithError("platform layer");
    return false;
  }
  song->ppq = ppq;
  song->tempo = tempo;
  song->secondTempo = tempo * 3 / 4;
  if (!BuildSong(song, seconds)) {
    state.SkipWithError("song");
    return false;
  }
  return true;
}

void BM_NoteTiming(benchmark::State& state) {
  Song song;
  if (!StartTimingSong(state, &song, int32_t(state.range(0)), int32_t(state.range(1)), int32_t(state.range(2)))) {
    return;
  }
  std::vector<Sent> notes;
  for (auto _ : state) {
    PlaySong([] {});
    notes = NoteOns(song);
  }
  DisposeSong(&song);
  CountTimingErrors(state, song, notes);
}

constexpr int32_t kLoadBlockBytes = 50 << 20;
constexpr int32_t kLoadGrowth = 1 << 20;

// One round of the user-interface load: a 50 MB block, unlocked and filled,
// grows past its room (so it moves to a new allocation), shrinks and goes.
// False when the memory refused it.
bool MoveLargeBlock() {
  const Handle h = TbHandleNew(kLoadBlockBytes);
  if (h == 0) return false;
  std::memset(TbHandleDeref(h), 0x5A, size_t(kLoadBlockBytes));
  TbHandleResize(h, kLoadBlockBytes + kLoadGrowth);
  const bool moved = TbMemoryLastError() == noErr;
  TbHandleResize(h, kLoadGrowth);
  TbHandleDispose(h);
  return moved;
}

void BM_NoteTimingUnderMemoryLoad(benchmark::State& state) {
  Song song;
  if (!StartTimingSong(state, &song, 10, 384, 1200)) return;
  const bool load = state.range(0) != 0;
  int32_t rounds = 0;
  bool refused = false;
  std::vector<Sent> notes;
  for (auto _ : state) {
    if (load) {
      PlaySong([] {}, [&] {
        if (MoveLargeBlock()) {
          ++rounds;
        } else {
          refused = true;
        }
      });
    } else {
      PlaySong([] {});
    }
    notes = NoteOns(song);
  }
  DisposeSong(&song);
  if (refused) {
    state.SkipWithError("the 50 MB block was refused");
    return;
  }
  state.counters["load_rounds"] = rounds;
  CountTimingErrors(state, song, notes);
}

// The clock's reads of the memory table on their own, without the
// scheduler's noise around a whole tick: a thread standing in for the clock
// reads the address and the size of a locked block every 100 us for 3 s,
// while this thread runs the block load (argument 1) or rests (0). p50, p99
// and max of one read, in nanoseconds.
void BM_BlockReadsUnderMemoryLoad(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  if (!StartEngine()) {
    state.SkipWithError("platform layer");
    return;
  }
  const Handle block = TbHandleNewZeroed(4096);
  if (block == 0) {
    state.SkipWithError("block");
    return;
  }
  TbHandleLock(block);
  const bool load = state.range(0) != 0;
  int32_t rounds = 0;
  std::vector<double> reads;
  for (auto _ : state) {
    reads.clear();
    reads.reserve(1 << 16);
    std::atomic<bool> stop{false};
    std::thread clock([&] {
      while (!stop.load() && reads.size() < reads.capacity()) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(TbHandleDeref(block));
        benchmark::DoNotOptimize(TbHandleSize(block));
        reads.push_back(double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count()));
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    });
    const Clock::time_point end = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < end) {
      if (!load) {
        RestBetweenPasses();
      } else if (MoveLargeBlock()) {
        ++rounds;
      }
    }
    stop.store(true);
    clock.join();
  }
  TbHandleDispose(block);
  state.counters["load_rounds"] = rounds;
  state.counters["reads"] = double(reads.size());
  state.counters["p50_ns"] = Percentile(reads, 0.50);
  state.counters["p99_ns"] = Percentile(reads, 0.99);
  state.counters["max_ns"] = reads.empty() ? 0 : *std::max_element(reads.begin(), reads.end());
}

// Holds the engine lock from the user-interface thread for `ms` a second
// into the song, then measures how long the clock needs to be back on the
// tempo map (within one tick) and how late the notes were meanwhile.
void BM_LockCatchUp(benchmark::State& state) {
  if (!StartEngine()) {
    state.SkipWithError("platform layer");
    return;
  }
  Song song;
  song.ppq = 384;
  song.tempo = 1200;
  song.secondTempo = 1200;
  const int32_t holdMs = int32_t(state.range(0));
  if (!BuildSong(&song, 4)) {
    state.SkipWithError("song");
    return;
  }
  double caughtUpMs = -1;
  int32_t behindAtRelease = 0;
  std::vector<Sent> notes;
  for (auto _ : state) {
    PlaySong([&] {
      const uint64_t start = TimeMicroseconds();
      std::this_thread::sleep_for(std::chrono::seconds(1));
      if (AcquireSpinLock(&gEngineLock, kEngineOwnerEdit, kSpinNoLimit) != 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
      ReleaseSpinLock(&gEngineLock);
      const uint64_t released = TimeMicroseconds();
      const auto expectedTick = [&] {
        return int32_t((TimeMicroseconds() - start) / MicrosPerTick(song.tempo, song.ppq)) + 1;
      };
      behindAtRelease = expectedTick() - gTickCount.load();
      while (IsMidiClockPlaying()) {
        if (gTickCount.load() >= expectedTick() - 2) {
          caughtUpMs = double(TimeMicroseconds() - released) / 1000.0;
          break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    });
    notes = NoteOns(song);
  }
  DisposeSong(&song);
  double worst = 0;
  if (!notes.empty()) {
    const double firstExpected = MicrosAt(song, notes.front().tick);
    for (const Sent& s : notes) {
      const double late = double(s.micros - notes.front().micros) - (MicrosAt(song, s.tick) - firstExpected);
      worst = std::max(worst, late);
    }
  }
  state.counters["behind_ticks"] = behindAtRelease;
  state.counters["caught_up_ms"] = caughtUpMs;
  state.counters["worst_late_ms"] = worst / 1000.0;
}

void NoteTimingArgs(benchmark::internal::Benchmark* b) {
  b->Args({10, 384, 1200});
  const char* longRuns = std::getenv("KESTEL_PLAYBACK_BENCH_LONG");
  if (longRuns != nullptr && std::strcmp(longRuns, "1") == 0) {
    for (int64_t ppq : {96, 384, 960}) {
      for (int64_t tempo : {600, 1200, 2400}) b->Args({60, ppq, tempo});
    }
  }
}

}  // namespace

BENCHMARK(BM_NoteTiming)->Apply(NoteTimingArgs)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoteTimingUnderMemoryLoad)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockReadsUnderMemoryLoad)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LockCatchUp)->Arg(5)->Arg(20)->Arg(100)->Arg(500)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
