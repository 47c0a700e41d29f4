// The Event Editor on a track of 100,000 events beside the same window on
// a track of 100: opening the window (the shown events counted, the first
// page drawn), scrolling down by a page and jumping to the last bar (the
// list located there and drawn, then back to bar 1). The long track's
// figures should stay within twice the short one's: the rows are found
// from the last row drawn or from the End row, never by walking the track
// from its start.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "editors/editor_views.h"
#include "editors/event_editor_window.h"
#include "editors/event_list_rows.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/track_end.h"
#include "model/track_event.h"
#include "platform/draw/text.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "tests/support/song_support.h"
#include "ui/layout_sizes.h"
#include "ui/scroll_bars.h"
#include "ui/window_records.h"

namespace {

constexpr uint32_t kLayerFlags = 0x47;  // as the other benchmarks start the platform layer
constexpr int32_t kShortTrack = 100, kLongTrack = 100000;
constexpr int32_t kEventSpacing = 48;  // an eighth apart at 384 clocks a quarter
constexpr int32_t kClocksPerQuarter = 384, kBeatsPerBar = 4;
constexpr int16_t kRowHeight = 16;
constexpr int32_t kWidth = 640, kHeight = 600;

// A one-track song of `count` controllers and notes, alternately, and the
// Event Editor's window on it.
class EventEditorSong {
 public:
  explicit EventEditorSong(int32_t count) {
    if (!TbLayerStarted()) TbLayerInit(kLayerFlags);
    section_ = MakeTempoSong();
    gCurrentSection->defaultBeatsPerBar = kBeatsPerBar;
    gCurrentSection->defaultClocksPerBeat = kClocksPerQuarter;
    gCurrentSection->sectionLength = 1 + count * kEventSpacing;
    gCurrentTrack->eventList = EventsOf(count);
    SetTrackEndTick(1 + count * kEventSpacing);
    gListRowHeight = kRowHeight;
    record_.window = CreateWindowEx(0, "Static", "Event Editor", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, kWidth,
                                    kHeight, 0, 0, 0, nullptr);
    record_.port = TbPortCreateForWindow(record_.window, nullptr, 0);
    record_.kind = kKindEventEditor;
    record_.control1 = CreateScrollBarControl(record_.port, 0);
    saved_ = gEventEditorWindow;
    gEventEditorWindow = &record_;
  }
  ~EventEditorSong() {
    gEventEditorWindow = saved_;
    TbPortCurrentSet(nullptr);
    DestroyWindow(record_.window);
    InvalidateEventListCache();
    FreeTempoSong(section_);
  }
  EventEditorSong(const EventEditorSong&) = delete;
  EventEditorSong& operator=(const EventEditorSong&) = delete;

  static void Open() {
    InvalidateEventListCache();
    SetEventListFirstRow(0);
    PaintEventEditor();
    DrawTextJournalClear();
  }
  static int32_t LastBar() { return TicksToBarFloor(GetTrackEndTick() - 1) + 1; }

 private:
  static Handle EventsOf(int32_t count) {
    const Handle list = TbHandleNewZeroed(count * kLongEventSize + kEventEndRecordSize);
    auto* at = static_cast<uint8_t*>(TbHandleDeref(list));
    for (int32_t i = 0; i < count; ++i) {
      NoteEvent n{};
      n.time = 1 + i * kEventSpacing;
      n.status = kEventKindNote;
      n.pitch = uint8_t(60 + i % 12);
      n.velocity = 90;
      n.releaseVelocity = 64;
      n.marker = kEventLongMarker;
      n.duration = kEventSpacing;
      std::copy_n(reinterpret_cast<const uint8_t*>(&n), kLongEventSize, at);
      at += kLongEventSize;
    }
    return list;
  }

  Handle section_ = 0;
  WindowRecord record_{};
  WindowRecord* saved_ = nullptr;
};

void BM_EventEditorOpen(benchmark::State& state) {
  EventEditorSong song(int32_t(state.range(0)));
  for (auto _ : state) EventEditorSong::Open();
}
BENCHMARK(BM_EventEditorOpen)->Arg(kShortTrack)->Arg(kLongTrack)->Unit(benchmark::kMicrosecond);

// A page down from wherever the last one left the list; at the end the
// list goes back to its top once, outside the measured time.
void BM_EventEditorPageDown(benchmark::State& state) {
  EventEditorSong song(int32_t(state.range(0)));
  EventEditorSong::Open();
  for (auto _ : state) {
    const int32_t before = EventListFirstRow();
    ScrollEventList(kEventScrollPageDown);
    if (EventListFirstRow() == before) {
      state.PauseTiming();
      SetEventListFirstRow(0);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_EventEditorPageDown)->Arg(kShortTrack)->Arg(kLongTrack)->Unit(benchmark::kMicrosecond);

// Goto Bar with the last bar, then with bar 1 again.
void BM_EventEditorJumpToLastBar(benchmark::State& state) {
  EventEditorSong song(int32_t(state.range(0)));
  EventEditorSong::Open();
  const int32_t last = EventEditorSong::LastBar();
  for (auto _ : state) {
    GotoBarFromEventEditor(last);
    GotoBarFromEventEditor(1);
  }
}
BENCHMARK(BM_EventEditorJumpToLastBar)->Arg(kShortTrack)->Arg(kLongTrack)->Unit(benchmark::kMicrosecond);

}  // namespace
