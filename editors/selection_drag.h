// The arrow tool's selection drag in the graphic editor: from a press on
// empty lane space, or in the ruler, the edit range follows the pointer
// (whole bars or beats in the ruler) with its rubber band drawn as it
// goes, the view scrolling while the pointer stays beyond the lanes' left
// or right edge; the panes the pointer crosses join the selected panes.
// On release the selected tracks' events in the range are selected, the
// song is located at the range's start and the range becomes the
// transport's. User-interface thread only.
#pragma once
#include <cstdint>

// Waits between auto-scroll steps, in platform ticks: one step at once when
// the pointer enters the zone, then after this wait, each next wait half
// the one before, down to none; leaving the zone starts the series again.
constexpr uint32_t kFirstSelectionScrollWait = 20;

// When the next auto-scroll step of a selection drag is due.
struct SelectionScrollPacer {
  bool inZone = false;
  uint32_t wait = kFirstSelectionScrollWait;
  uint32_t dueAt = 0;
  // Whether to scroll now, called on every pass with whether the pointer
  // is in a scroll zone.
  bool Step(uint32_t now, bool zone);
};

// The drag from the press at gMousePoint with the press's modifiers: Shift
// keeps the panes selected before (and in the ruler extends the range),
// Command merges the dragged range into the one before.
void DragEditorSelection(uint16_t modifiers, bool inRuler);
