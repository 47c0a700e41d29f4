/*
 * Runs three modal dialogs that edit the time axis of the current section. Each procedure fills
 * its items on WM_INITDIALOG from stored or current values, keeps dependent items in step while
 * the user works, and on OK reads the fields. The tempo and signature procedures then end the
 * dialog and run their command themselves, while the shift procedure only stores gShiftDistance,
 * which RunShiftEventsDialog applies once the dialog has returned. Some choices live in file-level
 * variables and so carry over to the next opening.
 */
#include "commands/time_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/shift_events.h"
#include "commands/signatures.h"
#include "commands/tempo_changes.h"
#include "core/key_signatures.h"
#include "core/user_feedback.h"
#include "midi/clock/time_base_smpte.h"
#include "model/conductor_bars.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/markers.h"
#include "model/resolution.h"
#include "model/section.h"
#include "model/selection_range.h"
#include "model/tempo_map.h"
#include "model/tempo_table.h"
#include "model/time_code.h"
#include "platform/text.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/screen_helpers.h"

namespace {

constexpr int32_t kSemitones = 12;
constexpr int32_t kMiddleOctaveC = 60;
constexpr int32_t kFifthsPerStep = 7;     // a circle-of-fifths step is 7 semitones
constexpr int32_t kMinorBelowMajor = 9;   // a minor tonic lies 3 below its major's
constexpr uint8_t kKeyPositionMask = 0x3F;
constexpr uint8_t kKeyMinor = 0x80;
constexpr double kTenthsPerBeat = 10.0;
constexpr size_t kFieldTextSize = 32;

bool Checked(HWND dialog, int32_t item) { return IsDlgButtonChecked(dialog, item) != 0; }

std::string FieldText(HWND dialog, int32_t item) {
  // Room for 31 characters and the closing zero. The buffer starts zeroed, so an empty item gives
  // an empty string.
  char text[kFieldTextSize] = {};
  GetDlgItemText(dialog, item, text, int32_t(sizeof text));
  return text;
}

// A tempo in tenths shown as beats per minute with one decimal.
void SetTempoField(HWND dialog, int32_t item, int32_t tenths) {
  char text[kFieldTextSize];
  // 1205 becomes "120.5". Splitting with / and % relies on a tempo that is not negative.
  std::snprintf(text, sizeof text, "%d.%d", tenths / 10, tenths % 10);
  SetDlgItemText(dialog, item, text);
}
int32_t TempoField(HWND dialog, int32_t item) {
  // Rounding instead of truncating gives back exactly what SetTempoField wrote, since a decimal
  // such as 120.3 has no exact binary form. Text that does not start with a number reads as 0, and
  // no tempo limits are applied here.
  return int32_t(std::lround(std::strtod(FieldText(dialog, item).c_str(), nullptr) * kTenthsPerBeat));
}

// Reads gCurrentSection, which must exist; RunTempoDialog checks that before it opens the dialog.
int32_t TempoInForce(int32_t tick) {
  ConductorState state{};
  GetConductorStateAt(tick, gCurrentSection, &state);
  return state.tempo;
}

// The tempo dialog's span: the edit range, or the whole section.
void TempoSpan(int32_t* start, int32_t* end) {
  *start = gSelectionStartTick;
  *end = gSelectionEndTick;
  // An empty or reversed range counts as no range. The end is raised to at least 2, so the span
  // from tick 1 holds something even when the section's length is 0 or 1.
  if (*end <= *start) {
    *start = 1;
    *end = std::max(gCurrentSection->sectionLength, 2);
  }
}

// ---- Shift Events ----------------------------------------------------------

intptr_t ShiftEventsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    int32_t bar = 0, beat = 0, clock = 0;
    // The fields show the size of the shift and the two buttons its sign: a distance of -96 is
    // looked up at tick 97 and checks "ahead". A distance of 0 checks "behind".
    TicksToBarBeatClock(std::abs(gShiftDistance) + 1, &bar, &beat, &clock);
    SetDlgItemInt(dialog, kShiftBarsItem, UINT(bar), false);
    SetDlgItemInt(dialog, kShiftBeatsItem, UINT(beat), false);
    SetDlgItemInt(dialog, kShiftClocksItem, UINT(clock), false);
    CheckDlgButton(dialog, gShiftDistance < 0 ? kShiftAheadItem : kShiftBehindItem, 1);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  switch (const int32_t item = LOWORD(wParam); item) {
    case kShiftBehindItem:
    case kShiftAheadItem:
      // Both buttons are written on every click, so exactly one of them is on afterwards.
      CheckDlgButton(dialog, kShiftBehindItem, item == kShiftBehindItem ? 1 : 0);
      CheckDlgButton(dialog, kShiftAheadItem, item == kShiftAheadItem ? 1 : 0);
      break;
    case kItemOk:
      // Negative entries count as 0, so the direction comes from the Ahead button alone. The
      // result outlives the dialog and fills the fields at the next opening.
      gShiftDistance = ShiftDistanceFromFields(std::max(GetDialogItemNumber(dialog, kShiftBarsItem), 0),
                                               std::max(GetDialogItemNumber(dialog, kShiftBeatsItem), 0),
                                               std::max(GetDialogItemNumber(dialog, kShiftClocksItem), 0),
                                               Checked(dialog, kShiftAheadItem));
      EndDialog(dialog, item);
      break;
    case kItemCancel:
      EndDialog(dialog, item);
      break;
    default:
      break;
  }
  return 1;
}

// ---- Tempo -----------------------------------------------------------------

// "ends at" rather than "fits to", kept from one opening to the next.
bool gTempoEndsAt = false;

// The time the fields show for the span: its duration, or with "ends at"
// the time code at its end.
int32_t TempoSpanTime(int32_t start, int32_t end, bool endsAt) {
  // The offset turns the song's own time into the time code that is shown; the OK branch takes it
  // off again.
  if (endsAt) return TicksToSubframes(end) + gTimecodeOffset.load();
  // A duration takes no offset, since it would cancel out between the two ends. Adding 0.5 before
  // the cast rounds to the nearest subframe: 799.6 becomes 800.
  return int32_t(RangeSubframes(start, end) + 0.5);
}

void ShowTimeCode(HWND dialog, int32_t subframes) {
  SmpteFields fields{};
  SubframesToSmpteByFormat(subframes, &fields);
  const int32_t values[] = {fields.hours, fields.minutes, fields.seconds, fields.frames, fields.subframes};
  // Relies on the item numbers running on without a gap in the order of the array: item 12 takes
  // values[2], the seconds.
  for (int32_t item = kTempoHoursItem; item <= kTempoBitsItem; ++item)
    SetDlgItemInt(dialog, item, UINT(values[item - kTempoHoursItem]), false);
}

void ShowTempoTime(HWND dialog) {
  int32_t start = 0, end = 0;
  TempoSpan(&start, &end);
  ShowTimeCode(dialog, TempoSpanTime(start, end, Checked(dialog, kTempoEndsAtItem)));
}

void FillMarkerChoices(HWND dialog) {
  for (int32_t n = 0, count = GetMarkerCount(); n < count; ++n) {
    // The first byte of a marker name is its length and the text follows it. Markers are added in
    // index order, because the dialog procedure passes the list's selection index straight to
    // GetMarker.
    const uint8_t* name = MarkerName(GetMarker(n));
    const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
    SendDlgItemMessage(dialog, kTempoMarkerItem, CB_ADDSTRING, 0, LPARAM(text.c_str()));
  }
}

// The fields' time code in subframes.
int32_t TempoTimeField(HWND dialog) {
  // Clamping comes before the narrowing to uint8_t: 300 typed as minutes becomes 59, where the
  // bare cast would wrap it to 44.
  auto field = [&](int32_t item, int32_t most) { return std::clamp(GetDialogItemNumber(dialog, item), 0, most); };
  SmpteTime time{};
  time.hours = uint8_t(field(kTempoHoursItem, 23));
  time.minutes = uint8_t(field(kTempoHoursItem + 1, 59));
  time.seconds = uint8_t(field(kTempoHoursItem + 2, 59));
  time.frames = uint8_t(field(kTempoHoursItem + 3, 29));
  return SmpteToSubframes(&time, field(kTempoBitsItem, 79));
}

void ChooseTempoWay(HWND dialog, int32_t way) {
  // All three buttons are written each time, so choosing one way always clears the other two.
  for (int32_t item : {kTempoSetItem, kTempoGradualItem, kTempoFitItem}) CheckDlgButton(dialog, item, item == way ? 1 : 0);
}

// One step of the arrows moves item 6 by a beat per minute, within the
// tempos the song can hold; the field's change chooses "To" as typing does.
void StepTempoValue(HWND dialog, int32_t delta) {
  // The step starts from the text in the field, so a typed decimal survives: 120.5 stepped up once
  // is 1205 + 10 = 1215, shown as 121.5. A typed tempo outside the limits is pulled back in by the
  // clamp below.
  const int32_t tenths = TempoField(dialog, kTempoValueItem) + delta * int32_t(kTenthsPerBeat);
  SetTempoField(dialog, kTempoValueItem, std::clamp(tenths, kMinTempo, kMaxTempo));
}

// Handles arrow steps first, then the opening, field edits, the marker list and last the buttons.
// It returns 0 for messages it leaves alone and 1 for those it has dealt with.
intptr_t TempoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  int32_t arrows = 0, delta = 0;
  if (TakeArrowStep(message, lParam, &arrows, &delta)) {
    if (arrows != kTempoArrowsItem) return 0;
    StepTempoValue(dialog, delta);
    return 1;
  }
  if (message == WM_INITDIALOG) {
    // The arrows count whole beats per minute while the tempo limits are in tenths, hence the
    // division.
    SendDlgItemMessage(dialog, kTempoArrowsItem, UDM_SETRANGE32, WPARAM(kMinTempo / int32_t(kTenthsPerBeat)),
                       LPARAM(kMaxTempo / int32_t(kTenthsPerBeat)));
    int32_t start = 0, end = 0;
    TempoSpan(&start, &end);
    SetTempoField(dialog, kTempoValueItem, TempoInForce(start));
    SetTempoField(dialog, kTempoFromItem, TempoInForce(start));
    SetTempoField(dialog, kTempoToItem, TempoInForce(end));
    CheckDlgButton(dialog, gTempoEndsAt ? kTempoEndsAtItem : kTempoFitsToItem, 1);
    ShowTempoTime(dialog);
    FillMarkerChoices(dialog);
    // Comes last because writing text into the edit fields above raises EN_CHANGE, and each such
    // notice chooses a way. Set any earlier, the choice would be overridden by the time fields or
    // the gradual ones.
    ChooseTempoWay(dialog, kTempoSetItem);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  // Typing into a field chooses its way of changing.
  if (lParam != 0 && HIWORD(wParam) == EN_CHANGE) {
    // These tests also fire when the program writes a field, not only on typing; StepTempoValue
    // depends on that.
    if (item == kTempoValueItem) ChooseTempoWay(dialog, kTempoSetItem);
    if (item == kTempoFromItem || item == kTempoToItem) ChooseTempoWay(dialog, kTempoGradualItem);
    if (item >= kTempoHoursItem && item <= kTempoBitsItem) ChooseTempoWay(dialog, kTempoFitItem);
    return 1;
  }
  // A marker chosen: the range is to end at its time.
  if (item == kTempoMarkerItem) {
    // CB_GETCURSEL gives -1 when nothing is chosen, so the index is checked at both ends before it
    // reaches GetMarker.
    const auto n = int32_t(SendDlgItemMessage(dialog, kTempoMarkerItem, CB_GETCURSEL, 0, 0));
    if (HIWORD(wParam) == CBN_SELCHANGE && n >= 0 && n < GetMarkerCount()) {
      // A marker's time is a point and not a duration, so "ends at" has to be on for OK to
      // subtract the start of the span from it.
      CheckDlgButton(dialog, kTempoEndsAtItem, 1);
      CheckDlgButton(dialog, kTempoFitsToItem, 0);
      ShowTimeCode(dialog, TicksToSubframes(GetMarker(n)->time) + gTimecodeOffset.load());
      ChooseTempoWay(dialog, kTempoFitItem);
    }
    return 1;
  }
  switch (item) {
    case kTempoSetItem:
    case kTempoGradualItem:
    case kTempoFitItem:
      ChooseTempoWay(dialog, item);
      break;
    case kTempoEndsAtItem:
    case kTempoFitsToItem:
      CheckDlgButton(dialog, kTempoEndsAtItem, item == kTempoEndsAtItem ? 1 : 0);
      CheckDlgButton(dialog, kTempoFitsToItem, item == kTempoFitsToItem ? 1 : 0);
      // The same span reads differently as an end time and as a duration, so the fields are
      // rewritten after the buttons are set. Their change notices also choose the fit way.
      ShowTempoTime(dialog);
      break;
    case kItemOk: {
      TempoChange change{};
      TempoSpan(&change.start, &change.end);
      change.gradual = Checked(dialog, kTempoGradualItem);
      // A single tempo and the first tempo of a gradual change share this member but come from
      // different items.
      change.from = TempoField(dialog, change.gradual ? kTempoFromItem : kTempoValueItem);
      change.to = TempoField(dialog, kTempoToItem);
      change.fit = Checked(dialog, kTempoFitItem);
      // Kept for the next opening whichever way is chosen, and read below to tell an end time from
      // a duration.
      gTempoEndsAt = Checked(dialog, kTempoEndsAtItem);
      if (change.fit) {
        // For example, with 9000 typed as the end, a start at 1400 and an offset of 3600, the
        // duration is 9000 - (1400 + 3600) = 4000 subframes.
        int32_t target = TempoTimeField(dialog);
        // An end time is made a duration from the span's start.
        if (gTempoEndsAt) target -= TicksToSubframes(change.start) + gTimecodeOffset.load();
        if (target <= 0) {
          // No tempo makes the range end before it starts: the dialog stays.
          SignalBeep(1);
          // Leaves the switch before EndDialog and RunTempoChange are reached, so the user can
          // correct the time.
          break;
        }
        change.targetSubframes = target;
      }
      // By now `change` holds everything taken from the fields, so the command does not depend on
      // the dialog any more.
      EndDialog(dialog, item);
      RunTempoChange(change);
      break;
    }
    case kItemCancel:
      EndDialog(dialog, item);
      break;
    default:
      break;
  }
  return 1;
}

// ---- Time & Key Signatures --------------------------------------------------

uint8_t gSignatureChecks = 0;  // which of the three boxes were on last time
constexpr uint8_t kCheckMeter = 0x02, kCheckKey = 0x04, kCheckPattern = 0x08;
std::vector<int32_t> gTimeSignaturePattern;  // the bar numerators of the last pattern

// The mode button names the mode of the editing option word, which a click
// toggles and which the typed tonic is read in.
void ShowMode(HWND dialog) {
  Str255 mode;
  // Holds the longest Pascal string, 255 characters, and the closing zero.
  char text[256];
  TbStringCopyPascalToC(GetCurrentModeString(mode), text);
  SetDlgItemText(dialog, kSignatureModeItem, text);
}

// The tonic of a key byte as a note of the middle octave.
int32_t TonicNoteOfKey(uint8_t key) {
  // The low six bits count fifths upwards from C, folded into one octave: position 2 gives 14 % 12
  // = 2, the D at note 62. Flat keys lie further round the circle: position 11 gives 77 % 12 = 5,
  // an F. With the minor bit, position 2 becomes (2 + 9) % 12 = 11, the B at note 71.
  const int32_t major = (key & kKeyPositionMask) * kFifthsPerStep % kSemitones;
  return kMiddleOctaveC + ((key & kKeyMinor) != 0 ? (major + kMinorBelowMajor) % kSemitones : major);
}

void FillSignatureDialog(HWND dialog) {
  int32_t fromBar = 0;
  int32_t toBar = TicksToBarCeil(gCurrentSection->sectionLength);
  if (IsSelectionNonEmpty()) {
    fromBar = TicksToBarFloor(gSelectionStartTick);
    toBar = TicksToBarCeil(gSelectionEndTick);
  }
  // The conversions count bars from 0 and the fields from 1. ReadTimeSignatureFields passes the
  // numbers on as shown, still counted from 1.
  SetDlgItemInt(dialog, kSignatureFromBarItem, UINT(fromBar + 1), false);
  SetDlgItemInt(dialog, kSignatureToBarItem, UINT(toBar + 1), false);
  // What is in force on the bar's first tick, a change at that tick
  // included (the state at a tick holds only the events before it).
  const int32_t firstTick = BarToTicks(fromBar) + 1;
  ConductorState state{};
  GetConductorStateAt(firstTick, gCurrentSection, &state);
  const int32_t whole = kQuartersPerWhole * gDocClocksPerQuarter;
  SetDlgItemInt(dialog, kSignatureNumeratorItem, UINT(state.beatsPerBar), false);
  // The denominator is the number of beats in a whole note: with 480 clocks to a quarter, a whole
  // is 1920 and a beat of 240 clocks gives 8. A beat length of 0 shows 4 instead of dividing by
  // zero.
  SetDlgItemInt(dialog, kSignatureDenominatorItem, UINT(state.clocksPerBeat > 0 ? whole / state.clocksPerBeat : 4), false);
  // The last pattern comes back only if it was in use at the last OK. Its sum then replaces the
  // numerator in force: 3, 2 and 2 show 7.
  if ((gSignatureChecks & kCheckPattern) != 0 && !gTimeSignaturePattern.empty()) {
    int32_t sum = 0;
    // The pattern was read from items 17 to 23, so it has at most seven numbers and the item index
    // stays within those fields.
    for (size_t i = 0; i < gTimeSignaturePattern.size(); ++i) {
      SetDlgItemInt(dialog, kSignatureFirstPatternItem + int32_t(i), UINT(gTimeSignaturePattern[i]), false);
      sum += gTimeSignaturePattern[i];
    }
    SetDlgItemInt(dialog, kSignatureNumeratorItem, UINT(sum), false);
  }
  const uint8_t key = GetKeyAt(firstTick, &state);
  // The mode has to follow the key before ShowMode writes the button's text, so that the button
  // and the tonic describe the same key.
  SyncModeFromKeySignature(key);
  SetDlgItemInt(dialog, kSignatureKeyNoteItem, UINT(TonicNoteOfKey(key)), false);
  ShowMode(dialog);
  CheckDlgButton(dialog, kSignatureSetMeterItem, (gSignatureChecks & kCheckMeter) ? 1 : 0);
  CheckDlgButton(dialog, kSignatureSetKeyItem, (gSignatureChecks & kCheckKey) ? 1 : 0);
  CheckDlgButton(dialog, kSignaturePatternCheckItem, (gSignatureChecks & kCheckPattern) ? 1 : 0);
}

SignatureChange ReadTimeSignatureFields(HWND dialog) {
  SignatureChange c{};
  c.fromBar = GetDialogItemNumber(dialog, kSignatureFromBarItem);
  c.toBar = GetDialogItemNumber(dialog, kSignatureToBarItem);
  c.setMeter = Checked(dialog, kSignatureSetMeterItem);
  c.numerator = GetDialogItemNumber(dialog, kSignatureNumeratorItem);
  c.denominator = GetDialogItemNumber(dialog, kSignatureDenominatorItem);
  if (Checked(dialog, kSignaturePatternCheckItem)) {
    for (int32_t item = kSignatureFirstPatternItem; item <= kSignatureLastPatternItem; ++item) {
      const int32_t n = GetDialogItemNumber(dialog, item);
      // The first number that is not above 0 ends the pattern, and later fields are ignored: 3, 2,
      // 0, 2 gives 3 and 2.
      if (n <= 0) break;
      c.pattern.push_back(n);
    }
  }
  c.setKey = Checked(dialog, kSignatureSetKeyItem);
  c.keyNote = GetDialogItemNumber(dialog, kSignatureKeyNoteItem);
  // The mode has no checkbox to read; its state is the option bit that the mode button toggles.
  c.minor = (gEditingOptions & kEditingMinorKey) != 0;
  return c;
}

intptr_t SignatureDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    FillSignatureDialog(dialog);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  switch (const int32_t item = LOWORD(wParam); item) {
    case kSignatureModeItem:
      // Changes the shared option word at once, since both ShowMode and ReadTimeSignatureFields
      // take the mode from there.
      gEditingOptions ^= kEditingMinorKey;
      ShowMode(dialog);
      break;
    case kItemOk: {
      const SignatureChange change = ReadTimeSignatureFields(dialog);
      // The pattern bit follows the numbers read and not the box: a checked box without a usable
      // first number is remembered as off.
      gSignatureChecks = uint8_t((change.setMeter ? kCheckMeter : 0) | (change.setKey ? kCheckKey : 0) |
                                 (change.pattern.empty() ? 0 : kCheckPattern));
      gTimeSignaturePattern = change.pattern;
      EndDialog(dialog, item);
      RunSignatureChange(change);
      break;
    }
    case kItemCancel:
      EndDialog(dialog, item);
      break;
    default:
      break;
  }
  return 1;
}

}  // namespace

int32_t RunShiftEventsDialog() {
  const int32_t item = RunModalDialog(kShiftEventsDialog, ShiftEventsDialogProc, nullptr);
  // Runs after the dialog is gone and only for OK; the distance is the one the procedure stored
  // just before it ended.
  if (item == kItemOk) RunShift(gShiftDistance);
  return item;
}

void RunTempoDialog() {
  // Filling the fields dereferences gCurrentSection, so without a section the dialog is not
  // opened.
  if (gCurrentSection != nullptr) RunModalDialog(kTempoDialog, TempoDialogProc, nullptr);
}

void RunTimeKeySignatureDialog() {
  if (gCurrentSection != nullptr) RunModalDialog(kSignaturesDialog, SignatureDialogProc, nullptr);
}
