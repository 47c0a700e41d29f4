// The editor benchmarks' graphic editor: one note pane over the whole of a
// shown window of the given class, on a song whose current track holds
// 10,000 notes a sixteenth apart over two octaves from middle C (each with
// the given flags), viewed at 16 clocks a pixel from the given tick.
#pragma once

#include <cstring>
#include <vector>

#include "core/memory_helpers.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/graphic_editor_window.h"
#include "editors/lane_kinds.h"
#include "model/current_state.h"
#include "model/section.h"
#include "model/time_ruler.h"
#include "model/track_event.h"
#include "platform/draw/port.h"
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

namespace note_pane_editor {

constexpr int16_t kWidth = 1200, kHeight = 400;
constexpr int16_t kPaneTop = 40;
constexpr int16_t kOrigin = 60;
constexpr int16_t kZoomLevel = 4;  // 16 clocks a pixel
constexpr int32_t kNotes = 10000;
// At 16 clocks a pixel a sixteenth spans 96 / 16 = 6 pixels, and a note, half as long, 3.
constexpr int32_t kSixteenth = 96;
constexpr uint32_t kLayerFlags = 0x47;  // as the other benchmarks start the platform layer

// The caller owns the list returned. Multiplying by 7, which shares no factor with 24, makes each
// run of 24 notes use every pitch from 60 to 83 once: 60, 67, 74, 81, 64 and so on.
inline Handle DenseNotes(uint8_t flags) {
  // The zero fill leaves the bytes after the last note as the end record, whose time of 0 stops a
  // walk; for that reason the notes start at tick 1.
  std::vector<uint8_t> bytes(size_t(kNotes) * kLongEventSize + kEventEndRecordSize, 0);
  for (int32_t i = 0; i < kNotes; ++i) {
    const NoteEvent note{1 + i * kSixteenth, flags, kEventKindNote, uint8_t(60 + (i * 7) % 24), 90, 64, 0, 0,
                         kEventLongMarker, uint16_t(kSixteenth / 2)};
    std::memcpy(&bytes[size_t(i) * kLongEventSize], &note, sizeof note);
  }
  Handle list = 0;
  TbHandleFromBytes(bytes.data(), &list, int32_t(bytes.size()));
  return list;
}

// Works through the editor's globals, so one instance at a time; the song, its notes and the
// window last as long as the object.
class NotePaneEditor {
 public:
  // `windowClass` has to be registered before this runs, since the window is created from it here.
  NotePaneEditor(const char* windowClass, uint8_t noteFlags, int32_t viewStartTick) {
    if (!TbLayerStarted()) TbLayerInit(kLayerFlags);
    window_ = CreateWindowEx(0, windowClass, "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, 0, 0, 0, nullptr);
    record_.window = window_;
    record_.port = TbPortCreateForWindow(window_, nullptr, 0);
    record_.kind = kKindGraphicEditor;
    gGraphicEditorWindow = &record_;
    gSchemeColorTable = TbHandleNewZeroed(kSchemeColorTableBytes);
    gScreenDepth = 32;
    gOptionBits |= kOptionColorDrawing | kOptionDeepDisplay;
    // The song comes before the lines below because they write through gCurrentTrack and
    // gCurrentSection.
    song_ = MakeTempoSong();
    gTrackNumberMap[0] = 0;
    gCurrentTrack->eventList = DenseNotes(noteFlags);
    gCurrentTrack->eventBytes = TbHandleSize(gCurrentTrack->eventList);
    // The last note starts at 1 + 9999 * 96 = 959905 and lasts 48 clocks, so it ends before this
    // length of 960001.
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
    gViewStartTick = viewStartTick;
    TbPortCurrentSet(record_.port);
  }
  ~NotePaneEditor() {
    // The list goes while gCurrentTrack still reaches it, before the song that holds the track is
    // freed.
    DisposeHandleAndClear(&gCurrentTrack->eventList);
    FreeTempoSong(song_);
    TbHandleDispose(gSchemeColorTable);
    gSchemeColorTable = 0;
    gGraphicEditorWindow = nullptr;
    gEditorTrackSlotCount = 0;
    TbPortCurrentSet(nullptr);
    DestroyWindow(window_);
  }
  // gGraphicEditorWindow holds the address of record_, so a copy would leave the global on the
  // other object's record.
  NotePaneEditor(const NotePaneEditor&) = delete;
  NotePaneEditor& operator=(const NotePaneEditor&) = delete;

  HWND Window() const { return window_; }
  TbPort* Port() const { return record_.port; }

 private:
  HWND window_ = 0;
  WindowRecord record_;
  Handle song_ = 0;
};

}  // namespace note_pane_editor
