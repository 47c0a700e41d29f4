// "Windows Audio Setup" (dialog 800) and "Advanced Audio Settings" (dialog
// 152). The Windows dialog changes the open device only where it must: the
// input device at once, the rest on OK, closing the driver only when a
// value the open streams were made with has changed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "audio/devices/audio_device_prefs.h"
#include "audio/devices/audio_drivers.h"
#include "audio/devices/driver_record.h"
#include "audio/devices/win_audio_driver.h"
#include "audio/graph/worker_threads.h"
#include "core/pascal_strings.h"
#include "midi/files/setup_record.h"
#include "midi/playback/play_procedures.h"
#include "platform/debug_output.h"
#include "platform/portaudio_host.h"
#include "platform/resources.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/manager/paint.h"
#include "ui/dialog_items.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/dialog_context.h"
#include "windows/audio_setup_dialogs.h"

namespace {

constexpr int16_t kWinAudioSetupTemplate = 800;
constexpr int16_t kAdvancedAudioTemplate = 152;
constexpr int32_t kControlPanelItem = 3, kBlockItem = 4, kInputDeviceItem = 5, kRecordLeftItem = 6,
                  kRecordRightItem = 7, kDriverItem = 12, kVersionItem = 13, kPriorityItem = 14,
                  kOutputPath32Item = 15, kMultiCoreItem = 16, kExclusiveItem = 17;
// AcceptWinAudioSetup reads the text of the combo box, not its index, so a size outside this list
// can still be accepted.
constexpr int32_t kBlockChoices[] = {64, 128, 256, 512, 1024, 2048, 4096};
// "None" of the input device list, and the priority names 120 to 125.
constexpr int16_t kLabelsList = 138, kLabelsNoneDevice = 20;
// The stored priority choice counts from 1 while the popup index counts from 0: choice 1 is name
// 120 and choice 6 is name 125.
constexpr int32_t kFirstPriorityName = 120, kLastPriorityName = 125;
// Item numbers 3, 4, 13 and 14 also occur in the Windows dialog with other meanings, so these
// belong with AdvancedAudioProc alone.
constexpr int32_t kTrackSamplesItem = 3, kMidiSamplesItem = 4, kTrackPacketsItem = 13, kMidiPacketsItem = 14;

// CB_GETLBTEXT answers a negative CB_ERR for an index outside the list, such as -1 for no
// selection, and the result is then an empty string.
std::string ComboEntryText(HWND dialog, int32_t item, int32_t index) {
  char text[kWinAudioNameRoom + 8] = {};
  if (SendDlgItemMessage(dialog, item, CB_GETLBTEXT, WPARAM(index), LPARAM(text)) < 0) return {};
  return text;
}

void FillRecordChannels(HWND dialog) { FillRecordChannelCombos(dialog, gWinAudioDriver, gWinAudio.inputChannels); }

// "None", then the inputs of the output's host API; the open one selected,
// the stored ordinal telling apart devices of the same name.
void FillInputDevices(HWND dialog) {
  // The list is emptied first because the dialog is filled again after a PortAudio restart.
  SendDlgItemMessage(dialog, kInputDeviceItem, CB_RESETCONTENT, 0, 0);
  Str255 none = {};
  TbStringListGet(none, kLabelsList, kLabelsNoneDevice);
  char text[256];
  TbStringCopyPascalToC(none, text);
  AddComboText(dialog, kInputDeviceItem, text);
  // Entry 0 is "None", so device n sits at entry n + 1, and a selected of 0 also means that no
  // match was found yet.
  int32_t selected = 0, sameName = 0;
  for (int32_t n = 0; n < gWinAudio.inputDeviceCount; ++n) {
    const char* name = gWinAudio.inputDevices[n].info->name;
    AddComboText(dialog, kInputDeviceItem, name);
    // The name test comes before the count, so sameName advances only on devices with the open
    // name. With that name at n = 1 and n = 3 and a stored ordinal of 1, the first compares 0 with
    // 1 and fails, the second compares 1 with 1 and selects entry 4. ChooseInputDevice must count
    // the same way.
    if (gWinAudioSettings.inputOff == 0 && selected == 0 && std::strcmp(name, gWinAudio.openInputName) == 0 &&
        sameName++ == gWinAudioSettings.inputDeviceOrdinal)
      selected = n + 1;
  }
  SetDialogPopupIndex(dialog, kInputDeviceItem, selected);
}

void FillBlockSizes(HWND dialog) {
  // A nonzero savedBlockFrames takes precedence over blockFrames in what the combo box shows.
  const int32_t current =
      gWinAudioSettings.savedBlockFrames != 0 ? gWinAudioSettings.savedBlockFrames : gWinAudioSettings.blockFrames;
  FillBufferSizeCombo(dialog, kBlockChoices, int32_t(std::size(kBlockChoices)), current);
}

void InitWinAudioSetup(HWND dialog) {
  // PortAudio must be initialized before its host APIs can be looked up. A failed lookup is
  // negative, like paHostApiNotFound, so the one test below covers both and leaves the driver name
  // blank.
  const PaHostApiIndex hostApi =
      gWinAudio.initCount != 0
          ? PortAudio().HostApiTypeIdToHostApiIndex(PaHostApiTypeId(gWinAudioSettings.hostApiType))
          : paHostApiNotFound;
  const PaHostApiInfo* info = hostApi >= 0 ? PortAudio().GetHostApiInfo(hostApi) : nullptr;
  SetDlgItemText(dialog, kDriverItem, info != nullptr ? info->name : "");
  SetDlgItemText(dialog, kVersionItem, PortAudio().GetVersionText());
  FillInputDevices(dialog);
  FillRecordChannels(dialog);
  FillBlockSizes(dialog);
  // Zero means no choice yet. Writing the default into the setting keeps the popup index from
  // becoming -1, and lets AcceptWinAudioSetup see an untouched popup as unchanged.
  if (gWinAudioSettings.threadPriorityChoice == 0) gWinAudioSettings.threadPriorityChoice = kDefaultPriorityChoice;
  FillPopupFromStringTable(GetDlgItem(dialog, kPriorityItem), kFirstPriorityName, kLastPriorityName,
                           gWinAudioSettings.threadPriorityChoice - 1);
  SetDialogCheck(dialog, kOutputPath32Item, gWinAudioSettings.outputPath32);
  SetDialogCheck(dialog, kMultiCoreItem, gWinAudioSettings.multiCore);
  SetDialogCheck(dialog, kExclusiveItem, gWinAudioSettings.exclusiveMode);
}

// A negative deviceCount marks PortAudio as not running; zero devices still counts as running.
bool PortAudioRunning() { return gWinAudio.deviceCount >= 0; }

// The caller may pass a device name in the context; without one the global name serves. Both are
// Pascal strings, with the length in the first byte.
const uint8_t* ContextDeviceName(const DialogContext* context) {
  const auto* name = static_cast<const uint8_t*>(context->data);
  return name != nullptr ? name : gAudioDeviceName;
}

void RestartPortAudio(const DialogContext* context) { InitWinAudioDriver(ContextDeviceName(context)); }

// Reopens the devices with the chosen input and the current output. This takes effect at once, and
// Cancel does not undo it.
void ChooseInputDevice(HWND dialog) {
  CloseWinAudioStreams();
  const int32_t chosen = GetDialogPopupIndex(dialog, kInputDeviceItem);
  const std::string name = ComboEntryText(dialog, kInputDeviceItem, chosen);
  int32_t ordinal = 0;
  // Counts the earlier entries of the same name, skipping "None" at 0. With None, Mic, Line, Mic
  // and entry 3 chosen, only entry 1 matches, so the ordinal is 1.
  for (int32_t n = 1; n < chosen; ++n) ordinal += ComboEntryText(dialog, kInputDeviceItem, n) == name ? 1 : 0;
  gWinAudioSettings.inputDeviceOrdinal = uint16_t(ordinal);
  gWinAudioSettings.inputOff = chosen <= 0 ? 1 : 0;
  char output[kWinAudioNameRoom];
  // The output name is passed from a local copy, so it stays intact whatever the reopening does to
  // gWinAudio.
  std::memcpy(output, gWinAudio.openOutputName, sizeof output);
  OpenWinAudioDevices(chosen > 0 ? name.c_str() : nullptr, output, gWinAudioSettings.hostApiType);
  // An empty open name means no input was opened, so the popup falls back to "None". The channel
  // lists are then refilled, since the number of inputs depends on the device.
  if (gWinAudio.openInputName[0] == '\0') SetDialogPopupIndex(dialog, kInputDeviceItem, 0);
  FillRecordChannels(dialog);
}

// The driver is closed before the system settings open. WinAudioSetupProc restarts PortAudio on a
// later command if it finds it not running. A failure to open is only logged.
void OpenSystemSoundSettings() {
  RunPlayProcedures();
  CloseWinAudio(true);
  const OSErr status = OpenSoundSettings();
  if (status != noErr) OutputDebugStringA("Windows Audio Setup: the sound settings did not open");
}

void AcceptWinAudioSetup(HWND dialog) {
  const int32_t left = GetDialogPopupIndex(dialog, kRecordLeftItem);
  const int32_t right = GetDialogPopupIndex(dialog, kRecordRightItem);
  // An index of -1, as from an empty channel list, keeps the stored channel. Channels are stored
  // without closing the driver.
  if (left >= 0) gRecordLeftChannel = left;
  if (right >= 0) gRecordRightChannel = right;
  char text[64] = {};
  GetDlgItemText(dialog, kBlockItem, text, int32_t(sizeof text));
  // atoi stops at the first character that is no digit, so the entry "256    - 5.80 MS" gives 256.
  // Text without a leading number gives 0, and 100 is no multiple of 8; both keep the current
  // size.
  const int32_t typed = std::atoi(text);
  // Sizes the streams could not be opened with are ignored silently.
  const int32_t frames = typed > 0 && typed % 8 == 0 ? typed : gWinAudioSettings.blockFrames;
  const uint8_t outputPath32 = uint8_t(GetDialogCheck(dialog, kOutputPath32Item));
  const uint8_t multiCore = uint8_t(GetDialogCheck(dialog, kMultiCoreItem));
  const uint8_t exclusive = uint8_t(GetDialogCheck(dialog, kExclusiveItem));
  // No selection gives 0 here, which is never stored as a choice.
  const int32_t priority = GetDialogPopupIndex(dialog, kPriorityItem) + 1;
  WinAudioSettings& s = gWinAudioSettings;
  // The settings are overwritten only after the driver has closed, so they still hold the old
  // values during the close. WinAudioSetupProc does the restart afterwards.
  if (frames != s.blockFrames || priority != s.threadPriorityChoice || multiCore != s.multiCore ||
      outputPath32 != s.outputPath32 || exclusive != s.exclusiveMode) {
    RunPlayProcedures();
    CloseWinAudio(true);
    s.blockFrames = frames;
    // Cleared because FillBlockSizes would otherwise show the saved size instead of the new one.
    s.savedBlockFrames = 0;
    if (priority > 0) s.threadPriorityChoice = priority;
    s.multiCore = multiCore;
    s.outputPath32 = outputPath32;
    s.exclusiveMode = exclusive;
  }
  SaveWinAudioSettings();
  SaveAudioDevicePrefs();
}

intptr_t WinAudioSetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  if (context == nullptr) return 0;
  if (message == WM_INITDIALOG) {
    InitWinAudioSetup(dialog);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  const bool closing = item == IDOK || item == IDCANCEL;
  // The Pascal name becomes a C string, cut to leave room for the terminator. This runs before
  // either restart below, the one for ordinary commands and the one on closing.
  if (!PortAudioRunning()) {
    const uint8_t* name = ContextDeviceName(context);
    const size_t length = std::min<size_t>(name[0], kWinAudioNameRoom - 1);
    std::memcpy(gWinAudioSettings.inputDeviceName, name + 1, length);
    gWinAudioSettings.inputDeviceName[length] = '\0';
  }
  // A command that keeps the dialog open needs a running PortAudio and fresh lists before it is
  // handled. OK and Cancel restart it later, after any new settings are stored.
  if (!PortAudioRunning() && !closing) {
    RestartPortAudio(context);
    InitWinAudioSetup(dialog);
    InvalidateRect(dialog, nullptr, 1);
  }
  switch (item) {
    case kInputDeviceItem:
      if (HIWORD(wParam) == CBN_SELCHANGE) ChooseInputDevice(dialog);
      return 1;
    case kControlPanelItem:
      if (HIWORD(wParam) == BN_CLICKED) OpenSystemSoundSettings();
      return 1;
    case IDOK:
    case IDCANCEL:
      // Accepting comes before the restart, so the driver starts with the new values. Cancel
      // restarts it too, if the sound settings had left it closed.
      if (item == IDOK) AcceptWinAudioSetup(dialog);
      if (!PortAudioRunning()) RestartPortAudio(context);
      EndDialog(dialog, item);
      return 1;
    default: return 0;
  }
}

intptr_t AdvancedAudioProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  if (context == nullptr) return 0;
  AudioDevicePrefs& prefs = gAudioDevicePrefs;
  if (message == WM_INITDIALOG) {
    SetDialogItemInt64(dialog, kTrackSamplesItem, prefs.trackAlignmentSamples);
    SetDialogItemInt64(dialog, kTrackPacketsItem, prefs.trackAlignmentPackets);
    SetDialogItemInt64(dialog, kMidiSamplesItem, gAudioOffsetSetting);
    SetDialogItemInt64(dialog, kMidiPacketsItem, prefs.midiAlignmentPackets);
    SelectDialogItemText(dialog, kTrackSamplesItem, 0, -1, true);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  if (LOWORD(wParam) == IDOK) {
    prefs.trackAlignmentSamples = int32_t(GetDialogItemInt64(dialog, kTrackSamplesItem));
    prefs.trackAlignmentPackets = int16_t(GetDialogItemInt64(dialog, kTrackPacketsItem));
    // The MIDI offset is held in three places that must agree: the setting this dialog shows, the
    // latency offset and the saved preference. All are set before the save.
    gAudioOffsetSetting = int32_t(GetDialogItemInt64(dialog, kMidiSamplesItem));
    gAudioLatencyOffset = gAudioOffsetSetting;
    prefs.midiAlignmentSamples = gAudioOffsetSetting;
    prefs.midiAlignmentPackets = int16_t(GetDialogItemInt64(dialog, kMidiPacketsItem));
    SaveAudioDevicePrefs();
  }
  // OK arrives here after saving; Cancel arrives with nothing written.
  if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, LOWORD(wParam));
    return 1;
  }
  return 0;
}

}  // namespace

// Each entry must begin with its frame count, because AcceptWinAudioSetup parses it back. At 48000
// Hz, 512 frames read "512    - 10.67 MS". A current size not in the list leaves selected at -1.
void FillBufferSizeCombo(HWND dialog, const int32_t* sizes, int32_t count, int32_t current) {
  SendDlgItemMessage(dialog, kBlockItem, CB_RESETCONTENT, 0, 0);
  int32_t selected = -1;
  for (int32_t index = 0; index < count; ++index) {
    const int32_t frames = sizes[index];
    char text[64];
    std::snprintf(text, sizeof text, "%d    - %.2f MS", frames, 1000.0 / (double(gAudioSampleRate) / frames));
    AddComboText(dialog, kBlockItem, text);
    if (frames == current) selected = index;
  }
  SetDialogPopupIndex(dialog, kBlockItem, selected);
}

// Entries are added in channel order from 0, so a popup index is the channel number itself and is
// stored unchanged on OK. Zero channels leaves both lists empty.
void FillRecordChannelCombos(HWND dialog, const AudioDriverOps& driver, int32_t channels) {
  for (int32_t item : {kRecordLeftItem, kRecordRightItem}) {
    SendDlgItemMessage(dialog, item, CB_RESETCONTENT, 0, 0);
    for (int32_t channel = 0; channel < channels; ++channel) {
      Str255 name = {};
      driver.GetInputChannelName(channel, 0, name);
      char text[256];
      TbStringCopyPascalToC(name, text);
      AddComboText(dialog, item, text);
    }
  }
  SetDialogPopupIndex(dialog, kRecordLeftItem, gRecordLeftChannel);
  SetDialogPopupIndex(dialog, kRecordRightItem, gRecordRightChannel);
}

void RunWinAudioSetupDialog(DialogContext* context) {
  RunModalDialog(kWinAudioSetupTemplate, WinAudioSetupProc, context);
}

void RunAdvancedAudioDialog() {
  // The advanced dialog reads no data from its context, but AdvancedAudioProc ignores messages
  // without one, so an empty context is passed.
  DialogContext context{};
  RunModalDialog(kAdvancedAudioTemplate, AdvancedAudioProc, &context);
}
