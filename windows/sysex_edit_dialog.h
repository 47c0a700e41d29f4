// The "System Exclusive Event Edit" dialog (583): a SysEx event of the
// current track as its name, its start (bar, beat, clock) and its message
// as hexadecimal text in a fixed-width face. OK writes all three back as
// one undo step; a text that is no whole message (F0 first, F7 last, every
// byte between below 0x80) shows "System exclusive message invalid!" and
// keeps the dialog open with the event as it was. User-interface thread
// only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"

constexpr int16_t kSysExEditDialog = 583;
constexpr int32_t kSysExNameItem = 3, kSysExBarItem = 4, kSysExTextItem = 17, kSysExSizeItem = 20;
constexpr int32_t kSysExSaveAsArpItem = 18;
// The longest name the field keeps.
constexpr int32_t kSysExNameLength = 14;

// Runs the dialog on the SysEx event at the byte offset of the current
// track's list; the item that ended it (Cancel when there is no SysEx
// event there).
int32_t RunSysExEditDialog(int32_t eventOffset);
intptr_t SysExEditDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
