/*
 * Runs a modal editor for one stored drum set at a time, working on a copy held in memory.
 * RunDrumSetEditor loads the first copy and opens the dialog, and DrumSetEditorDialogProc sends
 * each command to a handler that shares one DrumSetEditorState. Naming a pitch and adding or
 * removing a custom name change only the copy, which Save and Done writes back; Save As, Import
 * and Delete go to the store at once. Those three, like the set popup, then pass through
 * SelectSet, which replaces the copy and records its id, and ShowSet, which refreshes the
 * controls.
 */
#include "windows/drum_set_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "docs/callback_files.h"
#include "docs/side_files.h"
#include "editors/drum_popups.h"
#include "midi/clock/timed_events.h"
#include "model/drum_set_store.h"
#include "model/drum_sets.h"
#include "model/track_event.h"
#include "platform/memory.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/dialogs/string_table.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"
#include "ui/alerts.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/app_messages.h"
#include "ui/toolkit/dialog_context.h"
#include "ui/window_creation.h"
#include "windows/drum_set_dialogs.h"
#include "windows/name_prompt_dialog.h"

int16_t gDrumEditorSetId = 0;

namespace {

constexpr int32_t kPromptCapacity = 256;
// A list row: the pitch's number, its note name (a column as wide as the
// widest), then "= " and its drum name.
constexpr const char* kDrumNameItemFormat = "%3d  %-5s= %s";
// Holds the longest row: 3 digits, 2 spaces, a note name padded to 5, "= " and a drum name of up
// to 255 characters come to 267, plus the terminator.
constexpr size_t kDrumNameItemCapacity = 300;
// The row as the list draws it: the pitch, the note name, "= " and the
// drum name, each from its own column.
constexpr const char* kDrumNumberFormat = "%3d ";
constexpr size_t kDrumNumberCapacity = 16;
constexpr const char* kDrumNameEquals = "= ";
// Pixel offsets from the row's left edge. Each column but the last is also cut off where the next
// one starts, so the number has 5 to 32 and the note name 32 to 60.
constexpr int32_t kDrumNameItemColumns[] = {5, 32, 60, 73};

// The set the editor shows: its place among the stored sets and its names.
struct DrumSetEditorState {
  // Counted from 1; 0 until the first set is loaded.
  int32_t index = 0;
  // Owned by the state: SelectSet replaces it and ReleaseSet disposes of it. 0 means that no set
  // is loaded, and the dialog procedure then ignores messages.
  Handle set = 0;
};

// The handle must not be 0. Callers fetch the pointer again after a popup or dialog instead of
// holding on to it.
DrumSet* Drums(const DrumSetEditorState& state) { return static_cast<DrumSet*>(TbHandleDeref(state.set)); }

// Zeroing the handle makes a second call harmless and stops a disposed handle from being used
// again.
void ReleaseSet(DrumSetEditorState* state) {
  if (state->set != 0) TbHandleDispose(state->set);
  state->set = 0;
}

// Loads the stored set `index` (kept within the sets there are); false when
// it cannot be read (the reason shown).
bool SelectSet(DrumSetEditorState* state, int32_t index) {
  const int32_t count = CountDrumSets();
  // The upper bound is at least 1 even with no sets stored, because std::clamp needs its bounds in
  // order. An index of 0, from an id that was not found, becomes 1.
  index = std::clamp(index, 1, std::max(count, 1));
  int16_t id = 0;
  // Preset so that there is an error to show even if the loader returns no handle and leaves err
  // alone.
  OSErr err = kErrResNotFound;
  Handle set = LoadDrumSetByIndex(index, &id, &err);
  if (set == 0) {
    ShowErrorAlert(err);
    return false;
  }
  // The old copy goes only once the new one is loaded, so after a failed load the editor still has
  // a set to show. Changes to the old copy that were not stored are lost here.
  ReleaseSet(state);
  state->set = set;
  state->index = index;
  gDrumEditorSetId = id;
  return true;
}

// Row 0 is the highest pitch, so row 63 is pitch 64. Drawing and clicking both rely on this
// mapping, and the rows must be added in the same order.
int32_t PitchOfRow(int32_t row) { return kHighestDrumPitch - row; }

}  // namespace

std::string DrumNameItemText(Handle set, int32_t pitch) {
  Str255 note, drum;
  FormatNoteName(note, int16_t(pitch), 0);
  DrumNameOfPitch(set, uint8_t(pitch), drum);
  char text[kDrumNameItemCapacity];
  // The number is padded to three places and the note name to five, and snprintf cuts a text that
  // would not fit the buffer.
  std::snprintf(text, sizeof text, kDrumNameItemFormat, pitch, StringFromPascal(note).c_str(),
                StringFromPascal(drum).c_str());
  return text;
}

void DrawDrumNameItem(const DRAWITEMSTRUCT& item, Handle set) {
  const int32_t row = int32_t(item.itemID);
  // Windows sends an itemID of -1 for an empty list that has the focus; the cast to a signed
  // number lets this test catch it.
  if (row < 0 || row >= kDrumPitchCount) return;
  const int32_t pitch = PitchOfRow(row);
  Str255 note, drum;
  FormatNoteName(note, int16_t(pitch), 0);
  DrumNameOfPitch(set, uint8_t(pitch), drum);
  char number[kDrumNumberCapacity];
  std::snprintf(number, sizeof number, kDrumNumberFormat, pitch);
  const std::string columns[] = {number, StringFromPascal(note), kDrumNameEquals, StringFromPascal(drum)};
  // The whole row is painted over first, since the transparent text mode below would otherwise
  // leave the old text showing through. The item's selected state is not looked at, so a selected
  // row looks like the others.
  FillRect(item.hDC, &item.rcItem, HBRUSH(GetStockObject(WHITE_BRUSH)));
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, RGB(0, 0, 0));
  for (size_t c = 0; c < std::size(columns); ++c) {
    RECT cell = item.rcItem;
    cell.left += kDrumNameItemColumns[c];
    // DrawText clips to the cell, so a long note name cannot run into the "= ". The minimum keeps
    // the cell inside a list narrower than the columns.
    if (c + 1 < std::size(columns)) cell.right = std::min<int32_t>(cell.right, item.rcItem.left + kDrumNameItemColumns[c + 1]);
    // DT_NOPREFIX keeps an "&" in a drum name as a character instead of turning it into an
    // underline.
    DrawText(item.hDC, columns[c].c_str(), -1, &cell, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

namespace {

void FillPitchList(HWND dialog, const DrumSetEditorState& state) {
  const HWND list = GetDlgItem(dialog, kDrumEditorPitchList);
  // Read before the reset, which scrolls an emptied list back to its start; line for line the user
  // then sees the same pitches after a refill.
  const LRESULT top = SendMessage(list, LB_GETTOPINDEX, 0, 0);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (int32_t row = 0; row < kDrumPitchCount; ++row) {
    const int32_t pitch = PitchOfRow(row);
    const std::string text = DrumNameItemText(state.set, pitch);
    SendMessage(list, LB_ADDSTRING, 0, LPARAM(text.c_str()));
  }
  // LB_GETTOPINDEX can report a negative error value, which is turned into row 0.
  SendMessage(list, LB_SETTOPINDEX, WPARAM(std::max<LRESULT>(top, 0)), 0);
}

// The set's name on the popup button, and the buttons that need something
// to work on.
void ShowDrumSetName(HWND dialog, const DrumSetEditorState& state) {
  int16_t id = 0;
  Str255 name;
  DrumSetInfoByIndex(state.index, &id, name);
  SetDlgItemText(dialog, kDrumEditorSetPopup, StringFromPascal(name).c_str());
  // Deleting needs a second set, so that one is left to edit; DeleteSelectedSet tests the same
  // condition again.
  EnableWindow(GetDlgItem(dialog, kDrumEditorDeleteSet), CountDrumSets() >= 2);
  EnableWindow(GetDlgItem(dialog, kDrumEditorRemoveUserDrum), Drums(state)->customNameCount > 0);
}

// Needed whenever the set or its custom names change, because the button states depend on both. A
// changed pitch name needs only FillPitchList.
void ShowSet(HWND dialog, const DrumSetEditorState& state) {
  ShowDrumSetName(dialog, state);
  FillPitchList(dialog, state);
}

// Where a popup beside an item opens, on the screen.
Point BesideItem(HWND dialog, int32_t item) {
  RECT frame{};
  GetWindowRect(GetDlgItem(dialog, item), &frame);
  // Point takes the vertical coordinate first. The result is the item's top left corner.
  return Point{int16_t(frame.top), int16_t(frame.left)};
}

// Plays the pitch through the current track's output with the note
// template's velocity and length.
void AuditionPitch(int32_t pitch) {
  // The audition plays from the global template, so the whole template is saved here and put back
  // afterwards; otherwise the clicked pitch would stay in it for later notes.
  const EventTemplate saved = gEventTemplate;
  NoteEvent note{};
  // The template's bytes are copied into a NoteEvent and back instead of being read through a cast
  // pointer, and only the pitch is changed in between.
  std::memcpy(&note, &gEventTemplate, sizeof note);
  note.pitch = uint8_t(pitch);
  std::memcpy(&gEventTemplate, &note, sizeof note);
  AuditionNoteOnCurrentTrack();
  gEventTemplate = saved;
}

// A click on the list's row names its pitch.
void NamePitchOfRow(HWND dialog, DrumSetEditorState* state) {
  const HWND list = GetDlgItem(dialog, kDrumEditorPitchList);
  const auto row = int32_t(SendMessage(list, LB_GETCURSEL, 0, 0));
  // LB_GETCURSEL returns -1 when no row is selected.
  if (row < 0 || row >= kDrumPitchCount) return;
  const int32_t pitch = PitchOfRow(row);
  if (IsDlgButtonChecked(dialog, kDrumEditorAudition)) AuditionPitch(pitch);
  RECT cell{};
  SendMessage(list, LB_GETITEMRECT, WPARAM(row), LPARAM(&cell));
  // The list reports the row's rectangle in its own client coordinates, while the popup opens at a
  // screen position.
  POINT at{cell.left, cell.top};
  ClientToScreen(list, &at);
  const int32_t index = RunDrumNameIndexPopup(state->set, Drums(*state)->nameIndex[pitch], Point{int16_t(at.y), int16_t(at.x)});
  // Cleared, so that the next click on the same row is a choice again.
  SendMessage(list, LB_SETCURSEL, WPARAM(-1), 0);
  // A negative index means nothing was chosen. The selection is cleared before this return, so a
  // row whose popup was cancelled can be clicked again too.
  if (index < 0) return;
  // Changes the copy in memory only; the store sees it when the set is saved.
  Drums(*state)->nameIndex[pitch] = uint8_t(index);
  FillPitchList(dialog, *state);
}

void SaveSetAs(HWND dialog, DrumSetEditorState* state) {
  Str255 name;
  // The prompt edits the name in place, so it gets a local copy and the set's own name stays as it
  // was.
  CopyPascalString(Drums(*state)->name, name);
  if (!AskDrumSetName(name)) return;
  int16_t id = 0;
  DrumSetConflict conflict = DrumSetConflict::kAsk;
  const OSErr err = SaveDrumSet(state->set, name, &id, &conflict, AskReplaceDrumSetDialog);
  if (err != noErr) {
    ShowErrorAlert(err);  // a cancel shows nothing
    return;
  }
  // The saved set is found by its id, since its place among the sets is not known after the save.
  // From here on the editor works on that set, not on the one it was copied from.
  if (SelectSet(state, DrumSetIndexOfId(id))) ShowSet(dialog, *state);
}

void AddUserDrum(HWND dialog, DrumSetEditorState* state) {
  char prompt[kPromptCapacity] = "";
  LoadString(gAppInstance, kUserDrumPromptString, prompt, sizeof prompt);
  Str255 promptText, name;
  CopyPascalString(CStringToPascal(prompt), promptText);
  // An empty Pascal string has a length byte of 0. The same byte is tested after the dialog, so
  // confirming with no name adds nothing.
  name[0] = 0;
  NamePrompt request{name, promptText, kDrumSetNameLength};
  if (RunNamePromptDialog(&request) != kItemOk || name[0] == 0) return;
  if (AddCustomDrumNameOrTell(state->set, name) != kNoDrumName) ShowSet(dialog, *state);
}

void RemoveUserDrum(HWND dialog, DrumSetEditorState* state) {
  const int32_t k = RunCustomDrumNamePopup(state->set, BesideItem(dialog, kDrumEditorRemoveUserDrum));
  if (k < 0) return;
  DeleteCustomDrumName(state->set, k);
  // A full ShowSet, because removing the last custom name must also disable the Remove button.
  ShowSet(dialog, *state);
}

void DeleteSelectedSet(HWND dialog, DrumSetEditorState* state) {
  if (CountDrumSets() < 2) return;
  // The id is taken from the loaded set itself and not looked up from the index.
  const OSErr err = DeleteDrumSet(int16_t(Drums(*state)->setId));
  if (err != noErr) {
    ShowErrorAlert(err);
    return;
  }
  // Moves to the set before the deleted one: after deleting set 3 the editor shows set 2, and
  // after deleting set 1 it shows the new first set.
  if (SelectSet(state, std::max(state->index - 1, 1))) ShowSet(dialog, *state);
}

// A set's name from its file's: the last part of the path, without an
// extension, cut to what a set's name holds.
void SetNameOfFile(ConstStringPtr path, StringPtr name) {
  std::string text = StringFromPascal(path);
  // Without a slash, find_last_of gives npos, and adding 1 wraps it to 0, so the whole text is
  // kept.
  text = text.substr(text.find_last_of('/') + 1);
  // Only the last extension goes: "/Kits/rock.v2.set" gives "rock.v2". A dot in first place is
  // kept, so ".set" does not become an empty name.
  if (const size_t dot = text.find_last_of('.'); dot != std::string::npos && dot > 0) text.resize(dot);
  CopyPascalStringMax(CStringToPascal(text.c_str()), name, kDrumSetNameLength);
}

void ImportSet(HWND dialog, DrumSetEditorState* state) {
  Handle block = ImportDrumSetFile();
  if (block == 0) return;  // nothing chosen, or the reason shown
  Str255 file, name;
  // The file's path comes back in the shared scratch string, so it is copied before any other call
  // can overwrite it.
  CopyPascalString(gPascalScratch, file);
  SetNameOfFile(file, name);
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(block, &size));
  OSErr err = noErr;
  const Handle set = NewDrumSetFromStored(bytes, size, 0, name, &err);
  // The bytes point into this block, so it may go only after the set has been built from them.
  TbHandleDispose(block);
  if (set == 0) {
    char text[kPromptCapacity] = "";
    LoadString(gAppInstance, kNotADrumSetFileString, text, sizeof text);
    std::string message = text;
    // The "^0" in the message stands for the file; a message without it is shown unchanged.
    if (const size_t at = message.find("^0"); at != std::string::npos) message.replace(at, 2, StringFromPascal(file));
    ShowErrorString(message);
    return;
  }
  int16_t id = 0;
  DrumSetConflict conflict = DrumSetConflict::kAsk;
  err = SaveDrumSet(set, name, &id, &conflict, AskReplaceDrumSetDialog);
  // The built set is disposed of whether or not the save worked; SelectSet then loads the stored
  // one as the editor's copy.
  TbHandleDispose(set);
  if (err != noErr) {
    ShowErrorAlert(err);
    return;
  }
  if (SelectSet(state, DrumSetIndexOfId(id))) ShowSet(dialog, *state);
}

void ExportSet(const DrumSetEditorState& state) {
  const std::vector<uint8_t> bytes = StoredDrumSetBytes(state.set);
  Handle block = 0;
  // The empty test comes first, so no handle is made from nothing; both failures give the same
  // memory alert. The bytes come from the copy being edited, so changes not yet stored are
  // exported too.
  if (bytes.empty() || TbHandleFromBytes(bytes.data(), &block, int32_t(bytes.size())) != noErr) {
    ShowMemoryAlert(kErrMemFull);
    return;
  }
  // A write that fails is shown where it fails; a cancel shows nothing.
  ExportDrumSet(block, Drums(state)->name);
  TbHandleDispose(block);
}

void ChooseSet(HWND dialog, DrumSetEditorState* state) {
  const int32_t index = RunDrumSetPopup(state->set, state->index, true, BesideItem(dialog, kDrumEditorSetPopup));
  // An index of 0 or less leaves the current set, and any changes in it, alone.
  if (index > 0 && SelectSet(state, index)) ShowSet(dialog, *state);
}

}  // namespace

intptr_t DrumSetEditorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  auto* state = context != nullptr ? static_cast<DrumSetEditorState*>(context->data) : nullptr;
  // Messages that arrive before the dialog has its context, or while no set is loaded, are left
  // unhandled, so the code below can use the state without further tests.
  if (state == nullptr || state->set == 0) return 0;
  if (message == WM_INITDIALOG) {
    // The rows are drawn in columns of their own (DrawDrumNameItem).
    const HWND list = GetDlgItem(dialog, kDrumEditorPitchList);
    SetWindowLongPtr(list, GWL_STYLE, GetWindowLongPtr(list, GWL_STYLE) | LBS_OWNERDRAWFIXED);
    ShowSet(dialog, *state);
    // Must follow ShowSet: filling the list puts back its earlier top row, which is 0 for a new
    // list. Row 63 puts pitch 64 at the top.
    SendDlgItemMessage(dialog, kDrumEditorPitchList, LB_SETTOPINDEX, kDrumEditorFirstShownRow, 0);
    return 0;
  }
  if (message == WM_DRAWITEM && wParam == kDrumEditorPitchList) {
    DrawDrumNameItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), state->set);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  switch (item) {
    case kDrumEditorPitchList:
      // A list box also sends WM_COMMAND for events such as gaining the focus, so the notification
      // code is tested to open the popup only when the selection changes.
      if (HIWORD(wParam) == LBN_SELCHANGE) NamePitchOfRow(dialog, state);
      break;
    case kDrumEditorSetPopup:
      ChooseSet(dialog, state);
      break;
    case kDrumEditorSaveAs:
      SaveSetAs(dialog, state);
      break;
    case kDrumEditorAddUserDrum:
      AddUserDrum(dialog, state);
      break;
    case kDrumEditorRemoveUserDrum:
      RemoveUserDrum(dialog, state);
      break;
    case kDrumEditorImport:
      ImportSet(dialog, state);
      break;
    case kDrumEditorExport:
      ExportSet(*state);
      break;
    case kDrumEditorDeleteSet:
      DeleteSelectedSet(dialog, state);
      break;
    case kDrumEditorSaveAndDone: {
      // This is where the pitch and custom names changed in the copy reach the store.
      const OSErr err = RewriteStoredDrumSet(state->set);
      if (err != noErr) ShowErrorAlert(err);
      EndDialog(dialog, item);
      break;
    }
    // Nothing is written here; the changed copy is simply released when RunDrumSetEditor returns
    // from the dialog.
    case kDrumEditorDone:
      EndDialog(dialog, item);
      break;
    default:
      break;
  }
  return 1;
}

void RunDrumSetEditor() {
  if (CountDrumSets() == 0) InstallFactoryDrumSets();
  DrumSetEditorState state;
  // When the remembered id is no longer stored, the maximum selects the first set. After a failed
  // load there is nothing to release, so the early return is enough.
  if (!SelectSet(&state, std::max(DrumSetIndexOfId(gDrumEditorSetId), 1))) return;
  DialogContext context{};
  // The dialog uses this local state by pointer, which holds because the modal call returns before
  // the state is released.
  context.data = &state;
  RunModalDialog(kDrumSetEditorDialog, DrumSetEditorDialogProc, &context);
  ReleaseSet(&state);
}
