// The Shift Events, Tempo and Time & Key Signatures dialogs answered like a
// user on a 4/4 song at 384 clocks per quarter: the fields show the stored
// or current values, and OK runs the command the fields describe.
#include "commands/time_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/shift_events.h"
#include "core/key_signatures.h"
#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "model/markers.h"
#include "model/markers_list.h"
#include "core/memory_helpers.h"
#include "model/section.h"
#include "model/selection_range.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/manager/message.h"
#include "tests/support/song_support.h"
#include "tests/ui/dialog_fixture.h"

namespace {

constexpr int32_t kQuarter = 384;
constexpr int32_t kBar = 4 * kQuarter;

class TimeDialogs : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    section_ = MakeTempoSong();
    ASSERT_NE(section_, 0u);
    gCurrentSection->sectionLength = 8 * kBar + 1;
  }
  void TearDown() override {
    FreeTempoSong(section_);
    DialogFixture::TearDown();
  }
  static std::vector<std::pair<int32_t, int32_t>> Events(uint8_t type) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (ConductorEvent* e = GetConductorList(gCurrentSection); e->type != kConductorEnd; ++e) {
      if (e->type == type) out.emplace_back(int32_t{e->time}, type == kConductorTimeSignature ? e->flags & 0x7F : e->value);
    }
    return out;
  }
  Handle section_ = 0;
};

TEST_F(TimeDialogs, ShiftEventsShowsTheStoredDistanceAndStoresTheTypedOne) {
  struct Case {
    int32_t stored;
    const char *bars, *beats, *clocks;
    bool ahead;
    int32_t distance;
  };
  const Case cases[] = {{kBar, "1", "0", "0", false, kBar},
                        {-kQuarter, "1", "0", "0", true, -kBar},
                        {0, "0", "2", "17", false, 2 * kQuarter + 17}};
  for (const Case& c : cases) {
    gShiftDistance = c.stored;
    std::string shown[3];
    bool aheadShown = false;
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
      if (templateId != kShiftEventsDialog) return 0;
      shown[0] = ItemText(dialog, kShiftBarsItem);
      shown[1] = ItemText(dialog, kShiftBeatsItem);
      shown[2] = ItemText(dialog, kShiftClocksItem);
      aheadShown = IsDlgButtonChecked(dialog, kShiftAheadItem) != 0;
      SetDlgItemText(dialog, kShiftBarsItem, c.bars);
      SetDlgItemText(dialog, kShiftBeatsItem, c.beats);
      SetDlgItemText(dialog, kShiftClocksItem, c.clocks);
      SendDlgItemMessage(dialog, c.ahead ? kShiftAheadItem : kShiftBehindItem, BM_CLICK, 0, 0);
      return kItemOk;
    });
    SetRangeTicks(1, 1);  // nothing selected: only the distance is kept
    EXPECT_EQ(RunShiftEventsDialog(), kItemOk);
    const int32_t magnitude = c.stored < 0 ? -c.stored : c.stored;
    EXPECT_EQ(shown[0], std::to_string(magnitude / kBar));
    EXPECT_EQ(shown[1], std::to_string(magnitude % kBar / kQuarter));
    EXPECT_EQ(shown[2], std::to_string(magnitude % kQuarter));
    EXPECT_EQ(aheadShown, c.stored < 0);
    EXPECT_EQ(gShiftDistance, c.distance);
  }
}

TEST_F(TimeDialogs, TempoSetsOneTempoOrAGradualChangeOverTheRange) {
  ASSERT_EQ(SetTempoAt(2 * kBar + 1, 900), noErr);
  SetRangeTicks(kBar + 1, 2 * kBar + 1);
  std::string value, to;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kTempoDialog) return 0;
    value = ItemText(dialog, kTempoValueItem);
    to = ItemText(dialog, kTempoToItem);
    SetDlgItemText(dialog, kTempoValueItem, "95.5");
    return kItemOk;
  });
  RunTempoDialog();
  EXPECT_EQ(value, "120.0");
  EXPECT_EQ(to, "90.0");
  EXPECT_EQ(Events(kConductorTempo), (std::vector<std::pair<int32_t, int32_t>>{{kBar + 1, 955}, {2 * kBar + 1, 900}}));

  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kTempoDialog) return 0;
    SetDlgItemText(dialog, kTempoFromItem, "95.5");  // typing chooses the gradual change
    SetDlgItemText(dialog, kTempoToItem, "100.0");
    return kItemOk;
  });
  RunTempoDialog();
  const auto tempos = Events(kConductorTempo);
  ASSERT_GE(tempos.size(), 3u);
  EXPECT_EQ(tempos.front(), (std::pair<int32_t, int32_t>{kBar + 1, 955}));
  EXPECT_EQ(tempos[tempos.size() - 2], (std::pair<int32_t, int32_t>{2 * kBar, 1000}));
  EXPECT_EQ(tempos.back(), (std::pair<int32_t, int32_t>{2 * kBar + 1, 900}));
}

// The arrows beside the tempo step it a beat per minute, keeping its tenth,
// within 12..450 beats per minute, and choose "To" as typing does; OK sets
// the stepped tempo over the range.
TEST_F(TimeDialogs, TheTemposArrowsStepItByABeatPerMinute) {
  struct Case {
    const char* what;
    const char* typed;
    int32_t steps;
    const char* shown;  // after the steps
    int32_t tenths;     // the tempo set
  };
  const Case cases[] = {{"three up", "95.5", 3, "98.5", 985},
                        {"two down", "100.0", -2, "98.0", 980},
                        {"up at the top stays", "449.5", 2, "450.0", 4500},
                        {"down at the bottom stays", "12.5", -3, "12.0", 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetRangeTicks(kBar + 1, 2 * kBar + 1);
    std::string shown;
    bool toChosen = false;
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
      if (templateId != kTempoDialog) return 0;
      SetDlgItemText(dialog, kTempoValueItem, c.typed);
      // Another way chosen first: a step chooses "To" again.
      SendDlgItemMessage(dialog, kTempoGradualItem, BM_CLICK, 0, 0);
      const HWND arrows = GetDlgItem(dialog, kTempoArrowsItem);
      NMUPDOWN step{{arrows, uintptr_t(kTempoArrowsItem), UDN_DELTAPOS}, 0, c.steps > 0 ? 1 : -1};
      for (int32_t i = 0; i < std::abs(c.steps); ++i)
        SendMessage(dialog, WM_NOTIFY, WPARAM(kTempoArrowsItem), LPARAM(&step));
      shown = ItemText(dialog, kTempoValueItem);
      toChosen = IsDlgButtonChecked(dialog, kTempoSetItem) != 0;
      return kItemOk;
    });
    RunTempoDialog();
    EXPECT_EQ(shown, c.shown);
    EXPECT_TRUE(toChosen);
    const auto tempos = Events(kConductorTempo);
    ASSERT_FALSE(tempos.empty());
    EXPECT_EQ(tempos.front(), (std::pair<int32_t, int32_t>{kBar + 1, c.tenths}));
  }
}

// "So selection": the fields show the range's duration, or with "ends at"
// the time code of its end; OK fits the range's tempos so that it lasts
// the typed time or ends at it. The durations here come from the tempo
// formula, 600 / (tenths x 384) seconds a tick, over the events read back;
// 30 frames of 80 subframes a second. The tempo after the range comes back
// at its end and the time before it is untouched. A marker chosen sets
// the end to reach.
TEST_F(TimeDialogs, SoSelectionFitsTheRangesTemposToTheTypedTime) {
  constexpr int32_t kStart = kBar + 1, kEnd = 3 * kBar + 1, kInside = 2 * kBar + 1;
  auto secondsOf = [&](int32_t from, int32_t to) {
    std::vector<std::pair<int32_t, int32_t>> tempos = {{1, gCurrentSection->defaultTempo}};
    for (const auto& t : Events(kConductorTempo)) tempos.push_back(t);
    double seconds = 0.0;
    for (size_t i = 0; i < tempos.size(); ++i) {
      const int32_t a = std::max(tempos[i].first, from);
      const int32_t b = std::min(i + 1 < tempos.size() ? tempos[i + 1].first : to, to);
      if (b > a) seconds += (b - a) * 600.0 / (tempos[i].second * kQuarter);
    }
    return seconds;
  };
  struct Case {
    const char* what;
    bool endsAt;
    std::vector<std::string> shown;  // the fields on opening
    std::vector<std::string> typed;
    double duration;  // seconds the range should last
  };
  // 2 s at 120.0 and 2.4 s at 100.0: 4.4 s, from 2 s to 6.4 s.
  const Case cases[] = {
      {"fits to", false, {"0", "0", "4", "12", "0"}, {"0", "0", "6", "18", "0"}, 6.6},
      {"ends at", true, {"0", "0", "6", "12", "0"}, {"0", "0", "5", "0", "40"}, 3.0 + 40.0 / 2400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gCurrentSection->defaultTempo = 1200;
    DisposeHandleAndClear(&gCurrentSection->conductorList);
    ASSERT_EQ(CreateConductorList(), noErr);
    ASSERT_EQ(SetTempoAt(kInside, 1000), noErr);
    ASSERT_NEAR(secondsOf(kStart, kEnd), 4.4, 1e-9);
    SetRangeTicks(kStart, kEnd);
    std::vector<std::string> shown;
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
      if (templateId != kTempoDialog) return 0;
      SendDlgItemMessage(dialog, c.endsAt ? kTempoEndsAtItem : kTempoFitsToItem, BM_CLICK, 0, 0);
      for (int32_t item = kTempoHoursItem; item <= kTempoBitsItem; ++item) shown.push_back(ItemText(dialog, item));
      for (int32_t item = kTempoHoursItem; item <= kTempoBitsItem; ++item)
        SetDlgItemText(dialog, item, c.typed[size_t(item - kTempoHoursItem)].c_str());
      return kItemOk;
    });
    RunTempoDialog();
    EXPECT_EQ(shown, c.shown);
    EXPECT_NEAR(secondsOf(kStart, kEnd), c.duration, 0.001);
    EXPECT_NEAR(secondsOf(1, kStart), 2.0, 1e-9);
    const auto tempos = Events(kConductorTempo);
    ASSERT_FALSE(tempos.empty());
    EXPECT_EQ(tempos.back(), (std::pair<int32_t, int32_t>{kEnd, 1000}));
    EXPECT_EQ(tempos.front().first, kStart);
  }

  // A marker chosen puts its time code in the fields as the end to reach:
  // the marker at bar 5 lies 2 s + 2 s + 2.4 s + 2.4 s from the start.
  DisposeHandleAndClear(&gCurrentSection->conductorList);
  ASSERT_EQ(CreateConductorList(), noErr);
  ASSERT_EQ(SetTempoAt(kInside, 1000), noErr);
  if (gCurrentSection->markerList == 0) gCurrentSection->markerList = NewMarkerList();
  Str255 coda = {4, 'C', 'o', 'd', 'a'};  // a whole Str255: the marker takes its bytes
  ASSERT_EQ(AddMarker(coda, 4 * kBar + 1, kMarkerKindMarker, false, 0), noErr);
  SetRangeTicks(kStart, kEnd);
  std::vector<std::string> shown;
  bool endsAt = false, fit = false;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kTempoDialog) return 0;
    SendDlgItemMessage(dialog, kTempoMarkerItem, CB_SETCURSEL, 0, 0);
    SendMessage(dialog, WM_COMMAND, WPARAM(kTempoMarkerItem | (CBN_SELCHANGE << 16)),
                LPARAM(GetDlgItem(dialog, kTempoMarkerItem)));
    for (int32_t item = kTempoHoursItem; item <= kTempoBitsItem; ++item) shown.push_back(ItemText(dialog, item));
    endsAt = IsDlgButtonChecked(dialog, kTempoEndsAtItem) != 0;
    fit = IsDlgButtonChecked(dialog, kTempoFitItem) != 0;
    return kItemOk;
  });
  RunTempoDialog();
  EXPECT_EQ(shown, (std::vector<std::string>{"0", "0", "8", "24", "0"}));
  EXPECT_TRUE(endsAt);
  EXPECT_TRUE(fit);
  EXPECT_NEAR(secondsOf(kStart, kEnd), 8.8 - 2.0, 0.001);
}

TEST_F(TimeDialogs, TimeAndKeySignaturesShowTheRangesBarsAndSetAPattern) {
  SetRangeTicks(2 * kBar + 1, 4 * kBar + 1);
  std::string from, to, numerator, denominator;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kSignaturesDialog) return 0;
    from = ItemText(dialog, kSignatureFromBarItem);
    to = ItemText(dialog, kSignatureToBarItem);
    numerator = ItemText(dialog, kSignatureNumeratorItem);
    denominator = ItemText(dialog, kSignatureDenominatorItem);
    if (IsDlgButtonChecked(dialog, kSignatureSetMeterItem) == 0)
      SendDlgItemMessage(dialog, kSignatureSetMeterItem, BM_CLICK, 0, 0);
    if (IsDlgButtonChecked(dialog, kSignaturePatternCheckItem) == 0)
      SendDlgItemMessage(dialog, kSignaturePatternCheckItem, BM_CLICK, 0, 0);
    SetDlgItemText(dialog, kSignatureNumeratorItem, "5");
    SetDlgItemText(dialog, kSignatureDenominatorItem, "4");
    SetDlgItemText(dialog, kSignatureFirstPatternItem, "3");
    SetDlgItemText(dialog, kSignatureFirstPatternItem + 1, "2");
    return kItemOk;
  });
  RunTimeKeySignatureDialog();
  EXPECT_EQ(from, "3");
  EXPECT_EQ(to, "5");
  EXPECT_EQ(numerator, "4");
  EXPECT_EQ(denominator, "4");
  // Bars 3 and 4 (two of 4/4) become 5/4 bars laid as 3, 2, 3, 2 ... up to a
  // whole number of 5/4 bars, then 4/4 again.
  const int32_t start = 2 * kBar + 1;
  const int32_t end = start + (2 * kBar + 5 * kQuarter - 1) / (5 * kQuarter) * 5 * kQuarter;
  std::vector<std::pair<int32_t, int32_t>> expected;
  int32_t beats[] = {3, 2};
  int32_t i = 0;
  for (int32_t tick = start; tick < end; tick += beats[i++ % 2] * kQuarter) expected.emplace_back(tick, beats[i % 2]);
  expected.emplace_back(end, 4);
  EXPECT_EQ(Events(kConductorTimeSignature), expected);
}

// The mode button names the mode of the key at the first bar, a click turns
// it over, and the typed tonic is read in the mode shown: A with "Minor"
// is A minor (the key byte of C major marked minor), shown as "Minor" when
// the dialog opens again whatever mode was last used elsewhere.
TEST_F(TimeDialogs, TheModeButtonShowsAndSetsTheModeOfTheTypedKey) {
  gEditingOptions = 0;
  SetRangeTicks(2 * kBar + 1, 4 * kBar + 1);
  std::vector<std::string> shown;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kSignaturesDialog) return 0;
    shown.push_back(ItemText(dialog, kSignatureModeItem));
    SendDlgItemMessage(dialog, kSignatureModeItem, BM_CLICK, 0, 0);
    shown.push_back(ItemText(dialog, kSignatureModeItem));
    if (IsDlgButtonChecked(dialog, kSignatureSetMeterItem) != 0)
      SendDlgItemMessage(dialog, kSignatureSetMeterItem, BM_CLICK, 0, 0);
    if (IsDlgButtonChecked(dialog, kSignatureSetKeyItem) == 0)
      SendDlgItemMessage(dialog, kSignatureSetKeyItem, BM_CLICK, 0, 0);
    SetDlgItemText(dialog, kSignatureKeyNoteItem, "57");
    return kItemOk;
  });
  RunTimeKeySignatureDialog();
  ASSERT_EQ(shown, (std::vector<std::string>{"Major", "Minor"}));
  constexpr int32_t kMinorMark = 0x80;  // C major's circle position 0, marked minor
  EXPECT_EQ(Events(kConductorKeySignature), (std::vector<std::pair<int32_t, int32_t>>{
                                                {2 * kBar + 1, kMinorMark}, {4 * kBar + 1, 0}}));
  gEditingOptions = 0;
  std::string reopened;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kSignaturesDialog) return 0;
    reopened = ItemText(dialog, kSignatureModeItem);
    return kItemCancel;
  });
  RunTimeKeySignatureDialog();
  EXPECT_EQ(reopened, "Minor");
  gEditingOptions = 0;
}

}  // namespace
