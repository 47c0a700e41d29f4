// The step grid's four dialogs. They read the first step they are given
// into their items and write every step given when OK ends them.
#include "windows/keyboard_step_dialogs.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "core/engine_lock.h"
#include "core/note_names.h"
#include "core/ui_hooks.h"
#include "generators/arpeggiator_panel.h"
#include "generators/chord_scale_tables.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "midi/arpeggiator/arpeggiator_runs.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_records.h"
#include "windows/keyboard_step_grid.h"

namespace {

constexpr int32_t kHighestNote = 127;
// The interval popup offers the degrees two octaves either way.
constexpr int32_t kIntervalOctaves = 2;

// What a dialog works on while it runs.
struct StepDialogState {
  // Borrowed from gCurrentArpeggiator, not owned. RunStepDialog sets it before the dialog opens
  // and clears it when the dialog has closed.
  Arpeggiator* record = nullptr;
  int32_t page = 0;
  std::vector<int32_t> steps;
  // Kept here while the dialog is open because the interval has no field of its own, just a button
  // caption. The step's byte changes when OK stores it.
  int8_t interval = 0;  // the chord options' additional-note interval
};
// One instance serves all four dialogs, so two of them must not run at once. The dialog procedures
// and their helpers read it without checks and rely on RunStepDialog having filled it with a
// record, a valid page and at least one step.
StepDialogState gStepDialog;

uint8_t* DialogPage() { return ArpPage(gStepDialog.record, gStepDialog.page); }
// front() needs a non-empty list, which RunStepDialog makes sure of before it opens a dialog.
uint8_t* FirstStep() { return ArpStep(DialogPage(), gStepDialog.steps.front()); }

// A number typed outside the range is stored as the nearest limit: 150 in a flam field, whose
// range is -99 to 99, gives 99. std::clamp needs least to be no greater than most.
int32_t FieldNumber(HWND dialog, int32_t item, int32_t least, int32_t most) {
  return std::clamp(GetDialogItemNumber(dialog, item), least, most);
}

// The arrows beside a field step its number within the field's range.
struct ArrowField {
  // The first two are control numbers within a dialog; the last two are the inclusive limits of
  // the value.
  int32_t arrows, field, least, most;
};
// The rows of three dialogs share this table. Their arrows numbers (13, 17, 6, 11 and 27) all
// differ, and a new row needs one of its own too, or StepArrowField may act on the wrong field.
constexpr ArrowField kArrowFields[] = {
    {kChordFlamArrows, kChordFlamField, kStepFlamLeast, kStepFlamMost},
    {kChordExtraArrows, kChordExtraField, 1, kExtraToneMost},
    {kFirstRunArrows, kFirstRunField, 0, kRunTonesMost},
    {kSecondRunArrows, kSecondRunField, 0, kRunTonesMost},
    {kFixedFlamArrows, kFixedFlamField, kStepFlamLeast, kStepFlamMost},
};

// Returns true when the message was an arrow step and a row took it. The dialog procedures pass
// that result on as their answer to WM_NOTIFY.
bool StepArrowField(HWND dialog, UINT message, LPARAM lParam) {
  int32_t arrows = 0, delta = 0;
  if (!TakeArrowStep(message, lParam, &arrows, &delta)) return false;
  for (const ArrowField& f : kArrowFields) {
    // Control numbers repeat between dialogs, so a row counts only if its field also exists in
    // this one.
    if (f.arrows != arrows || GetDlgItem(dialog, f.field) == 0) continue;
    // The step is added to what the field holds now, typed numbers included, and the sum is
    // clamped: 98 with a delta of 3 gives 99 for a flam. The last argument lets negative numbers
    // be written with their sign.
    SetDlgItemInt(dialog, f.field, UINT(std::clamp(GetDialogItemNumber(dialog, f.field) + delta, f.least, f.most)),
                  true);
    return true;
  }
  return false;
}

// The steps all take what the dialog stored into the first.
void CopyFirstStepFields(std::initializer_list<size_t> fields) {
  // Must run after the dialog has stored into the first step. The fields are byte offsets, so a
  // two-byte word needs both its offsets in the list. With a single step the loop does nothing.
  const uint8_t* first = FirstStep();
  for (size_t i = 1; i < gStepDialog.steps.size(); ++i) {
    uint8_t* other = ArpStep(DialogPage(), gStepDialog.steps[i]);
    for (size_t at : fields) other[at] = first[at];
  }
}

// Sets or clears the given flag and keeps the other bits of the byte, which hold unrelated
// settings of the same step.
void SetStepFlag(uint8_t* bytes, uint8_t flag, bool on) {
  bytes[kStepFlagsAt] = uint8_t(on ? bytes[kStepFlagsAt] | flag : bytes[kStepFlagsAt] & ~flag);
}

// ---- Chord options ---------------------------------------------------------

void ShowInterval(HWND dialog) {
  // The text depends on how many degrees the page's scale has as well as on the interval, so the
  // same interval can read differently on another page.
  const std::string text = ScaleDegreeText(gStepDialog.interval, PageScaleDegrees(gStepDialog.page));
  SetDlgItemText(dialog, kChordIntervalButton, text.c_str());
}

void ChooseInterval(HWND dialog) {
  const int32_t degrees = PageScaleDegrees(gStepDialog.page);
  // The menu runs from lowest to -lowest. With 7 degrees that is -14 to 14, or 29 entries with
  // commands 1 to 29.
  const int32_t lowest = -kIntervalOctaves * degrees;
  const HMENU menu = CreatePopupMenu();
  // Commands start at 1 because TrackPopupMenu with TPM_RETURNCMD returns 0 when nothing is
  // chosen. With 7 degrees, interval 0 is command 0 + 14 + 1 = 15.
  for (int32_t d = lowest; d <= -lowest; ++d)
    AppendMenu(menu, MF_STRING | (d == gStepDialog.interval ? MF_CHECKED : 0), UINT(d - lowest + 1),
               ScaleDegreeText(d, degrees).c_str());
  RECT r{};
  // GetWindowRect gives screen coordinates, which TrackPopupMenu expects, so the menu opens at the
  // button's lower left corner.
  GetWindowRect(GetDlgItem(dialog, kChordIntervalButton), &r);
  const intptr_t chosen = TrackPopupMenu(menu, TPM_RETURNCMD, r.left, r.bottom, 0, dialog, nullptr);
  // The menu belongs to no window, so nothing else would free it. This comes before the early
  // return so that a dismissed menu is destroyed too.
  DestroyMenu(menu);
  if (chosen <= 0) return;
  // Undoes the command numbering: with 7 degrees, command 15 gives -14 + 15 - 1 = 0.
  gStepDialog.interval = int8_t(lowest + int32_t(chosen) - 1);
  ShowInterval(dialog);
}

// Stores the controls into the first step, then copies the result to the others. The caller must
// hold an EngineEditScope, since none is opened here.
void StoreChordOptions(HWND dialog) {
  uint8_t* step = FirstStep();
  int16_t mask = 0;
  // Box number 3 + tone sets bit tone, so boxes 3 and 5 checked give a mask of 5.
  for (int32_t tone = 0; tone < kChordOptionTones; ++tone)
    if ((IsDlgButtonChecked(dialog, kChordFirstToneBox + tone) != 0)) mask = int16_t(mask | (1 << tone));
  SetStepWord(step, kStepTonesAt, mask);
  // Tones chosen by their boxes play as a mask.
  if (mask != 0) step[kStepSelectionAt] = kToneMask;
  SetStepFlag(step, kStepFlamOverride, (IsDlgButtonChecked(dialog, kChordFlamBox) != 0));
  // The flam number is stored even when its box is off, so it is shown again the next time the
  // dialog opens.
  SetStepWord(step, kStepFlamAt, int16_t(FieldNumber(dialog, kChordFlamField, kStepFlamLeast, kStepFlamMost)));
  // Zero means no additional note, which is why the field's own range starts at 1.
  step[kStepExtraToneAt] =
      (IsDlgButtonChecked(dialog, kChordExtraBox) != 0) ? uint8_t(FieldNumber(dialog, kChordExtraField, 1, kExtraToneMost)) : 0;
  // A negative interval is kept as its two's complement byte: -3 is stored as 253, and the int8_t
  // cast on opening turns it back into -3.
  step[kStepExtraIntervalAt] = uint8_t(gStepDialog.interval);
  // The selection is copied even when no box is checked, so the other steps then take whatever
  // selection the first step already had.
  CopyFirstStepFields({kStepSelectionAt, kStepTonesAt, kStepTonesAt + 1, kStepFlamAt, kStepFlamAt + 1,
                       kStepExtraToneAt, kStepExtraIntervalAt});
  // The flag byte carries the run bits too: only the flam bit is copied.
  for (size_t i = 1; i < gStepDialog.steps.size(); ++i) {
    uint8_t* other = ArpStep(DialogPage(), gStepDialog.steps[i]);
    // Clears the other step's flam bit, then takes the first step's, leaving the other step's run
    // directions and chord choices as they were.
    other[kStepFlagsAt] = uint8_t((other[kStepFlagsAt] & ~kStepFlamOverride) | (step[kStepFlagsAt] & kStepFlamOverride));
  }
}

intptr_t ChordOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const uint8_t* step = FirstStep();
    // The uint16_t cast keeps a word with its top bit set from becoming a negative number before
    // the bits are shifted out.
    const int32_t mask = uint16_t(StepWord(step, kStepTonesAt));
    for (int32_t tone = 0; tone < kChordOptionTones; ++tone)
      CheckDlgButton(dialog, kChordFirstToneBox + tone, (mask >> tone) & 1);
    CheckDlgButton(dialog, kChordFlamBox, (step[kStepFlagsAt] & kStepFlamOverride) != 0);
    SetDlgItemInt(dialog, kChordFlamField, UINT(StepWord(step, kStepFlamAt)), true);
    SendDlgItemMessage(dialog, kChordFlamArrows, UDM_SETRANGE32, WPARAM(kStepFlamLeast), LPARAM(kStepFlamMost));
    CheckDlgButton(dialog, kChordExtraBox, step[kStepExtraToneAt] != 0);
    // An unset tone shows as the first.
    SetDlgItemInt(dialog, kChordExtraField, std::max<UINT>(step[kStepExtraToneAt], 1), false);
    SendDlgItemMessage(dialog, kChordExtraArrows, UDM_SETRANGE32, 1, LPARAM(kExtraToneMost));
    // Loaded before ShowInterval, which reads the state and not the step.
    gStepDialog.interval = int8_t(step[kStepExtraIntervalAt]);
    ShowInterval(dialog);
    return 1;
  }
  if (message == WM_NOTIFY) return StepArrowField(dialog, message, lParam);
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  if (item == kChordIntervalButton) {
    ChooseInterval(dialog);
  } else if (item == kItemOk) {
    {
      // The edit scope has its own block so that it ends before EndDialog is called. Storing must
      // stay inside the block.
      const EngineEditScope edit;
      StoreChordOptions(dialog);
    }
    EndDialog(dialog, item);
  } else if (item == kItemCancel) {
    EndDialog(dialog, item);
  }
  return 1;
}

// ---- Inversions --------------------------------------------------------------

void ShowInversionMasks(HWND dialog, uint8_t skip, uint8_t octaveUp) {
  // Only the boxes change here. Bit tone of each mask goes to the box at that offset from the
  // first one, the reverse of BoxMask.
  for (int32_t tone = 0; tone < kInversionTones; ++tone) {
    CheckDlgButton(dialog, kInversionFirstSkipBox + tone, (skip >> tone) & 1);
    CheckDlgButton(dialog, kInversionFirstOctaveBox + tone, (octaveUp >> tone) & 1);
  }
}

// Eight tones fill the eight bits of the mask exactly, so raising kInversionTones would need a
// wider type here and in the step's bytes.
uint8_t BoxMask(HWND dialog, int32_t firstBox) {
  uint8_t mask = 0;
  for (int32_t tone = 0; tone < kInversionTones; ++tone)
    if ((IsDlgButtonChecked(dialog, firstBox + tone) != 0)) mask = uint8_t(mask | (1 << tone));
  return mask;
}

// The first inversion lifts the lowest tone an octave, the second the two
// lowest; neither leaves a tone out.
constexpr uint8_t kFirstInversionOctaves = 0x01, kSecondInversionOctaves = 0x03;

intptr_t InversionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    const uint8_t* step = FirstStep();
    ShowInversionMasks(dialog, step[kStepSkipMaskAt], step[kStepOctaveUpMaskAt]);
    // The inversion mode is a bit field in the record's options, not in the step, so changing it
    // affects the whole arpeggiator.
    const int32_t mode = (gStepDialog.record->bytes[kArpOptionsAt] & kArpOptionInversionMask) >> kArpOptionInversionShift;
    // A stored mode past the last radio shows as the last one, so a button outside the group is
    // not asked for.
    CheckRadioButton(dialog, kInversionFirstModeRadio, kInversionFirstModeRadio + kInversionModes - 1,
                     kInversionFirstModeRadio + std::min(mode, kInversionModes - 1));
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  if (item == kInversionFirst || item == kInversionSecond) {
    // The buttons only preset the boxes, which can still be changed by hand before OK. The second
    // inversion's 0x03 checks octave boxes 15 and 16 and clears all the skip boxes.
    ShowInversionMasks(dialog, 0, item == kInversionFirst ? kFirstInversionOctaves : kSecondInversionOctaves);
  } else if (item == kItemOk) {
    // Mode 0 stands if no radio is checked.
    int32_t mode = 0;
    for (int32_t m = 0; m < kInversionModes; ++m)
      if ((IsDlgButtonChecked(dialog, kInversionFirstModeRadio + m) != 0)) mode = m;
    {
      const EngineEditScope edit;
      uint8_t* step = FirstStep();
      step[kStepSkipMaskAt] = BoxMask(dialog, kInversionFirstSkipBox);
      step[kStepOctaveUpMaskAt] = BoxMask(dialog, kInversionFirstOctaveBox);
      CopyFirstStepFields({kStepSkipMaskAt, kStepOctaveUpMaskAt});
      uint8_t& options = gStepDialog.record->bytes[kArpOptionsAt];
      // Replaces just the mode bits. The same options byte also holds the root choice that
      // RevolutionsProc edits.
      options = uint8_t((options & ~kArpOptionInversionMask) | (mode << kArpOptionInversionShift));
    }
    EndDialog(dialog, item);
  } else if (item == kItemCancel) {
    EndDialog(dialog, item);
  }
  return 1;
}

// ---- Revolutions -------------------------------------------------------------

// A popup of the built-in scales, each entry's data its id; the stored id
// is selected (none when no scale has it).
void FillScalePopup(HWND dialog, int32_t item, uint8_t current) {
  int32_t count = 0;
  const NamedIntervalTable* scales = BuiltInScaleTables(&count);
  for (int32_t i = 0; i < count; ++i) {
    // The row that CB_ADDSTRING returns is used instead of i, because a sorted list may place the
    // entry elsewhere and the id must stay with its name.
    const LRESULT row = SendDlgItemMessage(dialog, item, CB_ADDSTRING, 0, LPARAM(scales[i].name));
    SendDlgItemMessage(dialog, item, CB_SETITEMDATA, WPARAM(row), LPARAM(scales[i].id));
    if (scales[i].id == current) SendDlgItemMessage(dialog, item, CB_SETCURSEL, WPARAM(row), 0);
  }
}

// The scale chosen in a popup, or the one it started with when none is.
uint8_t ChosenScale(HWND dialog, int32_t item, uint8_t current) {
  const LRESULT row = SendDlgItemMessage(dialog, item, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL returns a negative value when no row is selected. That happens when the stored id
  // matched no built-in scale, and keeping the old id means OK does not overwrite it.
  if (row < 0) return current;
  return uint8_t(SendDlgItemMessage(dialog, item, CB_GETITEMDATA, WPARAM(row), 0));
}

// One run's controls, followed by the step's byte offsets and flag bits they edit. Both runs keep
// their flags in the byte at kStepFlagsAt, so the loops below can treat them alike.
struct RunItems {
  int32_t up, down, field, arrows, scale, byScale, byChord;
  size_t scaleAt, tonesAt;
  uint8_t downFlag, chordFlag;
};
constexpr RunItems kRuns[] = {
    {kFirstRunUp, kFirstRunDown, kFirstRunField, kFirstRunArrows, kFirstRunScale, kFirstRunByScale,
     kFirstRunByChord, kStepFirstRunScaleAt, kStepFirstRunTonesAt, kStepFirstRunDown, kStepFirstRunChord},
    {kSecondRunUp, kSecondRunDown, kSecondRunField, kSecondRunArrows, kSecondRunScale, kSecondRunByScale,
     kSecondRunByChord, kStepSecondRunScaleAt, kStepSecondRunTonesAt, kStepSecondRunDown, kStepSecondRunChord},
};

intptr_t RevolutionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const uint8_t* step = FirstStep();
    for (const RunItems& run : kRuns) {
      SetDlgItemInt(dialog, run.field, step[run.tonesAt], false);
      SendDlgItemMessage(dialog, run.arrows, UDM_SETRANGE32, 0, LPARAM(kRunTonesMost));
      // CheckRadioButton clears all buttons between its two limits, so up and down must have
      // neighbouring numbers, as must byScale and byChord.
      CheckRadioButton(dialog, run.up, run.down, (step[kStepFlagsAt] & run.downFlag) != 0 ? run.down : run.up);
      CheckRadioButton(dialog, run.byScale, run.byChord,
                       (step[kStepFlagsAt] & run.chordFlag) != 0 ? run.byChord : run.byScale);
      FillScalePopup(dialog, run.scale, step[run.scaleAt]);
    }
    // The pattern scale belongs to the page and the root choice to the whole record, so both are
    // shown once, outside the loop over the runs.
    FillScalePopup(dialog, kPatternScale, DialogPage()[kPageScaleAt]);
    const bool fromChord = (gStepDialog.record->bytes[kArpOptionsAt] & kArpOptionRootFromChord) != 0;
    CheckRadioButton(dialog, kRootFromKey, kRootFromChord, fromChord ? kRootFromChord : kRootFromKey);
    return 1;
  }
  if (message == WM_NOTIFY) return StepArrowField(dialog, message, lParam);
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  if (item == kItemOk) {
    {
      const EngineEditScope edit;
      // Every step is stored straight from the controls instead of being copied from the first.
      // When a scale popup has no selection, each step therefore keeps its own scale, not the
      // first step's.
      for (int32_t s : gStepDialog.steps) {
        uint8_t* step = ArpStep(DialogPage(), s);
        for (const RunItems& run : kRuns) {
          step[run.tonesAt] = uint8_t(FieldNumber(dialog, run.field, 0, kRunTonesMost));
          step[run.scaleAt] = ChosenScale(dialog, run.scale, step[run.scaleAt]);
          SetStepFlag(step, run.downFlag, (IsDlgButtonChecked(dialog, run.down) != 0));
          SetStepFlag(step, run.chordFlag, (IsDlgButtonChecked(dialog, run.byChord) != 0));
        }
      }
      uint8_t* page = DialogPage();
      page[kPageScaleAt] = ChosenScale(dialog, kPatternScale, page[kPageScaleAt]);
      uint8_t& options = gStepDialog.record->bytes[kArpOptionsAt];
      options = uint8_t((IsDlgButtonChecked(dialog, kRootFromChord) != 0) ? options | kArpOptionRootFromChord
                                                        : options & ~kArpOptionRootFromChord);
    }
    EndDialog(dialog, item);
  } else if (item == kItemCancel) {
    EndDialog(dialog, item);
  }
  return 1;
}

// ---- Fixed pitches -----------------------------------------------------------

void ShowFixedPitchName(HWND dialog, int32_t index) {
  const int32_t note = GetDialogItemNumber(dialog, kFixedFirstField + index);
  // The name comes back as a Pascal string: name[0] is its length and the characters start at
  // name[1], so the text is built with an explicit length.
  Str255 name = {};
  // The clamp keeps the name valid while a number is still being typed: 300 shows the name of note
  // 127. The field itself is left alone.
  FormatNoteName(name, int16_t(std::clamp(note, 0, kHighestNote)), 0);
  const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  SetDlgItemText(dialog, kFixedFirstName + index, text.c_str());
}

// The pages the page leads to by its next-page links, itself first; a
// page that repeats itself is its whole chain.
std::vector<int32_t> PageChain(int32_t first) {
  std::vector<int32_t> chain;
  int32_t page = first;
  // The search for a page already in the chain ends loops, and the range check ends the chain at a
  // link to a page that does not exist.
  while (page >= 0 && page < kArpPageCount && std::find(chain.begin(), chain.end(), page) == chain.end()) {
    chain.push_back(page);
    const uint8_t next = ArpPage(gStepDialog.record, page)[kPageNextAt];
    // Links are stored as the page number plus one, with 0 for none. If page 0 holds 3 and page 2
    // holds 1, the chain from page 0 is 0, 2, and stops on meeting 0 again.
    page = next == 0 ? -1 : next - 1;
  }
  return chain;
}

intptr_t FixedPitchesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  constexpr int32_t kPitches = int32_t(kPageFixedPitchCount);
  if (message == WM_INITDIALOG) {
    const uint8_t* step = FirstStep();
    const uint8_t* page = DialogPage();
    const int32_t mask = uint16_t(StepWord(step, kStepTonesAt));
    // The boxes come from the step's tone mask but the numbers from the page, so the pitches are
    // the same whichever step opened the dialog.
    for (int32_t i = 0; i < kPitches; ++i) {
      CheckDlgButton(dialog, kFixedFirstBox + i, (mask >> i) & 1);
      SetDlgItemInt(dialog, kFixedFirstField + i, page[kPageFixedPitchesAt + size_t(i)], false);
      // Reads the number back from the field, so it must follow the line that fills it.
      ShowFixedPitchName(dialog, i);
    }
    CheckDlgButton(dialog, kFixedFlamBox, (step[kStepFlagsAt] & kStepFlamOverride) != 0);
    SetDlgItemInt(dialog, kFixedFlamField, UINT(StepWord(step, kStepFlamAt)), true);
    SendDlgItemMessage(dialog, kFixedFlamArrows, UDM_SETRANGE32, WPARAM(kStepFlamLeast), LPARAM(kStepFlamMost));
    CheckRadioButton(dialog, kFixedNumberTonesPlayed, kFixedAllTones,
                     (page[kPageToneOptionsAt] & kPageAllTonesBit) != 0 ? kFixedAllTones : kFixedNumberTonesPlayed);
    return 1;
  }
  if (message == WM_NOTIFY) return StepArrowField(dialog, message, lParam);
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  // The pitch fields send other notifications as well, so only EN_CHANGE refreshes the name beside
  // the field.
  if (item >= kFixedFirstField && item < kFixedFirstField + kPitches && HIWORD(wParam) == EN_CHANGE) {
    ShowFixedPitchName(dialog, item - kFixedFirstField);
  } else if (item == kItemOk) {
    {
      const EngineEditScope edit;
      uint8_t* step = FirstStep();
      int16_t mask = 0;
      for (int32_t i = 0; i < kPitches; ++i)
        if ((IsDlgButtonChecked(dialog, kFixedFirstBox + i) != 0)) mask = int16_t(mask | (1 << i));
      SetStepWord(step, kStepTonesAt, mask);
      SetStepFlag(step, kStepFlamOverride, (IsDlgButtonChecked(dialog, kFixedFlamBox) != 0));
      SetStepWord(step, kStepFlamAt, int16_t(FieldNumber(dialog, kFixedFlamField, kStepFlamLeast, kStepFlamMost)));
      // The other steps get the mask, the flam and its override bit one by one, which leaves the
      // rest of their flag byte alone.
      for (size_t i = 1; i < gStepDialog.steps.size(); ++i) {
        uint8_t* other = ArpStep(DialogPage(), gStepDialog.steps[i]);
        SetStepWord(other, kStepTonesAt, mask);
        SetStepWord(other, kStepFlamAt, StepWord(step, kStepFlamAt));
        SetStepFlag(other, kStepFlamOverride, (step[kStepFlagsAt] & kStepFlamOverride) != 0);
      }
      // The pitches and the way they are counted are page settings, so they are written once and
      // not per step.
      uint8_t* page = DialogPage();
      for (int32_t i = 0; i < kPitches; ++i)
        page[kPageFixedPitchesAt + size_t(i)] = uint8_t(FieldNumber(dialog, kFixedFirstField + i, 0, kHighestNote));
      page[kPageToneOptionsAt] = uint8_t((IsDlgButtonChecked(dialog, kFixedAllTones) != 0) ? page[kPageToneOptionsAt] | kPageAllTonesBit
                                                                         : page[kPageToneOptionsAt] & ~kPageAllTonesBit);
      // Comes after the page's own pitches are stored, so the chain receives the new ones. The
      // tone options are not copied along the chain.
      if ((IsDlgButtonChecked(dialog, kFixedCopyToChain) != 0))
        for (int32_t other : PageChain(gStepDialog.page))
          std::copy_n(page + kPageFixedPitchesAt, kPageFixedPitchCount,
                      ArpPage(gStepDialog.record, other) + kPageFixedPitchesAt);
    }
    EndDialog(dialog, item);
  } else if (item == kItemCancel) {
    EndDialog(dialog, item);
  }
  return 1;
}

// Runs a dialog on the steps of a page of the current arpeggiator: true
// when OK stored.
bool RunStepDialog(int16_t dialog, DialogProc proc, int32_t page, const std::vector<int32_t>& steps) {
  Arpeggiator* record = gCurrentArpeggiator.get();
  // With no record, no steps or a page out of range, no dialog opens and the result is the same
  // false as for Cancel.
  if (record == nullptr || steps.empty() || page < 0 || page >= kArpPageCount) return false;
  // Filled before the dialog runs because WM_INITDIALOG already reads the record, page and steps.
  gStepDialog = StepDialogState{record, page, steps, 0};
  const bool stored = RunModalDialog(dialog, proc, nullptr) == kItemOk;
  // Drops the borrowed record and the steps so that nothing of this run carries over to the next
  // dialog.
  gStepDialog = StepDialogState{};
  return stored;
}

}  // namespace

bool RunStepChordOptions(int32_t page, const std::vector<int32_t>& steps) {
  return RunStepDialog(kChordOptionsDialog, ChordOptionsProc, page, steps);
}

bool RunStepInversions(int32_t page, const std::vector<int32_t>& steps) {
  return RunStepDialog(kInversionsDialog, InversionsProc, page, steps);
}

bool RunStepRevolutions(int32_t page, const std::vector<int32_t>& steps) {
  // After Cancel the scale and the note lists are left as they are, since no step was changed.
  if (!RunStepDialog(kRevolutionsDialog, RevolutionsProc, page, steps)) return false;
  // The pattern scale may have changed: the clock thread counts in the new
  // one, and each step's run is built again from its pitch.
  LoadPageScale(gCurrentArpeggiatorIndex, page);
  // Runs after the dialog's edit scope has ended and the steps' new lengths, scales and directions
  // are in the record.
  for (int32_t s : steps) BuildStepNoteList(gCurrentArpeggiatorIndex, page, s);
  return true;
}

// The steps list must not be empty even when only the page's pitches are to be edited, since
// RunStepDialog refuses an empty one.
bool RunFixedPitches(int32_t page, const std::vector<int32_t>& steps) {
  return RunStepDialog(kFixedPitchesDialog, FixedPitchesProc, page, steps);
}
