// kestel_rewire_test.so: a ReWire engine library of the tests, loaded by the
// mixer as the installed library is. A control file (named by
// KESTEL_REWIRE_TEST_CONTROL, read when the mixer opens the library) sets
// the connected programs and the wrong answers; one line per setting:
//   device <channels> <name>   a connected program (the rest of the line)
//   count <n>                  the device count answered, whatever the list
//   damaged <index>            that device's information record is garbage
//   fail open <result>         the open entry answers the result
// Built a second time without its device information entry
// (KESTEL_REWIRE_TEST_WITHOUT_DEVICE_INFO): kestel_rewire_test_partial.so.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rewire.h"

namespace {

struct TestEngineDevice {
  std::string name;
  int32_t channels = 0;
};

struct TestEngineState {
  bool open = false;
  std::vector<TestEngineDevice> devices;
  int32_t forcedCount = -1;
  bool countForced = false;
  int32_t damagedDevice = -1;
  int32_t openResult = kReWireOk;
  int32_t openedDevices = 0;
};

TestEngineState gEngine;

void ReadTestEngineControl() {
  gEngine = TestEngineState{};
  const char* path = std::getenv("KESTEL_REWIRE_TEST_CONTROL");
  if (path == nullptr) return;
  std::ifstream control(path);
  for (std::string line; std::getline(control, line);) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "device") {
      TestEngineDevice device;
      words >> device.channels >> std::ws;
      std::getline(words, device.name);
      gEngine.devices.push_back(device);
    } else if (keyword == "count") {
      words >> gEngine.forcedCount;
      gEngine.countForced = true;
    } else if (keyword == "damaged") {
      words >> gEngine.damagedDevice;
    } else if (keyword == "fail") {
      std::string entry;
      words >> entry >> gEngine.openResult;
    }
  }
}

int32_t TestEngineDeviceCount() {
  return gEngine.countForced ? gEngine.forcedCount : static_cast<int32_t>(gEngine.devices.size());
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t RWM2OpenImp(int32_t, const ReWireOpenInfo* info) {
  ReadTestEngineControl();
  if (info == nullptr || info->structSize != sizeof(ReWireOpenInfo)) return kReWireErrorInvalidParameter;
  if (gEngine.openResult != kReWireOk) return gEngine.openResult;
  gEngine.open = true;
  return kReWireOk;
}

__attribute__((visibility("default"))) int32_t RWM2IsCloseOKImp(uint8_t* mayClose) {
  *mayClose = 1;
  return kReWireOk;
}

__attribute__((visibility("default"))) int32_t RWM2CloseImp() {
  gEngine.open = false;
  return kReWireOk;
}

__attribute__((visibility("default"))) int32_t RWM2GetDeviceCountImp(int32_t* count) {
  *count = TestEngineDeviceCount();
  return kReWireOk;
}

#ifndef KESTEL_REWIRE_TEST_WITHOUT_DEVICE_INFO
__attribute__((visibility("default"))) int32_t RWM2GetDeviceInfoImp(int32_t index, ReWireDeviceInfo* info) {
  if (info == nullptr || info->structSize != sizeof(ReWireDeviceInfo)) return kReWireErrorInvalidParameter;
  if (index == gEngine.damagedDevice) {
    std::memset(info, 0x7F, sizeof *info);
    return kReWireOk;
  }
  if (index < 0 || index >= static_cast<int32_t>(gEngine.devices.size())) return kReWireErrorInvalidParameter;
  const TestEngineDevice& device = gEngine.devices[static_cast<size_t>(index)];
  std::strncpy(info->name, device.name.c_str(), sizeof info->name - 1);
  info->channelCount = device.channels;
  info->maxEventOutputBufferSize = 0;
  return kReWireOk;
}
#endif

__attribute__((visibility("default"))) int32_t RWM2GetDeviceInfoByHandleImp(ReWireDeviceHandle, ReWireDeviceInfo*) {
  return kReWireErrorInvalidParameter;
}

__attribute__((visibility("default"))) int32_t RWM2OpenDeviceImp(int32_t index, ReWireDeviceHandle* device) {
  if (index < 0 || index >= static_cast<int32_t>(gEngine.devices.size())) return kReWireErrorUnableToOpenDevice;
  *device = &gEngine.devices[static_cast<size_t>(index)];
  ++gEngine.openedDevices;
  return kReWireOk;
}

__attribute__((visibility("default"))) int32_t RWM2IsCloseDeviceOKImp(ReWireDeviceHandle, uint8_t* ok) {
  *ok = 1;
  return kReWireOk;
}

__attribute__((visibility("default"))) int32_t RWM2CloseDeviceImp(ReWireDeviceHandle) {
  --gEngine.openedDevices;
  return kReWireOk;
}

__attribute__((visibility("default"))) int32_t RWM2DriveAudioImp(ReWireDeviceHandle, const ReWireDriveAudioInput*,
                                                                 ReWireDriveAudioOutput*) {
  return kReWireOk;
}

__attribute__((visibility("default"))) void RWM2IdleImp() {}

__attribute__((visibility("default"))) int32_t RWM2LaunchPanelAppImp(ReWireDeviceHandle) { return kReWireOk; }

__attribute__((visibility("default"))) int32_t RWM2IsPanelAppLaunchedImp(ReWireDeviceHandle, uint8_t* launched) {
  *launched = 0;
  return kReWireOk;
}

__attribute__((visibility("default"))) int32_t RWM2QuitPanelAppImp(ReWireDeviceHandle) { return kReWireOk; }

__attribute__((visibility("default"))) int32_t RWM2GetEventInfoImp(ReWireDeviceHandle, ReWireEventInfo*) {
  return kReWireErrorInvalidParameter;
}

__attribute__((visibility("default"))) int32_t RWM2GetEventBusInfoImp(ReWireDeviceHandle, uint16_t,
                                                                      ReWireEventBusInfo*) {
  return kReWireErrorInvalidParameter;
}

__attribute__((visibility("default"))) int32_t RWM2GetEventChannelInfoImp(ReWireDeviceHandle, uint16_t, uint16_t,
                                                                          ReWireEventChannelInfo*) {
  return kReWireErrorInvalidParameter;
}

__attribute__((visibility("default"))) int32_t RWM2GetControllerInfoImp(ReWireDeviceHandle, uint16_t, uint16_t,
                                                                        int32_t, ReWireEventControllerInfo*) {
  return kReWireErrorInvalidParameter;
}

__attribute__((visibility("default"))) int32_t RWM2GetNoteInfoImp(ReWireDeviceHandle, uint16_t, uint16_t, int32_t,
                                                                  ReWireEventNoteInfo*) {
  return kReWireErrorInvalidParameter;
}

__attribute__((visibility("default"))) int32_t RWM2SetAudioInfoImp(const ReWireAudioInfo*) { return kReWireOk; }

// For the tests: whether the library is open now.
__attribute__((visibility("default"))) int32_t KestelReWireTestIsOpen() { return gEngine.open ? 1 : 0; }

}  // extern "C"
