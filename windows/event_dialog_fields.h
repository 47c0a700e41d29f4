// The fields the event dialogs share: a start shown and read as bar, beat
// and clock items (a decimal fraction of a bar or a beat taken in the
// finer items), a duration as bars, beats and clocks, and numbers kept
// within their ranges; and the removal of the edited event.
// User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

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
int32_t ReadDurationItems(HWND dialog, int32_t barsItem, int32_t tick, bool* clamped);
// A number item within low..high.
int32_t ReadClampedItem(HWND dialog, int32_t item, int32_t low, int32_t high, bool* clamped);

// The current track's event at the byte offset (of `size` bytes) taken out
// of its list, which shrinks by that much.
void RemoveTrackEventAt(int32_t offset, int32_t size);
