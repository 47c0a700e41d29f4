// The clipboard, kept in this process: each format holds one memory block
// (platform/memory.h) that the clipboard owns once it is set. Text (CF_TEXT)
// is UTF-8 ending in a NUL. While the SDL2 backend runs, text set here is
// also put on the system clipboard, and text another program put there is
// what CF_TEXT gives. User-interface thread only.
#pragma once
#include "platform/types.h"
#include "platform/win/manager/win_types.h"

constexpr UINT CF_TEXT = 1;

// One window at a time has the clipboard open; opening it again from that
// window succeeds, from another fails.
bool OpenClipboard(HWND owner);
bool CloseClipboard();
// Drops every format; the clipboard must be open.
bool EmptyClipboard();
// Hands the block to the clipboard, replacing what the format held; the
// clipboard must be open. Returns the block, 0 on failure (the caller then
// still owns it).
Handle SetClipboardData(UINT format, Handle data);
// The clipboard's own block of the format (not to be freed), 0 when none;
// the clipboard must be open.
Handle GetClipboardData(UINT format);
bool IsClipboardFormatAvailable(UINT format);
