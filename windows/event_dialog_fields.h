// The fields the event dialogs share: a start shown and read as bar, beat
// and clock items (a decimal fraction of a bar or a beat taken in the
// finer items), a duration as bars, beats and clocks, and numbers kept
// within their ranges; and the removal of the edited event.
// User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

#include "editors/note_edit_times.h"
#include "platform/status.h"
#include "platform/win/manager/win_types.h"

// The item's text.
std::string DialogItemString(HWND dialog, int32_t item);
// The start in the three items from barItem on, 1-based bar and beat.
void ShowStartItems(HWND dialog, int32_t barItem, int32_t tick);
// The start the three items give, in the meter of the bar typed; *clamped
// set when an item was out of its range.
int32_t ReadStartItems(HWND dialog, int32_t barItem, bool* clamped);
// A duration in the three items from barsItem on, in the meter at `tick`.
void ShowDurationItems(HWND dialog, int32_t barsItem, int32_t duration, int32_t tick);
// At most `longest` clocks.
int32_t ReadDurationItems(HWND dialog, int32_t barsItem, int32_t tick, bool* clamped,
                          int32_t longest = kNoteEditLongestDuration);
// Channels are shown and typed from 1.
constexpr int32_t kFirstShownChannel = 1;
// A number item within low..high.
int32_t ReadClampedItem(HWND dialog, int32_t item, int32_t low, int32_t high, bool* clamped);

// A command of an event dialog: OK, Delete and Duplicate read the items
// (readItems), keep the item as *action and end the dialog; Cancel ends it.
// 1: the command was the dialog's.
intptr_t EventDialogCommand(HWND dialog, int32_t item, void (*readItems)(HWND), int32_t* action);
// After the edit's change to the track: the undo step named for a deletion
// or a change, the editor's panes redrawn, a failure reported.
void FinishEventDialogEdit(int32_t action, OSErr status);

// The current track's event at the byte offset moved to `time`, in time
// order among the others.
OSErr MoveTrackEventTo(int32_t offset, int32_t time);
// The current track's event at the byte offset (of `size` bytes) taken out
// of its list, which shrinks by that much.
void RemoveTrackEventAt(int32_t offset, int32_t size);
