// "Windows Audio Setup" (dialog 800) and "Advanced Audio Settings" (dialog
// 152) answered like a user: what OK stores and saves, what it ignores,
// when the driver is closed, the input device list with devices of equal
// names, and "Control Panel" through the shell's hook.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "audio/devices/audio_device_prefs.h"
#include "audio/devices/audio_drivers.h"
#include "audio/devices/driver_record.h"
#include "audio/devices/win_audio_driver.h"
#include "docs/preferences_resources.h"
#include "midi/files/setup_record.h"
#include "platform/memory.h"
#include "platform/portaudio_host.h"
#include "platform/resources.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/manager/message.h"
#include "tests/windows/setup_dialog_fixture.h"
#include "windows/audio_setup_dialogs.h"

namespace {

// Each test puts the driver's and preferences' globals into a known state, queues an answer that
// works the live dialog's controls by item number, runs the dialog, then checks both the globals
// and the bytes saved as preferences. SetUp gives the starting state that the tests' expected
// numbers rest on. RunSetup also tells whether the driver was closed, which it reads from
// gWinAudio's counters, so a test that runs the dialog more than once has to put those back in
// between.
constexpr int32_t kWinAudioSetup = 800, kAdvancedAudio = 152;

std::vector<uint8_t> StoredSettings() { return StoredBmidBytes(kWinAudioSettingsId); }

// The record is filed under the device's name, so this finds it only while gAudioDeviceName is the
// name that was current when the dialog saved.
std::vector<uint8_t> StoredDevicePrefs() { return StoredNamedBytes(kAudioDevicePrefsType, gAudioDeviceName); }

// The settings a first start has: 256 frames, the 32-bit path on.
void DefaultSettings() {
  ResetWinAudioSettings();
  ApplyStoredWinAudioSettings(nullptr, 0);
}

// Builds the value from the lowest byte up. A width of 2 is sign-extended through int16_t, so FF
// FF gives -1 and not 65535. The caller checks the size first, as the bytes are indexed without a
// bounds check.
int32_t Little(const std::vector<uint8_t>& bytes, size_t offset, int width) {
  uint32_t value = 0;
  for (int i = 0; i < width; ++i) value |= uint32_t(bytes[offset + size_t(i)]) << (8 * i);
  return width == 2 ? int32_t(int16_t(value)) : int32_t(value);
}

class AudioSetupDialogs : public SetupDialogFixture {
 protected:
  void SetUp() override {
    SetupDialogFixture::SetUp();
    TbStringCopyCToPascal("JACK Audio Connection Kit - system", gAudioDeviceName);
    // The block list's times depend on this rate: 256 frames at 48000 Hz are 5.33 ms.
    gAudioSampleRate = 48000.0f;
    gRecordBitDepth = 16;
    gAudioDevicePrefs = {};
    gAudioOffsetSetting = gAudioLatencyOffset = 0;
    DefaultSettings();
    // PortAudio counted as running with no device, so that the dialog needs
    // no sound server unless it closes the driver.
    gWinAudio.deviceCount = 0;
    // Both counters start at 0 because RunSetup takes a nonzero value in either one as the sign
    // that the driver was closed.
    gWinAudio.initCount = 0;
    gWinAudio.openOutputName[0] = gWinAudio.openInputName[0] = '\0';
    gWinAudio.inputChannels = 0;
    gWinAudio.inputDeviceCount = 0;
    gWinAudio.inputDevices = nullptr;
  }
  void TearDown() override {
    // The input device test points this list at an array on its own stack, which is gone by now.
    // It is dropped before CloseWinAudio so that nothing from here on reaches it.
    gWinAudio.inputDeviceCount = 0;
    gWinAudio.inputDevices = nullptr;
    CloseWinAudio(false);
    // The opener of the Control Panel test captures that test's locals by reference, so it must
    // not outlive the test.
    SetSoundSettingsOpener(nullptr);
    SetupDialogFixture::TearDown();
  }
  // Runs dialog 800 with the answer; the driver was closed when PortAudio
  // had to be started again.
  bool RunSetup(std::function<int32_t(HWND)> answer) {
    // The answer is set up first because the dialog call below returns only after the dialog has
    // been answered.
    AnswerLiveDialog(kWinAudioSetup, std::move(answer));
    DialogContext context{};
    RunWinAudioSetupDialog(&context);
    return gWinAudio.deviceCount != 0 || gWinAudio.initCount != 0;
  }
};

TEST_F(AudioSetupDialogs, OkTakesBlockFramesOnlyAsMultiplesOfEightAndClosesTheDriverOnlyForAChange) {
  struct Case {
    const char* typed;
    int32_t frames;
    bool closed;
  };
  // 100 is not a multiple of 8 (12 * 8 = 96), so 256 stays. 128 is taken and differs from 256, so
  // the driver closes. The last text has the form of the list's own entries: its leading number is
  // read, and as it equals the current setting nothing is closed.
  const Case cases[] = {{"100", 256, false}, {"128", 128, true}, {"256    - 5.33 MS", 256, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    DefaultSettings();
    // A count left over from the case before would make RunSetup report a close that this case did
    // not cause.
    gWinAudio.deviceCount = 0;
    const bool closed = RunSetup([&](HWND dialog) {
      SetDlgItemText(dialog, 4, c.typed);
      return IDOK;
    });
    EXPECT_EQ(gWinAudioSettings.blockFrames, c.frames);
    EXPECT_EQ(closed, c.closed);
    const std::vector<uint8_t> stored = StoredSettings();
    ASSERT_EQ(stored.size(), sizeof(WinAudioSettings));
    // Bytes 24 to 27 hold the block frames. OK saves the record even when the typed text was
    // ignored, so the first case finds 256 here.
    EXPECT_EQ(Little(stored, 24, 4), c.frames);
    EXPECT_FALSE(StoredDevicePrefs().empty());
    CloseWinAudio(false);
  }
}

TEST_F(AudioSetupDialogs, ShowsTheSettingsAndOkStoresTheChecksAndPriorityWhileCancelStoresNothing) {
  gWinAudioSettings.threadPriorityChoice = 0;
  gWinAudioSettings.multiCore = 1;
  gWinAudioSettings.outputPath32 = 0;
  std::vector<std::string> blocks;
  std::string priority, version;
  int32_t blockIndex = -1;
  RunSetup([&](HWND dialog) {
    for (int32_t n = 0; n < int32_t(SendDlgItemMessage(dialog, 4, CB_GETCOUNT, 0, 0)); ++n) {
      char text[64] = {};
      SendDlgItemMessage(dialog, 4, CB_GETLBTEXT, WPARAM(n), LPARAM(text));
      blocks.push_back(text);
    }
    blockIndex = int32_t(SendDlgItemMessage(dialog, 4, CB_GETCURSEL, 0, 0));
    priority = ItemText(dialog, 14);
    version = ItemText(dialog, 13);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 16), 1u);
    // Each click flips a box from the state the dialog opened with, so multiCore goes from 1 to 0
    // and outputPath32 from 0 to 1.
    SendDlgItemMessage(dialog, 15, BM_CLICK, 0, 0);
    SendDlgItemMessage(dialog, 16, BM_CLICK, 0, 0);
    SendDlgItemMessage(dialog, 17, BM_CLICK, 0, 0);
    // The list counts from 0 and the stored choice from 1, so entry 2 is saved as choice 3.
    SendDlgItemMessage(dialog, 14, CB_SETCURSEL, 2, 0);
    return IDOK;
  });
  std::vector<std::string> expected;
  for (int32_t frames : {64, 128, 256, 512, 1024, 2048, 4096}) {
    char text[64];
    std::snprintf(text, sizeof text, "%d    - %.2f MS", frames, 1000.0 * frames / 48000.0);
    expected.push_back(text);
  }
  EXPECT_EQ(blocks, expected);
  // 256 frames, the default, is the third entry after 64 and 128.
  EXPECT_EQ(blockIndex, 2);
  EXPECT_EQ(priority, "Medium High");  // a stored choice 0 shows as 5
  EXPECT_EQ(version, PortAudio().GetVersionText());
  EXPECT_EQ(gWinAudioSettings.outputPath32, 1);
  EXPECT_EQ(gWinAudioSettings.multiCore, 0);
  EXPECT_EQ(gWinAudioSettings.exclusiveMode, 1);
  EXPECT_EQ(gWinAudioSettings.threadPriorityChoice, 3);
  const std::vector<uint8_t> stored = StoredSettings();
  ASSERT_EQ(stored.size(), sizeof(WinAudioSettings));
  EXPECT_EQ(Little(stored, 0, 4), 3);
  EXPECT_EQ(stored[15], 1);
  EXPECT_EQ(stored[20], 1);
  EXPECT_EQ(stored[21], 0);
  CloseWinAudio(false);

  // Taken after the OK run, so the comparison below shows that Cancel drops both the click and the
  // typed 512.
  const WinAudioSettings before = gWinAudioSettings;
  gWinAudio.deviceCount = 0;
  const bool closed = RunSetup([&](HWND dialog) {
    SendDlgItemMessage(dialog, 15, BM_CLICK, 0, 0);
    SetDlgItemText(dialog, 4, "512");
    return IDCANCEL;
  });
  EXPECT_FALSE(closed);
  EXPECT_EQ(std::memcmp(&before, &gWinAudioSettings, sizeof before), 0);
}

TEST_F(AudioSetupDialogs, InputDevicesFollowNoneAndTheOrdinalPicksAmongEqualNames) {
  PaDeviceInfo infos[3] = {};
  infos[0].name = "USB Audio";
  infos[1].name = "Line In";
  infos[2].name = "USB Audio";
  WinAudioInputDevice devices[3] = {{2, &infos[0], 0}, {2, &infos[1], 1}, {2, &infos[2], 2}};
  gWinAudio.inputDevices = devices;
  gWinAudio.inputDeviceCount = 3;
  std::strcpy(gWinAudio.openInputName, "USB Audio");
  struct Case {
    uint16_t ordinal;
    uint8_t inputOff;
    int32_t selected;
  };
  // "None" is entry 0, so device n is entry n + 1. Ordinal 0 picks the first "USB Audio", entry 1;
  // ordinal 1 picks the second, device 2 and so entry 3. With inputOff set, "None" is selected
  // whatever the ordinal says.
  for (const Case& c : {Case{0, 0, 1}, Case{1, 0, 3}, Case{1, 1, 0}}) {
    SCOPED_TRACE(c.ordinal * 10 + c.inputOff);
    gWinAudioSettings.inputDeviceOrdinal = c.ordinal;
    gWinAudioSettings.inputOff = c.inputOff;
    std::vector<std::string> entries;
    int32_t selected = -1;
    RunSetup([&](HWND dialog) {
      for (int32_t n = 0; n < int32_t(SendDlgItemMessage(dialog, 5, CB_GETCOUNT, 0, 0)); ++n) {
        char text[64] = {};
        SendDlgItemMessage(dialog, 5, CB_GETLBTEXT, WPARAM(n), LPARAM(text));
        entries.push_back(text);
      }
      selected = int32_t(SendDlgItemMessage(dialog, 5, CB_GETCURSEL, 0, 0));
      return IDCANCEL;
    });
    EXPECT_EQ(entries, (std::vector<std::string>{"None", "USB Audio", "Line In", "USB Audio"}));
    EXPECT_EQ(selected, c.selected);
  }
}

TEST_F(AudioSetupDialogs, RecordChannelsShowTheInputNamesAndOkStoresThemInTheDevicePrefs) {
  FillWinAudioDriverSlots(&gWinAudioDriver);
  std::strcpy(gWinAudio.openInputName, "Line In");
  gWinAudio.inputChannels = 4;
  gRecordLeftChannel = 0;
  gRecordRightChannel = 1;
  std::vector<std::string> names;
  int32_t left = -1, right = -1;
  RunSetup([&](HWND dialog) {
    for (int32_t n = 0; n < int32_t(SendDlgItemMessage(dialog, 6, CB_GETCOUNT, 0, 0)); ++n) {
      char text[64] = {};
      SendDlgItemMessage(dialog, 6, CB_GETLBTEXT, WPARAM(n), LPARAM(text));
      names.push_back(text);
    }
    left = int32_t(SendDlgItemMessage(dialog, 6, CB_GETCURSEL, 0, 0));
    right = int32_t(SendDlgItemMessage(dialog, 7, CB_GETCURSEL, 0, 0));
    // A list position is the channel number itself, counted from 0: entry 2, shown as "Line In3",
    // is stored as 2.
    SendDlgItemMessage(dialog, 6, CB_SETCURSEL, 2, 0);
    SendDlgItemMessage(dialog, 7, CB_SETCURSEL, 3, 0);
    return IDOK;
  });
  // Form 0 of a channel's name: the input device's name and its number.
  EXPECT_EQ(names, (std::vector<std::string>{"Line In1", "Line In2", "Line In3", "Line In4"}));
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 1);
  EXPECT_EQ(gRecordLeftChannel, 2);
  EXPECT_EQ(gRecordRightChannel, 3);
  const std::vector<uint8_t> stored = StoredDevicePrefs();
  ASSERT_EQ(stored.size(), sizeof(AudioDevicePrefs));
  EXPECT_EQ(Little(stored, 8, 4), 2);
  EXPECT_EQ(Little(stored, 12, 4), 3);
}

TEST_F(AudioSetupDialogs, ControlPanelClosesTheDriverAndOpensTheConfiguredSoundSettings) {
  unsetenv("KESTEL_SOUND_SETTINGS_COMMAND");
  // This has to come before an opener is set, as it checks the result with neither a command nor
  // an opener.
  EXPECT_EQ(OpenSoundSettings(), kErrFileNotFound);  // no desktop default
  int32_t opened = 0;
  // Starts at the value SetUp gives the count, so the -1 seen by the opener shows that the driver
  // was closed before the settings were opened.
  int32_t deviceCountSeen = 0;
  SetSoundSettingsOpener([&] {
    ++opened;
    deviceCountSeen = gWinAudio.deviceCount;
    return noErr;
  });
  RunSetup([&](HWND dialog) {
    SendDlgItemMessage(dialog, 3, BM_CLICK, 0, 0);
    // The button acts at the click, so the settings open even though the dialog is cancelled.
    return IDCANCEL;
  });
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(deviceCountSeen, -1);
}

TEST_F(AudioSetupDialogs, AdvancedSettingsStoreTheAlignmentsOnOkOnly) {
  struct Case {
    int32_t ending;
    int32_t track, trackPackets, midi, midiPackets;
  };
  // Cancel comes first: it expects zeros and no stored record, which would no longer hold once the
  // OK case has saved.
  for (const Case& c : {Case{IDCANCEL, 0, 0, 0, 0}, Case{IDOK, -120, 2, -35, -1}}) {
    SCOPED_TRACE(c.ending);
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
      EXPECT_EQ(templateId, kAdvancedAudio);
      SetDlgItemText(dialog, 3, "-120");
      SetDlgItemText(dialog, 13, "2");
      SetDlgItemText(dialog, 4, "-35");
      SetDlgItemText(dialog, 14, "-1");
      return c.ending;
    });
    RunAdvancedAudioDialog();
    EXPECT_EQ(gAudioDevicePrefs.trackAlignmentSamples, c.track);
    EXPECT_EQ(gAudioDevicePrefs.trackAlignmentPackets, c.trackPackets);
    EXPECT_EQ(gAudioOffsetSetting, c.midi);
    // The one MIDI alignment typed in item 4 ends up in two globals, and in the saved record at
    // both offset 4 and offset 40.
    EXPECT_EQ(gAudioLatencyOffset, c.midi);
    EXPECT_EQ(gAudioDevicePrefs.midiAlignmentPackets, c.midiPackets);
    const std::vector<uint8_t> stored = StoredDevicePrefs();
    if (c.ending == IDCANCEL) {
      EXPECT_TRUE(stored.empty());
      continue;
    }
    ASSERT_EQ(stored.size(), sizeof(AudioDevicePrefs));
    EXPECT_EQ(Little(stored, 0, 4), -120);
    EXPECT_EQ(Little(stored, 4, 4), -35);
    // The packet counts are 16 bits wide and sit side by side; reading 4 bytes here would mix the
    // two.
    EXPECT_EQ(Little(stored, 24, 2), 2);
    EXPECT_EQ(Little(stored, 26, 2), -1);
    EXPECT_EQ(Little(stored, 40, 4), -35);
  }
}

}  // namespace
