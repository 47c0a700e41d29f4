// The editors' views: the Graphic Editor, the Event Editor and the Section
// Event Editor, the views that follow playback, zooming and the key
// commands typed into the program's windows.
#pragma once
#include <cstdint>

#include "platform/win/manager/toolbox_windows.h"

// The Graphic Editor's update routine (editors/graphic_editor_window.h).
void DrawGraphicEditor();
void ClickGraphicEditor(EventRecord* event);
void PaintEventEditor();
void ClickEventEditor();
void PaintSectionEventEditor();
void ClickSectionEventEditor();
// Steps the current item of the front window by delta (-1 or +1).
void StepFrontWindowItem(int16_t delta);
// Picks the view that follows the play position.
void ChooseFollowView();
// Redraws the views that follow the edit position.
void RefreshEditingViews(int16_t how);
// The same while the song plays and a view follows it; nothing otherwise.
void RefreshEditingViewsWhilePlaying();
// Redraws the track rows after a change to the tracks' kind or flags.
void InvalidateTrackRows();
// Redraws the Graphic Editor's readout area (what it shows changes while
// Control is held).
void RedrawEditorReadout();
// Zooms the front view: zoomOut 0 zooms in.
void ZoomFrontView(int16_t zoomOut, int16_t vertical, int16_t step);
// The current pane's bent notes (drawn along their channel's pitch bend):
// switched, and whether they are shown.
void TogglePitchBendDisplay();
bool IsPitchBendShown();
// Their steps in the service pass: the Graphic Editor's tool mode and its
// idle step (run in tool mode 2 while nothing plays), and the event list's,
// true when it has work of its own with MIDI input (a pitch being typed
// takes the note played: editors/event_field_edit.h).
int16_t GraphicEditorToolMode();
void GraphicEditorIdle();
bool EventEditorIdle();
// After a colour scheme change: the cached drawing objects of the Graphic
// Editor's lanes released (made again from the new scheme), and the
// editors' text row sizes set from the list font.
void ReleaseLaneDrawingCaches();
void UpdateEditorTextSizes();
// Bit 7 set while editing mode is off; bit 0 while the graphic editor
// follows the play position.
extern uint8_t gFollowViewBits;
constexpr uint8_t kEditorFollows = 0x01;
