// Dialog 803, "Plug-in CPU Time Usage Report", run live from the program's
// template: it shows the report and the switch, OK stores the check box
// into bit 0 of the switch byte (the heading bit cleared), and the report
// is freed once the dialog is gone.
#include <gtest/gtest.h>

#include <string>

#include "audio/audio_dialog_hooks.h"
#include "audio/graph/node_profile.h"
#include "platform/memory.h"
#include "platform/win/controls/controls.h"
#include "tests/ui/dialog_fixture.h"
#include "windows/profile_report_dialog.h"

namespace {

constexpr int32_t kReportTemplate = 803;
constexpr int32_t kTextItem = 3, kSwitchItem = 4;
constexpr char kReport[] = "Reverb on Track 1\r\n Total Time=0.002000, Avg. Time=0.000500, Max Time=0.000800, "
                           "Slice Time=0.011610\r\n";
// The same lines as the text item keeps them: ended by line feeds alone.
constexpr char kShownReport[] = "Reverb on Track 1\n Total Time=0.002000, Avg. Time=0.000500, Max Time=0.000800, "
                                "Slice Time=0.011610\n";

class ProfileReportDialog : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    // The engine's report comes to the dialog as the windows wire it.
    saved_ = gAudioDialogs;
    gAudioDialogs.ShowProfileReport = RunProfileReportDialog;
  }
  void TearDown() override {
    gAudioDialogs = saved_;
    gProfileOn.store(0);
    if (gProfileReport != 0) TbHandleDispose(gProfileReport);
    gProfileReport = 0;
    DialogFixture::TearDown();
  }

  AudioDialogHooks saved_{};
};

TEST_F(ProfileReportDialog, OkStoresTheCheckBoxIntoTheSwitch) {
  struct Case {
    uint8_t before;  // the switch byte when the dialog opens
    bool report;
    bool checkAtOk;  // the box as the user leaves it
    int32_t button;
    uint8_t after;
  };
  for (const Case c : {Case{kProfileSwitch | kProfileHeadingDue, true, false, IDOK, 0},
                       Case{kProfileSwitch, true, true, IDOK, kProfileSwitch},
                       Case{0, false, true, IDOK, kProfileSwitch},
                       Case{kProfileHeadingDue, false, false, IDOK, 0},
                       Case{kProfileSwitch | kProfileHeadingDue, true, false, IDCANCEL,
                            kProfileSwitch | kProfileHeadingDue}}) {
    const std::string label = "before " + std::to_string(c.before) + ", button " + std::to_string(c.button);
    gProfileOn.store(c.before);
    if (c.report) ASSERT_EQ(AppendReportText(&gProfileReport, kReport, false, false), noErr);
    int32_t shown = 0;
    bool checkedAtOpen = false;
    std::string text;
    AnswerLiveDialog(kReportTemplate, [&](HWND dialog) {
      ++shown;
      checkedAtOpen = IsDlgButtonChecked(dialog, kSwitchItem) == BST_CHECKED;
      text = ItemText(dialog, kTextItem);
      CheckDlgButton(dialog, kSwitchItem, c.checkAtOk ? BST_CHECKED : BST_UNCHECKED);
      return c.button;
    });
    ShowProfileReport();
    StopAnsweringDialogs();
    EXPECT_EQ(shown, 1) << label;
    EXPECT_EQ(checkedAtOpen, (c.before & kProfileSwitch) != 0) << label;
    EXPECT_EQ(text, c.report ? kShownReport : "") << label;
    EXPECT_EQ(gProfileOn.load(), c.after) << label;
    EXPECT_EQ(gProfileReport, 0u) << label << ": the report is freed";
  }
}

TEST_F(ProfileReportDialog, TheReportIsReadOnlyAndKeepsItsLines) {
  ASSERT_EQ(AppendReportText(&gProfileReport, kReport, false, false), noErr);
  uint32_t style = 0;
  AnswerLiveDialog(kReportTemplate, [&](HWND dialog) {
    style = uint32_t(GetWindowLongPtr(GetDlgItem(dialog, kTextItem), GWL_STYLE));
    return IDOK;
  });
  ShowProfileReport();
  EXPECT_NE(style & ES_READONLY, 0u);
  EXPECT_NE(style & ES_MULTILINE, 0u);
}

}  // namespace
