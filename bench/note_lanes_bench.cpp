// The graphic editor's note panes: a full redraw of 16 panes, each a track
// of 10,000 notes (an eighth apart, on the 9 pitches a pane shows from
// its top), into one headless
// surface: every lane erased, its piano keys, pitch grid and beat grid
// drawn and its notes painted;
// beside it a plain fill of the same surface through its device context,
// the least a paint that covers the surface can cost. Measured with the
// whole song in view (all 160,000 notes painted) and at a working zoom
// scrolled to the song's middle (the panes start from the event they
// remember, so the notes before the view are not walked again).
#include <benchmark/benchmark.h>

#include <cstring>

#include "docs/section_records.h"
#include "docs/window_layout.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/note_lanes.h"
#include "model/current_state.h"
#include "model/section.h"
#include "model/section_slots.h"
#include "model/time_ruler.h"
#include "model/track_event.h"
#include "platform/draw/offscreen.h"
#include "platform/draw/surface.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/window_ports.h"
#include "tests/support/song_support.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"
#include "ui/window_records.h"

namespace {

constexpr int32_t kPanes = 16, kNotesPerTrack = 10000;
constexpr int32_t kNoteSpacing = 48, kNoteLength = 40;
constexpr int32_t kLowestPitch = 119, kPitches = 9;  // an eighth apart at 384 per quarter
constexpr uint32_t kLayerFlags = 0x47;  // as the other benchmarks start the platform layer
constexpr int16_t kWidth = 1280, kHeight = 1000, kPanesTop = 40, kPaneHeight = 60;

// A song of 16 tracks of notes, made directly, and the editor's panes on
// them in an offscreen port of its own.
class NoteLanesSong {
 public:
  NoteLanesSong() {
    if (!TbLayerStarted()) TbLayerInit(kLayerFlags);
    ResizeSectionArray(32);
    section_ = TbHandleNewZeroed(kSectionHeaderSize + kPanes * kTrackRecordSize);
    gSectionHandles[0] = section_;
    SelectSectionByIndex(0);
    RelockCurrentSection();
    gCurrentSection->trackCount = kPanes;
    Track* t = SectionFirstTrack(gCurrentSection);
    for (int32_t i = 0; i < kPanes; ++i) {
      t->recordSize = kTrackRecordSize;
      t->number = uint8_t(i);
      gTrackNumberMap[i] = uint8_t(i);
      t->eventList = NotesOf(i);
      t->endTick = 1 + kNotesPerTrack * kNoteSpacing;
      t = NextTrackRecord(t);
    }
    SetCurrentTrackIndex(0);

    const Rect bounds{0, 0, kHeight, kWidth};
    TbOffscreenNew(&port_, 0, &bounds);
    TbPortCurrentSet(port_);
    dc_ = TbPortDcGetOrCreate(port_);
    // The editor's window is this port, so that the lanes reach across it.
    editor_.port = port_;
    savedEditor_ = gGraphicEditorWindow;
    gGraphicEditorWindow = &editor_;
    white_ = HBRUSH(GetStockObject(WHITE_BRUSH));
    ApplyZoomStep(0);
    gEditorTimeOrigin = 28;
    gEditorTrackSlots = TbHandleNewZeroed(kEditorTrackSlotsSize);
    gEditorTrackSlotCount = kPanes;
    gEditorPanesEnd = int16_t(kPanesTop + kPanes * kPaneHeight);
    auto* slots = static_cast<EditorTrackSlot*>(TbHandleDeref(gEditorTrackSlots));
    for (int16_t i = 0; i < kPanes; ++i) {
      slots[i].laneTop = int16_t(kPanesTop + i * kPaneHeight);
      slots[i].trackNumber = uint8_t(i);
    }
  }
  ~NoteLanesSong() {
    TbHandleDispose(gEditorTrackSlots);
    gEditorTrackSlots = 0;
    gEditorTrackSlotCount = 0;
    gGraphicEditorWindow = savedEditor_;
    TbPortCurrentSet(nullptr);
    TbOffscreenDispose(port_);
    DisposeEverySection();
  }

  // Each pane's lane and keys erased and drawn, its grids and its notes.
  void Redraw() const {
    for (int16_t slot = 0; slot < kPanes; ++slot) PaintLaneContent(slot);
  }
  void PlainFill() const {
    const RECT all{0, 0, kWidth, kHeight};
    FillRect(dc_, &all, white_);
  }

 private:
  // Notes an eighth apart on the pitches 119 to 127, all inside a pane
  // shown from its top row, on the track's own channel, and the end record.
  static Handle NotesOf(int32_t track) {
    const Handle list = TbHandleNewZeroed((kNotesPerTrack + 1) * kLongEventSize);
    auto* notes = static_cast<NoteEvent*>(TbHandleDeref(list));
    for (int32_t i = 0; i < kNotesPerTrack; ++i) {
      NoteEvent& n = notes[i];
      n.time = 1 + i * kNoteSpacing;
      n.status = uint8_t(0x90 | (track % 16));
      n.pitch = uint8_t(kLowestPitch + (i * 7 + track) % kPitches);
      n.velocity = 90;
      n.releaseVelocity = 64;
      n.marker = kEventLongMarker;
      n.duration = kNoteLength;
    }
    notes[kNotesPerTrack].marker = kEventLongMarker;  // the end record, time 0
    return list;
  }

  Handle section_ = 0;
  TbPort* port_ = nullptr;
  WindowRecord editor_;
  WindowRecord* savedEditor_ = nullptr;
  HDC dc_ = 0;
  HBRUSH white_ = 0;
};

// Level 9: 512 clocks a pixel, the whole song (937 pixels) across the
// lanes.
void BM_NotePanesRedrawWholeSong(benchmark::State& state) {
  NoteLanesSong song;
  SetEditorZoom(9, 0);
  gViewStartTick = 1;
  for (auto _ : state) song.Redraw();
  state.counters["notes"] = kPanes * kNotesPerTrack;
}
BENCHMARK(BM_NotePanesRedrawWholeSong)->Unit(benchmark::kMillisecond);

// Level 3: 8 clocks a pixel, about 200 notes of each pane in view, in the
// song's middle.
void BM_NotePanesRedrawWorkingZoom(benchmark::State& state) {
  NoteLanesSong song;
  SetEditorZoom(3, 0);
  gViewStartTick = 1 + kNotesPerTrack / 2 * kNoteSpacing;
  for (auto _ : state) song.Redraw();
}
BENCHMARK(BM_NotePanesRedrawWorkingZoom)->Unit(benchmark::kMillisecond);

void BM_NotePanesPlainFillBaseline(benchmark::State& state) {
  NoteLanesSong song;
  for (auto _ : state) song.PlainFill();
}
BENCHMARK(BM_NotePanesPlainFillBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
