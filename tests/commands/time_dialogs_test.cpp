// The Shift Events, Tempo and Time & Key Signatures dialogs answered like a
// user on a 4/4 song at 384 clocks per quarter: the fields show the stored
// or current values, and OK runs the command the fields describe.
#include "commands/time_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/shift_events.h"
#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "model/selection_range.h"
#include "platform/win/controls/common_controls.h"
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

}  // namespace
