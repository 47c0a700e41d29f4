// The spray tool's settings dialogs answered like a user: the settings
// shown on opening, every check, radio and field stored by OK (the flags
// composed here bit by bit) and none by Cancel; the items of the other
// methods greyed or hidden; the arrows stepping the focused field (the key
// by note names); the length table's dialog over it storing its radio and
// percentages on OK, its codes at once, out-of-range numbers clamped with
// a beep; and a stroke of the tool on the settings OK stored.
#include "windows/spray_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/transpose.h"
#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "core/standin_user_feedback.h"
#include "editors/editor_clicks.h"
#include "editors/spray_notes.h"
#include "editors/spray_tool.h"
#include "generators/chord_chooser.h"
#include "generators/wiring.h"
#include "model/generators_hooks.h"
#include "model/scale_choosers.h"
#include "platform/win/backend/beep.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/manager/menu.h"
#include "tests/editors/major_scale_reference.h"
#include "tests/editors/note_editing_fixture.h"
#include "tests/support/preferences_part.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/dialog_items.h"

namespace {

// BM_CLICK acts as a full press and release: the button changes its own state, and the dialog's
// handler has run by the time this returns. On a check box it is therefore a toggle, so clicking
// an item that is already checked clears it.
void ClickSprayItem(HWND dialog, int32_t item) { SendDlgItemMessage(dialog, item, BM_CLICK, 0, 0); }

// Degrees are semitones above the key and must rise strictly from the root. With key 9 these seven
// give the pitch classes 9, 11, 0, 2, 4, 5 and 7.
const TransposeScale kMinor = {7, {0, 2, 3, 5, 7, 8, 10}};

// Each test starts from the same known settings, with values that differ from field to field, so
// that one stored in the wrong place shows up. The tool's settings are a global, which is why they
// are saved before and put back after.
class SprayDialogs : public DialogFixture {
 protected:
  // The framework finds this static function by name and it hides the base's, so the base's has to
  // be called here explicitly.
  static void SetUpTestSuite() {
    DialogFixture::SetUpTestSuite();
    UsePrivatePreferencesLocks();
  }
  void SetUp() override {
    DialogFixture::SetUp();
    // An ASSERT that fails in the base's SetUp returns only from that function, so without this
    // check the rest would go on over a half-built fixture.
    if (HasFatalFailure()) return;
    StartFromEmptyPreferences();
    // The dialogs save the tool's settings as a record, so the test must own the preferences
    // before one is run.
    ASSERT_TRUE(OwnsPreferences());
    kept_ = gSprayTool;
    // Clearing everything first gives the fields not listed below their defaults. The fourth
    // length entry is one of them, and the length table's test relies on it when it expects
    // "Whole" in the last row.
    gSprayTool = SprayToolSettings{};
    SpraySettings& s = gSprayTool.notes;
    // The method sits in a bit field of flags A and the speed in one of flags B, next to
    // single-bit options. Speed 2 is the Slow radio and 1 the Medium one.
    s.flagsA = kSprayMethodSpray << kSprayMethodShift;
    s.flagsB = kSprayConstrainToScale | kSprayQuantize | (2 << kSpraySpeedShift);
    s.allowedError = 12;
    s.maximumInterval = 480;
    s.pitchInterval = 6;
    s.durationFrom = 40;
    s.durationTo = 200;
    s.velocityFrom = 60;
    s.velocityTo = 100;
    // Each entry is a percentage and then an image code. Codes 6, 9 and 20 show as a quarter, an
    // eighth and a quarter rest.
    s.lengths[0] = {50, 6};
    s.lengths[1] = {30, 9};
    s.lengths[2] = {20, 20};
    gSprayTool.key = 9;  // A minor
    gSprayTool.scale = kMinor;
    // Tests check only that the journal is not empty, so a beep left from earlier would make them
    // pass wrongly.
    BeepJournalClear();
  }
  // Undoes SetUp in reverse order, with the base, on which the rest was built, going last.
  void TearDown() override {
    gSprayTool = kept_;
    ClosePreferencesResources();
    DialogFixture::TearDown();
  }

  // Sends the notice an up-down control gives its parent before it moves, so the dialog's own
  // handler does the stepping. A delta of 1 raises the value and -1 lowers it. The structure can
  // live on the stack because SendMessage returns only once the handler is done.
  static void Step(HWND dialog, int32_t arrows, int32_t delta) {
    NMUPDOWN step{{GetDlgItem(dialog, arrows), uintptr_t(arrows), UDN_DELTAPOS}, 0, delta};
    SendMessage(dialog, WM_NOTIFY, WPARAM(arrows), LPARAM(&step));
  }
  static bool Checked(HWND dialog, int32_t item) { return IsDlgButtonChecked(dialog, item) != 0; }

  SprayToolSettings kept_;
};

// Compares field by field, so padding bytes cannot matter, and a field added to the settings has
// to be added here too or its loss goes unnoticed.
bool SameSettings(const SprayToolSettings& a, const SprayToolSettings& b) {
  const SpraySettings &x = a.notes, &y = b.notes;
  for (int32_t i = 0; i < kSprayLengthEntries; ++i) {
    if (x.lengths[i].percent != y.lengths[i].percent || x.lengths[i].code != y.lengths[i].code) return false;
  }
  // The scale counts are compared before the degrees, and the && stops there if they differ, so
  // the same number of entries is read from both arrays. Entries past the count are ignored: for a
  // seven-degree scale only the first seven matter.
  return x.flagsA == y.flagsA && x.flagsB == y.flagsB && x.allowedError == y.allowedError &&
         x.maximumInterval == y.maximumInterval && x.pitchInterval == y.pitchInterval &&
         x.durationFrom == y.durationFrom && x.durationTo == y.durationTo && x.velocityFrom == y.velocityFrom &&
         x.velocityTo == y.velocityTo && a.key == b.key && a.scale.count == b.scale.count &&
         std::equal(a.scale.degrees, a.scale.degrees + a.scale.count, b.scale.degrees);
}

TEST_F(SprayDialogs, OpensOnTheSettingsAndCancelKeepsThem) {
  std::vector<std::string> texts;
  std::vector<bool> checks;
  int32_t scaleRow = -1;
  // The answer is only registered here and runs while RunSprayDialog has the dialog open. What it
  // finds goes into locals captured by reference, to be checked after the dialog has closed.
  AnswerLiveDialog(kSprayDialog, [&](HWND d) {
    // Relies on the eight edit fields having consecutive ids, from the key to the upper velocity,
    // in the order of the strings expected below.
    for (int32_t item = kSprayKeyField; item <= kSprayVelocityToField; ++item) texts.push_back(ItemText(d, item));
    for (int32_t item : {kSprayScaleRadio, kSprayChordsRadio, kSprayQuantizeCheck, kSprayAutoAdvanceCheck,
                         kSprayRangeRadio, kSprayEditorDurationRadio, kSpraySlowRadio, kSprayFastRadio,
                         kSprayFirstMethodRadio, kSprayNoDuplicatesCheck, kSprayArpPatternCheck})
      checks.push_back(Checked(d, item));
    scaleRow = GetDialogPopupIndex(d, kSprayScalePopup);
    // Typed and clicked, then cancelled.
    SetDlgItemText(d, kSprayPitchIntervalField, "3");
    ClickSprayItem(d, kSprayFastRadio);
    return int32_t(kItemCancel);
  });
  const SprayToolSettings before = gSprayTool;
  EXPECT_EQ(RunSprayDialog(), kItemCancel);
  EXPECT_EQ(texts, (std::vector<std::string>{"A", "12", "480", "6", "40", "200", "60", "100"}));
  EXPECT_EQ(checks, (std::vector<bool>{true, false, true, false, true, false, true, false, true, false, false}));
  EXPECT_EQ(scaleRow, ChoiceOfScaleId(kScaleMinor));
  EXPECT_TRUE(SameSettings(gSprayTool, before));
}

TEST_F(SprayDialogs, OkStoresEveryItem) {
  AnswerLiveDialog(kSprayDialog, [&](HWND d) {
    SetDlgItemText(d, kSprayKeyField, "Eb");
    SetDlgItemText(d, kSprayAllowedErrorField, "5");
    SetDlgItemText(d, kSprayIntervalField, "960");
    SetDlgItemText(d, kSprayPitchIntervalField, "0");
    SetDlgItemText(d, kSprayDurationFromField, "10");
    SetDlgItemText(d, kSprayDurationToField, "20");
    SetDlgItemText(d, kSprayVelocityFromField, "30");
    SetDlgItemText(d, kSprayVelocityToField, "300");  // above 127: clamped with a beep
    SetDialogPopupIndex(d, kSprayScalePopup, ChoiceOfScaleId(kScaleMajor));
    // Quantize starts checked, so its click clears it, while the other three check boxes start
    // clear and become set. The Chords radio takes the place of the Scale radio, which drops the
    // constrain-to-scale bit.
    for (int32_t item : {kSprayChordsRadio, kSprayQuantizeCheck, kSprayAutoAdvanceCheck, kSprayEditorDurationRadio,
                         kSprayMediumRadio, kSprayNoDuplicatesCheck, kSprayArpPatternCheck})
      ClickSprayItem(d, item);
    return int32_t(kItemOk);
  });
  // Bits the dialog does not show stay clear: the top bit of flags B, the
  // transient bits of flags A.
  gSprayTool.notes.flagsB |= 0x80;
  gSprayTool.notes.flagsA |= 0x03;
  ASSERT_EQ(RunSprayDialog(), kItemOk);
  const SpraySettings& s = gSprayTool.notes;
  // The two low bits set before the dialog opened come through OK unchanged, because they belong
  // to flags A and no item shows them.
  EXPECT_EQ(s.flagsA, uint8_t(0x03 | kSprayNoDuplicates | kSprayArpPattern | (kSprayMethodSpray << kSprayMethodShift)));
  // Flags B is built afresh from the items, so the 0x80 set above is gone, as are the quantize and
  // constrain bits.
  EXPECT_EQ(s.flagsB, uint8_t(kSprayAutoAdvance | kSprayEditorDuration | (1 << kSpraySpeedShift)));
  EXPECT_EQ(s.allowedError, 5);
  EXPECT_EQ(s.maximumInterval, 960);
  EXPECT_EQ(s.pitchInterval, 0);
  EXPECT_EQ(s.durationFrom, 10);
  EXPECT_EQ(s.durationTo, 20);
  EXPECT_EQ(s.velocityFrom, 30);
  EXPECT_EQ(s.velocityTo, 127);
  EXPECT_FALSE(BeepJournalRead().empty());
  // Keys count semitones up from C, so "Eb" is 3.
  EXPECT_EQ(gSprayTool.key, 3);
  EXPECT_EQ(ChoiceOfScale(gSprayTool.scale), ChoiceOfScaleId(kScaleMajor));
  // The length table is the other dialog's.
  EXPECT_EQ(s.lengths[2].code, 20);
}

TEST_F(SprayDialogs, TheSettingsAreKeptInThePreferencesWhenTheDialogCloses) {
  AnswerLiveDialog(kSprayDialog, [&](HWND d) {
    SetDlgItemText(d, kSprayKeyField, "F#");
    SetDlgItemText(d, kSprayIntervalField, "700");
    SetDialogPopupIndex(d, kSprayScalePopup, ChoiceOfScaleId(kScaleMajor));
    // The casts give the list a single element type, which the loop needs in order to deduce it.
    // The third method radio, at offset 2, is Phrase Paste.
    for (int32_t item : {int32_t(kSprayAutoAdvanceCheck), int32_t(kSprayNoDuplicatesCheck), kSprayFirstMethodRadio + 2})
      ClickSprayItem(d, item);
    return int32_t(kItemOk);
  });
  gSprayTool.notes.flagsA |= 0x03;  // a stroke's transient bits are not kept
  ASSERT_EQ(RunSprayDialog(), kItemOk);
  SprayToolSettings shown = gSprayTool;
  shown.notes.flagsA &= uint8_t(~0x03);
  // Wiping the settings in memory first means that whatever matches afterwards must have come from
  // the stored record.
  gSprayTool = SprayToolSettings{};
  ASSERT_TRUE(ReadSprayToolSettings());
  EXPECT_TRUE(SameSettings(gSprayTool, shown));
  EXPECT_EQ(gSprayTool.key, 6);
  EXPECT_EQ(gSprayTool.notes.maximumInterval, 700);
  EXPECT_EQ(gSprayTool.notes.flagsA & kSprayMethodMask, kSprayMethodPhrasePaste << kSprayMethodShift);
  EXPECT_NE(gSprayTool.notes.flagsB & kSprayAutoAdvance, 0);

  // Codes the length table's arrows change are kept even when the dialog
  // is cancelled.
  AnswerLiveDialogs([&](int32_t shown, HWND d) -> int32_t {
    // The click on the Methods button opens the length table from inside this answer, so the same
    // function is entered again for the second dialog and finishes there before the click returns.
    // The id tells the two apart.
    if (shown == kSprayDialog) {
      ClickSprayItem(d, kSprayFirstMethodRadio);  // "Methods..." is the Spray method's
      ClickSprayItem(d, kSprayMethodsButton);
      return int32_t(kItemCancel);
    }
    Step(d, kSprayFirstLengthArrows + 1, 1);
    return int32_t(kItemCancel);
  });
  ASSERT_EQ(RunSprayDialog(), kItemCancel);
  gSprayTool = SprayToolSettings{};
  ASSERT_TRUE(ReadSprayToolSettings());
  // The code was 9 and one step makes it 10. The method click made in the same cancelled dialog is
  // not kept, so the stored method is still Phrase Paste.
  EXPECT_EQ(gSprayTool.notes.lengths[1].code, 10);
  EXPECT_EQ(gSprayTool.notes.flagsA & kSprayMethodMask, kSprayMethodPhrasePaste << kSprayMethodShift);
}

TEST_F(SprayDialogs, ADamagedStoredRecordLeavesTheSettingsOrIsBroughtInRange) {
  const SprayToolSettings before = gSprayTool;
  ASSERT_EQ(SaveSprayToolSettings(), noErr);
  const std::vector<uint8_t> good = StoredBmidBytes(kSprayToolRecordId);
  ASSERT_FALSE(good.empty());
  // One byte short: not taken.
  // Each is shown naming the preferences file.
  const auto shownOnce = [] {
    // Clears the report after looking at it, so every damaged record is judged by its own report
    // and a count of 1 means exactly one.
    const bool shown = LastKeptReport().count == 1 && LastKeptReport().status == kErrRecordBadSize &&
                       LastKeptReport().hasFile &&
                       StringFromPascal(LastKeptReport().file.name) == StringFromPascal(GetPreferencesFileSpec()->name);
    ClearKeptFeedback();
    return shown;
  };
  ClearKeptFeedback();
  ASSERT_EQ(SaveBmidRecord(kSprayToolRecordId, good.data(), int32_t(good.size() - 1), nullptr), noErr);
  // A key unlike the stored 9 serves as a marker: if a refused read had copied even part of the
  // record, the 11 would be gone.
  gSprayTool.key = 11;
  EXPECT_FALSE(ReadSprayToolSettings());
  EXPECT_EQ(gSprayTool.key, 11);
  EXPECT_TRUE(shownOnce());
  // A scale whose degrees do not rise, or that has more than twelve: not
  // taken. The scale's count is the byte before its twelve degrees, at the
  // record's end.
  const size_t countAt = good.size() - 13;
  // Proves the offset before anything is damaged. If the record's layout changed, the bytes
  // altered below would be the wrong ones.
  ASSERT_EQ(good[countAt], kMinor.count);
  // Three ways to spoil the scale: a count of 13; the second degree changed from 2 to 0, which no
  // longer rises above the root; and the seventh changed from 10 to 12, which still rises above 8
  // but lies outside the octave's 0 to 11.
  for (const std::vector<std::pair<size_t, uint8_t>>& damage :
       std::vector<std::vector<std::pair<size_t, uint8_t>>>{{{countAt, 13}}, {{countAt + 2, 0}}, {{countAt + 7, 12}}}) {
    std::vector<uint8_t> bad = good;
    for (auto [at, value] : damage) bad[at] = value;
    ASSERT_EQ(SaveBmidRecord(kSprayToolRecordId, bad.data(), int32_t(bad.size()), nullptr), noErr);
    EXPECT_FALSE(ReadSprayToolSettings()) << damage[0].first;
    EXPECT_EQ(gSprayTool.key, 11);
    EXPECT_TRUE(shownOnce()) << damage[0].first;
  }
  // Values past their ranges are brought within them: velocities and
  // percentages, the speed, the key, a negative interval, a code without
  // an image.
  std::vector<uint8_t> wide = good;
  wide[1] = uint8_t(before.notes.flagsB | kSpraySpeedMask);        // speed 3
  // Setting all the bytes of a number to 0xFF gives -1 or the largest unsigned value in either
  // byte order, so these edits need not know how the record orders its bytes.
  wide[4] = wide[5] = wide[6] = wide[7] = 0xFF;                     // interval -1
  wide[9] = 200;                                                    // key
  wide[14] = wide[15] = wide[16] = wide[17] = 0xFF;                 // velocities 65535
  wide[18] = wide[19] = 0xFF;                                       // first percentage
  wide[20] = 99;                                                    // first code
  ASSERT_EQ(SaveBmidRecord(kSprayToolRecordId, wide.data(), int32_t(wide.size()), nullptr), noErr);
  ASSERT_TRUE(ReadSprayToolSettings());
  // Bringing values into range is silent: only a record that is refused leaves a report.
  EXPECT_EQ(LastKeptReport().count, 0u);
  const SpraySettings& s = gSprayTool.notes;
  EXPECT_EQ((s.flagsB & kSpraySpeedMask) >> kSpraySpeedShift, 2);
  EXPECT_EQ(s.maximumInterval, 0);
  EXPECT_LT(gSprayTool.key, 12);
  EXPECT_EQ(s.velocityFrom, 127);
  EXPECT_EQ(s.velocityTo, 127);
  EXPECT_EQ(s.lengths[0].percent, 100);
  EXPECT_EQ(s.lengths[0].code, kSprayLastImageCode);
  // The neighbouring entry keeps its 30 percent, so the correction touches only what was out of
  // range.
  EXPECT_EQ(s.lengths[1].percent, before.notes.lengths[1].percent);
}

TEST_F(SprayDialogs, OnlyTheSprayMethodOffersItsItems) {
  // The order of the cases matters. OK stores each method and the next pass opens on it, so ending
  // with Spray also shows that items greyed and hidden by the three before it come back.
  struct Case {
    int32_t method;
    bool spray;
  } const cases[] = {{kSprayMethodScaleEntry, false}, {kSprayMethodPhrasePaste, false},
                     {kSprayMethodScaleDraw, false},  {kSprayMethodSpray, true}};
  for (const Case& c : cases) {
    std::vector<bool> enabled, shown;
    std::string rangeText;
    AnswerLiveDialog(kSprayDialog, [&](HWND d) {
      ClickSprayItem(d, kSprayFirstMethodRadio + c.method);
      for (int32_t item : {kSprayQuantizeCheck, kSprayMethodsButton, kSprayAutoAdvanceCheck, kSprayNoDuplicatesCheck,
                           kSprayAllowedErrorField, kSprayIntervalField, kSprayPitchIntervalField, kSprayChordsRadio})
        enabled.push_back(IsWindowEnabled(GetDlgItem(d, item)) != 0);
      // These four are hidden rather than greyed. IsWindowVisible also needs the parent to be
      // visible, so it has to be asked while the dialog is open.
      for (int32_t item : {kSprayDurationFromField, kSprayDurationToField, kSprayDurationToLabel, kSprayDurationUnitLabel})
        shown.push_back(IsWindowVisible(GetDlgItem(d, item)) != 0);
      rangeText = ItemText(d, kSprayRangeRadio);
      // One method checked at a time.
      for (int32_t m = 0; m < kSprayMethodCount; ++m) EXPECT_EQ(Checked(d, kSprayFirstMethodRadio + m), m == c.method);
      return int32_t(kItemOk);
    });
    ASSERT_EQ(RunSprayDialog(), kItemOk);
    // The 8 here and the 4 below are the lengths of the item lists above and must change with
    // them.
    EXPECT_EQ(enabled, std::vector<bool>(8, c.spray)) << c.method;
    EXPECT_EQ(shown, std::vector<bool>(4, c.spray)) << c.method;
    EXPECT_EQ(rangeText, c.spray ? "Range from" : "Fit To Drag");
    EXPECT_EQ((gSprayTool.notes.flagsA & kSprayMethodMask) >> kSprayMethodShift, c.method);
  }
}

TEST_F(SprayDialogs, TheArrowsStepTheFocusedField) {
  std::vector<std::string> keys;
  AnswerLiveDialog(kSprayDialog, [&](HWND d) {
    SetFocus(GetDlgItem(d, kSprayKeyField));
    // One pair of arrows serves all the fields and acts on whichever has the focus, so the focus
    // is set before each run of steps.
    for (int32_t delta : {1, 1, 1, -1}) {
      Step(d, kSprayFieldArrows, delta);
      keys.push_back(ItemText(d, kSprayKeyField));
    }
    SetDlgItemText(d, kSprayVelocityToField, "126");
    SetFocus(GetDlgItem(d, kSprayVelocityToField));
    // Three steps up from 126 stop at 127, and the twenty down from 12 below stop at 0, so
    // stepping holds at the ends of a range instead of passing them.
    for (int i = 0; i < 3; ++i) Step(d, kSprayFieldArrows, 1);
    SetFocus(GetDlgItem(d, kSprayAllowedErrorField));
    for (int i = 0; i < 20; ++i) Step(d, kSprayFieldArrows, -1);
    return int32_t(kItemOk);
  });
  ASSERT_EQ(RunSprayDialog(), kItemOk);
  EXPECT_EQ(keys.size(), 4u);
  // A (9) up three semitones to C (0), down one to B (11).
  std::vector<int32_t> classes;
  // Names are turned back into pitch classes before comparing, so the test does not depend on
  // whether 10 is spelled as a sharp or a flat.
  for (const std::string& key : keys) {
    Str255 text;
    classes.push_back(ParseNoteLetter(PascalFromString(key, text), nullptr, nullptr));
  }
  EXPECT_EQ(classes, (std::vector<int32_t>{(9 + 1) % 12, (9 + 2) % 12, (9 + 3) % 12, (9 + 2) % 12}));
  EXPECT_EQ(gSprayTool.key, (9 + 2) % 12);
  EXPECT_EQ(gSprayTool.notes.velocityTo, 127);
  EXPECT_EQ(gSprayTool.notes.allowedError, 0);
}

TEST_F(SprayDialogs, TheLengthTableDialogStoresPercentagesOnOkAndCodesAtOnce) {
  std::vector<std::string> symbols;
  bool ownerEnabled = true;
  int32_t pass = 0;
  HWND owner = 0;
  AnswerLiveDialogs([&](int32_t shown, HWND d) -> int32_t {
    if (shown == kSprayDialog) {
      owner = d;
      // Each click returns only when the length table it opened has closed, so the two passes run
      // one after the other, and the counter tells them apart.
      ClickSprayItem(d, kSprayMethodsButton);  // OK on the length table
      ClickSprayItem(d, kSprayMethodsButton);  // Cancel on it
      return int32_t(kItemCancel);
    }
    EXPECT_EQ(shown, kSprayQuantizeDialog);
    // Read from inside the length table, since the dialog beneath is disabled only while the table
    // is open. The variable starts as true, so the check fails if this line is never reached.
    ownerEnabled = IsWindowEnabled(owner) != 0;
    if (pass++ == 0) {
      for (int32_t row = 0; row < kSprayLengthEntries; ++row)
        symbols.push_back(ItemText(d, kSprayFirstLengthSymbol + row * kSprayLengthRowStride));
      ClickSprayItem(d, kSprayStepDurationRadio);
      SetDlgItemText(d, kSprayFirstPercentField, "40");
      // Item ids advance by a fixed stride per row, so three strides reach the fourth row's
      // percentage.
      SetDlgItemText(d, kSprayFirstPercentField + 3 * kSprayLengthRowStride, "250");
      Step(d, kSprayFirstLengthArrows, 1);  // quarter to its dotted eighth
      return int32_t(kItemOk);
    }
    // This and the radio below are dropped by Cancel, so the first percentage must still be the 40
    // of the first pass.
    SetDlgItemText(d, kSprayFirstPercentField, "5");
    ClickSprayItem(d, kSprayLengthTableRadio);
    for (int i = 0; i < 30; ++i) Step(d, kSprayFirstLengthArrows + 1, 1);  // to the last image
    Step(d, kSprayFirstLengthArrows + 2, -1);
    return int32_t(kItemCancel);
  });
  const SprayToolSettings before = gSprayTool;
  ASSERT_EQ(RunSprayDialog(), kItemCancel);
  EXPECT_EQ(pass, 2);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_EQ(symbols, (std::vector<std::string>{"Quarter", "Eighth", "Quarter rest", "Whole"}));
  const SpraySettings& s = gSprayTool.notes;
  // The first pass's OK: the step-entry length and the percentages, one
  // clamped to 100 with a beep; the cancelled second pass kept only its
  // arrows' codes.
  EXPECT_EQ(s.flagsB, uint8_t(before.notes.flagsB | kSprayStepDuration));
  EXPECT_EQ(s.lengths[0].percent, 40);
  EXPECT_EQ(s.lengths[3].percent, 100);
  EXPECT_FALSE(BeepJournalRead().empty());
  EXPECT_EQ(s.lengths[0].code, 6 + 1);
  EXPECT_EQ(s.lengths[1].code, kSprayLastImageCode);
  // The third row went from 20 to 19 by one step down, kept although both dialogs were cancelled.
  EXPECT_EQ(s.lengths[2].code, 20 - 1);
}

// Runs over the note editor's fixture, so a stroke can follow the dialog and the notes it leaves
// can be read from the song.
class SprayDialogStroke : public NoteEditing {
 protected:
  void SetUp() override {
    NoteEditing::SetUp();
    if (HasFatalFailure()) return;
    kept_ = gSprayTool;
    SelectTool(kToolSpray);
  }
  void TearDown() override {
    StopAnsweringDialogs();
    gSprayTool = kept_;
    NoteEditing::TearDown();
  }
  SprayToolSettings kept_;
};

TEST_F(SprayDialogStroke, AStrokeSpraysAsTheDialogSet) {
  constexpr int32_t kKeyOfD = 2, kVelocity = 77;
  AnswerLiveDialog(kSprayDialog, [&](HWND d) {
    SetDlgItemText(d, kSprayKeyField, "D");
    SetDialogPopupIndex(d, kSprayScalePopup, ChoiceOfScaleId(kScaleMajor));
    ClickSprayItem(d, kSprayScaleRadio);
    ClickSprayItem(d, kSprayEditorDurationRadio);
    ClickSprayItem(d, kSprayFastRadio);
    // The settings are not reset to known values here, so the box may be in either state. A plain
    // click would toggle it, hence the look first; the radios can be clicked regardless.
    if (IsDlgButtonChecked(d, kSprayQuantizeCheck)) ClickSprayItem(d, kSprayQuantizeCheck);
    for (int32_t item : {kSprayAllowedErrorField, kSprayIntervalField, kSprayPitchIntervalField})
      SetDlgItemText(d, item, "0");
    // A range of one velocity.
    SetDlgItemText(d, kSprayVelocityFromField, std::to_string(kVelocity).c_str());
    // The upper end is not itself drawn: from 77 to 78 leaves 77 as the one possible velocity,
    // which makes a random choice checkable.
    SetDlgItemText(d, kSprayVelocityToField, std::to_string(kVelocity + 1).c_str());
    return int32_t(kItemOk);
  });
  ASSERT_EQ(RunSprayDialog(), kItemOk);
  // Between two degrees of D major: every note lands on the lower.
  const uint8_t pitch = ShownPitch(8);  // a C, between B and C sharp
  // Guards the premise: if the pressed row were already a degree of the scale, the pitch check
  // below would pass without any snapping.
  ASSERT_NE(NearestInMajor(pitch, kKeyOfD), pitch);
  const int16_t x = XOf(BarStart(3));
  Press({x, RowMiddle(0, pitch)}, {}, 0, 100);
  const std::vector<PaintedNote> notes = NotesOf(0);
  ASSERT_FALSE(notes.empty());
  for (const PaintedNote& n : notes) {
    // Compared with the tick at the pressed pixel and not with the bar's start, since turning a
    // tick into a pixel and back may round.
    EXPECT_EQ(n.time, TickAtX(x));
    EXPECT_EQ(n.pitch, NearestInMajor(pitch, kKeyOfD));
    EXPECT_EQ(n.velocity, kVelocity);
    EXPECT_EQ(n.duration, gStepNoteLength);
  }
}

// With the generators wired the popup lists the scale chooser's tables:
// a table chosen by name is the tool's scale, its degrees from the table's
// steps, and the popup shows it again at the next open.
TEST_F(SprayDialogs, ThePopupOffersTheScaleTablesAndShowsTheOneChosen) {
  // Wiring the generators changes globals that other tests use, so all of them are copied first
  // and put back at the end.
  const TransposeScaleHooks keptScales = gTransposeScales;
  const GeneratorHooks keptGenerators = gGenerators;
  const TableChooser keptChords = gChordChooser, keptScaleChooser = gScaleChooser;
  WireGenerators();
  BuildChordScaleMenu(1);
  // Differs from the fixture's minor scale only in the sixth degree, 9 where minor has 8, so a
  // scale left unchanged would fail the comparison.
  const TransposeScale kDorian = {7, {0, 2, 3, 5, 7, 9, 10}};
  // CB_GETLBTEXT takes no buffer size, so the array must be large enough for the longest name in
  // the popup.
  const auto text = [](HWND d, int32_t row) {
    char chars[256] = "";
    SendDlgItemMessage(d, kSprayScalePopup, CB_GETLBTEXT, WPARAM(row), LPARAM(chars));
    return std::string(chars);
  };
  int32_t rows = 0;
  AnswerLiveDialog(kSprayDialog, [&](HWND d) {
    rows = int32_t(SendDlgItemMessage(d, kSprayScalePopup, CB_GETCOUNT, 0, 0));
    for (int32_t row = 0; row < rows; ++row)
      if (text(d, row) == "Dorian") SetDialogPopupIndex(d, kSprayScalePopup, row);
    return int32_t(kItemOk);
  });
  // EXPECT and not ASSERT, here and below: a fatal failure would leave the test at once and skip
  // the restoring at its end.
  EXPECT_EQ(RunSprayDialog(), kItemOk);
  EXPECT_EQ(rows, GetMenuItemCount(gScaleChooser.menu));
  EXPECT_GT(rows, 3) << "more than the three scales offered before the tables";
  EXPECT_EQ(gSprayTool.scale.count, kDorian.count);
  EXPECT_TRUE(std::equal(kDorian.degrees, kDorian.degrees + kDorian.count, gSprayTool.scale.degrees));
  std::string shown;
  AnswerLiveDialog(kSprayDialog, [&](HWND d) {
    shown = text(d, GetDialogPopupIndex(d, kSprayScalePopup));
    return int32_t(kItemCancel);
  });
  EXPECT_EQ(RunSprayDialog(), kItemCancel);
  EXPECT_EQ(shown, "Dorian");
  // The menus built by this test are destroyed while the choosers still hold their handles. The
  // assignments that follow overwrite those handles, after which nothing could free them.
  for (TableChooser* chooser : {&gChordChooser, &gScaleChooser})
    if (chooser->menu != 0) DestroyMenu(chooser->menu);
  gChordChooser = keptChords;
  gScaleChooser = keptScaleChooser;
  gCurrentScale = &gScaleChooser;
  gTransposeScales = keptScales;
  gGenerators = keptGenerators;
}

}  // namespace
