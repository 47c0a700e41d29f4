// The popups of the drum panes and the Drum Set Editor: the drum names of a
// track's set (to give a pitch a row), the master list's names (to name a
// pitch) and the stored sets (to switch to one or save a copy as a new
// one). Each opens at a screen point. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct Track;

// What the drum-name popup gives besides a pitch.
constexpr int32_t kDrumChoiceNone = -3, kDrumChoiceAddNew = -2, kDrumChoiceAddAll = -1;
// The pitch a new drum starts on.
constexpr int32_t kNewDrumDefaultPitch = 60;
// The drum texts of the string table.
constexpr uint32_t kDrumRowsFullString = 3200, kDrumSetFullString = 3201, kDrumNamesFullString = 3202,
                   kUserDrumPromptString = 3203, kNotADrumSetFileString = 3204;

// Shows the string table's text in the Error dialog.
void ShowDrumMessage(uint32_t stringId);

// The drum names of the set in pitch order (with onlyUnassigned, the pitches
// without a row; then "Add New Drum... "), then with withAddAll "Add All
// Drums"; checkedPitch's entry checked. The chosen pitch, kDrumChoiceAddNew,
// kDrumChoiceAddAll or kDrumChoiceNone.
int32_t RunDrumNamePopup(Handle set, bool onlyUnassigned, bool withAddAll, int32_t checkedPitch, Point screen);
// The master list's names from entry 0 ("no name"), then with a set its own
// names; the current one checked: the chosen name index, or -1.
int32_t RunDrumNameIndexPopup(Handle set, int32_t currentIndex, Point screen);
// The set's own names: the chosen one's number (from 0), or -1.
int32_t RunCustomDrumNamePopup(Handle set, Point screen);

// The stored sets by name, the current one (from 1) checked, then with
// withNewSet "New Set...": that entry asks a name and saves a copy of
// `current` (a track's set) under it. The chosen set's index (from 1),
// 0 when none was chosen or the new set could not be saved (the reason
// shown).
int32_t RunDrumSetPopup(Handle current, int32_t currentIndex, bool withNewSet, Point screen);
// The index (from 1) of the stored set of that id, 0 when there is none.
int32_t DrumSetIndexOfId(int16_t id);

// Gives the track a row from the drum-name popup at the point: a pitch's
// row, rows for every named pitch, or a new drum's (the New Drum dialog at
// pitch 60); the editor is redrawn. False when nothing was added.
bool AddDrumRowCommand(Track* track, Point screen);
// Gives row `row` of the current track's set another pitch from the
// drum-name popup of the pitches without a row at the point ("Add New
// Drum... " names a new one in the New Drum dialog) as one undo step: the
// old pitch loses the row, its notes keep their pitch; the notes of the
// selected drum rows are selected again. False when nothing changed.
bool AssignPitchToRow(int32_t row, Point screen);
