// Commands and windows of the program shell that the menus reach: the
// text edit target, the scroll bar of the Event Editor, and the
// Windows-menu item of each window.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/win/manager/win_types.h"

// The control that edit commands and text styles act on in the front
// window: the Note Pad's text (kind 3) or an open in-place edit field
// (kind 5); 0 with kind 0 when there is none.
HWND GetTextEditTarget(int16_t* kind);
void UpdateEventEditorScrollBar();
// The window's item in the Windows menu: a fixed number by kind, 20 plus
// the plug-in window index for a plug-in editor window, 0 for none.
int16_t WindowMenuItem(const TbPort* port);
