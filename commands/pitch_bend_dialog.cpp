/*
 * Lets the user choose one way of changing pitch bend values and runs it once the dialog has
 * closed. The dialog procedure fills the fields at the start and, on OK, stores them in
 * gPitchBendChoice and the shared gVelocitySettings. RunPitchBendDialog then builds the change
 * from those two, not from the controls, which are gone by then. A new bend range is written to
 * the output or track before the values are read, because it sets their limits.
 */
#include "commands/pitch_bend_dialog.h"

#include <algorithm>
#include <cmath>

#include "commands/continuous_data.h"
#include "commands/value_commands.h"
#include "model/current_state.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/section.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "ui/dialog_items.h"
#include "ui/modal_dialogs.h"

namespace {

constexpr int32_t kLeastBendSemitones = 1;
constexpr int32_t kMostBendSemitones = 48;
constexpr double kMostBendPercent = 5000.0;

// The pitch bend's own values (the add value and the percentage are the
// Velocity dialog's) and the way of changing, kept between runs.
struct PitchBendChoice {
  int32_t setCents = 0, fromCents = 0, toCents = 0;
  // Doubles as the radio button's offset from kBendSetItem, so the four buttons must keep
  // consecutive ids in the order of the modes: mode 2 checks item 5, the percentage.
  int32_t mode = kContinuousSet;
};
PitchBendChoice gPitchBendChoice;

// Setting an edit field's text sends EN_CHANGE just as typing does. While this is true the dialog
// procedure doesn't take such a message for the user choosing a mode.
bool gPitchBendDialogFilling = false;

// Typing into a field checks its radio button, and both ends of the ramp share one. The bend range
// has no entry because it is not a way of changing values.
constexpr DialogFieldRadio kBendFieldModes[] = {{kBendSetField, kBendSetItem},
                                                {kBendAddField, kBendAddItem},
                                                {kBendPercentField, kBendPercentItem},
                                                {kBendFromField, kBendRampItem},
                                                {kBendToField, kBendRampItem}};

// The current track's output record, or none when it plays without one.
OutputChannel* CurrentBendOutput() {
  const int32_t index = GetTrackOutputIndex();
  return index >= 0 ? GetOutputRecord(index) : nullptr;
}
// The track's own range is written only when it has no output record. Callers pass a value already
// limited to 1..48, which fits the byte.
void StoreBendSemitones(int32_t semitones) {
  if (OutputChannel* output = CurrentBendOutput()) {
    output->bendRange = uint8_t(semitones);
  } else {
    gCurrentTrack->bendRange = uint8_t(semitones);
  }
}

int32_t CentsField(HWND dialog, int32_t item, int32_t limit) {
  // Clamped while still 64 bits wide, so a huge typed number ends at the limit instead of wrapping
  // when narrowed.
  return int32_t(std::clamp<int64_t>(GetDialogItemInt64(dialog, item), -limit, limit));
}

void FillPitchBend(HWND dialog) {
  gPitchBendDialogFilling = true;
  const PitchBendChoice& c = gPitchBendChoice;
  const VelocitySettings& s = gVelocitySettings;
  SetDialogItemInt64(dialog, kBendSetField, c.setCents);
  SetDialogItemInt64(dialog, kBendAddField, s.addValue);
  SetDialogItemFloat(dialog, s.scalePercent, kBendPercentField);
  SetDialogItemInt64(dialog, kBendFromField, c.fromCents);
  SetDialogItemInt64(dialog, kBendToField, c.toCents);
  SetDialogItemInt64(dialog, kBendRangeField,
                     std::clamp(GetTrackPitchBendRange(), kLeastBendSemitones, kMostBendSemitones));
  // Starts unchecked each time, so OK leaves the bend range alone unless the user asks for the
  // change.
  SetDialogCheck(dialog, kBendSetRangeItem, 0);
  CheckRadioButton(dialog, kBendSetItem, kBendRampItem, kBendSetItem + c.mode);
  gPitchBendDialogFilling = false;
}

// The new bend range first (when asked), then the values within it.
void StorePitchBend(HWND dialog) {
  if (GetDialogCheck(dialog, kBendSetRangeItem)) {
    StoreBendSemitones(int32_t(std::clamp<int64_t>(GetDialogItemInt64(dialog, kBendRangeField),
                                                   kLeastBendSemitones, kMostBendSemitones)));
  }
  // At a range of 2 semitones the values are held to -200..200 cents, and at 12 to -1200..1200.
  const int32_t limit = GetTrackPitchBendRange() * kCentsPerSemitone;
  PitchBendChoice& c = gPitchBendChoice;
  c.setCents = CentsField(dialog, kBendSetField, limit);
  c.fromCents = CentsField(dialog, kBendFromField, limit);
  c.toCents = CentsField(dialog, kBendToField, limit);
  c.mode = GetCheckedRadioIndex(dialog, kBendSetItem, int16_t(kBendRampItem - kBendSetItem + 1));
  VelocitySettings& s = gVelocitySettings;
  // Overwrites the value the Velocity dialog shares, now limited by the bend range.
  s.addValue = CentsField(dialog, kBendAddField, limit);
  const double percent = GetDialogItemFloat(dialog, kBendPercentField);
  // std::clamp would let a NaN through, so anything not finite is stored as 0.
  s.scalePercent = float(std::isfinite(percent) ? std::clamp(percent, 0.0, kMostBendPercent) : 0.0);
}

intptr_t PitchBendDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    FillPitchBend(dialog);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  const int32_t code = HIWORD(wParam);
  // The fields must be read before EndDialog. Cancel skips this, so the kept values stay as they
  // were.
  if (item == kItemOk) StorePitchBend(dialog);
  if (item == kItemOk || item == kItemCancel) {
    EndDialog(dialog, item);
  } else if (code == EN_CHANGE && !gPitchBendDialogFilling) {
    CheckRadioOfTypedField(dialog, kBendFieldModes, kBendSetItem, kBendRampItem, item);
  } else if (code == BN_CLICKED && item >= kBendSetItem && item <= kBendRampItem) {
    CheckRadioButton(dialog, kBendSetItem, kBendRampItem, item);
  }
  return 1;
}

}  // namespace

int32_t RunPitchBendDialog() {
  const int32_t item = RunModalDialog(kPitchBendDialog, PitchBendDialogProc, nullptr);
  if (item != kItemOk) return item;
  const PitchBendChoice& c = gPitchBendChoice;
  const VelocitySettings& s = gVelocitySettings;
  // The range is asked for again here, so a change made in the dialog counts. The values of all
  // the modes go along, and the mode passed beside them tells which way was chosen.
  const ContinuousChange change{GetTrackPitchBendRange() * kCentsPerSemitone, c.setCents, s.addValue,
                                s.scalePercent, c.fromCents, c.toCents};
  RunPitchBendChange(change, c.mode);
  return item;
}
