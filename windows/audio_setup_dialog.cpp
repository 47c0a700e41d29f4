// "Audio Setup" (dialog 140): the device of either driver, its rate and bit
// depth, the driver's own options, the advanced alignments and a rescan of
// the devices. Choosing a device opens it at once; everything else changes
// only on OK.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/devices/asio_driver.h"
#include "audio/devices/audio_device_choice.h"
#include "audio/devices/audio_device_prefs.h"
#include "audio/devices/audio_drivers.h"
#include "audio/devices/device_notification.h"
#include "audio/devices/driver_record.h"
#include "audio/devices/win_audio_driver.h"
#include "audiofiles/record_files.h"
#include "docs/preferences_resources.h"
#include "midi/clock/transport_state.h"
#include "midi/files/setup_record.h"
#include "midi/playback/play_procedures.h"
#include "midi/playback/play_views_hooks.h"
#include "midi/playback/playback.h"
#include "midi/playback/transport.h"
#include "midi/ports/midi_settings.h"
#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/track_outputs.h"
#include "model/windows_hooks.h"
#include "platform/portaudio_host.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/text.h"
#include "platform/time.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/window.h"
#include "ui/alerts.h"
#include "ui/dialog_items.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/dialog_context.h"
#include "windows/audio_setup_dialogs.h"

namespace {

constexpr int16_t kAudioSetupTemplate = 140;
constexpr int32_t kAdvancedItem = 8, kToleranceItem = 10, kDeviceOptionsItem = 16, kRateItem = 17,
                  kBitDepthItem = 18, kWinDeviceItem = 19, kAsioDriverItem = 20, kWinRadioItem = 23,
                  kAsioRadioItem = 24, kRescanItem = 28;
constexpr double kRateWhenNone = 44100.0;
constexpr int16_t kBitsWhenNone = 16;
// The record setup's format word once the default driver changed.
constexpr int16_t kRecordSetupFormatOfDriver = 2;

// The dialog's context: the driver of the chosen device type, the device
// at entry (restored when a choice fails), whether the driver offers its
// own options; then whether a rescan is running, whether the set-up
// changed, and whether the dialog started PortAudio for its list.
struct AudioSetupContext {
  AudioDriverOps* driver;
  int32_t entryType;
  Str255 entryName;
  bool deviceOptions;
  bool rescanning;
  bool changed;
  bool startedPortAudio;
};

AudioDriverOps* DriverOfType(int32_t type) {
  if (type == kDeviceTypeAsio) return &gAsioDriver;
  if (type == kDeviceTypeWinAudio) return &gWinAudioDriver;
  return nullptr;
}

// Playback stops at the next service pass, as the Stop button stops it.
void HaltPlayback() { SetTransportRequestBits(kTransportStop); }

void AddSetupEntry(HWND dialog, int32_t item, const char* text) {
  SendDlgItemMessage(dialog, item, CB_ADDSTRING, 0, LPARAM(text));
}

std::string SelectedComboText(HWND dialog, int32_t item) {
  const int32_t index = GetDialogPopupIndex(dialog, item);
  char text[256] = {};
  if (index < 0 || SendDlgItemMessage(dialog, item, CB_GETLBTEXT, WPARAM(index), LPARAM(text)) < 0) return {};
  return text;
}

void EnableItem(HWND dialog, int32_t item, bool enable) { EnableWindow(GetDlgItem(dialog, item), enable); }

// Every device with outputs in device order as "host API - device"; the
// open one selected. With no device open for the Windows driver the first
// listed one is opened and kept. PortAudio started here for the list runs
// until the dialog ends: a refill lists the same devices without ending
// and starting it again (each start opens a JACK client, and each end
// closes it). A device plugged in meanwhile comes with the re-check, which
// ends PortAudio and starts it anew.
void FillWinDevices(HWND dialog, AudioSetupContext* context) {
  SendDlgItemMessage(dialog, kWinDeviceItem, CB_RESETCONTENT, 0, 0);
  if (gWinAudio.deviceCount < 0) {
    if (StartPortAudio() != noErr) return;
    context->startedPortAudio = true;
  }
  int32_t selected = -1, listed = 0;
  for (PaDeviceIndex index; (index = FindOutputDeviceByOrdinal(listed)) >= 0; ++listed) {
    const PaDeviceInfo* info = PortAudio().GetDeviceInfo(index);
    const PaHostApiInfo* host = PortAudio().GetHostApiInfo(info->hostApi);
    char text[256];
    std::snprintf(text, sizeof text, "%s - %s", host != nullptr ? host->name : "", info->name);
    AddSetupEntry(dialog, kWinDeviceItem, text);
    if (selected < 0 && host != nullptr && host->type == gWinAudioSettings.hostApiType &&
        std::strcmp(info->name, gWinAudio.openOutputName) == 0)
      selected = listed;
  }
  if (selected < 0 && listed > 0 && gWinAudio.openOutputName[0] == '\0' && context->driver == &gWinAudioDriver) {
    const PaDeviceInfo* first = PortAudio().GetDeviceInfo(FindOutputDeviceByOrdinal(0));
    const PaHostApiInfo* host = PortAudio().GetHostApiInfo(first->hostApi);
    if (OpenWinAudioDevices(first->name, first->name, host != nullptr ? host->type : 0) == noErr &&
        gWinAudio.openOutputName[0] != '\0') {
      SaveWinAudioSettings();
      context->changed = true;
    }
  }
  SetDialogPopupIndex(dialog, kWinDeviceItem, selected >= 0 ? selected : 0);
}

// The registered ASIO drivers by their shown names; with `open` and none
// open, the stored driver and then each in turn until one opens (quietly).
// The open one selected. A list built here for nothing is deleted again.
// The number of drivers.
int32_t FillAsioDrivers(HWND dialog, bool open) {
  SendDlgItemMessage(dialog, kAsioDriverItem, CB_RESETCONTENT, 0, 0);
  const bool built = gAsioDriverList == nullptr;
  BuildAsioDriverList();
  const int32_t count = gAsioDriverList->count;
  char name[32];
  for (int32_t n = 0; n < count; ++n)
    if (GetAsioDriverName(n, name) == noErr) AddSetupEntry(dialog, kAsioDriverItem, name);
  if (open && gAsio.driver == nullptr) {
    bool opened = gAsioSettings.driverName[0] != '\0' && OpenAsioDriver(gAsioSettings.driverName, true) == noErr &&
                  gAsio.driver != nullptr;
    for (int32_t n = 0; !opened && n < count; ++n)
      opened = GetAsioDriverName(n, name) == noErr && OpenAsioDriver(name, true) == noErr && gAsio.driver != nullptr;
    if (opened) {
      if (gAudioDeviceName[0] == 0) TbStringCopyCToPascal(gAsio.openName, gAudioDeviceName);
      LoadAudioDevicePrefs();
    }
  }
  int32_t selected = 0;
  for (int32_t n = 0; n < count; ++n)
    if (GetAsioDriverName(n, name) == noErr && std::strcmp(name, gAsio.openName) == 0) selected = n;
  SetDialogPopupIndex(dialog, kAsioDriverItem, selected);
  if (built && gAsio.driver == nullptr) DeleteAsioDriverList();
  return count;
}

// The driver's rates, integral ones as whole numbers; the current rate
// selected; the driver's fallback rate when it names none.
void FillRates(HWND dialog, AudioDriverOps* driver) {
  SendDlgItemMessage(dialog, kRateItem, CB_RESETCONTENT, 0, 0);
  SampleRateList list{};
  driver->GetSampleRates(&list);
  const auto* rates = list.rates != 0 ? static_cast<const float*>(TbHandleDeref(list.rates)) : nullptr;
  const int32_t count = rates != nullptr ? list.count : 0;
  int32_t selected = -1;
  for (int32_t n = 0; n < count || (count == 0 && n == 0); ++n) {
    const float rate = count > 0 ? rates[n] : list.fallbackRate;
    char text[32];
    if (std::floor(rate) == rate)
      std::snprintf(text, sizeof text, "%d", int32_t(rate));
    else
      std::snprintf(text, sizeof text, "%.4f", double(rate));
    AddSetupEntry(dialog, kRateItem, text);
    if (rate == gAudioSampleRate) selected = n;
  }
  if (list.rates != 0) TbHandleDispose(list.rates);
  SetDialogPopupIndex(dialog, kRateItem, selected);
}

void FillBitDepths(HWND dialog, AudioDriverOps* driver) {
  SendDlgItemMessage(dialog, kBitDepthItem, CB_RESETCONTENT, 0, 0);
  BitDepthList list{};
  driver->GetBitDepths(&list);
  const auto* depths = list.depths != 0 ? static_cast<const int16_t*>(TbHandleDeref(list.depths)) : nullptr;
  const int32_t count = depths != nullptr ? list.count : 0;
  int32_t selected = -1;
  for (int32_t n = 0; n < count || (count == 0 && n == 0); ++n) {
    const int16_t bits = count > 0 ? depths[n] : kBitsWhenNone;
    char text[16];
    std::snprintf(text, sizeof text, "%d", int32_t(bits));
    AddSetupEntry(dialog, kBitDepthItem, text);
    if (bits == gRecordBitDepth) selected = n;
  }
  if (list.depths != 0) TbHandleDispose(list.depths);
  SetDialogPopupIndex(dialog, kBitDepthItem, selected);
}

void SetRadios(HWND dialog) {
  SetDialogCheck(dialog, kWinRadioItem, gAudioDeviceType != kDeviceTypeAsio);
  SetDialogCheck(dialog, kAsioRadioItem, gAudioDeviceType == kDeviceTypeAsio);
}

void InitAudioSetup(HWND dialog, AudioSetupContext* context) {
  // The input list is made once, before anything plays.
  if (gAudioInputs.deviceType == 0 && gPlaying == 0 && gRecording.load() == 0) BuildRecordInputs();
  context->deviceOptions = EnableDeviceOptions(context->driver);
  SetDialogItemInt64(dialog, kToleranceItem, 1);
  FillWinDevices(dialog, context);
  const int32_t asioDrivers =
      FillAsioDrivers(dialog, gAsio.driver == nullptr && gAudioDeviceType == kDeviceTypeAsio);
  EnableItem(dialog, kAsioDriverItem, asioDrivers > 0);
  if (asioDrivers == 0 && gAudioDeviceType == kDeviceTypeAsio) {
    gAudioDeviceType = kDeviceTypeWinAudio;
    context->driver = &gWinAudioDriver;
    context->deviceOptions = EnableDeviceOptions(context->driver);
    FillWinDevices(dialog, context);
  }
  if (context->driver != nullptr) {
    FillRates(dialog, context->driver);
    FillBitDepths(dialog, context->driver);
  }
  EnableItem(dialog, kDeviceOptionsItem, context->deviceOptions);
  SetRadios(dialog);
}

// A device the choice opened names the device and brings its preferences;
// a choice that failed (not one cancelled) gives back the device at entry.
void FinishDeviceChoice(AudioSetupContext* context, OSErr status, void (*deviceName)(Str255)) {
  if (status == noErr) {
    deviceName(gAudioDeviceName);
    LoadAudioDevicePrefs();
    context->changed = true;
  } else if (status != kErrUserCanceled) {
    gAudioDeviceType = context->entryType;
    std::memcpy(gAudioDeviceName, context->entryName, sizeof(Str255));
  }
}

void RefreshAudioSetup(HWND dialog, AudioSetupContext* context) {
  SetSyncMode(gSyncMode.load());
  context->driver = DriverOfType(gAudioDeviceType);
  if (AudioDriverOps* driver = context->driver) {
    // Scratch buffers are sized from the largest block any driver reported.
    if (const int32_t frames = driver->GetBlockFrames(); frames > gMaxBlockFrames) gMaxBlockFrames = frames;
    context->deviceOptions = EnableDeviceOptions(driver);
    FillRates(dialog, driver);
    FillBitDepths(dialog, driver);
    gPlayViews.SetAudioInputsActive(1);
    EnableItem(dialog, kDeviceOptionsItem, context->deviceOptions);
  }
  SetFocus(dialog);
  SetRadios(dialog);
}

void ChooseWinDevice(HWND dialog, AudioSetupContext* context) {
  const int32_t index = GetDialogPopupIndex(dialog, kWinDeviceItem);
  if (index >= 0) {
    HaltPlayback();
    if (gAudioDeviceType == kDeviceTypeAsio) {
      RunPlayProcedures();
      StopTransportIfRunning(false);
      gAsioDriver.CloseDevice();
    }
    FinishDeviceChoice(context, SelectWinOutputDevice(index), WinAudioDeviceName);
  }
  RefreshAudioSetup(dialog, context);
}

void ChooseAsioDriver(HWND dialog, AudioSetupContext* context) {
  const std::string name = SelectedComboText(dialog, kAsioDriverItem);
  Str255 pascal;
  TbStringCopyCToPascal(name.c_str(), pascal);
  OSErr status = gAsio.setUps == 0 ? InstallAsioCallbacks(pascal) : noErr;
  // No driver listed: nothing to open (an empty name would only close).
  if (status == noErr) status = name.empty() ? kErrFileNotFound : SelectAsioDriver(name.c_str());
  FinishDeviceChoice(context, status, AsioDefaultName);
  RefreshAudioSetup(dialog, context);
}

void RunDeviceOptions(HWND dialog, AudioSetupContext* context) {
  AudioDriverOps* driver = context->driver;
  gAudioSampleRate = float(GetDialogPopupFloat(dialog, kRateItem, kRateWhenNone));
  if (driver == nullptr || driver->RunSetupDialog == nullptr) return;
  DialogContext options{};
  EnableWindow(dialog, false);
  driver->RunSetupDialog(&options);
  EnableWindow(dialog, true);
  // Windows audio's setup leaves whether PortAudio still runs in the first
  // word; ASIO's says in its changed word whether the driver was reset.
  const bool changed = driver == &gAsioDriver ? options.words[kAsioSetupChangedWord] != 0 : options.words[0] != 0;
  if (changed) {
    if (driver == &gAsioDriver) {
      char name[256];
      TbStringCopyPascalToC(gAudioDeviceName, name);
      SelectAsioDriver(nullptr);
      SelectAsioDriver(name);
    } else {
      FillWinDevices(dialog, context);
    }
  }
  RefreshAudioSetup(dialog, context);
}

void RunAdvanced(HWND dialog) {
  EnableWindow(dialog, false);
  RunAdvancedAudioDialog();
  EnableWindow(dialog, true);
}

// The re-check at once, even while the song plays; a rescan the re-check
// itself sets off is not run inside it.
void RescanDevices(HWND dialog, AudioSetupContext* context) {
  if (context->rescanning) return;
  context->rescanning = true;
  // A deadline of 0 means none.
  const uint32_t now = TbTicks();
  gDeviceRecheckDeadline.store(now != 0 ? now : 1);
  CheckAudioDeviceChange(1);
  InitAudioSetup(dialog, context);
  context->rescanning = false;
}

void AcceptAudioSetup(HWND dialog, AudioSetupContext* context) {
  AudioDriverOps* driver = context->driver;
  if (driver != nullptr && driver->deviceType != gDefaultDeviceType) {
    gDefaultDeviceType = driver->deviceType;
    gDefaultPort = driver->defaultOutputPair;
    gRecordSetupFormat = kRecordSetupFormatOfDriver;
  }
  if (driver == &gAsioDriver) SaveAsioSettings();
  gWindows.InvalidateTracksWindow();
  gRecordBitDepth = int16_t(GetDialogPopupFloat(dialog, kBitDepthItem, kBitsWhenNone));
  gAudioFilesHooks.StopJukeboxAndRefresh();
  gAudioSampleRate = float(GetDialogPopupFloat(dialog, kRateItem, kRateWhenNone));
  SaveAudioDevicePrefs();
  gAsio.resetNeeded = 1;
  HaltPlayback();
  context->changed = true;
}

intptr_t AudioSetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* dialogContext = GetDialogContext(dialog, message, wParam, lParam);
  if (dialogContext == nullptr) return 0;
  auto* context = static_cast<AudioSetupContext*>(dialogContext->data);
  if (message == WM_INITDIALOG) {
    InitAudioSetup(dialog, context);
    return 1;
  }
  // A device change noticed while the dialog is up is looked at before
  // anything else the dialog does.
  if (gAudioDeviceType != kDeviceTypeAsio && gDeviceRecheckDeadline.load() != 0) RescanDevices(dialog, context);
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  const int32_t code = HIWORD(wParam);
  switch (item) {
    case kWinDeviceItem:
      if (code == CBN_SELCHANGE) ChooseWinDevice(dialog, context);
      if (code == CBN_SETFOCUS && gAudioDeviceType == kDeviceTypeAsio) {
        CloseAllAudioDrivers();
        FillWinDevices(dialog, context);
      }
      return 1;
    case kWinRadioItem:
      if (code == BN_CLICKED) ChooseWinDevice(dialog, context);
      return 1;
    case kAsioDriverItem:
      if (code == CBN_SELCHANGE) ChooseAsioDriver(dialog, context);
      return 1;
    case kAsioRadioItem:
      if (code == BN_CLICKED) ChooseAsioDriver(dialog, context);
      return 1;
    case kDeviceOptionsItem:
      if (code == BN_CLICKED) RunDeviceOptions(dialog, context);
      return 1;
    case kAdvancedItem:
      if (code == BN_CLICKED) RunAdvanced(dialog);
      return 1;
    case kRescanItem:
      if (code == BN_CLICKED) RescanDevices(dialog, context);
      return 1;
    case IDOK:
    case IDCANCEL:
      if (item == IDOK) AcceptAudioSetup(dialog, context);
      EndDialog(dialog, item);
      return 1;
    default: return 0;
  }
}

}  // namespace

bool RunAudioSetupDialog() {
  AudioSetupContext context{};
  context.driver = DriverOfType(gAudioDeviceType);
  context.entryType = gAudioDeviceType;
  std::memcpy(context.entryName, gAudioDeviceName, sizeof(Str255));
  DialogContext dialogContext{};
  dialogContext.data = &context;
  RunModalDialog(kAudioSetupTemplate, AudioSetupProc, &dialogContext);
  // PortAudio started for the list ends with the dialog unless a device is
  // open on it.
  if (context.startedPortAudio && gWinAudio.openOutputName[0] == '\0') CloseWinAudio(false);
  if (gCurrentSection != nullptr) gPlayViews.PrepareAudioRecording(gCurrentSection->recordTrack, 0);
  return context.changed;
}
