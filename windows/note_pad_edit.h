// The Note Pad's rich edit: fitted to the Note Pad window, and its text
// moved in and out as RTF through memory blocks.
#pragma once
#include "platform/status.h"
#include "platform/types.h"
#include "platform/win/manager/win_types.h"

constexpr uint32_t kNotePadEditId = 705;
// The edit itself is gNotePadEdit (ui/window_records.h).

// Gives the edit the whole client area of the Note Pad window.
void FitNotePadEdit();
// Loads the RTF block into the edit (its text and styles replaced);
// kErrNilHandle for no block or no edit.
OSErr StreamRtfIntoEdit(Handle block);
// Appends the edit's text as RTF to the block (grown to hold it): the block
// last streamed in as it came when nothing was edited since. kErrNilHandle
// for no block or no edit, kErrMemFull when the block cannot grow.
OSErr StreamRtfOutOfEdit(Handle block);
