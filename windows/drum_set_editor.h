// The Drum Set Editor (dialog 537): the stored drum sets of the preferences
// file, one at a time. Its list shows the 128 pitches, highest first, each
// with its note and drum name; a click names the pitch from the master list
// or the set's own names (playing it first while Audition is on). The set
// popup switches to another set or saves a copy as a new one; the buttons
// save a copy under a name, add or remove a name of the set's own, import
// a set from a file (stored under the file's name) or export the set to
// one, and delete the set. Save && Done writes the names back; Done drops them.
// User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/types.h"
#include "platform/win/manager/win_types.h"

constexpr int16_t kDrumSetEditorDialog = 537;
enum DrumSetEditorItem : int32_t {
  kDrumEditorSaveAndDone = 1,
  kDrumEditorDone = 2,
  kDrumEditorDeleteSet = 3,
  kDrumEditorSaveAs = 4,
  kDrumEditorAddUserDrum = 5,
  kDrumEditorImport = 6,
  kDrumEditorExport = 7,
  kDrumEditorPitchList = 8,
  kDrumEditorSetPopup = 10,
  kDrumEditorRemoveUserDrum = 11,
  kDrumEditorAudition = 16,
};
// The list's first row shows this pitch; row r shows pitch 127 - r.
constexpr int32_t kDrumEditorFirstShownRow = 63;

// The id of the set the editor opens on, kept from one run to the next (by
// id: saving a set changes the order of the stored sets); the first set
// when there is none of that id.
extern int16_t gDrumEditorSetId;

// The text of the pitch's row of the list: its number (three places), its
// note name, "= " and the set's drum name for it (the set a track's).
std::string DrumNameItemText(Handle set, int32_t pitch);
// Draws the list's row `item.itemID` (its pitch 127 - row) on white: the
// pitch in three places, its note name, "= " and the set's drum name for
// it, each in a column of its own from 5, 32, 60 and 73 pixels right of
// the row's left.
struct DRAWITEMSTRUCT;
void DrawDrumNameItem(const DRAWITEMSTRUCT& item, Handle set);

intptr_t DrumSetEditorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Opens the editor on the selected set (the factory sets copied into the
// preferences file when it holds none); an error is shown when there is no
// set to edit.
void RunDrumSetEditor();
