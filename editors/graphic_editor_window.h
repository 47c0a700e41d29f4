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

// Every pane: its lane, then its header; then the box left of the ruler
// whose "+" adds a pane.
void DrawEditorLanes();
// One pane's lane: erased, painted, its cursor forgotten, its selection and
// the section's end line drawn.
void DrawEditorSlot(int16_t slot);
// The editor drawn now, when it can be.
void RedrawEditor();
// Any window drawn now through its kind's update routine and shown.
void UpdateWindowNow(TbPort* port);
// The section button shown while the current section is a subsection
// reached from its parent, else hidden.
void UpdateSectionNavigation();
