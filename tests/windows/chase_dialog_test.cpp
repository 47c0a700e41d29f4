// The MIDI Data Chasing dialog run through the program's dialog machinery,
// answered like a user: each box sets or clears its option bit on OK, the
// on-or-off bit follows the kinds and the moments chosen, the numbers stay
// within 0 to 127, the kinds are dimmed while nothing chases, and Cancel
// keeps every option as it was.
#include "windows/chase_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi/playback/chase.h"
#include "platform/win/controls/common_controls.h"
#include "tests/ui/dialog_fixture.h"

namespace {

// The option bit of each kind box, from the rule that kind k x 16 (poly
// aftertouch 0xA0 .. pitch bend 0xE0, SysEx after them) has bit k.
uint16_t KindBit(int32_t item) { return uint16_t(1u << (0xA0 / 16 + (item - kFirstChaseKindItem))); }

// The dialog works on global option variables, so each test begins with all of them at zero and
// sets only what it needs. TearDown clears the option bits alone; the three numbers keep a test's
// last values until the next SetUp here.
class ChaseDialog : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    gChaseOptions = 0;
    gChaseSysexDelay = 0;
    gChaseControllerLow = 0;
    gChaseControllerHigh = 0;
  }
  void TearDown() override {
    gChaseOptions = 0;
    DialogFixture::TearDown();
  }

  // The click is sent, not posted, so it has been handled by the time the call returns and the
  // next line can read the new state.
  static void Click(HWND dialog, int32_t item) { SendDlgItemMessage(dialog, item, BM_CLICK, 0, 0); }
  static bool Checked(HWND dialog, int32_t item) { return IsDlgButtonChecked(dialog, item) != 0; }
  // Sets a box to the state wanted as a user would, by clicking it.
  static void SetBox(HWND dialog, int32_t item, bool on) {
    // A click toggles, so a box already in the wanted state must be left alone. The box also has
    // to be enabled for the click to count.
    if (Checked(dialog, item) != on) Click(dialog, item);
  }
};

TEST_F(ChaseDialog, OkRebuildsTheOptionsFromTheBoxes) {
  // The kinds are dialog item numbers, not bit numbers: item 3 is bit 10 (0x0400), item 5 is bit
  // 12 (0x1000) and item 8 is bit 15 (0x8000).
  struct Case {
    const char* what;
    std::vector<int32_t> kinds;
    bool allPrograms, onPlay, onRecord;
  };
  const Case cases[] = {
      {"nothing chosen", {}, false, false, false},
      {"one kind on play", {5}, false, true, false},
      {"every kind on record", {3, 4, 5, 6, 7, 8}, false, false, true},
      {"kinds without a moment do not switch chasing on", {4, 7}, false, false, false},
      {"moments without a kind do not switch chasing on", {}, false, true, true},
      {"all instances of program changes", {5, 8}, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Start from the opposite of everything the case asks for, so that
    // every box is changed by a click.
    gChaseOptions = uint16_t(kChaseTypeBits | kChaseAllPrograms | kChaseOnPlay | kChaseOnRecord | kChaseOn);
    for (int32_t item : c.kinds) gChaseOptions &= uint16_t(~KindBit(item));
    if (c.allPrograms) gChaseOptions &= uint16_t(~kChaseAllPrograms);
    // When a case wants both moments, both start off here and the dialog comes up with its kinds
    // dimmed.
    if (c.onPlay) gChaseOptions &= uint16_t(~kChaseOnPlay);
    if (c.onRecord) gChaseOptions &= uint16_t(~kChaseOnRecord);
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
      if (templateId != kChaseDialog) return 0;
      // A moment first: the kinds can only be clicked while one is on.
      SetBox(dialog, kChaseOnPlayItem, true);
      for (int32_t item = kFirstChaseKindItem; item <= kLastChaseKindItem; ++item) {
        bool wanted = false;
        for (int32_t k : c.kinds) wanted |= k == item;
        SetBox(dialog, item, wanted);
      }
      SetBox(dialog, kChaseAllProgramsItem, c.allPrograms);
      // The moments get their final state only after the kinds, because switching both off dims
      // the kind boxes. With kinds 4 and 7 and no moment, those boxes stay checked though dimmed,
      // and their bits are still expected.
      SetBox(dialog, kChaseOnPlayItem, c.onPlay);
      SetBox(dialog, kChaseOnRecordItem, c.onRecord);
      return kItemOk;
    });
    EXPECT_EQ(RunChaseDialog(), kItemOk);
    // The starting value above does not name this bit, so OK itself has to add it, even when
    // nothing is chosen.
    uint16_t expected = kChaseOptionsSet;
    for (int32_t item : c.kinds) expected |= KindBit(item);
    // Chasing is on only with at least one kind and at least one moment. Item 5 on play gives
    // 0x1000 with the on, on-play and options-set bits.
    if (!c.kinds.empty() && (c.onPlay || c.onRecord)) expected |= kChaseOn;
    if (c.onPlay) expected |= kChaseOnPlay;
    if (c.onRecord) expected |= kChaseOnRecord;
    if (c.allPrograms) expected |= kChaseAllPrograms;
    EXPECT_EQ(gChaseOptions, expected);
  }
}

TEST_F(ChaseDialog, TheBoxesShowTheOptionsAndTheNumbersStayWithinTheirRange) {
  gChaseOptions = uint16_t(kChaseOn | kChaseOnRecord | kChaseOptionsSet | KindBit(4) | KindBit(8));
  gChaseSysexDelay = 12;
  gChaseControllerLow = 64;
  gChaseControllerHigh = 69;
  std::vector<int32_t> shownKinds;
  std::string shownDelay, shownLow, shownHigh;
  // Both start as the opposite of what is expected, so the test fails if the dialog never comes
  // up.
  bool onPlayShown = true, onRecordShown = false;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kChaseDialog) return 0;
    for (int32_t item = kFirstChaseKindItem; item <= kLastChaseKindItem; ++item)
      if (Checked(dialog, item)) shownKinds.push_back(item);
    onPlayShown = Checked(dialog, kChaseOnPlayItem);
    onRecordShown = Checked(dialog, kChaseOnRecordItem);
    shownDelay = ItemText(dialog, kChaseSysexDelayItem);
    shownLow = ItemText(dialog, kChaseControllerLowItem);
    shownHigh = ItemText(dialog, kChaseControllerHighItem);
    // OK limits the numbers instead of refusing them: 300 becomes 127, -5 becomes 0, and 127, the
    // upper edge, stays.
    SetDlgItemText(dialog, kChaseSysexDelayItem, "300");
    SetDlgItemText(dialog, kChaseControllerLowItem, "-5");
    SetDlgItemText(dialog, kChaseControllerHighItem, "127");
    return kItemOk;
  });
  EXPECT_EQ(RunChaseDialog(), kItemOk);
  EXPECT_EQ(shownKinds, (std::vector<int32_t>{4, 8}));
  EXPECT_FALSE(onPlayShown);
  EXPECT_TRUE(onRecordShown);
  EXPECT_EQ(shownDelay, "12");
  EXPECT_EQ(shownLow, "64");
  EXPECT_EQ(shownHigh, "69");
  EXPECT_EQ(gChaseSysexDelay, 127);
  EXPECT_EQ(gChaseControllerLow, 0);
  EXPECT_EQ(gChaseControllerHigh, 127);
  // No box was clicked, so the bits must come back exactly as they went in.
  EXPECT_EQ(gChaseOptions, uint16_t(kChaseOn | kChaseOnRecord | kChaseOptionsSet | KindBit(4) | KindBit(8)));
}

TEST_F(ChaseDialog, TheKindsAreDimmedWhileNeitherMomentIsOn) {
  std::vector<bool> enabledAtStart, enabledWithPlay, enabledWithRecord, enabledWithNeither;
  auto enabledKinds = [](HWND dialog) {
    std::vector<bool> enabled;
    for (int32_t item = kFirstChaseKindItem; item <= kLastChaseKindItem; ++item)
      enabled.push_back(IsWindowEnabled(GetDlgItem(dialog, item)));
    return enabled;
  };
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kChaseDialog) return 0;
    enabledAtStart = enabledKinds(dialog);
    Click(dialog, kChaseOnPlayItem);
    enabledWithPlay = enabledKinds(dialog);
    // Record goes on before play goes off, so one moment is on until the last click. That shows
    // record alone keeps the kinds enabled, and that only losing both dims them.
    Click(dialog, kChaseOnRecordItem);
    Click(dialog, kChaseOnPlayItem);
    enabledWithRecord = enabledKinds(dialog);
    Click(dialog, kChaseOnRecordItem);
    enabledWithNeither = enabledKinds(dialog);
    return kItemCancel;
  });
  RunChaseDialog();
  EXPECT_EQ(enabledAtStart, std::vector<bool>(6, false));
  EXPECT_EQ(enabledWithPlay, std::vector<bool>(6, true));
  EXPECT_EQ(enabledWithRecord, std::vector<bool>(6, true));
  EXPECT_EQ(enabledWithNeither, std::vector<bool>(6, false));
}

TEST_F(ChaseDialog, CancelKeepsEveryOption) {
  gChaseOptions = uint16_t(kChaseOn | kChaseOnPlay | kChaseOptionsSet | KindBit(5) | kChaseAllPrograms);
  gChaseSysexDelay = 30;
  gChaseControllerLow = 1;
  gChaseControllerHigh = 2;
  const uint16_t before = gChaseOptions;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kChaseDialog) return 0;
    // Play is on from the start and is clicked off last, so the kinds are enabled while they are
    // clicked. Each box ends up opposite to its stored option, which would show if Cancel stored
    // anything.
    Click(dialog, kChaseOnRecordItem);
    for (int32_t item = kFirstChaseKindItem; item <= kLastChaseKindItem; ++item) Click(dialog, item);
    Click(dialog, kChaseAllProgramsItem);
    Click(dialog, kChaseOnPlayItem);
    SetDlgItemText(dialog, kChaseSysexDelayItem, "99");
    SetDlgItemText(dialog, kChaseControllerLowItem, "7");
    return kItemCancel;
  });
  EXPECT_EQ(RunChaseDialog(), kItemCancel);
  EXPECT_EQ(gChaseOptions, before);
  EXPECT_EQ(gChaseSysexDelay, 30);
  EXPECT_EQ(gChaseControllerLow, 1);
  EXPECT_EQ(gChaseControllerHigh, 2);
}

}  // namespace
