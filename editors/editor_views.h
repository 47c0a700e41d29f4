// The editors' views: the Graphic Editor, the Event Editor and the Section
// Event Editor, the views that follow playback, zooming and the key
// commands typed into the program's windows.
#pragma once
#include <cstdint>

#include "platform/win/toolbox_windows.h"

void DrawGraphicEditor();
void ClickGraphicEditor(EventRecord* event);
void DrawEventEditor();
void ClickEventEditor();
void DrawSectionEventEditor();
void ClickSectionEventEditor();
// Picks the view that follows the play position.
void ChooseFollowView();
// Redraws the views that follow the edit position.
void RefreshEditingViews(int16_t how);
// Redraws the Graphic Editor's readout area (what it shows changes while
// Control is held).
void RedrawEditorReadout();
// Zooms the front view: zoomOut 0 zooms in.
void ZoomFrontView(int16_t zoomOut, int16_t vertical, int16_t step);
void TogglePitchBendDisplay();
bool IsPitchBendShown();
// A character typed into a window, with its key event.
void HandleKeyEvent(uint16_t character, EventRecord* event);
// Bit 7 set while editing mode is off.
extern uint8_t gFollowViewBits;
