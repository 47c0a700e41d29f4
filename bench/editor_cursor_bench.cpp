// The graphic editor's play cursor while the song plays: moving it by one
// step (the strip under the old cursor copied back from the pane's backing
// bitmap, the strip under the new one saved and painted) beside a whole
// redraw of the pane it moves over (its lane erased, its beat grid and
// keys, a track of 10,000 notes a sixteenth apart painted from its first
// visible note) and a plain fill of that lane. Moving the cursor should
// cost a small fraction of either.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/memory_helpers.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/graphic_editor_window.h"
#include "editors/lane_kinds.h"
#include "editors/note_lanes.h"
#include "editors/slot_cursors.h"
#include "model/current_state.h"
#include "model/section.h"
#include "model/time_ruler.h"
#include "model/track_event.h"
#include "platform/draw/port.h"
#include "platform/draw/shapes.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "tests/support/song_support.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/drawing_ports.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"
#include "ui/preference_settings.h"
#include "ui/window_records.h"

namespace {

constexpr int16_t kWidth = 1200, kHeight = 400;
constexpr int16_t kPaneTop = 40;
constexpr int16_t kOrigin = 60;
constexpr int16_t kZoomLevel = 4;  // 16 clocks a pixel
constexpr int32_t kNotes = 10000;
constexpr int32_t kSixteenth = 96;

// A track of notes a sixteenth apart over two octaves from middle C.
Handle DenseNotes() {
  std::vector<uint8_t> bytes(size_t(kNotes) * kLongEventSize + kEventEndRecordSize, 0);
  for (int32_t i = 0; i < kNotes; ++i) {
    const NoteEvent note{1 + i * kSixteenth, 0, kEventKindNote, uint8_t(60 + (i * 7) % 24), 90, 64, 0, 0,
                         kEventLongMarker, uint16_t(kSixteenth / 2)};
    std::memcpy(&bytes[size_t(i) * kLongEventSize], &note, sizeof note);
  }
  Handle list = 0;
  TbHandleFromBytes(bytes.data(), &list, int32_t(bytes.size()));
  return list;
}

// A shown graphic editor of one note pane over the whole window.
class EditorPane {
 public:
  EditorPane() {
    if (!TbLayerStarted()) TbLayerInit(0x47);
    window_ = CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, 0, 0, 0, nullptr);
    record_.window = window_;
    record_.port = TbPortCreateForWindow(window_, nullptr, 0);
    record_.kind = kKindGraphicEditor;
    gGraphicEditorWindow = &record_;
    gSchemeColorTable = TbHandleNewZeroed(kSchemeColorTableBytes);
    gScreenDepth = 32;
    gOptionBits |= kOptionColorDrawing | kOptionDeepDisplay;
    song_ = MakeTempoSong();
    gTrackNumberMap[0] = 0;
    gCurrentTrack->eventList = DenseNotes();
    gCurrentTrack->eventBytes = TbHandleSize(gCurrentTrack->eventList);
    gCurrentSection->sectionLength = 1 + kNotes * kSixteenth;
    uint8_t state = 0;
    EditorTrackSlot* slots = LockEditorTrackSlots(&state);
    slots[0] = EditorTrackSlot{};
    slots[0].laneTop = kPaneTop;
    slots[0].laneKind = kLaneNotes;
    RestoreEditorTrackSlots(state);
    gEditorTrackSlotCount = 1;
    gCurrentEditorTrackSlot = 0;
    gEditorPanesEnd = int16_t(kHeight - gScrollBarWidth);
    gEditorTimeOrigin = kOrigin;
    ApplyZoomStep(0);
    SetEditorZoom(kZoomLevel, 0.0);
    gViewStartTick = 1 + 100 * kSixteenth;
    gPlayBarColour = Rgb8{250, 0, 250};
    TbPortCurrentSet(record_.port);
    PaintLaneContent(0);
  }
  ~EditorPane() {
    ReleaseCursorBacking();
    DisposeHandleAndClear(&gCurrentTrack->eventList);
    FreeTempoSong(song_);
    TbHandleDispose(gSchemeColorTable);
    gSchemeColorTable = 0;
    gGraphicEditorWindow = nullptr;
    gEditorTrackSlotCount = 0;
    TbPortCurrentSet(nullptr);
    DestroyWindow(window_);
  }

 private:
  HWND window_ = 0;
  WindowRecord record_;
  Handle song_ = 0;
};

void BM_EditorPlayCursorMove(benchmark::State& state) {
  EditorPane pane;
  const int16_t right = EditorLaneRect(0).right;
  int16_t x = kOrigin;
  DrawSlotCursor(0, x);
  for (auto _ : state) {
    EraseSlotCursor(0, x);
    x = int16_t(x + 1 < right - gPlayCursorWidth ? x + 1 : kOrigin);
    DrawSlotCursor(0, x);
  }
  EraseSlotCursor(0, x);
}
BENCHMARK(BM_EditorPlayCursorMove)->Unit(benchmark::kMicrosecond);

void BM_EditorPaneRedraw(benchmark::State& state) {
  EditorPane pane;
  for (auto _ : state) DrawEditorSlot(0);
}
BENCHMARK(BM_EditorPaneRedraw)->Unit(benchmark::kMicrosecond);

void BM_EditorLaneFillBaseline(benchmark::State& state) {
  EditorPane pane;
  const Rect lane = EditorLaneRect(0);
  for (auto _ : state) TbRectPaint(&lane);
}
BENCHMARK(BM_EditorLaneFillBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
