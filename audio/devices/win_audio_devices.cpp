// PortAudio's devices as the Windows audio driver chooses them: starting
// PortAudio, finding devices by name within one host API, the input devices
// of a host API, opening (probing) the output and input device, the rates
// and bit depths they take, and PortAudio's error message.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "audio/devices/audio_device_prefs.h"
#include "audio/devices/audio_drivers.h"
#include "audio/devices/device_notification.h"
#include "audio/devices/driver_record.h"
#include "audio/devices/win_audio_driver.h"
#include "core/user_feedback.h"
#include "core/win32_helpers.h"
#include "midi/files/setup_record.h"
#include "model/audio_hooks.h"
#include "platform/debug_output.h"
#include "platform/memory.h"
#include "platform/portaudio_host.h"
#include "platform/status.h"
#include "platform/text.h"

WinAudioDriverState gWinAudio;

namespace {

// Host APIs a stock PortAudio may offer that the driver does not list:
// DirectSound and MME (types 1 and 2).
bool ListedHostApi(PaHostApiTypeId type) { return type != paDirectSound && type != paMME; }

PaHostApiTypeId HostApiTypeOf(const PaDeviceInfo* info) {
  const PaHostApiInfo* host = info != nullptr ? PortAudio().GetHostApiInfo(info->hostApi) : nullptr;
  return host != nullptr ? host->type : paInDevelopment;
}

constexpr float kProbedRates[] = {22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f};
constexpr int32_t kProbedRateCount = int32_t(sizeof kProbedRates / sizeof kProbedRates[0]);
constexpr float kFallbackRate = 22050.0f;
// The bit-depth list's block holds 16 bytes, room for these three.
constexpr int16_t kProbedBitDepths[] = {16, 24, 32};

void CopyName(char* field, const char* name) {
  std::strncpy(field, name != nullptr ? name : "", kWinAudioNameRoom - 1);
  field[kWinAudioNameRoom - 1] = '\0';
}

// The rates the open output device takes, in the probing order; -9996 ends
// the probing (the device is gone) and, as a device error, calls off a
// pending re-check.
int32_t ProbeOutputRates(float* rates) {
  int32_t count = 0;
  if (gWinAudio.openOutputName[0] == '\0' || gWinAudio.output.channelCount <= 0) return 0;
  for (float rate : kProbedRates) {
    const PaError status = PortAudio().IsFormatSupported(nullptr, &gWinAudio.output, rate);
    if (status == paInvalidDevice) {
      ShowPortAudioError(status, gWinAudio.openOutputName);
      gDeviceRecheckDeadline.store(0);
      break;
    }
    if (status == paFormatIsSupported) rates[count++] = rate;
  }
  return count;
}

// Clears the open device and the parameters the streams would use.
void ResetOpenDevice() {
  gWinAudio.openOutputName[0] = '\0';
  gWinAudio.openInputName[0] = '\0';
  gWinAudio.outputChannels = 0;
  gWinAudio.inputChannels = 0;
  gWinAudio.openRate = 0.0f;
  // A device's latencies are its streams' own, learnt when they open.
  gWinAudio.inputLatencyFrames = 0;
  gWinAudio.outputLatencyFrames = 0;
  gWinAudio.output = PaStreamParameters{};
  gWinAudio.output.device = paNoDevice;
  gWinAudio.input = PaStreamParameters{};
  gWinAudio.input.device = paNoDevice;
}

// A device without inputs named for input: the default input device of the
// output device's host API, preferring one whose default rate is the output
// device's. paNoDevice when there is none; the chosen name into `name`.
PaDeviceIndex DefaultInputFor(const PaDeviceInfo* outputInfo, char* name) {
  if (outputInfo == nullptr || BuildInputDeviceList(outputInfo->hostApi) != noErr) return paNoDevice;
  PaDeviceIndex chosen = gWinAudio.defaultInputDevice;
  if (chosen == paNoDevice || chosen < 0) return paNoDevice;
  const PaDeviceInfo* info = PortAudio().GetDeviceInfo(chosen);
  if (info != nullptr && info->defaultSampleRate != outputInfo->defaultSampleRate) {
    for (int32_t i = 0; i < gWinAudio.inputDeviceCount; ++i) {
      const WinAudioInputDevice& entry = gWinAudio.inputDevices[i];
      if (entry.info != nullptr && entry.info->defaultSampleRate == outputInfo->defaultSampleRate) {
        chosen = entry.index;
        info = entry.info;
        break;
      }
    }
  }
  CopyName(name, info != nullptr ? info->name : "None");
  return chosen;
}

// The input device for the input name: the output device itself when the
// name is the output's or "None" and it has inputs; a device named for
// input that has none gives way to its host API's default input device
// (whose name then goes into `input`). -1 when there is none.
PaDeviceIndex ChooseInputDevice(char* input, const char* output, PaDeviceIndex outputIndex, int32_t hostApiType) {
  if (input[0] == '\0') return -1;
  const PaDeviceInfo* outputInfo = outputIndex >= 0 ? PortAudio().GetDeviceInfo(outputIndex) : nullptr;
  PaDeviceIndex index;
  if (std::strcmp(input, output) == 0 || std::strcmp(input, "None") == 0) {
    if (outputInfo != nullptr && outputInfo->maxInputChannels > 0) return outputIndex;
    index = FindPaDevice(input, kPaFindInput, hostApiType);
    if (index < 0) index = outputIndex;
  } else {
    index = FindPaDevice(input, kPaFindInput, hostApiType);
  }
  const PaDeviceInfo* info = index >= 0 ? PortAudio().GetDeviceInfo(index) : nullptr;
  if (index >= 0 && (info == nullptr || info->maxInputChannels <= 0)) return DefaultInputFor(outputInfo, input);
  return index;
}

}  // namespace

OSErr StartPortAudio() {
  gWinAudioDriver.flags = 0;
  gWinAudioDriver.deviceType = kDeviceTypeWinAudio;
  gWinAudioDriver.defaultOutputPair = uint8_t(gRecordLeftChannel / 2);
  gWinAudio.deviceCount = -1;
  if (gWinAudio.portAudioStranded) {
    // The stranded instance is left as it is; a fresh one finds the devices
    // as they are now.
    if (!PortAudioReplaceStranded()) {
      OutputDebugStringA("PortAudio: its JACK server ended under an open stream; audio devices return with a restart");
      return kErrDriverDeviceNotOpen;
    }
    gWinAudio.portAudioStranded = false;
    gWinAudio.initCount = 0;
  }
  // PortAudio counts its own initialisations; the driver holds one at most,
  // so that its one terminate at closing really ends it.
  if (gWinAudio.initCount == 0) {
    if (PortAudioInitialize() != paNoError) return kErrDriverDeviceNotOpen;
    gWinAudio.initCount = 1;
  }
  const PaDeviceIndex count = PortAudio().GetDeviceCount();
  gWinAudio.deviceCount = count > 0 ? count : 0;
  return noErr;
}

PaDeviceIndex FindPaDevice(const char* name, int32_t mode, int32_t hostApiType) {
  if (name == nullptr) return -1;
  for (PaDeviceIndex i = 0; i < gWinAudio.deviceCount; ++i) {
    const PaDeviceInfo* info = PortAudio().GetDeviceInfo(i);
    if (info == nullptr || HostApiTypeOf(info) != hostApiType || std::strcmp(info->name, name) != 0) continue;
    if ((mode == kPaFindInput && info->maxInputChannels > 0) || (mode == kPaFindOutput && info->maxOutputChannels > 0))
      return i;
  }
  return -1;
}

void FreeInputDeviceList() {
  delete[] gWinAudio.inputDevices;
  gWinAudio.inputDevices = nullptr;
  gWinAudio.inputDeviceCount = 0;
  gWinAudio.defaultInputDevice = paNoDevice;
  gWinAudio.defaultOutputDevice = paNoDevice;
}

OSErr BuildInputDeviceList(PaHostApiIndex hostApi) {
  FreeInputDeviceList();
  const PaHostApiInfo* host = PortAudio().GetHostApiInfo(hostApi);
  if (host == nullptr) return kErrParam;
  gWinAudio.inputDevices = new (std::nothrow) WinAudioInputDevice[size_t(host->deviceCount) + 1]();
  if (gWinAudio.inputDevices == nullptr) return kErrMemFull;
  gWinAudio.defaultInputDevice = host->defaultInputDevice;
  gWinAudio.defaultOutputDevice = host->defaultOutputDevice;
  for (int32_t n = 0; n < host->deviceCount; ++n) {
    const PaDeviceIndex index = PortAudio().HostApiDeviceIndexToDeviceIndex(hostApi, n);
    const PaDeviceInfo* info = index >= 0 ? PortAudio().GetDeviceInfo(index) : nullptr;
    if (info == nullptr || info->maxInputChannels <= 0) continue;
    gWinAudio.inputDevices[gWinAudio.inputDeviceCount++] = {info->maxInputChannels, info, index};
  }
  return noErr;
}

OSErr OpenWinAudioDevices(const char* inputName, const char* outputName, int32_t hostApiType) {
  char input[kWinAudioNameRoom];
  char output[kWinAudioNameRoom];
  CopyName(input, inputName);
  CopyName(output, outputName);
  if (hostApiType == gWinAudioSettings.hostApiType && std::strcmp(output, gWinAudio.openOutputName) == 0 &&
      std::strcmp(input, gWinAudio.openInputName) == 0) {
    // The device stays; a stream closed under it comes back with its ports.
    OpenWinAudioStreamForDevice();
    return noErr;
  }

  const int32_t inputBits = gAudioInputBits;
  gWinAudioDriver.flags = 0;
  if (gWinAudio.openOutputName[0] != '\0') {
    // The callback is out before the streams close, and nothing runs then.
    StopWinAudio(0);
    CloseWinAudioStreams();
  }
  ResetOpenDevice();
  gWinAudioDriver.sampleBits = 16;
  if (gWinAudioSettings.bitDepth == 0) gWinAudioSettings.bitDepth = 16;
  CopyName(gWinAudio.openOutputName, output);
  if (output[0] == '\0') return noErr;

  if (gWinAudioDriver.sampleRate == 0.0f)
    gWinAudioDriver.sampleRate = gAudioSampleRate != 0.0f ? gAudioSampleRate : kDefaultDeviceSampleRate;
  float rate = gWinAudioDriver.sampleRate;

  PaDeviceIndex outputIndex = FindPaDevice(output, kPaFindOutput, hostApiType);
  const PaDeviceInfo* outputInfo = outputIndex >= 0 ? PortAudio().GetDeviceInfo(outputIndex) : nullptr;
  PaDeviceIndex inputIndex = ChooseInputDevice(input, output, outputIndex, hostApiType);
  const PaDeviceInfo* inputInfo = inputIndex >= 0 ? PortAudio().GetDeviceInfo(inputIndex) : nullptr;

  // Inputs are always taken as floats: each record depth is converted from
  // them, where a device format of the record's depth could not be.
  const int32_t recordBits = inputBits != 0 ? inputBits : gWinAudioSettings.bitDepth;
  bool useInput = inputInfo != nullptr && inputInfo->maxInputChannels > 0 && gWinAudioSettings.inputOff == 0;
  if (useInput) {
    gWinAudio.input.device = inputIndex;
    gWinAudio.input.channelCount = inputInfo->maxInputChannels;
    gWinAudio.input.sampleFormat = paFloat32;
    gWinAudio.input.suggestedLatency = inputInfo->defaultLowInputLatency;
  } else {
    CopyName(input, "None");
    inputIndex = -1;
  }

  if (outputIndex < 0 || outputInfo == nullptr) {
    gWinAudio.openOutputName[0] = '\0';
    OpenWinAudioDevices(nullptr, nullptr, hostApiType);
    return paInvalidDevice;
  }
  bool useOutput = outputInfo->maxOutputChannels > 0;
  int32_t outputBits = 32;
  gWinAudio.output.device = outputIndex;
  gWinAudio.output.channelCount = outputInfo->maxOutputChannels;
  gWinAudio.output.suggestedLatency = outputInfo->defaultLowOutputLatency;
  gWinAudio.output.sampleFormat = paFloat32;
  if (gWinAudioSettings.outputPath32 == 0 && gWinAudioSettings.bitDepth < 24) {
    gWinAudio.output.sampleFormat = PaFormatForBits(gWinAudioSettings.bitDepth);
    outputBits = 16;
  }

  const PaHostApiInfo* host = PortAudio().GetHostApiInfo(outputInfo->hostApi);
  gWinAudioSettings.hostApiType = host != nullptr ? uint8_t(host->type) : 0;
  auto probe = [&] {
    return PortAudio().IsFormatSupported(useInput ? &gWinAudio.input : nullptr,
                                         useOutput ? &gWinAudio.output : nullptr, rate);
  };
  PaError status = probe();
  if (status == paInvalidSampleRate) {
    float rates[kProbedRateCount];
    if (ProbeOutputRates(rates) > 0) {
      rate = rates[0];
      status = probe();
    }
    if (status == paInvalidSampleRate && useInput) {
      useInput = false;
      inputIndex = -1;
      input[0] = '\0';
      uint8_t message[256];
      TbStringCopyCToPascal("Input and output sample rates must match,\nAudio input disabled.", message);
      ReportErrorText(OSErr(paInvalidSampleRate), message);
      status = probe();
    }
  }
  if (status != paFormatIsSupported) {
    // The other format the mixer writes (never 24-bit, which it cannot).
    gWinAudio.output.sampleFormat = paInt16;
    status = probe();
    if (status != paFormatIsSupported) {
      if (status != paUnanticipatedHostError && status != paInvalidDevice) ShowPortAudioError(status, output);
      gWinAudio.openOutputName[0] = '\0';
      OpenWinAudioDevices(nullptr, nullptr, hostApiType);
      return OSErr(status);
    }
    outputBits = 16;
  }

  gWinAudioDriver.sampleBits = uint8_t(outputBits);
  gWinAudio.inputChannels = useInput ? gWinAudio.input.channelCount : 0;
  gWinAudio.outputChannels = useOutput ? gWinAudio.output.channelCount : 0;
  if (!useInput) gWinAudio.input.device = paNoDevice;
  if (inputBits != 0 || recordBits != 0) gRecordBitDepth = int16_t(recordBits);
  gWinAudio.openRate = rate;
  gWinAudioDriver.sampleRate = rate;
  gAudioSampleRate = rate;
  gWinAudioDriver.flags = uint8_t((useInput ? kDriverHasInputs : 0) | (useOutput ? kDriverHasOutputs : 0));
  gWinAudioSettings.coresInUse = gWinAudioSettings.multiCore != 0 ? uint8_t(std::min<int32_t>(gProcessorCount, 255)) : 0;
  if (gWinAudio.inputLatencyFrames == 0) gWinAudio.inputLatencyFrames = gWinAudioSettings.blockFrames;
  if (gWinAudio.outputLatencyFrames == 0) gWinAudio.outputLatencyFrames = gWinAudioSettings.blockFrames;
  CopyName(gWinAudio.openInputName, input[0] != '\0' ? input : "None");
  gWinAudio.deviceLost = false;
  OpenWinAudioStreamForDevice();
  return noErr;
}

bool ChooseFirstStartDevice() {
  // PortAudio lists JACK's devices only while a server runs; ALSA's default
  // device is the system's own choice (a sound server's, where one runs).
  for (const PaHostApiTypeId type : {paJACK, paALSA}) {
    const PaHostApiIndex api = PortAudio().HostApiTypeIdToHostApiIndex(type);
    const PaHostApiInfo* host = api >= 0 ? PortAudio().GetHostApiInfo(api) : nullptr;
    const PaDeviceInfo* info =
        host != nullptr && host->defaultOutputDevice >= 0 ? PortAudio().GetDeviceInfo(host->defaultOutputDevice) : nullptr;
    if (info == nullptr || info->maxOutputChannels <= 0) continue;
    CopyName(gWinAudioSettings.outputDeviceName, info->name);
    CopyName(gWinAudioSettings.inputDeviceName, info->name);
    gWinAudioSettings.hostApiType = uint8_t(type);
    return true;
  }
  return false;
}

PaDeviceIndex FindOutputDeviceByOrdinal(int32_t n) {
  for (PaDeviceIndex i = 0; i < gWinAudio.deviceCount; ++i) {
    const PaDeviceInfo* info = PortAudio().GetDeviceInfo(i);
    if (info == nullptr || info->maxOutputChannels <= 0 || !ListedHostApi(HostApiTypeOf(info))) continue;
    if (n-- == 0) return i;
  }
  return -1;
}

void WinAudioDeviceName(Str255 name) {
  TbStringCopyCToPascal(gWinAudio.openOutputName[0] != '\0' ? gWinAudio.openOutputName : "Port Audio", name);
}

void ShowPortAudioError(PaError code, const char* deviceName) {
  if (code == paNoError) return;
  char text[256];
  int used = std::snprintf(text, sizeof text, "PortAudio error: %.128s\n", PortAudio().GetErrorText(code));
  if (deviceName != nullptr && used > 0 && used < int(sizeof text))
    std::snprintf(text + used, sizeof text - size_t(used), "On device: %s", deviceName);
  uint8_t message[256];
  TbStringCopyCToPascal(text, message);
  ReportErrorText(OSErr(code), message);
}

void GetWinAudioSampleRates(void* list) {
  auto* out = static_cast<SampleRateList*>(list);
  out->count = 0;
  out->rates = 0;
  out->fallbackRate = kFallbackRate;
  float rates[kProbedRateCount];
  const int32_t count = ProbeOutputRates(rates);
  if (count == 0) return;
  if (TbHandleFromBytes(rates, &out->rates, count * int32_t(sizeof(float))) != noErr) {
    out->rates = 0;
    return;
  }
  out->count = count;
}

void GetWinAudioBitDepths(void* list) {
  auto* out = static_cast<BitDepthList*>(list);
  out->count = 0;
  out->depths = TbHandleNewZeroed(16);
  if (out->depths == 0) return;
  auto* depths = static_cast<int16_t*>(TbHandleDeref(out->depths));
  for (int16_t bits : kProbedBitDepths) {
    bool accepted = true;
    if (gWinAudio.inputChannels > 0) {
      PaStreamParameters probe = gWinAudio.input;
      probe.sampleFormat = PaFormatForBits(bits);
      accepted = PortAudio().IsFormatSupported(&probe, nullptr, gWinAudio.openRate) == paFormatIsSupported;
    }
    if (accepted) depths[out->count++] = bits;
  }
}
