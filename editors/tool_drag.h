// The graphic editor's drag loop for its tools: while the button is held
// the dragged events follow the pointer, the view scrolls when the pointer
// rests in one of four zones at the area's edges (faster the longer it
// stays), a drag that leaves its area puts the events back, and a drag
// whose axis is undecided takes the axis of its first clear movement.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/status.h"
#include "platform/types.h"

// Auto-scroll zones by what they scroll.
enum ScrollZone : int16_t {
  kZoneNone = 0,
  kZoneTop = 20,      // the lane scrolls up
  kZoneBottom = 21,   // the lane scrolls down
  kZoneLeft = 148,    // the time view scrolls back
  kZoneRight = 149,   // the time view scrolls on
};

// Platform ticks between auto-scroll steps: the first wait, the wait after
// the pointer was in no zone, and the wait in the slow inner part of the
// top and bottom zones; each step waits 7/8 of the one before.
constexpr uint32_t kFirstScrollWait = 20, kRestartScrollWait = 30, kSlowScrollWait = 22;
constexpr uint32_t kScrollWaitShrinkNum = 7, kScrollWaitShrinkDen = 8;
// The inner part of the top and bottom zones (next to the event area).
constexpr int16_t kSlowZoneDepth = 4;
// The movement that decides an undecided drag's axis.
constexpr int16_t kDragDecidePixels = 4;
// At most one pass while the pointer rests, in platform ticks (34 ms).
constexpr uint32_t kRestingPassTicks = 2;

// When the next auto-scroll step is due.
struct AutoScrollPacer {
  uint32_t wait = kFirstScrollWait;
  uint32_t dueAt = 0;
  bool started = false;
  // Whether to scroll now; slow marks the inner part of a zone. Called once
  // per pass with the zone the pointer is in.
  bool Step(uint32_t now, ScrollZone zone, bool slow);
};

// The axis of an undecided drag from the movement since its start:
// kDragTimeOnly, kDragPitchOnly, or kDragUndecided while under the
// threshold.
int16_t DecideDragAxis(int16_t dx, int16_t dy);

// What a tool's drag does with the pointer.
struct ToolDragRecord {
  void* context;
  // The dragged events follow the pointer (x kept at or right of the area's
  // left); called on every pass that moved or scrolled.
  void (*followPointer)(void* context, Point pointer);
  // The events back where they were when the drag started.
  void (*restoreStart)(void* context);
  // One auto-scroll step in a zone.
  void (*scroll)(void* context, ScrollZone zone);
};
struct ToolDragAreas {
  Rect area;                         // leaving it cancels the drag
  Rect right, left, bottom, top;     // the auto-scroll zones
};

// Whether Escape is held now: it cancels a drag.
bool EscapePressed();

// The capture loop on the current port's window, from the press at start:
// noErr when the drag ended in the area (an undecided drag that never moved
// becomes time-only and its start is applied once more), kErrDragCancelled
// when it ended outside or Escape was pressed (the events restored), kErrParam
// when the port has no window.
OSErr TrackToolDrag(const ToolDragRecord& drag, Point start, const ToolDragAreas& areas);
