// The Metronome dialog run through the program's dialog machinery,
// answered like a user: values out of range are stored clamped with the
// clamp beep, an accent whose box is off keeps its beat, "Factory
// Settings" brings back the factory click on the plug-in's port, and
// Cancel changes nothing.
#include "midi/metronome_dialog.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/standin_user_feedback.h"
#include "midi/metronome_click.h"
#include "midi/metronome_settings.h"
#include "model/device_types.h"
#include "tests/ui/dialog_fixture.h"

namespace {

// The bar's note field has the item number right after the bar's channel field.
constexpr int32_t kBarNoteItem = kBarChannelItem + 1;

class MetronomeDialog : public DialogFixture {
 protected:
  // The settings start from the factory values, then differ from them in device type, port and bar
  // click, so that a return to the factory click can be seen. The status 0x92 is a note-on for the
  // third channel, as its low four bits count from 0.
  void SetUp() override {
    DialogFixture::SetUp();
    SetFactoryClickSettings();
    gClickSettings.deviceType = kDeviceTypeMidiPort;
    gClickSettings.port = 0;
    gClickSettings.bar = {0x92, 60, 10, 100};
    ClearKeptFeedback();
  }
  // The click settings are global, so the factory values are put back for the tests that follow.
  void TearDown() override {
    SetFactoryClickSettings();
    DialogFixture::TearDown();
  }

  // The clamp's beep of 32 ms (2 units of 16), asked through the
  // user-feedback record.
  static bool ClampBeepHeard() {
    for (const int16_t units : KeptBeeps())
      if (units == 2) return true;
    return false;
  }
};

TEST_F(MetronomeDialog, AChannelOfTwentyIsStoredAsSixteenWithTheClampBeep) {
  std::string shownChannel;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kMetronomeDialog) return 0;
    // Read before the field is overwritten: the low bits of 0x92 are 2, shown to the user as
    // channel 3.
    shownChannel = ItemText(dialog, kBarChannelItem);
    SetDlgItemText(dialog, kBarChannelItem, "20");
    return kItemOk;
  });
  EXPECT_EQ(RunMetronomeDialog(), kItemOk);
  EXPECT_EQ(shownChannel, "3");
  // 20 is clamped to 16, which is stored as 15 in the low four bits; the note-on part stays,
  // giving 0x9F.
  EXPECT_EQ(gClickSettings.bar.status, 0x9F);
  EXPECT_TRUE(ClampBeepHeard());
  // What was in range is kept as it was.
  EXPECT_EQ(gClickSettings.bar.note, 60);
  EXPECT_EQ(gClickSettings.bar.duration, 10);
  EXPECT_EQ(gClickSettings.beat.status, 0x90);
}

TEST_F(MetronomeDialog, AnAccentWhoseBoxIsOffKeepsItsBeat) {
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kMetronomeDialog) return 0;
    CheckDlgButton(dialog, kFirstAccentBox, 0);
    SetDlgItemText(dialog, kFirstAccentBeat, "5");
    CheckDlgButton(dialog, kFirstAccentBox + 1, 1);
    SetDlgItemText(dialog, kFirstAccentBeat + 1, "3");
    SetDlgItemText(dialog, kFirstAccentVelocity + 1, "90");
    return kItemOk;
  });
  RunMetronomeDialog();
  // Beats are typed from 1 and stored from 0. The typed "5" becomes 4 and is kept beside the off
  // flag, while the accent that is on stores 2 for "3".
  EXPECT_EQ(gClickSettings.accents[0].beat, 4 | kClickAccentOff);
  EXPECT_EQ(gClickSettings.accents[1].beat, 2);
  EXPECT_EQ(gClickSettings.accents[1].velocity, 90);
  EXPECT_FALSE(ClampBeepHeard());
}

TEST_F(MetronomeDialog, FactorySettingsComeBackOnOk) {
  std::string shownAfterFactory;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kMetronomeDialog) return 0;
    // SendMessage returns after the dialog has handled the click, so the channel read next already
    // shows the factory value. OK is needed to bring the values into gClickSettings.
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kFactoryClickItem, BN_CLICKED),
                LPARAM(GetDlgItem(dialog, kFactoryClickItem)));
    shownAfterFactory = ItemText(dialog, kBarChannelItem);
    return kItemOk;
  });
  RunMetronomeDialog();
  const ClickSettings factory = FactoryClickSettings();
  EXPECT_EQ(shownAfterFactory, "1");
  EXPECT_EQ(std::memcmp(&gClickSettings.bar, &factory.bar, sizeof factory.bar), 0);
  EXPECT_EQ(std::memcmp(&gClickSettings.beat, &factory.beat, sizeof factory.beat), 0);
  EXPECT_EQ(gClickSettings.deviceType, 20);
  EXPECT_EQ(gClickSettings.port, kMetronomePluginPort);
  EXPECT_TRUE(IsMetronomeOnPlugin());
}

TEST_F(MetronomeDialog, CancelChangesNothing) {
  // A copy of the whole record. The factory click and the typed note both change the open dialog,
  // and the byte comparison after Cancel shows that neither reached the global settings.
  const ClickSettings before = gClickSettings;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kMetronomeDialog) return 0;
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kFactoryClickItem, BN_CLICKED),
                LPARAM(GetDlgItem(dialog, kFactoryClickItem)));
    SetDlgItemText(dialog, kBarNoteItem, "C2");
    return kItemCancel;
  });
  EXPECT_EQ(RunMetronomeDialog(), kItemCancel);
  EXPECT_EQ(std::memcmp(&gClickSettings, &before, sizeof before), 0);
  EXPECT_FALSE(gMetronomeDialogOpen);
}

}  // namespace
