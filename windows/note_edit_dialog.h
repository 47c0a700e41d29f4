// The "Note Edit" dialog (571): the note at the current event of the
// current track, its start and duration typed as bars, beats and clocks
// (or decimal fractions of a bar or a beat), its note by name or number,
// its velocities and channel; OK changes it, Delete removes it, Duplicate
// adds the typed copy beside it, each one undo step; Cancel leaves it.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"
#include "windows/program_edit_dialog.h"

constexpr int16_t kNoteEditDialog = 571;
// Delete and Duplicate are the Program dialog's items.
constexpr int32_t kNoteBarItem = 10, kNoteBeatItem = 11, kNoteClockItem = 12;
constexpr int32_t kNoteNameItem = 13, kNoteVelocityItem = 14;
constexpr int32_t kNoteBarsItem = 15, kNoteBeatsItem = 16, kNoteClocksItem = 17;
constexpr int32_t kNoteChannelItem = 18, kNoteReleaseItem = 19;

// Runs the dialog on gCurrentEvent (nothing when it is no note); the item
// that ended it.
int32_t OpenNoteEditDialog();
intptr_t NoteEditDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
