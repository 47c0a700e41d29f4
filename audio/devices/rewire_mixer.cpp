// Opening ReWire and reading the devices it reports. The library is an
// outside component: every count and record it hands back is checked before
// the program keeps it, and one that cannot be right closes the library
// with a message naming it rather than reaching a menu or a block.
#include "audio/devices/rewire_mixer.h"

#include <cstring>

#include "audio/devices/driver_record.h"

ReWireMixerState gReWireMixer;

namespace {

int32_t RefuseReWireAnswer(const std::string& what) {
  gReWireMixer.library.problem = "the ReWire library " + gReWireMixer.library.path + " answered " + what;
  gReWireMixer.devices.clear();
  CloseReWireLibrary();
  return kReWireErrorDllTooOld;
}

bool ReWireInfoIsSound(const ReWireDeviceInfo& info) {
  return info.structSize == static_cast<int32_t>(sizeof(ReWireDeviceInfo)) &&
         std::memchr(info.name, 0, sizeof info.name) != nullptr && info.channelCount >= 0 &&
         info.channelCount <= kReWireMaxChannels && info.maxEventOutputBufferSize >= 0 &&
         info.maxEventOutputBufferSize <= kReWireMaxDeviceEvents;
}

}  // namespace

bool OpenReWire(int32_t* result) {
  ReWireLibrary& library = gReWireMixer.library;
  if (library.bound) {
    *result = kReWireErrorAlreadyOpen;
    return true;
  }
  *result = LoadReWireLibrary(&library);
  if (*result == kReWireOk) *result = BindReWire(&library);
  if (*result == kReWireOk) {
    const ReWireOpenInfo info{sizeof(ReWireOpenInfo), {sizeof(ReWireAudioInfo), gReWireMixer.lastSampleRate, gMaxBlockFrames}};
    *result = library.entries.open(kReWireCodeVersion, &info);
  }
  if (*result != kReWireOk) {
    UnbindReWire(&library);
    return false;
  }
  gReWireMixer.open = true;
  return true;
}

int32_t FetchReWireDevices() {
  gReWireMixer.devices.clear();
  if (!gReWireMixer.open) return kReWireErrorDllNotFound;
  const ReWireEntries& entries = gReWireMixer.library.entries;
  int32_t count = 0;
  if (int32_t result = entries.getDeviceCount(&count); result != kReWireOk) return result;
  std::vector<ReWireDeviceInfo> devices;
  // The count is asked again after each device: a program may leave meanwhile.
  for (int32_t index = 0; index < count; ++index) {
    if (count < 0 || count > kReWireMaxDevices) return RefuseReWireAnswer("a device count of " + std::to_string(count));
    ReWireDeviceInfo info{};
    info.structSize = sizeof(ReWireDeviceInfo);
    if (int32_t result = entries.getDeviceInfo(index, &info); result != kReWireOk) return result;
    if (!ReWireInfoIsSound(info)) {
      return RefuseReWireAnswer("a damaged information record for device " + std::to_string(index));
    }
    devices.push_back(info);
    if (int32_t result = entries.getDeviceCount(&count); result != kReWireOk) return result;
  }
  if (count < 0 || count > kReWireMaxDevices) return RefuseReWireAnswer("a device count of " + std::to_string(count));
  gReWireMixer.devices = std::move(devices);
  return kReWireOk;
}

std::vector<ReWireDeviceSummary> ReWireDeviceSummaries() {
  std::vector<ReWireDeviceSummary> summaries;
  for (const ReWireDeviceInfo& info : gReWireMixer.devices) summaries.push_back({info.name, info.channelCount});
  return summaries;
}

void CloseReWireLibrary() {
  gReWireMixer.devices.clear();
  ReWireLibrary& library = gReWireMixer.library;
  if (!library.bound) {
    UnbindReWire(&library);
    return;
  }
  const bool wasOpen = gReWireMixer.open;
  gReWireMixer.open = false;
  if (wasOpen && library.entries.close() == kReWireCloseKeepsLibrary) return;
  UnbindReWire(&library);
}

const std::string& ReWireProblem() { return gReWireMixer.library.problem; }

int16_t ReWireErrorToMessage(int32_t result) {
  struct ResultMessage {
    int32_t result;
    int16_t message;
  };
  static constexpr ResultMessage kMessages[] = {
      {kReWireOk, 0},
      {kReWireErrorDllNotFound, 79},
      {kReWireErrorDllTooOld, 79},
      {9, 114},
      {kReWireErrorOutOfMemory, 80},
      {8, 80},
      {kReWireErrorUnableToOpenDevice, 81},
      {105, kReWireMessageError},
      {106, 82},
      {107, 83},
      {108, 84},
      {0, 85},
      {kReWireErrorOsVersionNotSupported, 86},
      {110, 87},
      {111, 88},
      {112, 89},
      {113, 90},
      {114, 91},
      {200, 92},
      {kReWireErrorAlreadyOpen, 93},
      {202, 94},
      {kReWireErrorDeviceAlreadyOpen, 95},
      {204, 96},
      {kReWireErrorInvalidParameter, 97},
      {206, 98},
  };
  for (const ResultMessage& entry : kMessages) {
    if (entry.result == result) return entry.message;
  }
  return kReWireMessageError;
}
