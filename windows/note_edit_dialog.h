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

// The range of a field of the Note Edit and Program dialogs (their start,
// duration and channel fields share their numbers), in the meter the
// fields count in: bar 1..9999, beat 1..beats per bar, clock 0..clocks per
// beat, duration bars 0..65535 / clocks per bar, duration beats and clocks
// as the start's, channel 1..16, anything else (note, velocities,
// program) 0..127.
int32_t NoteEditItemMinimum(int32_t item);
int32_t NoteEditItemMaximum(int32_t item, int32_t beatsPerBar, int32_t clocksPerBeat);
// The field `steps` steps up (down when negative), as the mouse wheel
// does over the focused field: a start field steps the whole start (by a
// bar, a beat or a clock; from clock 1 on) and a duration field the whole
// duration (0..65535), written back as fields; the note field steps the
// pitch by name; any other field steps by one within its range.
void StepNoteEditItem(HWND dialog, int32_t item, int32_t steps);
// The wheel over the dialog steps its focused field; true when it did.
bool StepFocusedNoteEditItem(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the dialog on gCurrentEvent (nothing when it is no note); the item
// that ended it.
int32_t OpenNoteEditDialog();
intptr_t NoteEditDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
