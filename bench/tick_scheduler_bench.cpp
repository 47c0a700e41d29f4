// The cost of one tick of playback (PlayTickHandler: running time and
// ScheduleTick) for 1, 8 and 32 tracks with dense events: on every tick each
// track sends a controller, and every fourth tick starts a note of 24 ticks
// (so each track keeps about six note-offs pending). The budget is one tick
// at 1728 clocks per quarter and 450 BPM: 60 / (450 x 1728) s = 77 us.
// Sends go to the routine of a device type without a driver, so the figure
// is the scheduler's own work (the device layer has its own benchmark).
#include <benchmark/benchmark.h>

#include <climits>
#include <vector>

#include "midi/midi_clock.h"
#include "midi/play_engine_install.h"
#include "midi/tick_scheduler.h"
#include "midi/tick_scheduler_fields.h"
#include "midi/timed_events.h"
#include "midi/velocity.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "platform/layer.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kListTicks = 20000;
constexpr uint8_t kDeviceTypeWithoutDriver = 18;

Handle MakeDenseList() {
  std::vector<uint8_t> bytes;
  for (int32_t t = 1; t <= kListTicks; ++t) {
    ShortEvent c = {t, 0, 0xB0, 1, uint8_t(t & 0x7F)};
    const auto* cb = reinterpret_cast<const uint8_t*>(&c);
    bytes.insert(bytes.end(), cb, cb + sizeof c);
    if (t % 4 == 1) {
      NoteEvent n = {t, 0, 0x90, uint8_t(36 + t % 48), 100, 64, 0, 0, kEventLongMarker, 24};
      const auto* nb = reinterpret_cast<const uint8_t*>(&n);
      bytes.insert(bytes.end(), nb, nb + sizeof n);
    }
  }
  bytes.insert(bytes.end(), size_t(kEventEndRecordSize), 0);
  Handle h = 0;
  TbHandleFromBytes(bytes.data(), &h, int32_t(bytes.size()));
  TbHandleLock(h);
  return h;
}

struct DenseSong {
  Handle section = 0;
  Handle list = 0;
};

DenseSong MakeSong(int32_t tracks) {
  if (!TbLayerStarted()) TbLayerInit(0x47);
  InstallPlayEngineHooks();
  InitTimedEvents();
  InitVelocityTable();
  DenseSong song;
  song.list = MakeDenseList();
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
  return song;
}

void PlaceAtStart(const DenseSong& song) {
  FlushTimedEventsOf(0);
  auto* s = static_cast<Section*>(TbHandleDeref(song.section));
  auto* first = static_cast<TrackEvent*>(TbHandleDeref(song.list));
  Track* t = SectionFirstTrack(s);
  for (int32_t i = 0; i < s->trackCount; ++i) {
    FlushTimedEventsOf(TrackNoteOwner(t));
    t->playStartTick = 0;
    SetTrackPlayPosition(t, first);
    t = NextTrackRecord(t);
  }
  gTickCount.store(0);
  gMidiTimer.endTick.store(INT_MAX);
  gPlayChainStart.store(s);
}

void BM_ScheduleTick(benchmark::State& state) {
  const DenseSong song = MakeSong(int32_t(state.range(0)));
  PlaceAtStart(song);
  for (auto _ : state) {
    PlayTickHandler();
    if (gTickCount.load() >= kListTicks - 100) {
      state.PauseTiming();
      PlaceAtStart(song);
      state.ResumeTiming();
    }
  }
  const int32_t pending = PendingTimedEventCount();
  state.counters["pending_note_offs"] = pending;  // shows the notes really start
  state.counters["tracks"] = double(state.range(0));
  state.counters["budget_us"] = 60.0 / (450.0 * 1728.0) * 1e6;
  gPlayChainStart.store(nullptr);
  auto* s = static_cast<Section*>(TbHandleDeref(song.section));
  Track* t = SectionFirstTrack(s);
  for (int32_t i = 0; i < s->trackCount; ++i, t = NextTrackRecord(t)) FlushTimedEventsOf(TrackNoteOwner(t));
  TbHandleDispose(song.section);
  TbHandleDispose(song.list);
}
BENCHMARK(BM_ScheduleTick)->Arg(1)->Arg(8)->Arg(32)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
