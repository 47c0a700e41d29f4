// Drawing the graphic editor (its update routine, DrawGraphicEditor, is
// declared with the other editors' views): the header band with its status box, the
// ruler and marker strip, and every pane with its header and lane; the
// section button shown while the section plays inside another.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"

// Scheme entries of the editor's own drawing.
constexpr int16_t kEditorHeaderColor = 6;   // the header band's ground
constexpr int16_t kEditorLineColor = 73;    // the header's bottom line, the box frames
constexpr int16_t kEditorTextColor = 23;    // the status text
constexpr int16_t kLaneGroundColor = 80;    // a lane's ground, as the white keys'
// The add-pane box: its frame, ground and sign in the raised style, its
// frame and sign in the plain one.
constexpr int16_t kAddPaneFrameColor = 69, kAddPaneGroundColor = 71, kAddPaneSignColor = 72;
constexpr int16_t kAddPanePlainColor = 25;

// Every pane: its lane painted, then its header; then the box left of the
// ruler whose "+" adds a pane.
void PaintGraphicEditor();
// One pane's lane erased and painted as its pane (nothing while the pane
// is down to its header row); in the plain style a line in the line
// colour marks the lane's last row across the editor.
void PaintEditorSlot(int16_t slot);
// The panes painted (PaintGraphicEditor), each lane's cursor forgotten, its
// empty selection and the section's end drawn over it.
void DrawEditorLanes();
// One pane's lane: painted (PaintEditorSlot), its cursor forgotten, its
// empty selection and the section's end line drawn.
void DrawEditorSlot(int16_t slot);
// The editor drawn now, when it can be.
void RedrawEditor();
// Any window drawn now through its kind's update routine and shown.
void UpdateWindowNow(TbPort* port);
// The section button shown while the current section is a subsection
// reached from its parent, else hidden.
void UpdateSectionNavigation();
