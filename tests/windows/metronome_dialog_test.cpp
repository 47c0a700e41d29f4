// The Metronome dialog run through the program's dialog machinery,
// answered like a user: values out of range are stored clamped with the
// clamp beep, an accent whose box is off keeps its beat, "Factory
// Settings" brings back the factory click on the plug-in's port, Cancel
// changes nothing, and the port list shows long device names whole.
#include "windows/metronome_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/standin_user_feedback.h"
#include "midi/files/metronome_settings.h"
#include "midi/playback/metronome_click.h"
#include "model/device_types.h"
#include "model/port_table_records.h"
#include "platform/memory.h"
#include "platform/win/backend/beep.h"
#include "tests/support/dialog_text_fit.h"
#include "tests/ui/dialog_fixture.h"

namespace {

using dialog_text_fit::Rows;

constexpr int32_t kBarNoteItem = kBarChannelItem + 1;

class MetronomeDialog : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    BeepJournalClear();
    SetFactoryClickSettings();
    gClickSettings.deviceType = kDeviceTypeMidiPort;
    gClickSettings.port = 0;
    gClickSettings.bar = {0x92, 60, 10, 100};
    ClearKeptFeedback();
  }
  void TearDown() override {
    SetFactoryClickSettings();
    DialogFixture::TearDown();
  }

  // The clamp's beep of 32 ms (2 units of 16), asked through the
  // user-feedback record and sounded as the shell sounds it.
  static bool ClampBeepHeard() {
    for (const BeepRecord& beep : BeepJournalRead())
      if (beep.milliseconds == 2 * 16) return true;
    return false;
  }
};

TEST_F(MetronomeDialog, AChannelOfTwentyIsStoredAsSixteenWithTheClampBeep) {
  std::string shownChannel;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kMetronomeDialog) return 0;
    shownChannel = ItemText(dialog, kBarChannelItem);
    SetDlgItemText(dialog, kBarChannelItem, "20");
    return kItemOk;
  });
  EXPECT_EQ(RunMetronomeDialog(), kItemOk);
  EXPECT_EQ(shownChannel, "3");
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
  EXPECT_EQ(gClickSettings.accents[0].beat, 4 | kClickAccentOff);
  EXPECT_EQ(gClickSettings.accents[1].beat, 2);
  EXPECT_EQ(gClickSettings.accents[1].velocity, 90);
  EXPECT_FALSE(ClampBeepHeard());
}

TEST_F(MetronomeDialog, FactorySettingsComeBackOnOk) {
  std::string shownAfterFactory;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kMetronomeDialog) return 0;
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

// The Metronome dialog over a port table of long device names: the port
// list offers every port by its whole name, shows several at once, and the
// factory click's plug-in is named as such.
class MetronomePorts : public DialogFixture {
 protected:
  static constexpr int32_t kTableEntries = 16;
  void SetUp() override {
    DialogFixture::SetUp();
    savedPorts_ = gMidiPorts;
    savedCount_ = gMidiPortCount;
    gMidiPorts = TbHandleNewZeroed(kTableEntries * int32_t(sizeof(MidiPort)));
    ASSERT_NE(gMidiPorts, 0u);
    gMidiPortCount = kTableEntries;
    for (size_t n = 0; n < std::size(kNames); ++n) {
      MidiPort* port = PortTableEntry(int32_t(n));
      port->hash = uint32_t(0x1000 + n);
      port->id = int16_t(0x1000 + n);
      port->outputHandle = uint32_t(n + 1);
      port->name[0] = uint8_t(std::strlen(kNames[n]));
      std::memcpy(port->name + 1, kNames[n], port->name[0]);
    }
    SetFactoryClickSettings();
  }
  void TearDown() override {
    TbHandleDispose(gMidiPorts);
    gMidiPorts = savedPorts_;
    gMidiPortCount = savedCount_;
    SetFactoryClickSettings();
    DialogFixture::TearDown();
  }
  // ALSA and JACK names at the most a device name holds (31 characters).
  static constexpr const char* kNames[] = {"FLUID Synth (4711):Synth input",  "Midi Through:Midi Through Port",
                                           "Kestel Loopback 1",               "Kestel Loopback 2",
                                           "USB MIDI Interface:MIDI 1 Out 1", "Scarlett 18i20 USB:Scarlett 18i"};
  Handle savedPorts_ = 0;
  uint8_t savedCount_ = 0;
};

TEST_F(MetronomePorts, ThePortListShowsWholePortNames) {
  std::vector<Misfit> misfits{{0, "", "the dialog never came up"}};
  std::vector<std::string> rows;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kMetronomeDialog) return 0;
    misfits = MeasureDialogTexts(dialog);
    rows = Rows(GetDlgItem(dialog, kClickPortItem), CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
    return kItemCancel;
  });
  EXPECT_EQ(RunMetronomeDialog(), kItemCancel);
  EXPECT_TRUE(misfits.empty()) << Describe(misfits);
  for (const char* name : kNames) EXPECT_NE(std::find(rows.begin(), rows.end(), name), rows.end()) << name;
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Metronome"), rows.end());
  EXPECT_EQ(std::find(rows.begin(), rows.end(), "SC"), rows.end());
}

}  // namespace
