// "Audio Setup" (dialog 140) answered like a user, over a private JACK
// server (48 kHz, 256 frames) and the ASIO test driver library: the device
// lists and choices of both drivers, the rates and bit depths each offers,
// the fall-back to Windows audio when no ASIO driver is left, "Rescan
// Devices" while the song plays, and what OK stores and Cancel does not.
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "audio/devices/asio_driver.h"
#include "audio/devices/audio_device_choice.h"
#include "audio/devices/audio_device_prefs.h"
#include "audio/devices/device_notification.h"
#include "audio/devices/win_audio_driver.h"
#include "midi/ports/midi_settings.h"
#include "model/current_state.h"
#include "model/track_outputs.h"
#include "platform/memory.h"
#include "platform/portaudio_host.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/time.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/manager/paint.h"
#include "tests/audio/asio_fixture.h"
#include "tests/audio/engine_song.h"
#include "tests/windows/setup_dialog_fixture.h"
#include "tests/audio/win_audio_jack_fixture.h"
#include "tests/support/preferences_part.h"
#include "tests/support/wait_until.h"
#include "tests/ui/dialog_fixture.h"
#include "windows/audio_setup_dialogs.h"

namespace {

constexpr int32_t kAudioSetup = 140;
constexpr int32_t kRateItem = 17, kBitsItem = 18, kWinItem = 19, kAsioItem = 20, kWinRadio = 23, kAsioRadio = 24,
                  kRescanItem = 28, kToleranceItem = 10;
constexpr const char* kJackEntry = "JACK Audio Connection Kit - system";

std::vector<std::string> Entries(HWND dialog, int32_t item) {
  std::vector<std::string> out;
  for (int32_t n = 0; n < int32_t(SendDlgItemMessage(dialog, item, CB_GETCOUNT, 0, 0)); ++n) {
    char text[256] = {};
    SendDlgItemMessage(dialog, item, CB_GETLBTEXT, WPARAM(n), LPARAM(text));
    out.push_back(text);
  }
  return out;
}

int32_t Selected(HWND dialog, int32_t item) { return int32_t(SendDlgItemMessage(dialog, item, CB_GETCURSEL, 0, 0)); }

int32_t IndexOf(const std::vector<std::string>& entries, const std::string& wanted) {
  for (size_t n = 0; n < entries.size(); ++n)
    if (entries[n] == wanted) return int32_t(n);
  return -1;
}

// What a user's choice in a combo box tells the dialog.
void Choose(HWND dialog, int32_t item, int32_t index) {
  SendDlgItemMessage(dialog, item, CB_SETCURSEL, WPARAM(index), 0);
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(item, CBN_SELCHANGE), LPARAM(GetDlgItem(dialog, item)));
}

// The PortAudio devices with outputs as the dialog lists them: every host
// API but DirectSound and MME, "host API - device".
std::vector<std::string> ExpectedDevices() {
  std::vector<std::string> out;
  for (PaDeviceIndex i = 0; i < PortAudio().GetDeviceCount(); ++i) {
    const PaDeviceInfo* info = PortAudio().GetDeviceInfo(i);
    const PaHostApiInfo* host = info != nullptr ? PortAudio().GetHostApiInfo(info->hostApi) : nullptr;
    if (host == nullptr || info->maxOutputChannels <= 0 || host->type == paDirectSound || host->type == paMME)
      continue;
    out.push_back(std::string(host->name) + " - " + info->name);
  }
  return out;
}

// A driver's rates as the dialog shows them: whole rates as "%d", others
// with four decimals; its fallback rate alone when it names none.
std::vector<std::string> ExpectedRates(AudioDriverOps* driver) {
  SampleRateList list{};
  driver->GetSampleRates(&list);
  std::vector<float> rates;
  if (list.rates != 0) {
    const auto* stored = static_cast<const float*>(TbHandleDeref(list.rates));
    rates.assign(stored, stored + list.count);
    TbHandleDispose(list.rates);
  }
  if (rates.empty()) rates.push_back(list.fallbackRate);
  std::vector<std::string> out;
  for (float rate : rates) {
    char text[32];
    if (float(int64_t(rate)) == rate)
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(rate));
    else
      std::snprintf(text, sizeof text, "%.4f", double(rate));
    out.push_back(text);
  }
  return out;
}

std::vector<std::string> ExpectedBitDepths(AudioDriverOps* driver) {
  BitDepthList list{};
  driver->GetBitDepths(&list);
  std::vector<std::string> out;
  if (list.depths != 0) {
    const auto* depths = static_cast<const int16_t*>(TbHandleDeref(list.depths));
    for (int32_t n = 0; n < list.count; ++n) out.push_back(std::to_string(depths[n]));
    TbHandleDispose(list.depths);
  }
  if (out.empty()) out.push_back("16");
  return out;
}

std::vector<uint8_t> StoredDevicePrefs(const char* device) {
  Str255 name;
  TbStringCopyCToPascal(device, name);
  return StoredNamedBytes(kAudioDevicePrefsType, name);
}

int32_t Little32(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t(bytes[offset + i]) << (8 * i);
  return int32_t(value);
}

float LittleFloat(const std::vector<uint8_t>& bytes, size_t offset) {
  const uint32_t bits = uint32_t(Little32(bytes, offset));
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string DeviceName() {
  char name[256];
  TbStringCopyPascalToC(gAudioDeviceName, name);
  return name;
}

// Counts the clients of one name that register on the running server, as
// the server reports them to a client of the test's own: on that client's
// thread, in the server's order.
class JackRegistrations {
 public:
  explicit JackRegistrations(std::string name) : name_(std::move(name)) {
    client_ = jack_client_open("kestel-test-registrations", JackNoStartServer, nullptr);
    if (client_ == nullptr) return;
    if (jack_set_client_registration_callback(client_, OnRegistration, this) != 0 || jack_activate(client_) != 0) {
      jack_client_close(client_);
      client_ = nullptr;
    }
  }
  ~JackRegistrations() {
    if (client_ == nullptr) return;
    jack_deactivate(client_);
    jack_client_close(client_);
  }
  JackRegistrations(const JackRegistrations&) = delete;
  JackRegistrations& operator=(const JackRegistrations&) = delete;
  bool listening() const { return client_ != nullptr; }
  // The registrations of the name up to now, or -1: a client opened now is
  // reported after every registration before it.
  int Settled() {
    const int markers = markers_.load();
    jack_client_t* marker = jack_client_open(kMarker, JackNoStartServer, nullptr);
    if (marker == nullptr) return -1;
    jack_client_close(marker);
    return WaitUntil([&] { return markers_.load() > markers; }) ? count_.load() : -1;
  }

 private:
  static constexpr const char* kMarker = "kestel-test-marker";
  static void OnRegistration(const char* name, int registered, void* argument) {
    auto* self = static_cast<JackRegistrations*>(argument);
    if (registered == 0) return;
    if (self->name_ == name) ++self->count_;
    if (std::strcmp(name, kMarker) == 0) ++self->markers_;
  }

  std::string name_;
  jack_client_t* client_ = nullptr;
  std::atomic<int> count_{0}, markers_{0};
};

class AudioSetupDialog : public SetupDialogFixture {
 protected:
  // One server for every case: the cases leave nothing on it (each closes
  // its devices), and every start is a JACK client opened and closed.
  static void SetUpTestSuite() {
    SetupDialogFixture::SetUpTestSuite();
    if (PrivateJackServer::Installed()) serverStarted_ = server_.Start("kestel-setup-");
  }
  static void TearDownTestSuite() {
    server_.Stop();
    SetupDialogFixture::TearDownTestSuite();
  }
  void SetUp() override {
    SetupDialogFixture::SetUp();
    // Closing a device waits out its callback in real sleeps.
    TimeUseVirtualClock(false);
    if (!PrivateJackServer::Installed()) GTEST_SKIP() << "jackd is not installed";
    ASSERT_TRUE(serverStarted_);
    StoreJackSettings("system", "system");
    ResetAsioHost(256);
    UnregisterAsioLibrary(kAsioTestName);
    gAudioDeviceType = kDeviceTypeWinAudio;
    TbStringCopyCToPascal("system", gAudioDeviceName);
    gAudioSampleRate = 48000.0f;
    gWinAudioDriver.sampleRate = 0.0f;
    gRecordBitDepth = 16;
    gAudioInputBits = 0;
    gAudioDevicePrefs = {};
    gDefaultDeviceType = 0;
    gDefaultPort = 0;
    gRecordSetupFormat = 0;
    gPlaying = 0;
    gEngineError.store(0);
    gDeviceRecheckDeadline.store(0);
    ClearTransportRequestBits(kTransportStop);
    // Both drivers answered at start-up: Windows audio first, then ASIO.
    savedActive_ = gActiveAudioDrivers;
    gAsioDriver.next = nullptr;
    gWinAudioDriver.next = &gAsioDriver;
    gActiveAudioDrivers = &gWinAudioDriver;
  }
  void TearDown() override {
    gActiveAudioDrivers = savedActive_;
    gWinAudioDriver.next = gAsioDriver.next = nullptr;
    gPlaying = 0;
    CloseAsioDevice();
    UnregisterAsioLibrary(kAsioTestName);
    CloseWinAudio(false);
    SetupDialogFixture::TearDown();
  }
  // Runs dialog 140 with the answer (for it, not for dialogs it opens);
  // whether the set-up changed.
  bool RunSetup(std::function<int32_t(HWND)> answer) {
    AnswerLiveDialog(kAudioSetup, std::move(answer));
    return RunAudioSetupDialog();
  }
  void RegisterTestDriver(const std::string& control) {
    WriteAsioControl(control);
    RegisterAsioLibrary(kAsioTestName, kAsioTestClass, kAsioTestName, AsioTestLibraryPath());
  }

  static inline PrivateJackServer server_;
  static inline bool serverStarted_ = false;
  AudioDriverOps* savedActive_ = nullptr;
};

TEST_F(AudioSetupDialog, ShowsTheOpenJackDeviceWithItsRatesAndBitDepthsAndOkStoresTheSetup) {
  ASSERT_EQ(InitWinAudioDriver(P("system").data()), noErr);
  const std::vector<std::string> rates = ExpectedRates(&gWinAudioDriver);
  const std::vector<std::string> depths = ExpectedBitDepths(&gWinAudioDriver);
  ASSERT_EQ(rates, std::vector<std::string>{"48000"});  // the server's one rate
  const int32_t chosenBits = IndexOf(depths, "24");
  ASSERT_GE(chosenBits, 0);
  std::vector<std::string> devices, shownRates, shownDepths;
  int32_t device = -1, rate = -1, bits = -1;
  std::string tolerance;
  bool windowsChecked = false;
  const bool changed = RunSetup([&](HWND dialog) {
    devices = Entries(dialog, kWinItem);
    device = Selected(dialog, kWinItem);
    shownRates = Entries(dialog, kRateItem);
    rate = Selected(dialog, kRateItem);
    shownDepths = Entries(dialog, kBitsItem);
    bits = Selected(dialog, kBitsItem);
    tolerance = ItemText(dialog, kToleranceItem);
    windowsChecked = IsDlgButtonChecked(dialog, kWinRadio) == 1 && IsDlgButtonChecked(dialog, kAsioRadio) == 0;
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kAsioItem)));  // no ASIO driver
    // KESTEL_PICTURES_DIR names a folder to keep the dialog's picture in
    // (the README's is made so).
    if (const char* keep = std::getenv("KESTEL_PICTURES_DIR"))
      EXPECT_TRUE(WinWritePng(dialog, (std::string(keep) + "/audio-setup.png").c_str()));
    SendDlgItemMessage(dialog, kBitsItem, CB_SETCURSEL, WPARAM(chosenBits), 0);
    return IDOK;
  });
  EXPECT_EQ(devices, ExpectedDevices());
  EXPECT_EQ(device, IndexOf(devices, kJackEntry));
  EXPECT_EQ(shownRates, rates);
  EXPECT_EQ(rate, 0);
  EXPECT_EQ(shownDepths, depths);
  EXPECT_EQ(bits, IndexOf(depths, "16"));
  EXPECT_EQ(tolerance, "1");
  EXPECT_TRUE(windowsChecked);

  EXPECT_TRUE(changed);
  EXPECT_EQ(gRecordBitDepth, 24);
  EXPECT_EQ(gAudioSampleRate, 48000.0f);
  EXPECT_EQ(gDefaultDeviceType, kDeviceTypeWinAudio);
  EXPECT_EQ(gDefaultPort, gWinAudioDriver.defaultOutputPair);
  EXPECT_EQ(gRecordSetupFormat, 2);
  EXPECT_EQ(gAsio.resetNeeded, 1);
  EXPECT_TRUE(TransportRequestHas(kTransportStop));
  const std::vector<uint8_t> prefs = StoredDevicePrefs("system");
  ASSERT_EQ(prefs.size(), sizeof(AudioDevicePrefs));
  EXPECT_EQ(Little32(prefs, 32), 24);
  EXPECT_EQ(LittleFloat(prefs, 36), 48000.0f);
  EXPECT_EQ(gWinAudio.openOutputName, std::string("system"));  // the device stays open
}

TEST_F(AudioSetupDialog, CancelStoresNothing) {
  ASSERT_EQ(InitWinAudioDriver(P("system").data()), noErr);
  const std::vector<std::string> depths = ExpectedBitDepths(&gWinAudioDriver);
  const bool changed = RunSetup([&](HWND dialog) {
    SendDlgItemMessage(dialog, kBitsItem, CB_SETCURSEL, WPARAM(depths.size() - 1), 0);
    return IDCANCEL;
  });
  EXPECT_FALSE(changed);
  EXPECT_EQ(gRecordBitDepth, 16);
  EXPECT_EQ(gDefaultDeviceType, 0);
  EXPECT_EQ(gRecordSetupFormat, 0);
  EXPECT_FALSE(TransportRequestHas(kTransportStop));
  EXPECT_TRUE(StoredDevicePrefs("system").empty());
  EXPECT_TRUE(StoredBmidBytes(kAsioSettingsId).empty());
}

TEST_F(AudioSetupDialog, ChoosingTheAsioDriverOpensItInPlaceOfTheWindowsDeviceAndOkStoresItsSettings) {
  ASSERT_EQ(InitWinAudioDriver(P("system").data()), noErr);
  // One rate that is not whole: it shows with four decimals.
  RegisterTestDriver("channels 2 2\nrates 44100 11127.27\n");
  std::vector<std::string> drivers, shownRates, shownDepths, expectedRates, expectedDepths;
  bool asioChecked = false;
  std::string windowsOpen = "not seen";
  const bool changed = RunSetup([&](HWND dialog) {
    drivers = Entries(dialog, kAsioItem);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kAsioItem)));
    SendDlgItemMessage(dialog, kAsioRadio, BM_CLICK, 0, 0);
    windowsOpen = gWinAudio.openOutputName;
    shownRates = Entries(dialog, kRateItem);
    shownDepths = Entries(dialog, kBitsItem);
    expectedRates = ExpectedRates(&gAsioDriver);
    expectedDepths = ExpectedBitDepths(&gAsioDriver);
    asioChecked = IsDlgButtonChecked(dialog, kAsioRadio) == 1 && IsDlgButtonChecked(dialog, kWinRadio) == 0;
    return IDOK;
  });
  EXPECT_EQ(drivers, std::vector<std::string>{kAsioTestName});
  EXPECT_EQ(windowsOpen, "");  // opening ASIO closed the Windows device
  EXPECT_EQ(expectedRates, (std::vector<std::string>{"11127.2695", "44100"}));
  EXPECT_EQ(shownRates, expectedRates);
  EXPECT_EQ(shownDepths, expectedDepths);
  EXPECT_TRUE(asioChecked);

  EXPECT_TRUE(changed);
  EXPECT_EQ(gAudioDeviceType, kDeviceTypeAsio);
  EXPECT_EQ(std::string(gAsio.openName), kAsioTestName);
  EXPECT_EQ(DeviceName(), kAsioTestName);
  EXPECT_EQ(gDefaultDeviceType, kDeviceTypeAsio);
  EXPECT_EQ(gRecordSetupFormat, 2);
  const std::vector<uint8_t> settings = StoredBmidBytes(kAsioSettingsId);
  ASSERT_EQ(settings.size(), sizeof(AsioSettings));
  EXPECT_STREQ(reinterpret_cast<const char*>(settings.data() + offsetof(AsioSettings, driverName)), kAsioTestName);
  EXPECT_EQ(StoredDevicePrefs(kAsioTestName).size(), sizeof(AudioDevicePrefs));
}

TEST_F(AudioSetupDialog, ChoosingTheJackDeviceClosesAsioOpensItAndSavesItEvenOnCancel) {
  RegisterTestDriver("channels 2 2\n");
  gAudioDeviceType = kDeviceTypeAsio;
  ASSERT_EQ(InstallAsioCallbacks(P("").data()), noErr);
  ASSERT_EQ(SelectAsioDriver(kAsioTestName), noErr);
  TbStringCopyCToPascal(kAsioTestName, gAudioDeviceName);
  bool windowsChecked = false;
  std::string asioOpen = "not seen";
  const bool changed = RunSetup([&](HWND dialog) {
    EXPECT_EQ(IsDlgButtonChecked(dialog, kAsioRadio), 1u);
    const int32_t jack = IndexOf(Entries(dialog, kWinItem), kJackEntry);
    EXPECT_GE(jack, 0);
    Choose(dialog, kWinItem, jack);
    asioOpen = gAsio.openName;
    windowsChecked = IsDlgButtonChecked(dialog, kWinRadio) == 1;
    return IDCANCEL;
  });
  EXPECT_TRUE(changed);
  EXPECT_EQ(asioOpen, "");
  EXPECT_TRUE(windowsChecked);
  EXPECT_EQ(gAudioDeviceType, kDeviceTypeWinAudio);
  EXPECT_EQ(gWinAudio.openOutputName, std::string("system"));
  EXPECT_EQ(DeviceName(), "system");
  const std::vector<uint8_t> stored = StoredBmidBytes(kWinAudioSettingsId);
  ASSERT_EQ(stored.size(), sizeof(WinAudioSettings));
  EXPECT_EQ(stored[offsetof(WinAudioSettings, hostApiType)], kPaHostApiJack);
  EXPECT_STREQ(reinterpret_cast<const char*>(stored.data() + offsetof(WinAudioSettings, outputDeviceName)), "system");
}

// With ASIO the device type and no driver open, the dialog opens the stored
// driver, and the device takes its name.
TEST_F(AudioSetupDialog, WithTheAsioTypeAndNoDriverOpenTheStoredDriverOpens) {
  RegisterTestDriver("channels 2 2\n");
  gAudioDeviceType = kDeviceTypeAsio;
  gAudioDeviceName[0] = 0;
  std::snprintf(gAsioSettings.driverName, sizeof gAsioSettings.driverName, "%s", kAsioTestName);
  std::vector<std::string> drivers;
  int32_t selected = -1;
  bool asioChecked = false;
  RunSetup([&](HWND dialog) {
    drivers = Entries(dialog, kAsioItem);
    selected = Selected(dialog, kAsioItem);
    asioChecked = IsDlgButtonChecked(dialog, kAsioRadio) == 1;
    return IDCANCEL;
  });
  EXPECT_EQ(drivers, std::vector<std::string>{kAsioTestName});
  EXPECT_EQ(selected, 0);
  EXPECT_TRUE(asioChecked);
  EXPECT_EQ(std::string(gAsio.openName), kAsioTestName);
  EXPECT_EQ(DeviceName(), kAsioTestName);
  EXPECT_EQ(gAudioDeviceType, kDeviceTypeAsio);
}

TEST_F(AudioSetupDialog, TheWindowsListTakingTheFocusWhileAsioIsChosenClosesTheDrivers) {
  RegisterTestDriver("channels 2 2\n");
  gAudioDeviceType = kDeviceTypeAsio;
  ASSERT_EQ(InstallAsioCallbacks(P("").data()), noErr);
  ASSERT_EQ(SelectAsioDriver(kAsioTestName), noErr);
  std::string asioOpen = "not seen";
  std::vector<std::string> devices, expected;
  bool runningInDialog = false;
  RunSetup([&](HWND dialog) {
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kWinItem, CBN_SETFOCUS), LPARAM(GetDlgItem(dialog, kWinItem)));
    asioOpen = gAsio.openName;
    devices = Entries(dialog, kWinItem);
    // PortAudio started for the list runs as long as the dialog.
    runningInDialog = gWinAudio.deviceCount >= 0;
    if (runningInDialog) expected = ExpectedDevices();
    return IDCANCEL;
  });
  EXPECT_EQ(asioOpen, "");
  EXPECT_EQ(gAsio.driver, nullptr);
  EXPECT_TRUE(runningInDialog);
  EXPECT_FALSE(devices.empty());
  EXPECT_EQ(devices, expected);
  // No device was opened on it: it ended with the dialog.
  EXPECT_LT(gWinAudio.deviceCount, 0);
  EXPECT_EQ(gWinAudio.initCount, 0);
}

// "Device Options..." runs the Windows driver's own setup and "Advanced..."
// the alignments, each with Audio Setup disabled under it.
TEST_F(AudioSetupDialog, DeviceOptionsAndAdvancedRunTheirDialogsOverADisabledAudioSetup) {
  ASSERT_EQ(InitWinAudioDriver(P("system").data()), noErr);
  std::vector<int32_t> seen;
  std::vector<bool> setupEnabled;
  bool optionsEnabled = false;
  HWND setup = 0;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    seen.push_back(templateId);
    if (templateId == kAudioSetup) {
      setup = dialog;
      optionsEnabled = IsWindowEnabled(GetDlgItem(dialog, 16));
      SendDlgItemMessage(dialog, 16, BM_CLICK, 0, 0);
      SendDlgItemMessage(dialog, 8, BM_CLICK, 0, 0);
      return int32_t(IDCANCEL);
    }
    setupEnabled.push_back(IsWindowEnabled(setup));
    if (templateId == 152) SetDlgItemText(dialog, 3, "-120");
    return int32_t(IDOK);
  });
  RunAudioSetupDialog();
  EXPECT_TRUE(optionsEnabled);
  EXPECT_EQ(seen, (std::vector<int32_t>{kAudioSetup, 800, 152}));
  EXPECT_EQ(setupEnabled, (std::vector<bool>{false, false}));
  EXPECT_EQ(gAudioDevicePrefs.trackAlignmentSamples, -120);
  const std::vector<uint8_t> prefs = StoredDevicePrefs("system");
  ASSERT_EQ(prefs.size(), sizeof(AudioDevicePrefs));
  EXPECT_EQ(Little32(prefs, 0), -120);
}

// The list is filled twice, for the ASIO type and again for Windows audio:
// PortAudio (and with it its JACK client "Kestel") starts once for both.
TEST_F(AudioSetupDialog, WithNoAsioDriverAStoredAsioTypeFallsBackToWindowsAndOpensTheFirstDevice) {
  gAudioDeviceType = kDeviceTypeAsio;
  gAudioDeviceName[0] = 0;
  JackRegistrations portAudioStarts("Kestel");
  ASSERT_TRUE(portAudioStarts.listening());
  std::vector<std::string> devices, drivers;
  bool windowsChecked = false, asioEnabled = true;
  RunSetup([&](HWND dialog) {
    devices = Entries(dialog, kWinItem);
    drivers = Entries(dialog, kAsioItem);
    asioEnabled = IsWindowEnabled(GetDlgItem(dialog, kAsioItem));
    windowsChecked = IsDlgButtonChecked(dialog, kWinRadio) == 1 && IsDlgButtonChecked(dialog, kAsioRadio) == 0;
    return IDCANCEL;
  });
  EXPECT_EQ(gAudioDeviceType, kDeviceTypeWinAudio);
  EXPECT_TRUE(drivers.empty());
  EXPECT_FALSE(asioEnabled);
  EXPECT_TRUE(windowsChecked);
  ASSERT_FALSE(devices.empty());
  EXPECT_EQ(devices, ExpectedDevices());
  // The first listed device is the one opened.
  EXPECT_EQ(devices[0], std::string(PortAudio().GetHostApiInfo(PortAudio().GetDeviceInfo(FindOutputDeviceByOrdinal(0))->hostApi)->name) +
                            " - " + gWinAudio.openOutputName);
  EXPECT_FALSE(StoredBmidBytes(kWinAudioSettingsId).empty());
  EXPECT_EQ(portAudioStarts.Settled(), 1);
}

// The song plays on the open device: its streams run. A rescan closes the
// device and opens it again at once, by the button or by a device change
// noticed while the dialog is up; the plain re-check of the service pass
// waits for the song to end.
TEST_F(AudioSetupDialog, RescanDevicesReopensTheWindowsDeviceWhileTheSongPlays) {
  enum class Trigger { kButton, kPendingChange };
  for (Trigger trigger : {Trigger::kButton, Trigger::kPendingChange}) {
    SCOPED_TRACE(int(trigger));
    ASSERT_EQ(InitWinAudioDriver(P("system").data()), noErr);
    ASSERT_EQ(gWinAudioDriver.PrepareNodeList(nullptr), noErr);
    gWinAudioDriver.StartDevice();
    ASSERT_NE(gWinAudio.streams[0], nullptr);
    gPlaying = 1;
    gDeviceRecheckDeadline.store(TbTicks());
    CheckAudioDeviceChange(0);
    EXPECT_NE(gWinAudio.streams[0], nullptr) << "the service pass's re-check ran while the song plays";
    gDeviceRecheckDeadline.store(0);
    PaStream* streamBefore = nullptr;
    RunSetup([&](HWND dialog) {
      streamBefore = gWinAudio.streams[0];
      if (trigger == Trigger::kButton) {
        SendDlgItemMessage(dialog, kRescanItem, BM_CLICK, 0, 0);
      } else {
        gDeviceRecheckDeadline.store(TbTicks() + kDeviceRecheckDelayTicks);
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kToleranceItem, EN_CHANGE),
                    LPARAM(GetDlgItem(dialog, kToleranceItem)));
      }
      return IDCANCEL;
    });
    // Closed and opened again: the device with a stream of its own, not
    // started (its ports there to be connected).
    EXPECT_NE(streamBefore, nullptr);
    ASSERT_NE(gWinAudio.streams[0], nullptr);
    EXPECT_EQ(PortAudio().IsStreamStopped(gWinAudio.streams[0]), 1);
    EXPECT_EQ(gWinAudioState.load(), kWinAudioClosed);
    EXPECT_EQ(gDeviceRecheckDeadline.load(), 0u);
    EXPECT_EQ(gWinAudio.openOutputName, std::string("system"));
    EXPECT_GE(gWinAudio.deviceCount, 1);
    gPlaying = 0;
    CloseWinAudio(false);
  }
}


// The engine's fixture song plays through the JACK device, started by the
// transport request; "Rescan Devices" closes the device under it and opens
// it again, and the song plays through it once more. The engine state the
// device's callback steps tells that the song plays (a JACK client reading
// the ports would share their buffers with PortAudio's client through the
// server, which ThreadSanitizer cannot follow).
class AudioSetupWhilePlaying : public EngineSong {
 protected:
  static void SetUpTestSuite() {
    WireUi();
    UsePrivatePreferencesLocks();
  }
  void SetUp() override {
    if (!PrivateJackServer::Installed()) GTEST_SKIP() << "jackd is not installed";
    StartFromEmptyPreferences();
    // The song's MIDI ports are the loopback ones: the server comes after
    // them, so that no JACK client of the MIDI layer outlives it.
    EngineSong::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(server_.Start("kestel-rescan-"));
    // Track C alone sounds, on the device's one pair.
    for (int32_t i = 0; i < kMainOutputs + 2; ++i) {
      if (i == kTrackC)
        SetCaptureOutput(GetOutputRecord(i), 0);
      else
        GetOutputRecord(i)->flags &= uint8_t(~kOutputMadeByInit);
    }
    TakeOutputsPointer();
    RecountOutputs();
    StoreJackSettings("system", "system");
    gAudioDeviceType = kDeviceTypeWinAudio;
    TbStringCopyCToPascal("system", gAudioDeviceName);
    gAudioSampleRate = 48000.0f;
    gWinAudioDriver.sampleRate = 0.0f;
    gDeviceRecheckDeadline.store(0);
  }
  void TearDown() override {
    CloseWinAudio(false);
    EngineSong::TearDown();
    server_.Stop();
    ClosePreferencesResources();
  }
  // Plays the song from its start through the open device; whether the
  // device's callback came to render its blocks.
  bool PlaysThroughDevice() {
    PlayFromStart();
    return WaitUntil([] { return gWinAudioState.load() == kWinAudioRunning; });
  }

  PrivateJackServer server_;
};

TEST_F(AudioSetupWhilePlaying, RescanDevicesReopensTheWindowsDeviceUnderAPlayingSong) {
  ASSERT_EQ(InitWinAudioDriver(P("system").data()), noErr);
  InstallTestAudioDriver(&gWinAudioDriver);
  installed_ = true;
  ASSERT_TRUE(PlaysThroughDevice()) << "engine error " << gEngineError.load();
  ASSERT_NE(gPlaying, 0);
  PaStream* playing = gWinAudio.streams[0];
  bool rescannedStopped = false;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kAudioSetup) return int32_t(IDOK);
    SendDlgItemMessage(dialog, kRescanItem, BM_CLICK, 0, 0);
    rescannedStopped = gWinAudio.streams[0] != nullptr && PortAudio().IsStreamStopped(gWinAudio.streams[0]) == 1;
    return int32_t(IDCANCEL);
  });
  RunAudioSetupDialog();
  StopPlaying();
  EXPECT_EQ(gPlaying, 0);
  EXPECT_NE(playing, nullptr);
  // Closed under the song, and opened again with the device, not started.
  EXPECT_TRUE(rescannedStopped);
  EXPECT_EQ(gWinAudio.openOutputName, std::string("system"));
  gEngineError.store(0);
  EXPECT_TRUE(PlaysThroughDevice()) << "engine error " << gEngineError.load();
  StopPlaying();
}

}  // namespace
