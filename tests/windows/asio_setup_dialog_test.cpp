// "ASIO Setup" (dialog 563) over the test driver library, answered like a
// user: the buffer sizes the driver's limits and granularity offer, the
// clock source, the checks and the priority, what OK keeps and writes as
// 'BMID' 3017, what it ignores, and the driver's reset after its control
// panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "audio/devices/asio_driver.h"
#include "audio/devices/audio_device_prefs.h"
#include "audio/devices/audio_drivers.h"
#include "audio/devices/driver_record.h"
#include "docs/preferences_resources.h"
#include "midi/files/setup_record.h"
#include "model/track_outputs.h"
#include "platform/memory.h"
#include "platform/text.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/manager/message.h"
#include "tests/audio/asio_fixture.h"
#include "tests/windows/setup_dialog_fixture.h"

namespace {

// The item numbers used below: 3 opens the driver's control panel, 4 is the buffer size, 5 the
// clock source, 6 and 7 the left and right record channels, 12 the driver's name, 13 its version,
// 14 the priority, 15 the attenuation check, and 16 and 17 the checks for fast start and
// multi-core.
constexpr int32_t kAsioSetup = 563;

// Returns a copy of the stored record, or an empty vector if there is none, which
// CancelStoresNothing relies on. The bytes are copied before the handle is disposed of, since they
// belong to it.
std::vector<uint8_t> StoredAsioSettings() {
  const Handle stored = LoadBmidRecord(kAsioSettingsId);
  if (stored == 0) return {};
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(stored));
  std::vector<uint8_t> out(bytes, bytes + TbHandleSize(stored));
  TbHandleDispose(stored);
  return out;
}

// Puts the bytes together lowest first, whatever the byte order of the machine: 00 01 00 00 gives
// 256. The offset is not checked, so callers assert the record's size first.
int32_t Little32(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t(bytes[offset + i]) << (8 * i);
  return int32_t(value);
}

std::vector<std::string> ComboEntries(HWND dialog, int32_t item) {
  std::vector<std::string> entries;
  for (int32_t n = 0; n < int32_t(SendDlgItemMessage(dialog, item, CB_GETCOUNT, 0, 0)); ++n) {
    // CB_GETLBTEXT is not told the size of the buffer, so an entry must fit in 128 bytes with its
    // terminating zero.
    char text[128] = {};
    SendDlgItemMessage(dialog, item, CB_GETLBTEXT, WPARAM(n), LPARAM(text));
    entries.push_back(text);
  }
  return entries;
}

// Gives -1 (CB_ERR) when no entry is selected.
int32_t ComboSelection(HWND dialog, int32_t item) {
  return int32_t(SendDlgItemMessage(dialog, item, CB_GETCURSEL, 0, 0));
}

// The text the dialog must show for a size, with the block's length in milliseconds: 256 frames at
// 48000 give "256    - 5.33 MS".
std::string BufferText(int32_t frames, double rate) {
  char text[64];
  std::snprintf(text, sizeof text, "%d    - %.2f MS", frames, 1000.0 * frames / rate);
  return text;
}

// The sizes the rule gives for the driver's limits, each once: doubling
// from the minimum for granularity -1; else steps from the minimum (64 for
// granularity 1, the maximum / 32 for a step below 128), a start of at least
// 64 after the first for granularity 1, limited to the maximum and rounded
// down onto the granularity from the minimum.
std::vector<int32_t> ExpectedSizes(int32_t minimum, int32_t maximum, int32_t granularity) {
  std::vector<int32_t> sizes;
  if (granularity == -1) {
    // Limits of 64 and 2048 give 64, 128, 256, 512, 1024 and 2048. The 64-bit counter keeps the
    // last doubling from overflowing near the top of int32_t, and the limit of 32 entries also
    // ends the loop for a minimum of 0.
    for (int64_t frames = minimum; frames <= maximum && sizes.size() < 32; frames *= 2)
      sizes.push_back(int32_t(frames));
    return sizes;
  }
  // A small step is replaced by 1/32 of the largest power of two within the maximum, so that about
  // 32 entries span the range: a maximum of 8192 turns a step of 32 into 256.
  int32_t step = granularity == 1 ? 64 : granularity;
  if (step < 128) {
    int32_t power = 1;
    while (power * 2 <= maximum) power *= 2;
    // Below 32 the division would give a step of 0, so the old step stays.
    if (power >= 32) step = power / 32;
  }
  for (int32_t n = 0; n < 32; ++n) {
    // With minimum 32, maximum 2048 and granularity 1 the first entry is 32 and the second is 64 +
    // 64 = 128, so 64 itself is not offered; n = 31 reaches 2048.
    const int32_t start = granularity == 1 && n >= 1 ? std::max(minimum, 64) : minimum;
    const int32_t unlimited = start + n * step;
    int32_t frames = std::min(unlimited, maximum);
    // With minimum 64, granularity 64 and a step of 32, the second value 96 is rounded down to 64
    // again and dropped as a repeat on the next line; the third gives 128.
    if (granularity > 1) frames -= (frames - minimum) % granularity;
    if (sizes.empty() || sizes.back() != frames) sizes.push_back(frames);
    // Tests the value before limiting and rounding, as rounding may leave frames below the
    // maximum. The loop can also run out first: from 96 in steps of 256 the 32nd entry is 8032,
    // and 8192 is not offered.
    if (unlimited >= maximum) break;
  }
  return sizes;
}

// Each test runs against the test driver library, registered under kAsioTestName. Open starts the
// ASIO side with a given control text, and Run shows the dialog and lets a function act as the
// user. The settings are globals, so SetUp gives the ones used here known values.
class AsioSetupDialog : public SetupDialogFixture {
 protected:
  void SetUp() override {
    SetupDialogFixture::SetUp();
    OpenAsioTestLibrary(&library_);
    ResetAsioHost(256);
    RegisterAsioLibrary(kAsioTestName, kAsioTestClass, kAsioTestName, AsioTestLibraryPath());
    savedType_ = gAudioDeviceType;
    gAudioSampleRate = 48000.0f;
    gRecordBitDepth = 16;
    gRecordLeftChannel = 0;
    gRecordRightChannel = 1;
    gAudioDevicePrefs = {};
  }
  void TearDown() override {
    ResetAsioHost(256);
    UnregisterAsioLibrary(kAsioTestName);
    gAudioDeviceType = savedType_;
    // The library is closed only after the host has been reset and the driver unregistered, as its
    // code must stay loaded while anything could still call it.
    if (library_.handle != nullptr) dlclose(library_.handle);
    SetupDialogFixture::TearDown();
  }
  // Sets the ASIO machinery up with the test driver as the device.
  OSErr Open(const std::string& control) {
    // The control text describes the driver's limits, rates, channels and clocks, so it has to be
    // written before InstallAsioCallbacks brings the driver up.
    WriteAsioControl(control);
    gAudioDeviceType = kDeviceTypeAsio;
    std::snprintf(gAsioSettings.driverName, sizeof gAsioSettings.driverName, "%s", kAsioTestName);
    // The settings hold the driver's name as a C string, but the call takes it as a Pascal string.
    Str255 name;
    TbStringCopyCToPascal(kAsioTestName, name);
    return InstallAsioCallbacks(name);
  }
  // Runs dialog 563 with the answer; the context it ended with.
  DialogContext Run(std::function<int32_t(HWND)> answer) {
    // Counts the dialogs, so that a run that shows none fails here instead of passing with an
    // answer that was never called.
    int32_t shown = 0;
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
      EXPECT_EQ(templateId, kAsioSetup);
      ++shown;
      return answer(dialog);
    });
    DialogContext context{};
    context.words[kAsioSetupChangedWord] = 0;
    // Returns only when the dialog has been answered, so the answer may safely refer to locals of
    // the test.
    gAsioDriver.RunSetupDialog(&context);
    EXPECT_EQ(shown, 1);
    return context;
  }
  AsioTestLibrary library_;
  int32_t savedType_ = 0;
};

TEST_F(AsioSetupDialog, BufferSizesFollowTheDriversLimitsAndGranularity) {
  struct Case {
    int32_t minimum, maximum, preferred, granularity;
  };
  // Each case takes another path through ExpectedSizes: doubling, granularity 1, a step that falls
  // below the granularity, a step that is raised, and one of 128 that is used as it is.
  const Case cases[] = {{64, 2048, 256, -1}, {32, 2048, 256, 1}, {64, 1024, 256, 64}, {96, 8192, 352, 32},
                        {64, 4096, 512, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.granularity);
    ResetAsioHost(c.preferred);
    char control[96];
    std::snprintf(control, sizeof control, "buffer %d %d %d %d\nrates 48000\n", c.minimum, c.maximum, c.preferred,
                  c.granularity);
    ASSERT_EQ(Open(control), noErr);
    std::vector<std::string> entries, texts;
    int32_t selected = -1;
    // The entries must be read while the dialog is open; Cancel then ends it without storing a
    // choice.
    Run([&](HWND dialog) {
      entries = ComboEntries(dialog, 4);
      selected = ComboSelection(dialog, 4);
      return IDCANCEL;
    });
    const std::vector<int32_t> sizes = ExpectedSizes(c.minimum, c.maximum, c.granularity);
    for (int32_t frames : sizes) texts.push_back(BufferText(frames, 48000.0));
    EXPECT_EQ(entries, texts);
    const auto at = std::find(sizes.begin(), sizes.end(), c.preferred);
    // In the last case the sizes run 64, 192, 320, 448, 576, so the preferred 512 is not among
    // them and nothing may be selected. In the case before, 352 is the second entry.
    EXPECT_EQ(selected, at == sizes.end() ? -1 : int32_t(at - sizes.begin())) << "the block frames are selected";
  }
}

TEST_F(AsioSetupDialog, TheDialogTakesTheRateChosenSinceTheDriverOpened) {
  gAudioSampleRate = 44100.0f;
  ASSERT_EQ(Open("buffer 64 256 128 -1\nrates 44100 48000\n"), noErr);
  ASSERT_EQ(gAsio.rate, 44100.0);
  // Only the global rate changes here. The driver still runs at 44100 until the dialog is opened.
  gAudioSampleRate = 48000.0f;
  std::vector<std::string> entries;
  Run([&](HWND dialog) {
    entries = ComboEntries(dialog, 4);
    return IDCANCEL;
  });
  EXPECT_EQ(gAsio.rate, 48000.0);
  EXPECT_EQ(gAsioDriver.sampleRate, 48000.0f);
  // The lengths show which rate was used: 128 frames are 2.67 ms at 48000 but would be 2.90 ms at
  // 44100.
  EXPECT_EQ(entries, (std::vector<std::string>{BufferText(64, 48000.0), BufferText(128, 48000.0),
                                               BufferText(256, 48000.0)}));
}

TEST_F(AsioSetupDialog, OkKeepsABufferSizeOnlyWithinTheLimitsAndAsAMultipleOfEight) {
  struct Case {
    const char* typed;
    int32_t frames;
  };
  // 100 is no multiple of 8; 40 lies below the minimum, 4096 above the maximum.
  const Case cases[] = {{"100", 256}, {"40", 256}, {"4096", 256}, {"128", 128}, {"1024    - 21.33 MS", 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ResetAsioHost(256);
    ASSERT_EQ(Open("buffer 64 2048 256 -1\nrates 48000\nlatency 0 0\n"), noErr);
    ASSERT_EQ(gAsio.outputLatency, 256) << "no latency reported: the block, as the driver is output-ready";
    // The buffers are made again only for a new size: then the latencies
    // are fetched again.
    library_.setLatencies(11, 22);
    Run([&](HWND dialog) {
      SetDlgItemText(dialog, 4, c.typed);
      return IDOK;
    });
    EXPECT_EQ(gAsioSettings.blockFrames, c.frames);
    const bool remade = c.frames != 256;
    EXPECT_EQ(gAsio.outputLatency, remade ? 22 : 256);
    EXPECT_NE(gAsio.bufferInfo, nullptr);
    ASSERT_NE(library_.buffer(0, 0, 0), nullptr) << "the driver holds buffers again";
    const std::vector<uint8_t> stored = StoredAsioSettings();
    ASSERT_EQ(stored.size(), sizeof(AsioSettings));
    // The block size lies at offset 24 of the stored record.
    EXPECT_EQ(Little32(stored, 24), c.frames);
  }
}

TEST_F(AsioSetupDialog, OkStoresClockChecksAndPriorityAndBmid3017ReadsBackByteForByte) {
  ASSERT_EQ(Open("buffer 64 2048 256 -1\nrates 48000\nchannels 4 2\nclock Internal\nclock Word Clock\nclock ADAT\n"),
            noErr);
  // Each value differs from what the answer below chooses, so a setting that OK failed to take
  // over would show. stopPauseTicks is not touched in the dialog and must come through unchanged.
  gAsioSettings.threadPriority = 0;
  gAsioSettings.attenuateOutputs = 1;
  gAsioSettings.fastStart = 0;
  gAsioSettings.multiCore = 0;
  gAsioSettings.stopPauseTicks = 3;
  std::vector<std::string> clocks, lefts;
  int32_t clockSelected = -1, leftSelected = -1, rightSelected = -1;
  std::string driver, version, priority;
  bool attenuateShown = false;
  const DialogContext context = Run([&](HWND dialog) {
    clocks = ComboEntries(dialog, 5);
    clockSelected = ComboSelection(dialog, 5);
    lefts = ComboEntries(dialog, 6);
    leftSelected = ComboSelection(dialog, 6);
    rightSelected = ComboSelection(dialog, 7);
    driver = ItemText(dialog, 12);
    version = ItemText(dialog, 13);
    priority = ItemText(dialog, 14);
    attenuateShown = IsDlgButtonChecked(dialog, 15) == 1;
    // The selections count from 0: the third clock is "ADAT", and channels 2 and 3 are "In 3" and
    // "In 4".
    SendDlgItemMessage(dialog, 5, CB_SETCURSEL, 2, 0);
    SendDlgItemMessage(dialog, 6, CB_SETCURSEL, 2, 0);
    SendDlgItemMessage(dialog, 7, CB_SETCURSEL, 3, 0);
    SendDlgItemMessage(dialog, 14, CB_SETCURSEL, 2, 0);
    // A click toggles the check, so 15 goes from on to off, and 16 and 17 from off to on.
    SendDlgItemMessage(dialog, 15, BM_CLICK, 0, 0);
    SendDlgItemMessage(dialog, 16, BM_CLICK, 0, 0);
    SendDlgItemMessage(dialog, 17, BM_CLICK, 0, 0);
    return IDOK;
  });
  EXPECT_EQ(clocks, (std::vector<std::string>{"Internal", "Word Clock", "ADAT"}));
  EXPECT_EQ(clockSelected, 0);
  EXPECT_EQ(lefts, (std::vector<std::string>{"In 1", "In 2", "In 3", "In 4"}));
  EXPECT_EQ(leftSelected, 0);
  EXPECT_EQ(rightSelected, 1);
  EXPECT_EQ(driver, "Kestel Test Driver");
  EXPECT_EQ(version, "3");
  EXPECT_EQ(priority, "Medium High") << "a stored choice 0 shows as 5";
  EXPECT_TRUE(attenuateShown);
  // The flag is 1 after OK; CancelStoresNothing expects 0.
  EXPECT_EQ(context.flags[0], 1);

  EXPECT_EQ(library_.clockIndex(), 2);
  EXPECT_EQ(gAsioSettings.clockSource.index, 2);
  EXPECT_STREQ(gAsioSettings.clockSource.name, "ADAT");
  EXPECT_EQ(gRecordLeftChannel, 2);
  EXPECT_EQ(gRecordRightChannel, 3);
  // The stored priority counts from 1 and the list from 0, so entry 2 is kept as 3. That leaves 0
  // free for a choice not yet made.
  EXPECT_EQ(gAsioSettings.threadPriority, 3);
  EXPECT_EQ(gAsioSettings.attenuateOutputs, 0);
  EXPECT_EQ(gAsioSettings.multiCore, 1);
  // Only the lowest bit is compared, here and in the stored bytes.
  EXPECT_EQ(gAsioSettings.fastStart & 1, 1);
  char deviceName[256];
  TbStringCopyPascalToC(gAudioDeviceName, deviceName);
  EXPECT_STREQ(deviceName, kAsioTestName) << "the device preferences follow the driver";

  // 'BMID' 3017 at its offsets, and read back by the next start.
  const std::vector<uint8_t> stored = StoredAsioSettings();
  ASSERT_EQ(stored.size(), 140u);
  // Spelled out by offset, as a comparison through the struct would not notice a field that moved.
  // The clock source starts at 92 with its name 16 bytes in, at 108, and the record ends at 140.
  EXPECT_EQ(Little32(stored, 0), 3);
  EXPECT_EQ(stored[5], 1);
  EXPECT_EQ(stored[20], 0);
  EXPECT_EQ(stored[21] & 1, 1);
  EXPECT_EQ(stored[22], 3);
  EXPECT_EQ(Little32(stored, 24), 256);
  EXPECT_STREQ(reinterpret_cast<const char*>(&stored[28]), kAsioTestName);
  EXPECT_EQ(Little32(stored, 92), 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(&stored[92 + 16]), "ADAT");
  const AsioSettings saved = gAsioSettings;
  // Wiping the settings makes sure that a match below can come only from the stored record. The
  // device type is moved off ASIO as well.
  gAsioSettings = AsioSettings{};
  gAudioDeviceType = kDeviceTypeWinAudio;
  const uint8_t noName[1] = {0};
  EXPECT_EQ(InitAsioDriver(noName), noErr);
  // Compares the whole struct, so fields without an expectation of their own are covered too.
  EXPECT_EQ(std::memcmp(&gAsioSettings, &saved, sizeof saved), 0);
}

TEST_F(AsioSetupDialog, CancelStoresNothing) {
  ASSERT_EQ(Open("buffer 64 2048 256 -1\nrates 48000\nclock Internal\nclock ADAT\n"), noErr);
  gAsioSettings.threadPriority = 5;
  const AsioSettings before = gAsioSettings;
  const DialogContext context = Run([&](HWND dialog) {
    // Changes the size, the clock, the priority and two checks, so that anything applied before OK
    // would be caught by the comparison below.
    SetDlgItemText(dialog, 4, "512");
    SendDlgItemMessage(dialog, 5, CB_SETCURSEL, 1, 0);
    SendDlgItemMessage(dialog, 14, CB_SETCURSEL, 0, 0);
    SendDlgItemMessage(dialog, 15, BM_CLICK, 0, 0);
    SendDlgItemMessage(dialog, 17, BM_CLICK, 0, 0);
    return IDCANCEL;
  });
  EXPECT_EQ(context.flags[0], 0);
  EXPECT_EQ(std::memcmp(&before, &gAsioSettings, sizeof before), 0);
  // The driver's own clock must not have been switched either, which the settings alone would not
  // show.
  EXPECT_EQ(library_.clockIndex(), 0);
  EXPECT_TRUE(StoredAsioSettings().empty());
}

TEST_F(AsioSetupDialog, TheControlPanelResetsTheDriverAndTheDialogShowsItAnew) {
  ASSERT_EQ(Open("buffer 64 2048 256 -1\nrates 48000\n"), noErr);
  std::string before, after;
  // Taken as a starting value, so the check below does not depend on the count being 0 when the
  // test begins.
  const int32_t panels = library_.controlPanels();
  const DialogContext context = Run([&](HWND dialog) {
    before = ItemText(dialog, 12);
    SendDlgItemMessage(dialog, 4, CB_SETCURSEL, 2, 0);  // 256 is shown
    // What the user changes in the driver's own panel.
    WriteAsioControl("name Changed In Its Panel\nbuffer 64 2048 128 -1\nrates 48000\n");
    // The driver's new name and preferred size are already written, so they are what the reopened
    // driver reports after the reset.
    SendDlgItemMessage(dialog, 3, BM_CLICK, 0, 0);
    EXPECT_EQ(library_.controlPanels(), panels + 1);
    // The reset is served before the next message the dialog gets.
    SendMessage(dialog, WM_USER, 0, 0);
    after = ItemText(dialog, 12);
    return IDCANCEL;
  });
  EXPECT_EQ(before, "Kestel Test Driver");
  EXPECT_EQ(after, "Changed In Its Panel");
  EXPECT_NE(context.words[kAsioSetupChangedWord], 0u);
  // The block word keeps 256 although the driver now prefers 128.
  EXPECT_EQ(context.words[kAsioSetupBlockWord], 256u) << "the size that was shown";
  // The request has been served and cleared, and the driver is open again under the same name.
  EXPECT_EQ(gAsio.resetRequest.load(), 0);
  EXPECT_STREQ(gAsio.openName, kAsioTestName);
  EXPECT_NE(gAsio.driver, nullptr);
}

TEST_F(AsioSetupDialog, RunsOnlyWhileTheAsioMachineryIsSetUp) {
  ASSERT_EQ(Open("rates 48000\n"), noErr);
  CloseAsioDevice();
  int32_t shown = 0;
  // Installs its own hook instead of using Run, which expects the dialog to be shown once.
  AnswerLiveDialogs([&](int32_t, HWND) {
    ++shown;
    return IDCANCEL;
  });
  DialogContext context{};
  // With the device closed, the call must return without showing a dialog.
  gAsioDriver.RunSetupDialog(&context);
  EXPECT_EQ(shown, 0);
}

}  // namespace
