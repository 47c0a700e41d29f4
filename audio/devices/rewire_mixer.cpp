// Opening ReWire and reading the devices it reports. The library is an
// outside component: every count and record it hands back is checked before
// the program keeps it, and one that cannot be right closes the library
// with a message naming it rather than reaching a menu or a block.
#include "audio/devices/rewire_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/audio_commands.h"
#include "audio/audio_idle.h"
#include "audio/devices/driver_record.h"
#include "audio/render/render_progress.h"
#include "audio/rewire_interface.h"
#include "core/pascal_strings.h"
#include "midi/playback/playback.h"
#include "midi/ports/output_names.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/windows_hooks.h"
#include "platform/time.h"

// Runs the ReWire session on the user-interface thread: binds and opens the library, reads its
// device list, opens a handle per device, makes one device current and takes everything down
// again. StartReWire goes through OpenReWire, FetchReWireDevices and the device handles, and sets
// the driving flag last; CloseReWire clears that flag before it touches a handle. All steps share
// gReWireMixer, while the current device is mirrored in the three globals below it. Failures
// travel as library results and become message codes through ReWireErrorToMessage.
ReWireMixerState gReWireMixer;
std::atomic<uint8_t> gReWireOptions{0};
// Index into the device and handle lists; -1 while no device is current.
std::atomic<int16_t> gReWireDevice{-1};
void* gReWireDeviceHandle = nullptr;

namespace {

// Builds the problem text while the path is at hand, then closes the library, which also clears
// the open flag. Returning the error code lets FetchReWireDevices refuse and leave in one
// statement.
int32_t RefuseReWireAnswer(const std::string& what) {
  gReWireMixer.library.problem = "the ReWire library " + gReWireMixer.library.path + " answered " + what;
  gReWireMixer.devices.clear();
  CloseReWireLibrary();
  return kReWireErrorDllTooOld;
}

// The name must hold a terminator within its array, because the menu and the summaries read it as
// a C string. The event buffer size is bounded because PrepareReWireBlockRecords allocates that
// many events. Zero channels or zero events are accepted.
bool ReWireInfoIsSound(const ReWireDeviceInfo& info) {
  return info.structSize == static_cast<int32_t>(sizeof(ReWireDeviceInfo)) &&
         std::memchr(info.name, 0, sizeof info.name) != nullptr && info.channelCount >= 0 &&
         info.channelCount <= kReWireMaxChannels && info.maxEventOutputBufferSize >= 0 &&
         info.maxEventOutputBufferSize <= kReWireMaxDeviceEvents;
}

}  // namespace

// Works in up to three steps, load, bind and open, each taken only if the one before gave
// kReWireOk. An already open library counts as success, though *result then holds
// kReWireErrorAlreadyOpen.
bool OpenReWire(int32_t* result) {
  ReWireLibrary& library = gReWireMixer.library;
  if (library.bound && gReWireMixer.open) {
    *result = kReWireErrorAlreadyOpen;
    return true;
  }
  // A library whose close kept it bound is opened again without loading.
  *result = library.bound ? kReWireOk : LoadReWireLibrary(&library);
  if (*result == kReWireOk && !library.bound) *result = BindReWire(&library);
  if (*result == kReWireOk) {
    // The open call carries the last known rate and the largest block; StartReWire records the
    // same frame count, so SetReWireAudioInfo can later tell whether anything changed.
    const ReWireOpenInfo info{sizeof(ReWireOpenInfo), {sizeof(ReWireAudioInfo), gReWireMixer.lastSampleRate, gMaxBlockFrames}};
    *result = library.entries.open(kReWireCodeVersion, &info);
  }
  // Any failure unbinds, even for a library that an earlier close had kept bound, so the next
  // attempt loads it afresh.
  if (*result != kReWireOk) {
    UnbindReWire(&library);
    return false;
  }
  gReWireMixer.open = true;
  gReWireMixer.echoValue = 0;
  gReWireMixer.echoSent = 0;
  return true;
}

// Collects the records in a local list and publishes it only after the last check, so an error at
// any device leaves the shared list empty.
int32_t FetchReWireDevices() {
  gReWireMixer.devices.clear();
  if (!gReWireMixer.open) return kReWireErrorDllNotFound;
  const ReWireEntries& entries = gReWireMixer.library.entries;
  int32_t count = 0;
  if (int32_t result = entries.getDeviceCount(&count); result != kReWireOk) return result;
  std::vector<ReWireDeviceInfo> devices;
  // The count is asked again after each device: a program may leave meanwhile.
  for (int32_t index = 0; index < count; ++index) {
    // Checked on each pass because count is refreshed at the end of the loop. If it falls from 3
    // to 1 after device 0, the loop ends with one device; if it grows, the added devices are read
    // too.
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
  // Catches what the loop cannot: a negative count ends the loop, or never enters it, without
  // reaching the check inside.
  if (count < 0 || count > kReWireMaxDevices) return RefuseReWireAnswer("a device count of " + std::to_string(count));
  gReWireMixer.devices = std::move(devices);
  return kReWireOk;
}

std::vector<ReWireDeviceSummary> ReWireDeviceSummaries() {
  std::vector<ReWireDeviceSummary> summaries;
  for (const ReWireDeviceInfo& info : gReWireMixer.devices) summaries.push_back({info.name, info.channelCount});
  return summaries;
}

// The close entry is called only if ReWire was open. When it answers kReWireCloseKeepsLibrary the
// library stays bound, and OpenReWire can open it again without loading.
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

// Several results may share one message: a missing library and one that is too old both give 79.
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
  // A result without a row still gives a message, since 0 would read as success.
  return kReWireMessageError;
}

namespace {

// Passes to the quitting panels before the library is given up on.
constexpr int32_t kReWirePanelQuitPasses = 180;

// The audible bytes: only the current device (when transports are on and
// one is current).
void ResetReWireAudible() {
  // With gReWireDevice at -1 no index matches, so every byte becomes 0.
  for (size_t index = 0; index < gReWireMixer.audible.size(); ++index) {
    gReWireMixer.audible[index] = int32_t(index) == gReWireDevice.load() ? 1 : 0;
  }
}

// Sets the index, the transports bit, the handle and the audible bytes together. The index is
// stored first because ResetReWireAudible reads it. A negative device means none: transports go
// off and the handle becomes null.
void MakeReWireDeviceCurrent(int16_t device) {
  gReWireDevice = device;
  if (device >= 0) gReWireOptions |= kReWireOptionTransports;
  else gReWireOptions &= uint8_t(~kReWireOptionTransports);
  gReWireDeviceHandle =
      device >= 0 && size_t(device) < gReWireMixer.handles.size() ? gReWireMixer.handles[size_t(device)] : nullptr;
  ResetReWireAudible();
}

// Leaves a running panel alone. The index is not checked here: StartReWire and SelectReWireDevice
// bring it into range before the call.
void LaunchReWirePanel(int16_t device) {
  const ReWireEntries& entries = gReWireMixer.library.entries;
  ReWireDeviceHandle handle = gReWireMixer.handles[size_t(device)];
  uint8_t launched = 0;
  if (entries.isPanelAppLaunched(handle, &launched) == kReWireOk && launched != 0) return;
  entries.launchPanelApp(handle);
}

// Needs largestEventCapacity, so StartReWire calls it after the loop that opens the devices.
void PrepareReWireBlockRecords() {
  ReWireMixerState& mixer = gReWireMixer;
  mixer.input = ReWireDriveAudioInput{};
  mixer.input.structSize = sizeof(ReWireDriveAudioInput);
  mixer.input.events = {sizeof(ReWireEventBuffer), sizeof(ReWireEvent), 0, kReWireInputEventCapacity,
                        mixer.inputEvents.data()};
  // Sized before the output record takes its address, as assign may move the array. One array
  // serves the most demanding device: with limits of 100 and 400 it holds 400 events.
  mixer.outputEvents.assign(size_t(mixer.largestEventCapacity), ReWireEvent{});
  mixer.output = ReWireDriveAudioOutput{};
  mixer.output.structSize = sizeof(ReWireDriveAudioOutput);
  mixer.output.events = {sizeof(ReWireEventBuffer), sizeof(ReWireEvent), 0, uint32_t(mixer.largestEventCapacity),
                         mixer.outputEvents.empty() ? nullptr : mixer.outputEvents.data()};
}

void SetReWireMenuDevices(bool withDevices) {
  // The pointers reach into the device records and hold only while that list is unchanged.
  std::vector<const char*> names;
  if (withDevices) {
    for (const ReWireDeviceInfo& info : gReWireMixer.devices) names.push_back(info.name);
  }
  gReWireInterface.SetReWireDeviceItems(names.data(), int32_t(names.size()));
}

// What a close leaves in every case but a refusal.
void ForgetReWireDevices() {
  gReWireMixer.devices.clear();
  gReWireMixer.handles.clear();
  for (std::atomic<uint8_t>& audible : gReWireMixer.audible) audible = 0;
  gReWireMixer.outputEvents.clear();
  // The output record must not keep pointing into the emptied array.
  gReWireMixer.output.events.events = nullptr;
  gReWireMixer.output.events.capacity = 0;
  gReWireMixer.largestEventCapacity = 0;
  gReWireMixer.channels.clear();
  gReWireMixer.haveChannelTable = false;
}

}  // namespace

// Each failure after this point goes through CloseReWire, which copes with a session that is only
// partly built.
int32_t StartReWire(int16_t device) {
  ReWireMixerState& mixer = gReWireMixer;
  // Started already: the devices stay open, the device becomes current.
  if (mixer.open) return SelectReWireDevice(device);
  mixer.driving = false;
  mixer.lastBlockFrames = gMaxBlockFrames;
  int32_t result = kReWireOk;
  const bool opened = OpenReWire(&result);
  if (!opened) {
    CloseReWire();
    return result;
  }
  result = FetchReWireDevices();
  if (result != kReWireOk) {
    // After a refused answer the library is already closed and the open flag clear, so this call
    // mainly resets the remaining state.
    CloseReWire();
    return result;
  }
  const size_t count = mixer.devices.size();
  mixer.handles.assign(count, nullptr);
  for (std::atomic<uint8_t>& audible : mixer.audible) audible = 0;
  if (count > 0) {
    // A device that is no longer there falls back to the first: 5 with two devices connected
    // becomes 0.
    if (device < 0 || size_t(device) >= count) device = 0;
    mixer.audible[size_t(device)] = 1;
  }
  mixer.largestEventCapacity = 0;
  for (size_t index = 0; index < count; ++index) {
    result = mixer.library.entries.openDevice(int32_t(index), &mixer.handles[index]);
    if (result != kReWireOk) {
      // A null handle makes CloseReWire skip this device and close only those opened before it.
      mixer.handles[index] = nullptr;
      CloseReWire();
      return result;
    }
    mixer.largestEventCapacity = std::max(mixer.largestEventCapacity, mixer.devices[index].maxEventOutputBufferSize);
  }
  SetReWireMenuDevices(true);
  PrepareReWireBlockRecords();
  if (count > 0) {
    gReWireDevice = device;
    LaunchReWirePanel(device);
    BuildReWireChannelTable(device);
  }
  MakeReWireDeviceCurrent(count > 0 ? device : -1);
  if (count == 0) gReWireOptions &= uint8_t(~kReWireOptionTransports);
  // Set last, once handles, block records and channel table are complete, because the audio thread
  // starts using them from here.
  mixer.driving = true;
  StopTransportIfRunning(false);
  return kReWireOk;
}

int32_t SelectReWireDevice(int16_t device) {
  if (!gReWireMixer.open) return StartReWire(device);
  if (device < 0 || size_t(device) >= gReWireMixer.handles.size()) return kReWireErrorInvalidParameter;
  // Choosing the current device again neither launches its panel nor rebuilds the table, but the
  // call below still turns the transports bit back on.
  if (device != gReWireDevice) {
    LaunchReWirePanel(device);
    gReWireDevice = device;
    BuildReWireChannelTable(device);
  }
  MakeReWireDeviceCurrent(device);
  return kReWireOk;
}

int16_t CloseReWire() {
  ReWireMixerState& mixer = gReWireMixer;
  int16_t message = 0;
  if (mixer.open) {
    const ReWireEntries& entries = mixer.library.entries;
    // Every device is asked before anything changes, so one refusal leaves the whole session
    // running. A failed query counts as a refusal.
    for (ReWireDeviceHandle handle : mixer.handles) {
      if (handle == nullptr) continue;
      uint8_t ok = 0;
      if (entries.isCloseDeviceOk(handle, &ok) != kReWireOk || ok == 0) return kReWireMessageCannotQuit;
    }
    gReWireOptions &= uint8_t(~kReWireOptionTransports);
    // The audio thread drives no device from here on.
    mixer.driving = false;
    mixer.open = false;
    gReWireDevice = -1;
    gReWireDeviceHandle = nullptr;
    ResetReWireAudible();
    for (ReWireDeviceHandle& handle : mixer.handles) {
      if (handle == nullptr) continue;
      message = ReWireErrorToMessage(entries.closeDevice(handle));
      handle = nullptr;
    }
    mixer.devices.clear();
    const int32_t closed = entries.close();
    // A library that asks to be kept stays bound with ReWire closed; a further CloseReWire then
    // takes the branch below and unbinds it.
    if (closed == kReWireOk) UnbindReWire(&mixer.library);
    else if (closed != kReWireCloseKeepsLibrary) message = kReWireMessageCloseError;
    SetReWireMenuDevices(false);
    int32_t row = -1;
    // The aux bus that played ReWire becomes an ordinary one again. Its default name is numbered
    // without the main outputs: row 10 with 8 main outputs asks for name 2.
    if (OutputChannel* strip = FindReWireStrip(&row)) {
      strip->flags &= uint8_t(~kOutputReWireStrip);
      CopyPascalStringMax(GetDefaultOutputName(row - gMainOutputCount), strip->name, sizeof strip->name - 1);
      gWindows.InvalidateMixerWindow();
    }
  } else if (mixer.library.bound && mixer.library.module != nullptr) {
    UnbindReWire(&mixer.library);
  }
  ForgetReWireDevices();
  return message;
}

// Asks the running panels to quit, then polls the library once per tick until it agrees to close
// or the passes run out.
bool QuitReWirePanels() {
  ReWireMixerState& mixer = gReWireMixer;
  if (!mixer.open) return true;
  const ReWireEntries& entries = mixer.library.entries;
  // Counts down from the last device; the test comes before the decrement, so an empty list is
  // skipped and index 0 is still visited.
  for (size_t index = mixer.handles.size(); index-- > 0;) {
    ReWireDeviceHandle handle = mixer.handles[index];
    if (handle == nullptr) continue;
    uint8_t launched = 0;
    if (entries.isPanelAppLaunched(handle, &launched) == kReWireOk && launched != 0) entries.quitPanelApp(handle);
  }
  for (int32_t pass = 0; pass < kReWirePanelQuitPasses; ++pass) {
    gRenderProgress.PumpMessages();
    uint32_t end = 0;
    TbDelayTicks(1, &end);
    uint8_t mayClose = 0;
    if (entries.isCloseOk(&mayClose) != kReWireOk) return false;
    // May close ReWire and unbind the library, so the open flag is tested below before the entries
    // are used for another pass.
    ReWireIdle();
    // The idle routine closes ReWire when no strip can be had.
    if (mayClose != 0 || !mixer.open) return true;
  }
  return false;
}

// The rate is cut to whole hertz before comparing, so 44100.5 after 44100 with the same frames
// sends nothing.
int16_t SetReWireAudioInfo(int32_t frames, double rate) {
  ReWireMixerState& mixer = gReWireMixer;
  const int32_t wholeRate = int32_t(rate);
  if (!mixer.open || (wholeRate == mixer.lastSampleRate && frames == mixer.lastBlockFrames)) return 0;
  mixer.lastBlockFrames = frames;
  if (mixer.library.entries.setAudioInfo == nullptr) return 0;
  const ReWireAudioInfo info{sizeof(ReWireAudioInfo), wholeRate, frames};
  // No block may be driven while the library changes its buffers.
  const bool driving = mixer.driving.exchange(false);
  const int32_t result = mixer.library.entries.setAudioInfo(&info);
  mixer.driving = driving;
  if (result != kReWireOk) return ReWireErrorToMessage(result);
  // Recorded only on success: a new rate the library refused still differs from this one and is
  // sent again at the next call.
  mixer.lastSampleRate = wholeRate;
  return 0;
}
