// Dialog 803 "Plug-in CPU Time Usage Report": what a stop under strict
// plug-in timing shows in place of the plain message (gAudioDialogs).
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/manager/win_types.h"

// Shows the report (when there is one) and the strict-timing switch; OK
// stores the switch.
intptr_t ProfileReportDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Runs dialog 803 over the report (a NUL-terminated text, 0 none), which
// the caller keeps.
void RunProfileReportDialog(Handle report);
