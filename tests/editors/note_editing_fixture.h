// A graphic editor on the headless desktop for the note tools' tests: the
// three panes of EditorPanesWindow over a two-track song in 4/4 at 384
// clocks a quarter, an undo store, the sixteenth grid, and presses
// scripted on the virtual clock. A press at a client point moves through
// the points and is released after the last; the editor takes it as its
// window takes a press. Notes are read back from the track's list.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/ui_hooks.h"
#include "editors/editor_clicks.h"
#include "editors/editor_header_layout.h"
#include "editors/grid_snapping.h"
#include "editors/slot_header.h"
#include "editors/step_entry.h"
#include "editors/step_entry_values.h"
#include "editors/wiring.h"
#include "midi/input/input_queues.h"
#include "model/drum_sets.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/lane_kinds.h"
#include "model/time_ruler.h"
#include "model/track_event.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/memory.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "tests/editors/editor_panes_window.h"
#include "tests/editors/editor_wiring_kept.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/test_env.h"
#include "tests/support/track_lists.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/colour_schemes.h"
#include "ui/drawing_fonts.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"
#include "ui/scroll_bars.h"

constexpr int16_t kPaneTracks[EditorPanesWindow::kPaneCount] = {0, 1, 1};
constexpr int32_t kQuarter = 384;
constexpr int32_t kBar = 4 * kQuarter;
constexpr int32_t kSixteenth = kQuarter / 4;
constexpr uint16_t kSixteenthButton = 0x10, kEighthButton = 0x08;

inline int32_t BarStart(int32_t bar) { return 1 + (bar - 1) * kBar; }
// The grid point nearest to t within its bar.
inline int32_t Snapped(int32_t t, int32_t step) {
  const int32_t bar = (t - 1) / kBar, offset = (t - 1) % kBar;
  return 1 + bar * kBar + (offset + step / 2) / step * step;
}

struct PaintedNote {
  int32_t time;
  uint8_t pitch, velocity;
  uint16_t duration;
};

// The track gets these notes (the selected ones flagged) as its whole list.
inline void GiveNotes(Track* track, const std::vector<PaintedNote>& notes, const std::vector<bool>& selected) {
  std::vector<uint8_t> bytes;
  for (size_t k = 0; k < notes.size(); ++k) {
    const PaintedNote& n = notes[k];
    const NoteEvent note{n.time, uint8_t(selected[k] ? kEventSelected : 0), kEventKindNote, n.pitch, n.velocity,
                         64, 0, 0, kEventLongMarker, n.duration};
    const auto* b = reinterpret_cast<const uint8_t*>(&note);
    bytes.insert(bytes.end(), b, b + sizeof note);
  }
  ASSERT_TRUE(AttachTrackEvents(track, bytes));
}

// The editor of the note tools' tests over whichever song the fixture
// made, and the presses scripted into it.
class NoteToolsEditor : public EditorPanesWindow {
 protected:
  // After the song is made: the three panes with the sixteenth grid, an
  // undo store and the pencil.
  void OpenNoteToolsEditor() {
    gCurrentSection->defaultBeatsPerBar = 4;
    gCurrentSection->defaultClocksPerBeat = kQuarter;
    frame_ = OpenDialogFrame();
    ApplyZoomStep(0);
    gListRowHeight = 15;
    gListFontMeasures.descent = 3;
    gStyleRecordKind = 0;
    SetLaneHeaderRowHeight();
    LayoutEditorHeaderFields();
    ASSERT_NO_FATAL_FAILURE(OpenEditor(kPaneTracks));
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    gSnapToGridOn = true;
    gSnapOrigin = 0;
    gQuantizeLength = 0;
    gNoteValueButtons = kSixteenthButton;
    RecomputeStepLengths(false);
    gStepVelocity = 90;
    gStepLegatoPercent = kFullLegato;
    SelectTool(kToolPencil);
    ResetStepEntry();
  }
  // Before the song goes.
  void CloseNoteToolsEditor() {
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    gMidiInputList = nullptr;
    SelectTool(kToolArrow);
    gNoteValueButtons = 0x04;
    RecomputeStepLengths(false);
    CloseEditor();
    CloseDialogFrame();
    keptWiring_.Restore();
    gViewStartTick = keptViewStartTick_;
  }

  // A header band of the height above the ruler, laid out across the
  // window, with the first pane's row selected.
  void GiveHeaderBand(int16_t height) {
    gEditorHeaderHeight = height;
    gRulerHeight = int16_t(kPanesTop - height);
    LayoutEditorHeader(0, 0, kWidth);
    gTrackRowMask = 1;
  }

  static int16_t RowMiddle(int16_t slot, uint8_t pitch) {
    const int32_t top = LaneTop(slot) + (131 - pitch) * gOctaveHeight / 12;
    const int32_t next = LaneTop(slot) + (132 - pitch) * gOctaveHeight / 12;
    return int16_t((top + next) / 2);
  }
  // A pitch in the pane's view: its rows start at 131 and the pane shows
  // about fourteen of them.
  static uint8_t ShownPitch(int k) { return uint8_t(128 - k); }
  // The tick at a pixel's left edge.
  static int32_t TickAtX(int32_t x) { return gViewStartTick + ((x - kOrigin) << kZoomLevel); }

  // A press at a client point moving through the points, released after
  // the last, with the modifiers; the editor takes the press.
  void Press(POINT from, const std::vector<POINT>& through, uint16_t modifiers = 0, uint32_t stepMs = 20) {
    uint32_t at = TimeMilliseconds() + 10;
    const uint32_t pressedAt = at;
    const POINT start = Screen(from);
    WinScriptMouseMove(at, start.x, start.y);
    WinScriptButton(at, WinButton::kLeft, true);
    for (const POINT& p : through) {
      const POINT s = Screen(p);
      WinScriptMouseMove(at += stepMs, s.x, s.y);
    }
    WinScriptButton(at + stepMs, WinButton::kLeft, false);
    MSG message{};
    while (GetMessage(&message, 0, 0, 0) && message.message != WM_LBUTTONDOWN) DispatchMessage(&message);
    gEventRecord = EventRecord{};
    gEventRecord.where = {int16_t(start.y), int16_t(start.x)};  // on the screen
    gEventRecord.modifiers = modifiers;
    gEventRecord.when = pressedAt;
    HandleGraphicEditorClick(&gEventRecord);
    // The release waits in the queue no longer.
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  }
  // The editor's time scroll bar over a song of 40 bars, a bar a step,
  // scrolled to its start. The editors are wired for real to reach it; the
  // closing gives the hook tables back.
  void GiveTimeScrollBar() {
    WireEditors();
    gCurrentSection->lastBarLow = 40;
    editor_.control2 = CreateScrollBarControl(editor_.port, 1);
    ASSERT_NE(editor_.control2, HWND(0));
    gEditors.SetEditorScrollRange(1000, 10);
    gEditors.SetEditorScrollValue(0);
    SyncViewStartFromScroll();
  }
  void RemoveTimeScrollBar() {
    gEditors.SetEditorScrollRange(0, 0);
    DestroyWindow(editor_.control2);
    editor_.control2 = 0;
  }
  POINT Screen(POINT p) const {
    ClientToScreen(editor_.window, &p);
    return p;
  }

  // The first pane shows the first track's drums in the lane kind, the
  // track's set with a row for each pitch in the order given (a copy in
  // *set when asked), rows of the small font's height (12 pixels) below a
  // header row as high. TakeDrumPane gives the pane its notes back.
  void GiveDrumPane(const std::vector<uint8_t>& pitches, uint8_t laneKind, DrumSet* copy = nullptr) {
    DrumSet set{};
    for (const uint8_t p : pitches) AddPitchToDrumSet(&set, p);
    if (copy != nullptr) *copy = set;
    Handle h = 0;
    ASSERT_EQ(TbHandleFromBytes(&set, &h, int32_t(sizeof set)), noErr);
    GetTrackByIndex(0)->drumSet = h;
    EditorSlotAt(0)->laneKind = laneKind;
    keptDrumFont_ = gSmallFontMeasures;
    gSmallFontMeasures = TbFontInfo{9, 3, 6, 0};
  }
  void TakeDrumPane() {
    EditorSlotAt(0)->laneKind = kLaneNotes;
    gSmallFontMeasures = keptDrumFont_;
    TbHandleDispose(GetTrackByIndex(0)->drumSet);
    GetTrackByIndex(0)->drumSet = 0;
  }

  HWND frame_ = 0;
  TbFontInfo keptDrumFont_{};
  // The hook tables and the view's start as the test found them.
  EditorWiringKept keptWiring_;
  int32_t keptViewStartTick_ = gViewStartTick;
};

class NoteEditing : public TrackSong, public NoteToolsEditor {
 protected:
  static void SetUpTestSuite() { OpenProgramResources(&resources_, "note-editing"); }
  static void TearDownTestSuite() { CloseProgramResources(&resources_); }
  static inline ResFileRef resources_ = -1;

  void SetUp() override {
    MakeSong(2);
    if (HasFatalFailure()) return;
    gCurrentSection->sectionLength = BarStart(40);
    ASSERT_NO_FATAL_FAILURE(OpenNoteToolsEditor());
  }
  void TearDown() override {
    CloseNoteToolsEditor();
    TrackSong::TearDown();
  }

  // Every record of track 0, notes as notes, anything else flagged.
  std::vector<PaintedNote> NotesOf(int32_t track, bool* onlyNotes = nullptr) {
    std::vector<PaintedNote> notes;
    if (onlyNotes != nullptr) *onlyNotes = true;
    const EventBlock block = EventBlockOf(TrackAt(track)->eventList);
    if (block.start == nullptr) return notes;
    for (auto* e = reinterpret_cast<TrackEvent*>(block.start); e->time != 0;) {
      const int32_t length = CheckedEventLength(e, block.end);
      if (length == 0) break;
      if ((e->status & 0xF0) == kEventKindNote) {
        const auto* n = reinterpret_cast<const NoteEvent*>(e);
        notes.push_back({n->time, n->pitch, n->velocity, n->duration});
      } else if (onlyNotes != nullptr) {
        *onlyNotes = false;
      }
      e = EventAfter(e, length);
    }
    return notes;
  }
  int32_t UndoSteps() {
    int32_t n = 0;
    while (CanUndo()) {
      UndoLastStep();
      ++n;
    }
    return n;
  }
};
