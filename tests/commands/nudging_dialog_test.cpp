// The Nudging dialog answered like a user: it shows the stored nudge, OK
// stores the typed clocks (within one quarter note) or the pixel choice and
// the velocity step (1..127) that the arrow keys then use, Cancel keeps
// what was stored.
#include "commands/nudging_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "commands/edit_commands.h"
#include "commands/shift_events.h"
#include "model/resolution.h"
#include "platform/win/controls/common_controls.h"
#include "tests/ui/dialog_fixture.h"

namespace {

// Drives the Nudging dialog through its controls and checks what lands in the globals gNudgeTime
// and gNudgeVelocity. gNudgeTime packs a clock count together with the kNudgeByPixel flag, so the
// expected values are built by combining the two. Each test sets the globals, registers an answer
// callback with AnswerLiveDialogs, and only then runs the dialog; the callback works the controls
// and returns the item that closes it. Clock limits depend on the resolution, which the fixture
// fixes at this value.
constexpr int32_t kQuarter = 384;

// Saves the resolution and both nudge globals before a test and restores them afterwards, since
// the tests overwrite them freely.
class NudgingDialog : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    savedClocks_ = gDocClocksPerQuarter;
    savedTime_ = gNudgeTime;
    savedVelocity_ = gNudgeVelocity;
    // Sets the top of the clock range to 384, which the expected clamps rely on.
    gDocClocksPerQuarter = kQuarter;
  }
  void TearDown() override {
    gDocClocksPerQuarter = savedClocks_;
    gNudgeTime = savedTime_;
    gNudgeVelocity = savedVelocity_;
    DialogFixture::TearDown();
  }
  int32_t savedClocks_ = 0;
  uint32_t savedTime_ = 0;
  uint8_t savedVelocity_ = 0;
};

TEST_F(NudgingDialog, ShowsTheStoredNudgeAndStoresTheTypedOne) {
  struct Case {
    uint32_t storedTime;
    uint8_t storedVelocity;
    const char *clocks, *velocity;
    bool pixel;
  };
  // The last case has both limits at work: a stored velocity of 200 is shown as 127, then "-3" is
  // stored as 1 clock and "300" as velocity 127.
  const Case cases[] = {{24, 1, "48", "5", false},
                        {kNudgeByPixel | 12, 9, "12", "127", true},
                        {96, 3, "5000", "0", false},  // clamped to a quarter and to 1
                        {7, 200, "-3", "300", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.clocks) + " " + c.velocity);
    gNudgeTime = c.storedTime;
    gNudgeVelocity = c.storedVelocity;
    std::string shownClocks, shownVelocity;
    bool pixelShown = false;
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
      if (templateId != kNudgingDialog) return 0;
      shownClocks = ItemText(dialog, kNudgeTimeItem);
      shownVelocity = ItemText(dialog, kNudgeVelocityItem);
      pixelShown = IsDlgButtonChecked(dialog, kNudgePixelItem) != 0;
      SetDlgItemText(dialog, kNudgeTimeItem, c.clocks);
      SetDlgItemText(dialog, kNudgeVelocityItem, c.velocity);
      // The click must follow the typing, because entering a clock count switches the choice back
      // to clocks.
      if (c.pixel) SendDlgItemMessage(dialog, kNudgePixelItem, BM_CLICK, 0, 0);
      return kItemOk;
    });
    RunNudgingDialog();
    const int32_t storedClocks = int32_t(c.storedTime & kNudgeClocksMask);
    // Stored values are clamped for display too, after the flag has been masked off the clock
    // count.
    EXPECT_EQ(shownClocks, std::to_string(std::clamp(storedClocks, 1, kQuarter)));
    EXPECT_EQ(shownVelocity, std::to_string(std::clamp<int32_t>(c.storedVelocity, 1, 127)));
    EXPECT_EQ(pixelShown, (c.storedTime & kNudgeByPixel) != 0);
    const uint32_t clocks = uint32_t(std::clamp(std::stoi(c.clocks), 1, kQuarter));
    // Choosing pixel keeps the clock count and adds the flag to it, so "12" with pixel gives 12 |
    // kNudgeByPixel.
    EXPECT_EQ(gNudgeTime, clocks | (c.pixel ? kNudgeByPixel : 0u));
    EXPECT_EQ(GetNudgeVelocity(), std::clamp(std::stoi(c.velocity), 1, 127));
    if (!c.pixel) {
      // Argument 1 gives the positive amount and 0 the negative one, so 48 clocks yield 48 and
      // -48.
      EXPECT_EQ(GetNudgeAmount(1), int32_t(clocks));
      EXPECT_EQ(GetNudgeAmount(0), -int32_t(clocks));
    }
  }
}

TEST_F(NudgingDialog, TypingAClockCountChoosesClocks) {
  // Starts with pixel chosen, so the clocks button can only be found checked if typing switched
  // it.
  gNudgeTime = kNudgeByPixel | 10;
  bool clocksChecked = false;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kNudgingDialog) return 0;
    SetDlgItemText(dialog, kNudgeTimeItem, "30");
    // Read while the dialog is still open, to show that the switch happens on typing and not on
    // OK.
    clocksChecked = IsDlgButtonChecked(dialog, kNudgeClocksItem) != 0;
    return kItemOk;
  });
  RunNudgingDialog();
  EXPECT_TRUE(clocksChecked);
  EXPECT_EQ(gNudgeTime, 30u);
}

// The arrows step their field, within its range.
TEST_F(NudgingDialog, TheArrowsStepTheirFields) {
  struct Case {
    int32_t arrows;
    int32_t delta, steps;
  };
  // From 10 clocks and velocity 4 the results are 13, 1 (from -10), 384 (from 610), 6 and 1 (from
  // -5).
  const Case cases[] = {{kNudgeTimeArrowsItem, 1, 3},     {kNudgeTimeArrowsItem, -1, 20},
                        {kNudgeTimeArrowsItem, 200, 3},   {kNudgeVelocityArrowsItem, 1, 2},
                        {kNudgeVelocityArrowsItem, -1, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arrows * 1000 + c.delta);
    gNudgeTime = kNudgeByPixel | 10;
    gNudgeVelocity = 4;
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
      if (templateId != kNudgingDialog) return 0;
      const HWND arrows = GetDlgItem(dialog, c.arrows);
      // Builds the notification an up-down control sends its parent before its position changes,
      // with the delta as the proposed step.
      NMUPDOWN step{{arrows, uintptr_t(c.arrows), UDN_DELTAPOS}, 0, c.delta};
      // SendMessage returns only after the dialog has handled the step, so all steps are done
      // before OK is answered.
      for (int32_t i = 0; i < c.steps; ++i) SendMessage(dialog, WM_NOTIFY, WPARAM(c.arrows), LPARAM(&step));
      return kItemOk;
    });
    RunNudgingDialog();
    // Stepping the clocks chooses clocks; stepping the velocity keeps the pixel.
    const uint32_t pixel = c.arrows == kNudgeTimeArrowsItem ? 0u : kNudgeByPixel;
    // One clamp on the total matches clamping at each step because the steps of a case all go the
    // same way.
    const uint32_t clocks = c.arrows == kNudgeTimeArrowsItem ? uint32_t(std::clamp(10 + c.delta * c.steps, 1, kQuarter))
                                                             : 10u;
    EXPECT_EQ(gNudgeTime, clocks | pixel);
    EXPECT_EQ(GetNudgeVelocity(),
              c.arrows == kNudgeVelocityArrowsItem ? std::clamp(4 + c.delta * c.steps, 1, 127) : 4);
  }
}

TEST_F(NudgingDialog, CancelKeepsTheStoredNudge) {
  gNudgeTime = kNudgeByPixel | 10;
  gNudgeVelocity = 4;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kNudgingDialog) return 0;
    // Typing here also switches the choice to clocks, so the flag surviving below shows that
    // Cancel drops the choice as well as the numbers.
    SetDlgItemText(dialog, kNudgeTimeItem, "30");
    SetDlgItemText(dialog, kNudgeVelocityItem, "50");
    return kItemCancel;
  });
  RunNudgingDialog();
  EXPECT_EQ(gNudgeTime, kNudgeByPixel | 10);
  EXPECT_EQ(gNudgeVelocity, 4);
}

}  // namespace
