// "ASIO Setup" (dialog 563): the open ASIO driver's buffer size, clock
// source, record channels, helper priority and output options. A reset the
// driver asks for (its control panel, a changed rate) is served before the
// dialog handles any message, and the dialog then shows the driver anew.
// The buffers are made again on OK only when what they were made with
// changed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/devices/asio_driver.h"
#include "audio/devices/audio_device_prefs.h"
#include "audio/devices/audio_drivers.h"
#include "audio/audio_idle.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/worker_threads.h"
#include "core/win32_helpers.h"
#include "docs/preferences_resources.h"
#include "midi/files/setup_record.h"
#include "midi/playback/play_procedures.h"
#include "platform/text.h"
#include "platform/win/controls/list_controls.h"
#include "ui/alerts.h"
#include "ui/dialog_items.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/dialog_context.h"
#include "windows/audio_setup_dialogs.h"

// Its own namespace: the audio setup dialogs share item numbers and names
// and are built as one unit.
namespace {
namespace asio_setup {

constexpr int16_t kAsioSetupTemplate = 563;
constexpr int32_t kControlPanelItem = 3, kBufferItem = 4, kClockItem = 5, kRecordLeftItem = 6, kRecordRightItem = 7,
                  kDriverItem = 12, kVersionItem = 13, kPriorityItem = 14, kAttenuateItem = 15, kMultiCoreItem = 16,
                  kFastStartItem = 17;
constexpr int32_t kFirstPriorityName = 120, kLastPriorityName = 125;
constexpr int32_t kClockSourceRoom = 16;
// Sizes the buffers are made with are whole multiples of this.
constexpr int32_t kBufferSizeMultiple = 8;

// The number at the start of the buffer field's text ("256    - 5.33 MS").
int32_t ShownBufferSize(HWND dialog) {
  char text[64] = {};
  GetDlgItemText(dialog, kBufferItem, text, int32_t(sizeof text));
  return std::atoi(text);
}

void FillBufferSizes(HWND dialog, int32_t current) {
  int32_t sizes[kAsioBufferChoiceCount];
  int32_t count = 0;
  for (int32_t n = 0; n < kAsioBufferChoiceCount; ++n) {
    const int32_t frames = AsioBufferSizeChoice(n);
    if (frames == 0) break;
    // A step finer than the granularity rounds onto the size before it.
    if (count == 0 || frames != sizes[count - 1]) sizes[count++] = frames;
  }
  FillBufferSizeCombo(dialog, sizes, count, current);
}

// The driver's clock sources; the count written.
int32_t ReadClockSources(AsioClockSource* sources) {
  int32_t count = kClockSourceRoom;
  if (gAsio.driver == nullptr || gAsio.driver->ops->getClockSources(gAsio.driver, sources, &count) != kAsioOk)
    return 0;
  count = std::clamp(count, 0, kClockSourceRoom);
  for (int32_t i = 0; i < count; ++i) sources[i].name[sizeof sources[i].name - 1] = 0;
  return count;
}

void FillClockSources(HWND dialog) {
  SendDlgItemMessage(dialog, kClockItem, CB_RESETCONTENT, 0, 0);
  AsioClockSource sources[kClockSourceRoom];
  const int32_t count = ReadClockSources(sources);
  int32_t selected = -1;
  for (int32_t i = 0; i < count; ++i) {
    AddComboText(dialog, kClockItem, sources[i].name);
    if (sources[i].isCurrent != 0) selected = i;
  }
  SetDialogPopupIndex(dialog, kClockItem, selected);
}

void InitAsioSetup(HWND dialog, const DialogContext* context) {
  if (double(gAudioSampleRate) != gAsio.rate) SetAsioRate(double(gAudioSampleRate));
  SetDlgItemText(dialog, kDriverItem, gAsio.info.name);
  char version[16];
  std::snprintf(version, sizeof version, "%d", gAsio.info.driverVersion);
  SetDlgItemText(dialog, kVersionItem, version);
  FillBufferSizes(dialog, int32_t(context->words[kAsioSetupBlockWord]));
  FillClockSources(dialog);
  FillRecordChannelCombos(dialog, gAsioDriver, gAsio.inputs);
  if (gAsioSettings.threadPriority == 0) gAsioSettings.threadPriority = kDefaultPriorityChoice;
  FillPopupFromStringTable(GetDlgItem(dialog, kPriorityItem), kFirstPriorityName, kLastPriorityName,
                           gAsioSettings.threadPriority - 1);
  SetDialogCheck(dialog, kAttenuateItem, gAsioSettings.attenuateOutputs);
  SetDialogCheck(dialog, kMultiCoreItem, gAsioSettings.multiCore);
  SetDialogCheck(dialog, kFastStartItem, gAsioSettings.fastStart & 1);
}

// The buffers are made again for the new size, helper and cores; playback
// ends first, and nothing renders while they are gone.
void RemakeAsioBuffers(int32_t frames, int32_t priority, uint8_t multiCore) {
  RunPlayProcedures();
  gAsioDriver.StopDevice(0);
  StopAsioHelper();
  StopAsioCores();
  gAsioSettings.blockFrames = frames;
  DisposeAsioBuffers();
  gAsioSettings.multiCore = multiCore;
  gAsioSettings.coresInUse = multiCore != 0 ? uint8_t(gProcessorCount) : 0;
  gAsioSettings.threadPriority = priority;
  const OSErr status = CreateAsioBuffers();
  if (status != noErr) ShowErrorAlert(status);
  GetAsioLatencies();
}

void AcceptAsioSetup(HWND dialog) {
  const uint8_t multiCore = uint8_t(GetDialogCheck(dialog, kMultiCoreItem));
  gAsioSettings.fastStart = uint8_t((gAsioSettings.fastStart & ~1) | (GetDialogCheck(dialog, kFastStartItem) & 1));
  const int32_t left = GetDialogPopupIndex(dialog, kRecordLeftItem);
  const int32_t right = GetDialogPopupIndex(dialog, kRecordRightItem);
  if (left >= 0) gRecordLeftChannel = left;
  if (right >= 0) gRecordRightChannel = right;
  const int32_t clock = GetDialogPopupIndex(dialog, kClockItem);
  AsioClockSource sources[kClockSourceRoom];
  if (clock >= 0 && clock < ReadClockSources(sources) && SetAsioClockSource(clock) == noErr)
    gAsioSettings.clockSource = sources[clock];
  const int32_t typed = ShownBufferSize(dialog);
  // Sizes the driver cannot take are ignored silently.
  const bool usable = typed >= gAsio.minimumFrames && typed <= gAsio.maximumFrames && typed > 0 &&
                      typed % kBufferSizeMultiple == 0;
  const int32_t frames = usable ? typed : gAsioSettings.blockFrames;
  gAsioSettings.attenuateOutputs = uint8_t(GetDialogCheck(dialog, kAttenuateItem));
  const int32_t priority = GetDialogPopupIndex(dialog, kPriorityItem) + 1;
  if (frames != gAsioSettings.blockFrames || priority != gAsioSettings.threadPriority ||
      multiCore != gAsioSettings.multiCore)
    RemakeAsioBuffers(frames, priority > 0 ? priority : gAsioSettings.threadPriority, multiCore);
  SaveAsioSettings();
  SaveAudioDevicePrefs();
}

void RunControlPanel(DialogContext* context) {
  if (gAsio.driver == nullptr) return;
  // Whatever the user changes there, the driver is opened anew.
  gAsio.resetRequest.store(1);
  gAsio.driver->ops->controlPanel(gAsio.driver);
  context->words[kAsioSetupChangedWord] = 1;
}

intptr_t AsioSetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  if (context == nullptr) return 0;
  if (message != WM_INITDIALOG && HandleAsioResetRequest()) {
    const int32_t shown = ShownBufferSize(dialog);
    if (shown > 0) context->words[kAsioSetupBlockWord] = uint32_t(shown);
    context->words[kAsioSetupChangedWord] = 1;
    InitAsioSetup(dialog, context);
  }
  if (message == WM_INITDIALOG) {
    InitAsioSetup(dialog, context);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  switch (LOWORD(wParam)) {
    case kControlPanelItem:
      if (HIWORD(wParam) == BN_CLICKED) RunControlPanel(context);
      return 1;
    case IDOK:
      AcceptAsioSetup(dialog);
      context->flags[0] = 1;
      EndDialog(dialog, IDOK);
      return 1;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return 1;
    default:
      return 0;
  }
}

}  // namespace asio_setup
}  // namespace

void RunAsioSetupDialog(DialogContext* dialog) {
  if (gAsio.setUps == 0) return;
  dialog->flags[0] = 0;
  dialog->words[kAsioSetupBlockWord] = uint32_t(gAsioSettings.blockFrames);
  RunModalDialog(asio_setup::kAsioSetupTemplate, asio_setup::AsioSetupProc, dialog);
}
