// The "Looping Options" dialog (531) for a new loop: the edit range (or
// the whole section) proposed as the loop's span, played as many times as
// fit before the section's end or for many hours; OK adds the loop to
// every selected track in one undo step. For an existing loop of the
// current track (a click on its bracket) the span is shown but fixed, the
// count or "for many hours" changes, and with Insert / Delete Time the
// track's events after the loop follow its new played length; one undo
// step. User-interface thread only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"

constexpr int16_t kLoopingOptionsDialog = 531;
constexpr int32_t kLoopTimesRadio = 3, kLoopEndlessRadio = 4, kLoopCountItem = 5;
constexpr int32_t kLoopFromItem = 6, kLoopToItem = 9, kLoopInsertTimeItem = 13;
// The most passes a counted loop takes.
constexpr int32_t kMostLoopPasses = 100;

// The passes proposed for a loop from `from` to `to` in a section of that
// length: as many as fit before its end, at least 1.
int32_t ProposedLoopPasses(int32_t from, int32_t to, int32_t sectionLength);
// Runs the dialog for a new loop; the item that ended it.
int32_t RunNewLoopDialog();
// Runs it for loop `loop` of the current track; the item that ended it
// (Cancel at once for a loop the track does not have).
int32_t RunLoopDialogForLoop(int32_t loop);
intptr_t LoopingOptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
