// The window overview: every visible window of the frame shown at once in
// miniature, started by a key or mouse button the preferences name.
#pragma once
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/win_types.h"

// True when the message starts the overview (it is then kept aside and the
// overview's command posted to the frame); the message is not to be
// dispatched. False while an overview runs.
bool IsOverviewTrigger(const MSG* message);

// The frame's command that runs the overview; its lParam is 1 when a mouse
// button started it, 0 for a key.
constexpr uint16_t kCommandWindowOverview = 713;
void RunWindowOverview(LPARAM byMouse);
// The drawing context of the picture of the thumbnails while the overview
// shows one (the frame paints it as its backdrop); 0 otherwise.
HDC GetOverviewPictureDC();
