// The "Subsection Event Edit" dialog (518): a subsection event of the
// current track as the name and colour of the subsection it plays, its
// start (bar, beat, clock), its duration (bars, beats, clocks) and its
// offset in bars into the subsection. OK writes them back, Duplicate adds a
// copy of the subsection placed with the typed values, Delete removes the
// event (and the subsection when no other event of the track plays it),
// each one undo step (OK with "Get Sections Events From Subsection"
// checked also brings the played section's conductor events of the placed
// span into the current section); Edit opens the subsection in the Tracks window;
// Cancel changes nothing. A linked copy's name is its section's, renamed
// there: the name item is read-only for it. User-interface thread only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"
#include "windows/program_edit_dialog.h"

constexpr int16_t kSubsectionEventDialog = 518;
constexpr int32_t kSubsectionNameItem = 5, kSubsectionStartItem = 6, kSubsectionDurationItem = 9;
constexpr int32_t kSubsectionOffsetItem = 15, kSubsectionColourItem = 14, kSubsectionGetEventsItem = 13;
constexpr int32_t kSubsectionEditItem = 17;
// The event dialogs share their Delete and Duplicate items.
constexpr int32_t kSubsectionDeleteItem = kProgramDeleteItem, kSubsectionDuplicateItem = kProgramDuplicateItem;
// The longest name a subsection keeps, and the largest offset in bars.
constexpr int32_t kSubsectionNameLength = 31;
constexpr int32_t kSubsectionLastOffset = 9999;

// Runs the dialog on the subsection event at the byte offset of the current
// track's list; the item that ended it (Cancel when there is no subsection
// event there).
int32_t RunSubsectionEventDialog(int32_t eventOffset);
intptr_t SubsectionEventDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
