// What lies under the mouse (gMousePoint, in the editor's port) in the
// graphic editor: the events of a pane's lane, and the parts of the panes
// and their header rows. User-interface thread only.
#pragma once
#include <cstdint>

// What HitTestLaneEvents looks for.
constexpr uint16_t kHitNotes = 0x01;            // notes (and the walk itself)
constexpr uint16_t kHitSubsections = 0x02;      // subsection blocks
constexpr uint16_t kHitSysexMarks = 0x04;
constexpr uint16_t kHitVelocityStalks = 0x08;   // drum strikes in drum panes
constexpr uint16_t kHitLoopBrackets = 0x10;
constexpr uint16_t kHitRunsBlockDrag = 0x20;    // a subsection hit runs its drag

// What it found.
enum LaneHit : int16_t {
  kLaneHitNothing = 0,
  kLaneHitNote = 1,
  kLaneHitSubsection = 2,
  kLaneHitSysex = 4,
  kLaneHitVelocityStalk = 8,
  kLaneHitLoopBracket = 16,
};

// The velocity stalk of a note: a handle this wide (centred on the note's
// left edge) and this tall, right above the note.
constexpr int16_t kVelocityStalkWidth = 4, kVelocityStalkHeight = 32;

// The event of the current pane under the mouse, walking back from the
// last event that starts at the mouse: the hit event becomes gCurrentEvent;
// a subsection block's part, or a loop bracket's loop, goes to *value.
// Nothing outside the lane.
int16_t HitTestLaneEvents(uint16_t mask, int16_t* value);

// The parts of a pane and its header row (the header's drawing gives each
// box and cell its rectangle, editors/slot_header.h).
enum PanePart : int16_t {
  kPaneInside = 0,           // the lane, or the keyboard or labels beside it
  kPaneHeaderStrip = 1,      // the header row where no control is: select, resize
  kPaneCloseBox = 2,
  kPaneTrackPopup = 3,
  kPaneViewPopup = 4,
  kPaneOutputPopup = 5,
  kPaneRecordButton = 6,
  kPaneMuteButton = 7,
  kPaneSoloButton = 8,
  kPaneLoopButton = 9,
  kPaneMeasuresBox = 10,
  kPaneSelectBox = 11,
  kPanePluginBox = 12,
  kPaneDrumNameEdge = 13,    // the edge of a drum pane's name column
  kPaneNone = -1,            // no pane under the mouse
};
// The width of the drum name column's edge left of the time origin.
constexpr int16_t kDrumNameEdgeWidth = 4;

// The part of the pane under the mouse (a PanePart), the pane into
// *slot: a header row's boxes and cells where they lie, the rest of the row
// its selection strip; below it the lane (the keyboard or labels beside it
// too), or a drum pane's name edge. Panes hidden from hit testing are
// passed over.
int16_t HitTestEditorTracks(int16_t* slot);
