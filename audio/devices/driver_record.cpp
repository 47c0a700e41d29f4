// The static driver records, the chain of active ones, and the walks over
// that chain that the engine and the MIDI clock start make.
#include "audio/devices/driver_record.h"

#include "audio/devices/asio_driver.h"
#include "audio/devices/audio_drivers.h"
#include "audio/graph/channel_node.h"
#include "audio/engine_warnings.h"
#include "audio/render/render_job.h"
#include "audio/devices/win_audio_driver.h"
#include "core/ui_hooks.h"
#include "midi/ports/midi_settings.h"
#include "model/output_channel.h"
#include "model/track_outputs.h"

namespace {

constexpr uint8_t kUnconfiguredSampleBits = 16;
constexpr float kRenderDefaultRate = 44100.0f;

AudioDriverOps DeviceRecord(uint8_t deviceType) {
  AudioDriverOps record{};
  record.SendEvents = SendNothing;  // audio outputs drop MIDI events
  record.deviceType = deviceType;
  record.sampleBits = kUnconfiguredSampleBits;
  return record;
}

AudioDriverOps AsioRecord() {
  AudioDriverOps record = DeviceRecord(kDeviceTypeAsio);
  InstallAsioDriverOps(&record);
  return record;
}

AudioDriverOps RenderRecord() {
  AudioDriverOps record = DeviceRecord(kDeviceTypeRender);
  record.sampleRate = kRenderDefaultRate;
  FillRenderDriverSlots(&record);
  return record;
}

AudioDriverOps WinAudioRecord() {
  AudioDriverOps record = DeviceRecord(kDeviceTypeWinAudio);
  FillWinAudioDriverSlots(&record);
  return record;
}

// What RemoveTestAudioDriver puts back.
AudioDriverOps* gSavedWinAudioSlot = nullptr;
AudioDriverOps* gSavedActiveHead = nullptr;
bool gTestDriverInstalled = false;

}  // namespace

// Each device record's operations come with its driver.
AudioDriverOps gAsioDriver = AsioRecord();
AudioDriverOps gWinAudioDriver = WinAudioRecord();
AudioDriverOps gRenderDriver = RenderRecord();

AudioDriverOps* gAudioDrivers[kAudioDriverCount] = {&gAsioDriver, &gWinAudioDriver};
AudioDriverOps* gActiveAudioDrivers = nullptr;

OSErr AcceptAnyNode(AudioChannelNode*) { return noErr; }

OSErr StartActiveDrivers() {
  for (AudioDriverOps* driver = gActiveAudioDrivers; driver != nullptr; driver = driver->next)
    if (driver->nodeList != nullptr && (driver->flags & kDriverHasOutputs) != 0) driver->StartDevice();
  return noErr;
}

void SetDriverSubBlocks(int32_t value) {
  for (AudioDriverOps* driver = gActiveAudioDrivers; driver != nullptr; driver = driver->next)
    if (driver->nodeList != nullptr && driver->SetSubBlocks != nullptr) driver->SetSubBlocks(value);
}

OSErr PrepareDriverForNode(AudioDriverOps* driver, AudioChannelNode* node) {
  if (driver->nodeList != nullptr) return noErr;
  const uint32_t before = gEngineWarnings.fetch_and(kWarningMetronomeFailed, std::memory_order_acq_rel);
  if ((before & ~kWarningMetronomeFailed) != 0) RequestWindowUpdate(kKindGraphicEditor);
  const OSErr status = driver->ApplyDeviceSettings(node);
  driver->bufferHalf = 0;
  driver->sinkHalf = 0;
  const int32_t frames = driver->GetBlockFrames();
  if (frames > gMaxBlockFrames) gMaxBlockFrames = frames;
  return status;
}

int32_t DriverOutputPairCount(const AudioDriverOps* driver) {
  return driver != nullptr && driver->GetOutputPairCount != nullptr ? driver->GetOutputPairCount() : 0;
}

int32_t DriverPairBits(const AudioDriverOps* driver, int32_t pair) {
  // The pair comes from a stored output record: one the device does not
  // have takes the record's sample size, never a byte past the table.
  const int32_t pairs = DriverOutputPairCount(driver);
  if (driver->pairBits == nullptr || pair < 0 || pair >= pairs) return driver->sampleBits;
  return driver->pairBits[pair];
}

bool OutputLayoutFitsDevice(const OutputChannel* output) {
  const int32_t pairs = DriverOutputPairCount(FindOutputDriver(output->slotType[0]));
  return pairs <= 0 || output->slotPort[0] < pairs;
}

bool RegisterAudioDrivers(const uint8_t* savedDeviceName, int32_t* savedOutputPair) {
  static const uint8_t kEmptyName[1] = {0};
  const uint8_t* name = savedDeviceName != nullptr ? savedDeviceName : kEmptyName;
  bool anyAsked = false;
  bool deviceNotOpen = false;
  AudioDriverOps* opened = nullptr;
  for (AudioDriverOps* driver : gAudioDrivers) {
    if (driver == nullptr || driver->InitDriver == nullptr) continue;
    anyAsked = true;
    const OSErr status = driver->InitDriver(name);
    if (status != noErr && status != kErrDriverDeviceNotOpen) continue;
    if (status == kErrDriverDeviceNotOpen) deviceNotOpen = true;
    else if (opened == nullptr) opened = driver;
    driver->next = gActiveAudioDrivers;
    gActiveAudioDrivers = driver;
  }
  if (opened != nullptr && opened->deviceType != kDeviceTypeRender) {
    gDefaultDeviceType = opened->deviceType;
    const int32_t pairs = opened->GetOutputPairCount();
    if (*savedOutputPair < 0 || *savedOutputPair >= pairs)
      *savedOutputPair = opened->defaultOutputPair < pairs ? opened->defaultOutputPair : 0;
  }
  bool anyPair = false;
  for (AudioDriverOps* driver = gActiveAudioDrivers; driver != nullptr; driver = driver->next)
    if (DriverOutputPairCount(driver) > 0) anyPair = true;
  // With no driver of its own to ask, there is nothing to set up; a first
  // start (no device named yet) asks nothing either: the drivers opened
  // what the system offers, and a song played without a device says where
  // one is chosen.
  if (!anyAsked || name[0] == 0) return false;
  return deviceNotOpen || !anyPair;
}

void InstallTestAudioDriver(AudioDriverOps* driver) {
  if (!gTestDriverInstalled) {
    gSavedWinAudioSlot = gAudioDrivers[kWinAudioDriverSlot];
    gSavedActiveHead = gActiveAudioDrivers;
    gTestDriverInstalled = true;
  }
  gAudioDrivers[kWinAudioDriverSlot] = driver;
  driver->next = gSavedActiveHead;
  gActiveAudioDrivers = driver;
}

void RemoveTestAudioDriver() {
  if (!gTestDriverInstalled) return;
  gAudioDrivers[kWinAudioDriverSlot] = gSavedWinAudioSlot;
  gActiveAudioDrivers = gSavedActiveHead;
  gTestDriverInstalled = false;
}
