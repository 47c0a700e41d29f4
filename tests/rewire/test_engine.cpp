// kestel_rewire_test.so: a ReWire engine library of the tests, loaded by the
// mixer as the installed library is. A control file (named by
// KESTEL_REWIRE_TEST_CONTROL, read when the mixer opens the library) sets
// the connected programs and the wrong answers; one line per setting:
//   device <channels> <name>   a connected program (the rest of the line)
//   count <n>                  the device count answered, whatever the list
//   damaged <index>            that device's information record is garbage
//   fail open <result>         the open entry answers the result
//   fail drive <result>        the drive-audio entry answers the result
//   events <n>                 every device may return n events per block
//   channel <device> <bus> <channel> [<name>]   an event channel
//   refuse close <device>      that device says no to closing
//   panel stays                panels never quit, the library never may close
//   request <type> <value> <value2> <byte>      returned with the next block
// A device renders, into each channel it is asked for, the pattern
// KestelReWireTestPattern gives for the frames it rendered before; it
// records the events it receives (with their frame since it was opened) and
// the last block's input record for the tests.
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
#include "tests/rewire/test_engine_pattern.h"

namespace {

struct TestEngineChannel {
  int32_t bus = 0;
  int32_t channel = 0;
  std::string name;
};

struct TestEngineDevice {
  std::string name;
  int32_t channels = 0;
  std::vector<TestEngineChannel> eventChannels;
  bool refuseClose = false;
  bool panelLaunched = false;
  int64_t framesRendered = 0;
  int32_t blocks = 0;
};

struct TestEngineState {
  bool open = false;
  std::vector<TestEngineDevice> devices;
  int32_t forcedCount = -1;
  bool countForced = false;
  int32_t damagedDevice = -1;
  int32_t openResult = kReWireOk;
  int32_t driveResult = kReWireOk;
  int32_t openedDevices = 0;
  int32_t eventCapacity = 16;
  bool panelsStay = false;
  std::vector<ReWireEvent> requests;
  std::vector<ReWireEvent> received;
  ReWireDriveAudioInput lastInput{};
  ReWireAudioInfo audioInfo{};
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
      words >> entry;
      words >> (entry == "drive" ? gEngine.driveResult : gEngine.openResult);
    } else if (keyword == "events") {
      words >> gEngine.eventCapacity;
    } else if (keyword == "channel") {
      size_t device = 0;
      TestEngineChannel channel;
      words >> device >> channel.bus >> channel.channel >> std::ws;
      std::getline(words, channel.name);
      if (device < gEngine.devices.size()) gEngine.devices[device].eventChannels.push_back(channel);
    } else if (keyword == "refuse") {
      std::string what;
      size_t device = 0;
      words >> what >> device;
      if (device < gEngine.devices.size()) gEngine.devices[device].refuseClose = true;
    } else if (keyword == "panel") {
      gEngine.panelsStay = true;
    } else if (keyword == "request") {
      ReWireEvent event{};
      int32_t type = 0, byte = 0;
      words >> type >> event.value >> event.value2 >> byte;
      event.type = uint16_t(type);
      event.bus = uint16_t(byte);
      gEngine.requests.push_back(event);
    }
  }
}

TestEngineDevice* DeviceOf(ReWireDeviceHandle handle) { return static_cast<TestEngineDevice*>(handle); }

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
  *mayClose = gEngine.panelsStay ? 0 : 1;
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
  info->maxEventOutputBufferSize = gEngine.eventCapacity;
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

__attribute__((visibility("default"))) int32_t RWM2IsCloseDeviceOKImp(ReWireDeviceHandle device, uint8_t* ok) {
  *ok = DeviceOf(device)->refuseClose ? 0 : 1;
  return kReWireOk;
}

__attribute__((visibility("default"))) int32_t RWM2CloseDeviceImp(ReWireDeviceHandle) {
  --gEngine.openedDevices;
  return kReWireOk;
}

__attribute__((visibility("default"))) int32_t RWM2DriveAudioImp(ReWireDeviceHandle handle,
                                                                 const ReWireDriveAudioInput* input,
                                                                 ReWireDriveAudioOutput* output) {
  if (gEngine.driveResult != kReWireOk) return gEngine.driveResult;
  if (input == nullptr || output == nullptr || input->structSize != sizeof(ReWireDriveAudioInput) ||
      output->structSize != sizeof(ReWireDriveAudioOutput)) {
    return kReWireErrorInvalidParameter;
  }
  TestEngineDevice& device = *DeviceOf(handle);
  gEngine.lastInput = *input;
  // Each event is kept with its frame among all the device rendered in its
  // second value.
  for (uint32_t index = 0; index < input->events.count; ++index) {
    ReWireEvent event = input->events.events[index];
    event.value2 = int32_t(device.framesRendered + event.value);
    gEngine.received.push_back(event);
  }
  for (int32_t channel = 0; channel < device.channels && channel < kReWireMaxChannels; ++channel) {
    if (!ReWireBitSet(input->requestedChannels, channel) || input->audioBuffers[channel] == nullptr) continue;
    for (int32_t frame = 0; frame < input->framesToRender; ++frame) {
      input->audioBuffers[channel][frame] = KestelReWireTestPattern(channel, device.framesRendered + frame);
    }
  }
  device.framesRendered += input->framesToRender;
  ++device.blocks;
  output->events.count = 0;
  for (const ReWireEvent& request : gEngine.requests) {
    if (output->events.count >= output->events.capacity) break;
    output->events.events[output->events.count++] = request;
  }
  gEngine.requests.clear();
  return kReWireOk;
}

__attribute__((visibility("default"))) void RWM2IdleImp() {}

__attribute__((visibility("default"))) int32_t RWM2LaunchPanelAppImp(ReWireDeviceHandle device) {
  DeviceOf(device)->panelLaunched = true;
  return kReWireOk;
}

__attribute__((visibility("default"))) int32_t RWM2IsPanelAppLaunchedImp(ReWireDeviceHandle device, uint8_t* launched) {
  *launched = DeviceOf(device)->panelLaunched ? 1 : 0;
  return kReWireOk;
}

__attribute__((visibility("default"))) int32_t RWM2QuitPanelAppImp(ReWireDeviceHandle device) {
  if (!gEngine.panelsStay) DeviceOf(device)->panelLaunched = false;
  return kReWireOk;
}

__attribute__((visibility("default"))) int32_t RWM2GetEventInfoImp(ReWireDeviceHandle device, ReWireEventInfo* info) {
  if (info == nullptr || info->structSize != sizeof(ReWireEventInfo)) return kReWireErrorInvalidParameter;
  for (const TestEngineChannel& channel : DeviceOf(device)->eventChannels) SetReWireBit(info->usedBuses, channel.bus);
  return kReWireOk;
}

__attribute__((visibility("default"))) int32_t RWM2GetEventBusInfoImp(ReWireDeviceHandle device, uint16_t bus,
                                                                      ReWireEventBusInfo* info) {
  if (info == nullptr || info->structSize != sizeof(ReWireEventBusInfo)) return kReWireErrorInvalidParameter;
  for (const TestEngineChannel& channel : DeviceOf(device)->eventChannels) {
    if (channel.bus == bus) SetReWireBit(info->usedChannels, channel.channel);
  }
  return kReWireOk;
}

__attribute__((visibility("default"))) int32_t RWM2GetEventChannelInfoImp(ReWireDeviceHandle device, uint16_t bus,
                                                                          uint16_t channel,
                                                                          ReWireEventChannelInfo* info) {
  if (info == nullptr || info->structSize != sizeof(ReWireEventChannelInfo)) return kReWireErrorInvalidParameter;
  for (const TestEngineChannel& entry : DeviceOf(device)->eventChannels) {
    if (entry.bus == bus && entry.channel == channel) {
      std::strncpy(info->name, entry.name.c_str(), sizeof info->name - 1);
      return kReWireOk;
    }
  }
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

__attribute__((visibility("default"))) int32_t RWM2SetAudioInfoImp(const ReWireAudioInfo* info) {
  if (info == nullptr || info->structSize != sizeof(ReWireAudioInfo)) return kReWireErrorInvalidParameter;
  gEngine.audioInfo = *info;
  return kReWireOk;
}

// For the tests: whether the library is open now, the devices open, what
// the devices were sent and how far they rendered.
__attribute__((visibility("default"))) int32_t KestelReWireTestIsOpen() { return gEngine.open ? 1 : 0; }
__attribute__((visibility("default"))) int32_t KestelReWireTestOpenDevices() { return gEngine.openedDevices; }
__attribute__((visibility("default"))) int32_t KestelReWireTestPanelLaunched(int32_t device) {
  return device >= 0 && size_t(device) < gEngine.devices.size() && gEngine.devices[size_t(device)].panelLaunched ? 1 : 0;
}
__attribute__((visibility("default"))) int32_t KestelReWireTestBlocks(int32_t device) {
  return device >= 0 && size_t(device) < gEngine.devices.size() ? gEngine.devices[size_t(device)].blocks : -1;
}
__attribute__((visibility("default"))) int32_t KestelReWireTestReceivedCount() { return int32_t(gEngine.received.size()); }
__attribute__((visibility("default"))) void KestelReWireTestReceived(int32_t index, ReWireEvent* event) {
  *event = gEngine.received[size_t(index)];
}
__attribute__((visibility("default"))) void KestelReWireTestLastInput(ReWireDriveAudioInput* input) {
  *input = gEngine.lastInput;
}
__attribute__((visibility("default"))) void KestelReWireTestAudioInfo(ReWireAudioInfo* info) { *info = gEngine.audioInfo; }
__attribute__((visibility("default"))) void KestelReWireTestRequest(const ReWireEvent* event) {
  gEngine.requests.push_back(*event);
}

}  // extern "C"
