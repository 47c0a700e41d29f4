/*
 * Runs the Transpose dialog and then the command it sets up. FillTranspose loads the fields from
 * gTransposeChoices and gTransposeOptions; after that a change of a field, popup or mode rebuilds
 * gTransposeMap itself, and the list shows the result. OK stores the choices and options before
 * the dialog ends, and RunTransposeDialog then transposes either the selected tracks or the
 * selected chord markers. Any other result copies the saved map back, while choices and options
 * were never touched.
 */
#include "commands/transpose_dialog.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "commands/edit_commands.h"
#include "commands/event_walk.h"
#include "commands/transpose.h"
#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "model/marker_commands.h"
#include "model/scale_choosers.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/message.h"
#include "ui/dialog_items.h"
#include "ui/in_place_edit.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/screen_helpers.h"

void FillScaleChoicePopup(HWND dialog, int32_t item, int32_t choice) {
  for (int32_t row = 0; row < ScaleChoiceCount(); ++row) {
    // Rows are appended in choice order and have to stay in it, because ScaleChoice passes the
    // popup's selected index straight on as the choice. The popup is not emptied first, so a
    // second fill would list the scales twice.
    SendDlgItemMessage(dialog, item, CB_ADDSTRING, 0, LPARAM(ScaleChoiceName(row).c_str()));
  }
  SendDlgItemMessage(dialog, item, CB_SETCURSEL, WPARAM(choice), 0);
}

namespace {

constexpr int32_t kTransposeDefaultNote = 60;
constexpr int32_t kTransposeHighestPitch = kPitchCount - 1;

// What the dialog keeps between runs; the scales by their table ids, so a
// choice stays with its scale when the tables are listed again.
struct TransposeChoices {
  int32_t root = kTransposeDefaultNote, fromNote = kTransposeDefaultNote, toNote = kTransposeDefaultNote;
  int32_t fromRoot = kTransposeDefaultNote, toRoot = kTransposeDefaultNote, setAllNote = kTransposeDefaultNote;
  int32_t scale = kScaleChromatic, fromScale = kScaleMajor, toScale = kScaleMajor;
};
// Written on OK alone, so a cancelled run leaves the fields of the next one as they were.
TransposeChoices gTransposeChoices;

// While the dialog fills its own fields their changes choose no mode.
bool gTransposeDialogFilling = false;

// A note field and the mode radio that typing into it checks.
struct NoteFieldMode {
  int32_t field;
  int32_t radio;
};
// The scale popups have no entry here: choosing a scale rebuilds the map but leaves the checked
// mode alone.
constexpr NoteFieldMode kNoteFieldModes[] = {
    {kTransposeRootItem, kTransposeInScaleItem},         {kTransposeFromNoteItem, kTransposeInScaleItem},
    {kTransposeToNoteItem, kTransposeInScaleItem},       {kTransposeFromRootItem, kTransposeBetweenScalesItem},
    {kTransposeToRootItem, kTransposeBetweenScalesItem}, {kTransposeSetAllNoteItem, kTransposeSetAllItem}};

// The clamp also keeps the from-note a valid index into gTransposeMap, which RunTransposeDialog
// reads with it.
int32_t NoteField(HWND dialog, int32_t item) { return std::clamp(GetDialogItemNote(dialog, item), 0, kTransposeHighestPitch); }
// The table id of the popup's scale; the chromatic one when none is chosen.
int32_t ScaleChoice(HWND dialog, int32_t item) {
  // Without a selection CB_GETCURSEL returns CB_ERR, which is -1; ScaleIdOfChoice answers 0 for
  // it.
  const int32_t id = ScaleIdOfChoice(int32_t(SendDlgItemMessage(dialog, item, CB_GETCURSEL, 0, 0)));
  return id != 0 ? id : kScaleChromatic;
}
// The popup's row of a kept id; a scale no longer listed shows the first.
void FillScalePopup(HWND dialog, int32_t item, int32_t id) {
  FillScaleChoicePopup(dialog, item, std::max(ChoiceOfScaleId(id), 0));
}
// The radio's index in its group is used directly as the mode, so the four buttons need
// consecutive ids in the order of the mode constants, from kTransposeInScale (0) to
// kTransposeUsingMap (3).
uint16_t CheckedMode(HWND dialog) {
  return uint16_t(GetCheckedRadioIndex(dialog, kTransposeInScaleItem,
                                       int16_t(kTransposeUsingMapItem - kTransposeInScaleItem + 1)));
}

TransposeChoices ChoicesOf(HWND dialog) {
  TransposeChoices c;
  c.root = NoteField(dialog, kTransposeRootItem);
  c.fromNote = NoteField(dialog, kTransposeFromNoteItem);
  c.toNote = NoteField(dialog, kTransposeToNoteItem);
  c.fromRoot = NoteField(dialog, kTransposeFromRootItem);
  c.toRoot = NoteField(dialog, kTransposeToRootItem);
  c.setAllNote = NoteField(dialog, kTransposeSetAllNoteItem);
  c.scale = ScaleChoice(dialog, kTransposeScaleItem);
  c.fromScale = ScaleChoice(dialog, kTransposeFromScaleItem);
  c.toScale = ScaleChoice(dialog, kTransposeToScaleItem);
  return c;
}

// The map of the checked mode; "Using map" keeps the map as it stands.
void BuildMapOfDialog(HWND dialog) {
  const TransposeChoices c = ChoicesOf(dialog);
  // Reading every field first costs little and lets the cases differ just in the builder they
  // call.
  switch (CheckedMode(dialog)) {
    case kTransposeInScale:
      BuildScaleStepMap(ScaleOfId(c.scale), c.root, c.fromNote, c.toNote,
                        GetDialogCheck(dialog, kTransposeConstrainItem) != 0);
      break;
    case kTransposeBetweenScales:
      BuildTransposeMap(ScaleOfId(c.fromScale), ScaleOfId(c.toScale), c.fromRoot, c.toRoot);
      break;
    case kTransposeSetAll: BuildSetAllMap(c.setAllNote); break;
    default: break;
  }
}

// The map, highest pitch at the top: "name = mapped name".
void ShowMap(HWND dialog) {
  SendDlgItemMessage(dialog, kTransposeMapListItem, LB_RESETCONTENT, 0, 0);
  // Pitch 127 goes to row 0 and pitch 60 to row 67. EditMapRow turns a row back into a pitch by
  // the same subtraction, so the order here and there must change together.
  for (int32_t pitch = kTransposeHighestPitch; pitch >= 0; --pitch) {
    const std::string name = StringFromPascal(FormatNoteName(nullptr, int16_t(pitch), 0));
    const std::string mapped = StringFromPascal(FormatNoteName(nullptr, int16_t(gTransposeMap[pitch]), 0));
    const std::string row = name + " = " + mapped;
    SendDlgItemMessage(dialog, kTransposeMapListItem, LB_ADDSTRING, 0, LPARAM(row.c_str()));
  }
}

void RebuildMap(HWND dialog) {
  BuildMapOfDialog(dialog);
  ShowMap(dialog);
}

// A click on a row of the list edits its mapped note in place (a note name
// or number) and chooses the map as it stands.
void EditMapRow(HWND dialog) {
  const HWND list = GetDlgItem(dialog, kTransposeMapListItem);
  const auto row = int32_t(SendMessage(list, LB_GETCURSEL, 0, 0));
  if (row < 0 || row > kTransposeHighestPitch) return;
  const int32_t pitch = kTransposeHighestPitch - row;
  // The mode has to change along with the entry: under any other mode the next rebuild would
  // overwrite the edited note. It is set before the edit starts, so an edit that is not committed
  // leaves this mode checked too, with the map unchanged.
  CheckRadioButton(dialog, kTransposeInScaleItem, kTransposeUsingMapItem, kTransposeUsingMapItem);
  RECT area{};
  if (SendMessage(list, LB_GETITEMRECT, WPARAM(row), LPARAM(&area)) == LB_ERR) return;
  char text[sizeof(Str255)] = {};
  const std::string mapped = StringFromPascal(FormatNoteName(nullptr, int16_t(gTransposeMap[pitch]), 0));
  // std::string::copy adds no terminator; the zeroed buffer and the byte held back supply it.
  mapped.copy(text, sizeof text - 1);
  EditLoopRecord edit;
  edit.text = text;
  edit.size = int32_t(sizeof text);
  edit.lineHeight = area.bottom - area.top;
  edit.endOnClickOutside = true;
  edit.area = area;
  if (RunEditLoop(list, 0, &edit) != kEditCommitted) return;
  Str255 typed;
  gTransposeMap[pitch] = ParseMidiNoteName(PascalFromString(text, typed), nullptr);
  ShowMap(dialog);
}

void FillTranspose(HWND dialog) {
  // Filling a note field reports a change like typing does. Without the flag each of the six would
  // check its own mode and rebuild the map from fields only half filled.
  gTransposeDialogFilling = true;
  const TransposeChoices& c = gTransposeChoices;
  SetDialogItemNoteName(dialog, int16_t(c.root), kTransposeRootItem);
  SetDialogItemNoteName(dialog, int16_t(c.fromNote), kTransposeFromNoteItem);
  SetDialogItemNoteName(dialog, int16_t(c.toNote), kTransposeToNoteItem);
  SetDialogItemNoteName(dialog, int16_t(c.fromRoot), kTransposeFromRootItem);
  SetDialogItemNoteName(dialog, int16_t(c.toRoot), kTransposeToRootItem);
  SetDialogItemNoteName(dialog, int16_t(c.setAllNote), kTransposeSetAllNoteItem);
  SendDlgItemMessage(dialog, kTransposeFromArrowsItem, UDM_SETRANGE32, 0, kTransposeHighestPitch);
  FillScalePopup(dialog, kTransposeScaleItem, c.scale);
  FillScalePopup(dialog, kTransposeFromScaleItem, c.fromScale);
  FillScalePopup(dialog, kTransposeToScaleItem, c.toScale);
  SetDialogCheck(dialog, kTransposeConstrainItem, (gTransposeOptions & kTransposeConstrainToScale) != 0);
  // The mode bits can hold more values than there are radios; anything above the last mode shows
  // as "Using map".
  const uint16_t mode = std::min<uint16_t>(gTransposeOptions & kTransposeModeMask, kTransposeUsingMap);
  CheckRadioButton(dialog, kTransposeInScaleItem, kTransposeUsingMapItem, kTransposeInScaleItem + mode);
  gTransposeDialogFilling = false;
  RebuildMap(dialog);
}

void StoreTranspose(HWND dialog) {
  BuildMapOfDialog(dialog);
  gTransposeChoices = ChoicesOf(dialog);
  const uint16_t mode = CheckedMode(dialog);
  // The whole word is replaced, which also drops a kTransposeTrackSkipped bit left by an earlier
  // run.
  gTransposeOptions = uint16_t(mode | (mode == kTransposeSetAll ? kTransposeSetAllChosen : 0) |
                               (GetDialogCheck(dialog, kTransposeConstrainItem) ? kTransposeConstrainToScale : 0));
}

void TransposeCommandItem(HWND dialog, int32_t item, int32_t code) {
  if (gTransposeDialogFilling) return;
  if (code == EN_CHANGE) {
    for (const NoteFieldMode& m : kNoteFieldModes) {
      if (m.field == item) CheckRadioButton(dialog, kTransposeInScaleItem, kTransposeUsingMapItem, m.radio);
    }
    RebuildMap(dialog);
  } else if (item >= kTransposeInScaleItem && item <= kTransposeUsingMapItem && code == BN_CLICKED) {
    CheckRadioButton(dialog, kTransposeInScaleItem, kTransposeUsingMapItem, item);
    RebuildMap(dialog);
  } else if (item == kTransposeMapListItem && code == LBN_SELCHANGE) {
    // The list has to be tested before the popups: LBN_SELCHANGE and CBN_SELCHANGE have the same
    // value, so the test below, which does not look at the item, would take a click in the list
    // for a scale change.
    EditMapRow(dialog);
  } else if ((item == kTransposeConstrainItem && code == BN_CLICKED) || code == CBN_SELCHANGE) {
    RebuildMap(dialog);
  }
}

intptr_t TransposeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  int32_t arrows = 0, delta = 0;
  if (TakeArrowStep(message, lParam, &arrows, &delta)) {
    if (arrows != kTransposeFromArrowsItem) return 0;
    // Reading the field through NoteField makes the step start from what was typed last; at 127 a
    // step up stays at 127.
    const int32_t note = std::clamp(NoteField(dialog, kTransposeFromNoteItem) + delta, 0, kTransposeHighestPitch);
    SetDialogItemNoteName(dialog, int16_t(note), kTransposeFromNoteItem);
    return 1;
  }
  if (message == WM_INITDIALOG) {
    FillTranspose(dialog);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  // Stored while the dialog's controls still exist, since the choices are read from them.
  if (item == kItemOk) StoreTranspose(dialog);
  if (item == kItemOk || item == kItemCancel) {
    EndDialog(dialog, item);
  } else {
    TransposeCommandItem(dialog, item, HIWORD(wParam));
  }
  return 1;
}

}  // namespace

int32_t RunTransposeDialog() {
  // With the Markers window in front the selected chord markers are what
  // moves; they need no time range.
  const bool markers = gEditFocusKind == kFocusMarkers;
  if (!markers && !RequireTimeSelection()) return 0;
  // The list shows the map as it is set up; Cancel puts the one in force back.
  std::array<uint8_t, kPitchCount> inForce;
  std::memcpy(inForce.data(), gTransposeMap, sizeof gTransposeMap);
  const int32_t item = RunModalDialog(kTransposeDialog, TransposeDialogProc, nullptr);
  if (item == kItemOk) {
    // A chord root moves as the map moves the from-note.
    const int32_t from = gTransposeChoices.fromNote;
    // Read from the finished map, so it includes any folding at the ends of the range: a chromatic
    // shift from 60 to 64 gives 4, and setting all notes to 72 with a from-note of 60 gives 12.
    const int32_t interval = int32_t(gTransposeMap[from]) - from;
    // Only a chromatic shift moves pitches by one common interval. In a major scale on 60 one step
    // takes 60 up by 2 but 64 up by 1, so no single number would suit the chord markers and 0
    // leaves them alone.
    const bool chromaticShift = (gTransposeOptions & kTransposeModeMask) == kTransposeInScale &&
                                ScaleOfId(gTransposeChoices.scale).count == kSemitonesPerOctave;
    if (markers) {
      // An interval of 0 is caught first, so no undo step is made for a change that moves nothing.
      if (interval != 0 && RunUndoable(SetUndoKindTranspose) != 0) TransposeChordMarkers(interval, true);
    } else {
      RunTransposeCommand(chromaticShift ? interval : 0);
    }
  } else {
    std::memcpy(gTransposeMap, inForce.data(), sizeof gTransposeMap);
  }
  return item;
}
