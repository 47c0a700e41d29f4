// The Windows audio driver's operations as the engine and the setup reach
// them through gWinAudioDriver: initialisation, counts, channel names and
// checks, peaks, latency, sub-blocks and the setup dialog.
#include <cstdio>
#include <cstring>

#include "audio/devices/audio_device_prefs.h"
#include "audio/devices/audio_drivers.h"
#include "audio/audio_dialog_hooks.h"
#include "audio/devices/driver_record.h"
#include "audio/devices/input_capture.h"
#include "audio/devices/win_audio_driver.h"
#include "audiofiles/record_files.h"
#include "core/ui_hooks.h"
#include "model/track_outputs.h"
#include "platform/status.h"
#include "platform/text.h"

namespace {

// Channel names are at most this long inside their brackets, and an input
// device's name is cut to this before its channel number.
constexpr int32_t kBracketedNameRoom = 30;
constexpr int32_t kInputNameCut = 28;

void SetName(Str255 out, const char* text) { TbStringCopyCToPascal(text, out); }

// "[<device name><n + 1>]", or without brackets when the name has them.
void DefaultChannelName(int32_t n, Str255 out) {
  const char* device = gWinAudio.openOutputName[0] != '\0' ? gWinAudio.openOutputName : "Port Audio";
  char inner[64];
  std::snprintf(inner, sizeof inner, "%.*s%d", kBracketedNameRoom - 4, device, int(n + 1));
  char text[80];
  if (device[0] == '[') std::snprintf(text, sizeof text, "%s", inner);
  else std::snprintf(text, sizeof text, "[%.*s]", kBracketedNameRoom, inner);
  SetName(out, text);
}

int32_t OutputChannelCount() { return gWinAudio.deviceCount > 0 ? gWinAudio.deviceCount : 0; }
int32_t OutputPairCount() { return gWinAudio.outputChannels / 2; }
int32_t BlockFrames() { return gWinAudioSettings.blockFrames; }
int32_t InputChannelCount() { return gWinAudio.inputChannels; }
void IdleOutput() {}

void ReadInputPeaks(AudioInputRecord* input, int16_t* left, int16_t* right) {
  // The capture on the callback thread raises the peaks; taking them clears
  // them in one step each, so no peak is lost between the read and the clear.
  const int16_t l = __atomic_exchange_n(&input->peakLeft, int16_t(0), __ATOMIC_RELAXED);
  const int16_t r = __atomic_exchange_n(&input->peakRight, int16_t(0), __ATOMIC_RELAXED);
  __atomic_store_n(&input->clipped, uint8_t(0), __ATOMIC_RELAXED);
  const bool closed = gWinAudioState.load() == kWinAudioClosed;
  *left = closed ? 0 : l;
  *right = closed ? 0 : r;
}

int32_t InputLatency(AudioInputRecord* input) {
  return input->inputLatency + gWinAudio.inputLatencyFrames + gWinAudio.outputLatencyFrames;
}

void RunSetupDialog(void* context) {
  if (gWinAudio.deviceCount <= 0) return;
  auto* dialog = static_cast<DialogContext*>(context);
  gAudioDialogs.RunWinAudioSetupDialog(dialog);
  // The opener learns whether PortAudio is still running.
  dialog->words[0] = gWinAudio.initCount;
}

OSErr CheckInputChannel(AudioInputRecord* input, int32_t pair, bool stereo) {
  const int32_t mode = stereo ? kInputStereo : kInputLeft;
  input->channels = int16_t(mode >= kInputStereo ? 2 : 1);
  if (pair < 0) {
    input->leftChannel = mode == kInputRight ? gRecordRightChannel : gRecordLeftChannel;
    input->rightChannel = gRecordRightChannel;
  } else {
    input->leftChannel = mode == kInputRight ? 2 * pair + 1 : 2 * pair;
    input->rightChannel = 2 * pair + 1;
  }
  if (input->recordsOutputMix != 0 || 2 * pair + (mode >= kInputRight ? 1 : 0) < gWinAudio.inputChannels) return noErr;
  return kMsgInputOutOfRange;
}

int32_t SetSubBlocks(int32_t value) {
  gWinAudio.subBlocks = value >> 16 > 1 ? value >> 16 : 1;
  return gWinAudio.subBlocks;
}

void CloseDevice() { CloseWinAudio(true); }

void GetOutputChannelName(int32_t pair, Str255 name) {
  if (pair >= 0 && pair < gWinAudio.outputChannels / 2) {
    char text[kWinAudioNameRoom + 32];
    std::snprintf(text, sizeof text, "%s %d+%d", gWinAudio.openOutputName, int(pair), int(pair + 1));
    SetName(name, text);
    return;
  }
  DefaultChannelName(pair, name);
}

void GetInputChannelName(int32_t channel, int32_t form, Str255 name) {
  if (gWinAudio.openInputName[0] == '\0' || std::strcmp(gWinAudio.openInputName, "None") == 0 || channel < 0 ||
      channel >= gWinAudio.inputChannels) {
    DefaultChannelName(channel, name);
    return;
  }
  char text[kWinAudioNameRoom + 32];
  if (form == 0)
    std::snprintf(text, sizeof text, "%.*s%d", kInputNameCut, gWinAudio.openInputName, int(channel + 1));
  else if (form == 1)
    std::snprintf(text, sizeof text, "%s%d+%d", gWinAudio.openInputName, int(channel + 1), int(channel + 2));
  else
    std::snprintf(text, sizeof text, "%s", gWinAudio.openInputName);
  SetName(name, text);
}

}  // namespace

OSErr InitWinAudioDriver(const uint8_t* deviceName) {
  LoadWinAudioSettings();
  if (StartPortAudio() != noErr) return kErrDriverDeviceNotOpen;
  // No device at all: the driver is listed, with nothing open.
  if (gWinAudio.deviceCount == 0) return kErrDriverDeviceNotOpen;
  char name[256] = "";
  if (deviceName != nullptr && deviceName[0] < kWinAudioNameRoom) TbStringCopyPascalToC(deviceName, name);
  // No device named yet (a first start): the one a Linux user expects
  // opens without a question, and is kept for the next start.
  const bool firstStart = name[0] == '\0' && ChooseFirstStartDevice();
  if (firstStart) std::snprintf(name, sizeof name, "%s", gWinAudioSettings.outputDeviceName);
  if (name[0] != '\0' && FindPaDevice(name, kPaFindOutput, gWinAudioSettings.hostApiType) >= 0) {
    gAudioDeviceType = kDeviceTypeWinAudio;
    // Success means a device is open: an empty stored output name opens none.
    if (OpenWinAudioDevices(gWinAudioSettings.inputDeviceName, gWinAudioSettings.outputDeviceName,
                            gWinAudioSettings.hostApiType) == noErr &&
        gWinAudio.openOutputName[0] != '\0') {
      if (firstStart) SaveWinAudioSettings();
      return noErr;
    }
  }
  return kErrDriverDeviceNotOpen;
}

void FillWinAudioDriverSlots(AudioDriverOps* record) {
  record->InitDriver = InitWinAudioDriver;
  record->GetOutputChannelCount = OutputChannelCount;
  record->GetOutputPairCount = OutputPairCount;
  record->ReadInputPeaks = ReadInputPeaks;
  record->GetBlockFrames = BlockFrames;
  record->ApplyDeviceSettings = ApplyWinAudioSettings;
  record->PrepareNodeList = PrepareWinAudio;
  record->AcceptNode = AcceptAnyNode;
  record->StartDevice = StartWinAudio;
  record->StopDevice = StopWinAudio;
  record->GetSampleRates = GetWinAudioSampleRates;
  record->GetBitDepths = GetWinAudioBitDepths;
  record->GetInputLatency = InputLatency;
  record->RunSetupDialog = RunSetupDialog;
  record->SetInputMonitoring = SetWinAudioMonitoring;
  record->CheckInputChannel = CheckInputChannel;
  record->SetSubBlocks = SetSubBlocks;
  record->CloseDevice = CloseDevice;
  record->GetOutputChannelName = GetOutputChannelName;
  record->GetInputChannelName = GetInputChannelName;
  record->GetInputChannelCount = InputChannelCount;
  record->IdleOutput = IdleOutput;
  record->SetBlockFrames = SetWinAudioBlockFrames;
}
