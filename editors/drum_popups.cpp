// The drum popups are the program's own popups (ui/popup_menus.h): each
// builds its items, runs at the point and maps the chosen item back to
// what it stands for.
#include "editors/drum_popups.h"

#include <algorithm>
#include <vector>

#include "core/pascal_strings.h"
#include "editors/drum_dialog_hooks.h"
#include "editors/drum_row_selection.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/drum_set_store.h"
#include "model/drum_sets.h"
#include "model/editors_hooks.h"
#include "model/section.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/memory.h"
#include "platform/win/dialogs/string_table.h"
#include "ui/alerts.h"
#include "ui/popup_menus.h"
#include "ui/toolkit/app_messages.h"
#include "ui/window_creation.h"

// Starts out empty. Without RunNewDrumDialog, "Add New Drum" gives no pitch; without
// AskDrumSetName, the entry for a new set is left out.
DrumDialogHooks gDrumDialogs{};

namespace {

// Entries of "Misc" (from 0).
constexpr int16_t kMiscAddNewDrum = 47, kMiscNewDrumSet = 48, kMiscAddAllDrums = 49;
// Room for 255 characters and the closing zero, which is as much as a Pascal string holds.
// LoadString cuts a longer text to fit.
constexpr int32_t kDrumMessageCapacity = 256;

// Runs the popup built so far with its items in columns; the chosen item
// (from 0), or -1.
int32_t RunBuiltPopup(Point screen, int16_t count) {
  ComputePopupColumns(count);
  // The vertical coordinate goes first. gPopupSelection is read only after a nonzero answer, so a
  // cancelled popup cannot return an earlier choice.
  if (RunPopupMenu(screen.v, screen.h, 0, true) == 0) return -1;
  return gPopupSelection;
}

// Adds the set's own names (none without a set); their count.
int32_t AddCustomNameItems(Handle set) {
  const auto* drums = static_cast<const DrumSet*>(set == 0 ? nullptr : TbHandleDeref(set));
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(set, &size));
  // The names follow the fixed DrumSet part in the same block, so a block shorter than that part
  // has none to read.
  if (drums == nullptr || size < int32_t(sizeof(DrumSet))) return 0;
  const int32_t count = std::min<int32_t>(drums->customNameCount, kMaxCustomDrumNames);
  for (int32_t k = 0; k < count; ++k) {
    Str255 name;
    CustomDrumNameAt(bytes + sizeof(DrumSet), size - int32_t(sizeof(DrumSet)), count, k, name);
    AddPopupItem(name);
  }
  // One item was added for each name counted, and the callers rely on this to turn an item's
  // position back into a name's number.
  return count;
}

void AddMiscItem(int16_t entry) {
  Str255 text;
  AddPopupItem(GetMiscString(entry, text));
}

}  // namespace

void ShowDrumMessage(uint32_t stringId) {
  char text[kDrumMessageCapacity];
  LoadString(gAppInstance, stringId, text, sizeof text);
  ShowErrorText(CStringToPascal(text));
}

int32_t RunDrumNamePopup(Handle set, bool onlyUnassigned, bool withAddAll, int32_t checkedPitch, Point screen) {
  const auto* drums = static_cast<const DrumSet*>(TbHandleDeref(set));
  if (drums == nullptr) return kDrumChoiceNone;
  ResetPopupMenu();
  // Runs parallel to the popup's items, so every item added needs its entry here. If only pitches
  // 36 and 38 qualify and both extra entries follow, it holds 36, 38, kDrumChoiceAddNew,
  // kDrumChoiceAddAll, and item 1 gives pitch 38.
  std::vector<int32_t> choices;
  for (int32_t pitch = 0; pitch < kDrumPitchCount; ++pitch) {
    if (onlyUnassigned && drums->pitchToRow[pitch] != 0) continue;
    Str255 name;
    if (!DrumNameOfPitch(set, uint8_t(pitch), name)) continue;
    AddPopupItem(name);
    // The size before the push is the position of the item just added.
    if (pitch == checkedPitch) CheckPopupItem(int16_t(choices.size()));
    choices.push_back(pitch);
  }
  if (onlyUnassigned) {
    AddMiscItem(kMiscAddNewDrum);
    choices.push_back(kDrumChoiceAddNew);
  }
  if (withAddAll) {
    AddMiscItem(kMiscAddAllDrums);
    choices.push_back(kDrumChoiceAddAll);
  }
  const int32_t chosen = RunBuiltPopup(screen, int16_t(choices.size()));
  // The popup's -1 for no choice must not be passed on as it is, because -1 is also the value of
  // kDrumChoiceAddAll.
  return chosen >= 0 && chosen < int32_t(choices.size()) ? choices[size_t(chosen)] : kDrumChoiceNone;
}

int32_t RunDrumNameIndexPopup(Handle set, int32_t currentIndex, Point screen) {
  ResetPopupMenu();
  std::vector<int32_t> indexes;
  // The cap keeps the master list's indexes below kCustomDrumNameBase, where the set's own names
  // begin, so an index belongs to one list only.
  const int32_t count = std::min(MasterDrumNameCount(), int32_t(kCustomDrumNameBase));
  for (int32_t index = 0; index < count; ++index) {
    Str255 name;
    MasterDrumName(index, name);
    AddPopupItem(name);
    indexes.push_back(index);
  }
  const int32_t custom = AddCustomNameItems(set);
  // The popup runs on without a gap, but the indexes jump to the base: after 100 master names,
  // item 102 stands for kCustomDrumNameBase + 2.
  for (int32_t k = 0; k < custom; ++k) indexes.push_back(kCustomDrumNameBase + k);
  const auto current = std::find(indexes.begin(), indexes.end(), currentIndex);
  // An index found in neither list leaves the popup without a check mark.
  if (current != indexes.end()) CheckPopupItem(int16_t(current - indexes.begin()));
  const int32_t chosen = RunBuiltPopup(screen, int16_t(indexes.size()));
  return chosen >= 0 && chosen < int32_t(indexes.size()) ? indexes[size_t(chosen)] : -1;
}

int32_t RunCustomDrumNamePopup(Handle set, Point screen) {
  ResetPopupMenu();
  const int32_t custom = AddCustomNameItems(set);
  const int32_t chosen = RunBuiltPopup(screen, int16_t(custom));
  // The -1 of a cancelled popup passes this test too and is returned unchanged.
  return chosen < custom ? chosen : -1;
}

int32_t DrumSetIndexOfId(int16_t id) {
  const int32_t count = CountDrumSets();
  for (int32_t index = 1; index <= count; ++index) {
    int16_t storedId = 0;
    Str255 name;
    if (DrumSetInfoByIndex(index, &storedId, name) && storedId == id) return index;
  }
  // Indexes start at 1, so 0 cannot be mistaken for a set.
  return 0;
}

int32_t RunDrumSetPopup(Handle current, int32_t currentIndex, bool withNewSet, Point screen) {
  ResetPopupMenu();
  const int32_t count = CountDrumSets();
  for (int32_t index = 1; index <= count; ++index) {
    int16_t id = 0;
    Str255 name;
    DrumSetInfoByIndex(index, &id, name);
    AddPopupItem(name);
  }
  if (currentIndex >= 1 && currentIndex <= count) CheckPopupItem(int16_t(currentIndex - 1));
  // A new set is a copy under another name, so the entry needs both a set to copy and a dialog to
  // ask for the name.
  const bool offerNew = withNewSet && current != 0 && gDrumDialogs.AskDrumSetName != nullptr;
  if (offerNew) AddMiscItem(kMiscNewDrumSet);
  const int32_t chosen = RunBuiltPopup(screen, int16_t(count + (offerNew ? 1 : 0)));
  if (chosen < 0) return 0;
  // Items count from 0 and sets from 1. With five sets, item 2 is set 3, and item 5 is the entry
  // for a new set, handled below.
  if (chosen < count) return chosen + 1;
  Str255 name;
  const auto* set = static_cast<const DrumSet*>(TbHandleDeref(current));
  // The question opens with the current set's name, which the dialog may replace in this buffer.
  CopyPascalString(set->name, name);
  if (!gDrumDialogs.AskDrumSetName(name)) return 0;
  int16_t id = 0;
  DrumSetConflict conflict = DrumSetConflict::kAsk;
  const OSErr err = SaveDrumSet(current, name, &id, &conflict, gDrumDialogs.AskReplace);
  if (err != noErr) {
    ShowErrorAlert(err);
    return 0;
  }
  // Saving yields an id, but the caller expects a position among the stored sets.
  return DrumSetIndexOfId(id);
}

bool AddDrumRowCommand(Track* track, Point screen) {
  if (track == nullptr || track->drumSet == 0) return false;
  const int32_t choice = RunDrumNamePopup(track->drumSet, true, true, -1, screen);
  bool added = false;
  bool full = false;
  if (choice == kDrumChoiceAddAll) {
    // The count is compared before and after because both outcomes can occur together: some rows
    // are added and others find no room. Then the message appears and the editor is redrawn.
    const int32_t before = static_cast<const DrumSet*>(TbHandleDeref(track->drumSet))->rowCount;
    full = AddAllNamedDrumRows(static_cast<DrumSet*>(TbHandleDeref(track->drumSet))) > 0;
    added = static_cast<const DrumSet*>(TbHandleDeref(track->drumSet))->rowCount != before;
  } else {
    int32_t pitch = choice;
    if (choice == kDrumChoiceAddNew)
      pitch = gDrumDialogs.RunNewDrumDialog != nullptr ? gDrumDialogs.RunNewDrumDialog(track->drumSet, kNewDrumDefaultPitch)
                                                         : -1;
    // Turns away kDrumChoiceNone as well as the -1 of a missing dialog.
    if (pitch >= 0 && pitch < kDrumPitchCount) {
      auto* set = static_cast<DrumSet*>(TbHandleDeref(track->drumSet));
      // The New Drum dialog may return a pitch that already has a row; that does not count as an
      // addition.
      const bool had = set->pitchToRow[pitch] != 0;
      full = !AddPitchToDrumSet(set, uint8_t(pitch));
      added = !had && !full;
    }
  }
  if (full) ShowDrumMessage(kDrumSetFullString);
  if (added) gEditors.InvalidateGraphicEditor();
  return added;
}

namespace {

// Carries the arguments of GiveCurrentTrackRowThePitch, which the undo wrapper calls without any.
struct DrumRowPitchChange {
  int32_t row = 0;
  uint8_t pitch = 0;
};
DrumRowPitchChange gDrumRowPitchChange;

void GiveCurrentTrackRowThePitch() {
  SetUndoKindNameEdit();
  auto* set = static_cast<DrumSet*>(TbHandleDeref(gCurrentTrack->drumSet));
  if (set == nullptr) return;
  const int32_t row = gDrumRowPitchChange.row;
  // The old pitch must lose its row before the next line overwrites the entry that names it. When
  // row 3 goes from pitch 36 to 40, pitchToRow[36] becomes 0, rowToPitch[3] becomes 40 and
  // pitchToRow[40] becomes 3, so the two tables stay inverse to each other.
  set->pitchToRow[set->rowToPitch[row] & 0x7F] = 0;
  set->rowToPitch[row] = gDrumRowPitchChange.pitch;
  set->pitchToRow[gDrumRowPitchChange.pitch] = uint8_t(row);
  set->flags |= kDrumSetChanged;
}

}  // namespace

bool AssignPitchToRow(int32_t row, Point screen) {
  Track* track = gCurrentTrack;
  if (track == nullptr || track->drumSet == 0) return false;
  const auto* set = static_cast<const DrumSet*>(TbHandleDeref(track->drumSet));
  if (row < 1 || row > std::min<int32_t>(set->rowCount, kMaxDrumRows)) return false;
  int32_t pitch = RunDrumNamePopup(track->drumSet, true, false, set->rowToPitch[row], screen);
  if (pitch == kDrumChoiceAddNew)
    pitch = gDrumDialogs.RunNewDrumDialog != nullptr ? gDrumDialogs.RunNewDrumDialog(track->drumSet, kNewDrumDefaultPitch)
                                                       : -1;
  if (pitch < 0 || pitch >= kDrumPitchCount) return false;
  // A pitch that has a row keeps it: two rows never share a pitch.
  if (static_cast<const DrumSet*>(TbHandleDeref(track->drumSet))->pitchToRow[pitch] != 0) return false;
  // Has to be set before the undoable call below, which reads it.
  gDrumRowPitchChange = DrumRowPitchChange{row, uint8_t(pitch)};
  if (RunUndoableCurrentTrack(GiveCurrentTrackRowThePitch) == 0) return false;
  // The row now stands for another pitch, so which notes lie on the selected rows has to be worked
  // out again.
  SelectNotesOfDrumRows();
  gDocumentDirty = 1;
  gEditors.InvalidateGraphicEditor();
  return true;
}
