// The graphic editor with the arrow tool, set up for the selection to be
// carried off: the view from tick 1 at 16 clocks a pixel with the
// sixteenth grid, bar 2 of track 0 the edit range, and the editor's
// selection drag run by the routine a test gives (the window layer's real
// drag, or a stand-in that plays it). The hooks are given back afterwards.
#pragma once
#include "editors/editor_window_hooks.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "tests/editors/note_editing_fixture.h"
#include "ui/toolkit/key_map.h"

class SelectionDragEditor : public NoteEditing {
 protected:
  void SetUpDrag(void (*runDrag)(const Rect* area)) {
    NoteEditing::SetUp();
    if (HasFatalFailure()) return;
    gViewStartTick = 1;
    SelectTool(kToolArrow);
    keptHooks_ = gEditorWindows;
    gEditorWindows.RunSelectionDrag = runDrag;
  }
  void TearDown() override {
    gEditorWindows = keptHooks_;
    gKeyModifiers = 0;
    NoteEditing::TearDown();
  }
  // Bar 2 the edit range on track 0 alone, its pane the selected one.
  void SelectBarTwoOfTrackZero() {
    SetRangeTicks(BarStart(2), BarStart(3));
    SelectTrackRange(0, 0);
    gCurrentTrack = TrackAt(0);
    gTrackRowMask = 0b001;
  }
  // The snapped time under a pixel, as the editor reads the pointer.
  static int32_t SnappedAt(int16_t x) { return Snapped(TickAtX(x), kSixteenth); }

  EditorWindowHooks keptHooks_{};
};
