// Files dropped on the desktop from other programs go to the drop target
// registered for the window under the mouse or its nearest parent
// (platform/win/manager/drag_drop.h); without one, WM_DROPFILES goes to
// the window under the mouse that accepts files (WS_EX_ACCEPTFILES, itself
// or its nearest ancestor), wParam naming the drop. The receiver reads the
// drop and ends it with DragFinish.
#pragma once
#include <string>
#include <vector>

#include "platform/win/manager/win_types.h"

using HDROP = uintptr_t;

// With index 0xFFFFFFFF, the number of files; else the length of that
// file's path, copied (cut to capacity, with its terminating 0) when path
// is not null.
UINT DragQueryFile(HDROP drop, UINT index, char* path, UINT capacity);
// The drop point in the receiver's client coordinates; false when it lies
// in the non-client area.
bool DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);

// Hands a drop of these files at a screen point to the drop target there
// or posts it; false when no window there takes files.
bool WinDropFiles(const std::vector<std::string>& paths, POINT screenPoint);
