// The registered ASIO driver libraries, loading one by name, opening it
// (channels, buffer size, rate, channel information, buffers) and closing
// it; the driver's reset request is served here on the user-interface
// thread.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/devices/asio_driver.h"
#include "audio/devices/audio_drivers.h"
#include "audio/audio_idle.h"
#include "audio/devices/audio_device_prefs.h"
#include "midi/files/setup_record.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/worker_threads.h"
#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "core/win32_helpers.h"
#include "docs/preferences_resources.h"
#include "midi/playback/play_procedures.h"
#include "model/audio_hooks.h"
#include "model/audiofiles_hooks.h"
#include "model/track_outputs.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "platform/status.h"

namespace {

// A driver is found in two steps: its subkey of kAsioKey gives a class id, and the subkey of
// kClassKey with that id gives the library path.
constexpr const char* kAsioKey = "HKEY_LOCAL_MACHINE\\software\\asio";
constexpr const char* kClassKey = "HKEY_CLASSES_ROOT\\clsid";
constexpr int32_t kDefaultAsioBlockFrames = 512;
constexpr int32_t kDisplayNameLimit = 31;
constexpr int32_t kDisplayNameCut = 28;
constexpr int32_t kAsioHostVersion = 2;

std::string Lower(std::string text) {
  // The cast is needed because tolower is undefined for a negative char, which a byte above 127
  // would be where char is signed.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The library path registered for the class, "" when none.
std::string LibraryOfClass(const char* classId) {
  // Both sides are lowered before comparing, since registry key names ignore case. The first match
  // ends the search, even when its path cannot be read.
  const std::string wanted = Lower(classId);
  char subkey[260];
  for (int32_t i = 0; RegistryEnumerateSubkeys(kClassKey, i, subkey, sizeof subkey) == noErr; ++i) {
    if (Lower(subkey) != wanted) continue;
    const std::string key = std::string(kClassKey) + "\\" + subkey + "\\InprocServer32";
    char path[513];
    if (RegistryGetString(key.c_str(), "", path, sizeof path) != noErr) return "";
    return path;
  }
  return "";
}

bool UsableRate(double rate) { return std::isfinite(rate) && rate >= 1000.0 && rate <= 1000000.0; }

// Cuts the text to size - 1 characters and always ends it. The "%s" keeps a percent sign in a
// driver's name from being read as a format.
void CopyText(char* out, size_t size, const char* text) { snprintf(out, size, "%s", text); }

void PascalToC(const uint8_t* name, char* out, size_t size) {
  // The first byte is the length. A null name gives an empty string, and a long one is cut to
  // leave room for the terminator.
  const size_t length = name != nullptr ? std::min<size_t>(name[0], size - 1) : 0;
  if (length > 0) std::memcpy(out, name + 1, length);
  out[length] = 0;
}

// Null for -1 too, because entries are numbered from 0; UnloadAsioDriver relies on this when
// nothing is loaded.
AsioDriverEntry* EntryOfIndex(int32_t index) {
  if (gAsioDriverList == nullptr) return nullptr;
  for (AsioDriverEntry* entry = gAsioDriverList->head; entry != nullptr; entry = entry->next)
    if (entry->index == index) return entry;
  return nullptr;
}

// Releases only the instance. The entry stays in the list, so the same driver can be loaded again
// by name.
void UnloadAsioDriver() {
  if (gAsioDriverList == nullptr) return;
  if (AsioDriverEntry* entry = EntryOfIndex(gAsioDriverList->loadedIndex)) AsioReleaseInstance(&entry->instance);
  gAsioDriverList->loadedIndex = -1;
  gAsio.driver = nullptr;
}

// Players are stopped while the driver is still loaded. Clearing openName matters as well:
// OpenAsioDriver returns early on an equal name, so a stale one would block a second try.
void ReleaseOpenDriver() {
  if (gAudioFilesHooks.StopJukeboxPlayers != nullptr) gAudioFilesHooks.StopJukeboxPlayers(0xFF, 0);
  TbPointerDispose(gAsio.channelInfo);
  gAsio.channelInfo = nullptr;
  gAsio.openName[0] = 0;
  UnloadAsioDriver();
}

void ShowOpenFailure(const char* name, bool quiet) {
  std::string message = name;
  message += ": ";
  // The driver's own message is preferred. It is empty when the library never loaded, and then
  // info.name supplies "No ASIO Driver".
  message += gAsio.info.errorMessage[0] != 0 ? gAsio.info.errorMessage : gAsio.info.name;
  if (!quiet) {
    Str255 text;
    ReportErrorText(kErrFileNotFound, PascalFromString(message, text));
  }
  // Cleared for quiet failures as well; quiet suppresses only the report.
  gAudioDeviceName[0] = 0;
}

}  // namespace

OSErr SetAsioRate(double rate) {
  // The driver is asked first, so a refusal leaves the device rate, the global rate and the block
  // size as they were.
  const OSErr status = AsioSetSampleRate(rate);
  if (status != noErr) return status;
  gAsioDriver.sampleRate = float(rate);
  gAudioSampleRate = float(rate);
  gAsio.rate = rate;
  GetAsioBufferSize();
  return noErr;
}

OSErr SetAsioClockSource(int32_t index) {
  if (gAsio.driver == nullptr || gAsio.driver->ops->setClockSource(gAsio.driver, index) != kAsioOk)
    return kAsioNotPresent;
  gAsio.clockIndex = index;
  return noErr;
}

AsioSettings gAsioSettings{};
AsioDriverList* gAsioDriverList = nullptr;
AsioDriverState gAsio{};

void BuildAsioDriverList() {
  // An existing list is kept as it is, so registry changes show only after DeleteAsioDriverList.
  if (gAsioDriverList != nullptr) return;
  auto* list = new AsioDriverList{nullptr, 0, -1};
  // Points at the link to fill next, which keeps registry order without walking the list for each
  // entry.
  AsioDriverEntry** tail = &list->head;
  char subkey[129];
  int32_t index = 0;
  for (int32_t i = 0; RegistryEnumerateSubkeys(kAsioKey, i, subkey, sizeof subkey) == noErr; ++i) {
    const std::string key = std::string(kAsioKey) + "\\" + subkey;
    char classId[257];
    if (RegistryGetString(key.c_str(), "clsid", classId, sizeof classId) != noErr) continue;
    const std::string library = LibraryOfClass(classId);
    // The limit of 512 leaves room for the terminator in libraryPath, so CopyText never cuts a
    // path.
    if (library.empty() || library.size() > 512 || !AsioLibraryExists(library.c_str())) continue;
    auto* entry = new AsioDriverEntry{};
    // Only kept entries are numbered. With three subkeys, the second lacking its library, the
    // first and third get 0 and 1, so an index is not a registry position.
    entry->index = index++;
    CopyText(entry->classId, sizeof entry->classId, classId);
    CopyText(entry->libraryPath, sizeof entry->libraryPath, library.c_str());
    char description[129];
    if (RegistryGetString(key.c_str(), "description", description, sizeof description) == noErr)
      CopyText(entry->name, sizeof entry->name, description);
    else
      CopyText(entry->name, sizeof entry->name, subkey);
    *tail = entry;
    tail = &entry->next;
  }
  list->count = index;
  // COM needs no initialising here: the libraries are plain shared objects.
  gAsioDriverList = list;
}

void DeleteAsioDriverList() {
  if (gAsioDriverList == nullptr) return;
  // Cleared before the loop, since releasing the loaded entry's instance would leave this pointer
  // dangling.
  gAsio.driver = nullptr;
  for (AsioDriverEntry* entry = gAsioDriverList->head; entry != nullptr;) {
    AsioDriverEntry* next = entry->next;
    AsioReleaseInstance(&entry->instance);
    delete entry;
    entry = next;
  }
  delete gAsioDriverList;
  gAsioDriverList = nullptr;
}

OSErr GetAsioDriverName(int32_t index, char name[32]) {
  const AsioDriverEntry* entry = EntryOfIndex(index);
  if (entry == nullptr) return -5003;
  // The result must fit 32 bytes with its terminator. Up to 31 characters are copied whole; a name
  // of 40 becomes its first 28 plus "...", again 31.
  if (std::strlen(entry->name) > size_t(kDisplayNameLimit)) {
    std::memcpy(name, entry->name, size_t(kDisplayNameCut));
    std::strcpy(name + kDisplayNameCut, "...");
  } else {
    CopyText(name, 32, entry->name);
  }
  return noErr;
}

// Matches the shortened display name, not the full registered one, so callers must pass what
// GetAsioDriverName gives. Of equal display names the first in the list wins.
bool LoadAsioDriverByName(const char* name) {
  if (gAsioDriverList == nullptr) return false;
  AsioDriverEntry* wanted = nullptr;
  char display[32];
  for (AsioDriverEntry* entry = gAsioDriverList->head; entry != nullptr && wanted == nullptr; entry = entry->next)
    if (GetAsioDriverName(entry->index, display) == noErr && std::strcmp(display, name) == 0) wanted = entry;
  if (wanted == nullptr) return false;
  char previous[32] = {0};
  if (gAsioDriverList->loadedIndex >= 0) GetAsioDriverName(gAsioDriverList->loadedIndex, previous);
  UnloadAsioDriver();
  if (wanted->instance.driver == nullptr &&
      AsioCreateInstance(wanted->libraryPath, wanted->classId, &wanted->instance) == noErr) {
    gAsio.driver = wanted->instance.driver;
    gAsioDriverList->loadedIndex = wanted->index;
    return true;
  }
  gAsio.driver = nullptr;
  // Tries to put the former driver back, yet the call still returns false. The recursion goes one
  // level at most: loadedIndex is already -1 there, so the inner call finds no previous name.
  if (previous[0] != 0 && std::strcmp(previous, name) != 0) LoadAsioDriverByName(previous);
  return false;
}

OSErr InitAsioDriver(const uint8_t* name) {
  gRecordLeftChannel = 0;
  gRecordRightChannel = 1;
  // Defaults go in before the stored record is laid over them. A shorter record replaces only its
  // leading bytes: one of 28 bytes ends just before driverName, which stays empty. A record longer
  // than the struct is ignored whole.
  gAsioSettings.driverName[0] = 0;
  gAsioSettings.attenuateOutputs = 1;
  if (Handle stored = LoadBmidRecord(kAsioSettingsId); stored != 0) {
    const int32_t size = TbHandleSize(stored);
    if (size <= int32_t(sizeof(AsioSettings)))
      std::memcpy(&gAsioSettings, TbHandleDeref(stored), size_t(std::max(size, 0)));
    TbHandleDispose(stored);
  }
  // A stored name is used as a C string: it ends inside its field.
  gAsioSettings.driverName[sizeof gAsioSettings.driverName - 1] = 0;
  gAsioSettings.clockSource.name[sizeof gAsioSettings.clockSource.name - 1] = 0;
  if (gAsioSettings.blockFrames <= 0) gAsioSettings.blockFrames = kDefaultAsioBlockFrames;
  return InstallAsioCallbacks(name);
}

OSErr InstallAsioCallbacks(const uint8_t* name) {
  gAsioDriver.flags = 0;
  gAsioDriver.deviceType = kDeviceTypeAsio;
  gAsioDriver.defaultOutputPair = uint8_t(gRecordLeftChannel / 2);
  BuildAsioDriverList();
  if (gAsioDriverList->count == 0) {
    // An empty list is not kept, so the next call reads the registry again.
    DeleteAsioDriverList();
    return kErrUnimplemented;
  }
  ++gAsio.setUps;
  gAsio.reentry.store(-1);
  gAsio.pendingIndexes.store(0);
  char text[256];
  PascalToC(name, text, sizeof text);
  // A name equal to the stored driver's selects ASIO as the device type; any other name leaves the
  // type alone, and the driver is opened below only if it was ASIO already.
  if (text[0] != 0 && std::strcmp(text, gAsioSettings.driverName) == 0) gAudioDeviceType = kDeviceTypeAsio;
  // Filled before OpenAsioDriver, because that call creates the buffers and the driver may call
  // back from then on.
  gAsioCallbacks = AsioCallbacks{OnAsioBuffer, OnAsioRateChange, OnAsioMessage, OnAsioBufferTimed};
  if (gAudioDeviceType != kDeviceTypeAsio) return noErr;
  if (OpenAsioDriver(text, false) == noErr) return noErr;
  DeleteAsioDriverList();
  return kErrDriverDeviceNotOpen;
}

void GetAsioBufferSize() {
  if (gAsio.driver == nullptr) return;
  int32_t minimum = 0, maximum = 0, preferred = 0, granularity = 0;
  gAsio.driver->ops->getBufferSize(gAsio.driver, &minimum, &maximum, &preferred, &granularity);
  gAsio.minimumFrames = minimum;
  gAsio.maximumFrames = maximum;
  gAsio.preferredFrames = preferred;
  gAsio.granularity = granularity;
  const int32_t frames = gAsioSettings.blockFrames;
  // The stored size survives only if it fits the driver. With limits 64 to 2048 and granularity
  // 64, 512 is kept, but 500 leaves a remainder of 52 and gives way to the preferred size. A
  // granularity of 0 or less skips the multiple test.
  const bool kept = frames != 0 && frames >= minimum && frames <= maximum &&
                    (granularity <= 0 || frames % granularity == 0);
  if (!kept) gAsioSettings.blockFrames = preferred;
  if (gAsioSettings.blockFrames <= 0) gAsioSettings.blockFrames = kDefaultAsioBlockFrames;
}

void GetAsioLatencies() {
  if (gAsio.driver == nullptr) return;
  int32_t input = 0, output = 0;
  gAsio.driver->ops->getLatencies(gAsio.driver, &input, &output);
  const int32_t frames = gAsioSettings.blockFrames;
  // A latency of 0 counts as not reported and is estimated from the block size. At 512 frames the
  // input gets 512, and the output 512 with outputReady or 1024 without. Call this after
  // blockFrames and outputReady are settled.
  gAsio.inputLatency = input != 0 ? input : frames;
  gAsio.outputLatency = output != 0 ? output : (gAsio.outputReady ? frames : 2 * frames);
}

OSErr AsioStart() {
  if (gAsio.driver == nullptr) return kAsioNotPresent;
  return OSErr(gAsio.driver->ops->start(gAsio.driver) == kAsioOk ? noErr : kAsioNotPresent);
}

OSErr AsioSetSampleRate(double rate) {
  if (gAsio.driver == nullptr) return kAsioNotPresent;
  const int32_t result = gAsio.driver->ops->setSampleRate(gAsio.driver, rate);
  // OSErr has 16 bits, so a result below -32768 would change value when narrowed; it becomes
  // kAsioNotPresent instead.
  return OSErr(result == kAsioOk ? noErr : (result < -32768 ? kAsioNotPresent : result));
}

// Opens the named driver, or closes the open one when the name is null or empty. Asking for the
// name already open does nothing, which makes repeated opens and closes harmless.
OSErr OpenAsioDriver(const char* name, bool quiet) {
  const char* wanted = name != nullptr ? name : "";
  if (std::strcmp(wanted, gAsio.openName) == 0) return noErr;
  gAsioDriver.flags = 0;
  if (gAsio.driver != nullptr) {
    // The buffers belong to the loaded driver, so they go before ReleaseOpenDriver unloads it and
    // clears gAsio.driver.
    DisposeAsioBuffers();
    ReleaseOpenDriver();
  } else {
    RunPlayProcedures();
    for (AudioDriverOps* driver = gActiveAudioDrivers; driver != nullptr; driver = driver->next)
      if (driver != &gAsioDriver && driver->CloseDevice != nullptr) driver->CloseDevice();
  }
  gAsio.inputs = 0;
  gAsio.outputs = 0;
  gAsio.clockIndex = -1;
  std::memset(gAsio.savedTypes, 0, sizeof gAsio.savedTypes);
  gAsio.rate = 0.0;
  // Set before loading. The failure paths below clear it again, so the same name can be retried.
  CopyText(gAsio.openName, sizeof gAsio.openName, wanted);
  if (wanted[0] == 0) return noErr;

  BuildAsioDriverList();
  gAsio.info = AsioDriverInfo{};
  gAsio.info.asioVersion = kAsioHostVersion;
  CopyText(gAsio.info.name, sizeof gAsio.info.name, "No ASIO Driver");
  bool initialised = false;
  if (LoadAsioDriverByName(wanted)) {
    // Unlike the other calls, init reports success with a non-zero value, not with kAsioOk.
    initialised = gAsio.driver->ops->init(gAsio.driver, gAsio.info.systemReference) != 0;
    if (!initialised) {
      gAsio.driver->ops->getErrorMessage(gAsio.driver, gAsio.info.errorMessage);
      gAsio.info.errorMessage[sizeof gAsio.info.errorMessage - 1] = 0;
    }
  }
  if (!initialised) {
    ReleaseOpenDriver();
    ShowOpenFailure(wanted, quiet);
    return kErrFileNotFound;
  }
  AsioDriver* driver = gAsio.driver;
  CopyText(gAsio.info.errorMessage, sizeof gAsio.info.errorMessage, "No ASIO Driver Error");
  driver->ops->getDriverName(driver, gAsio.info.name);
  gAsio.info.name[sizeof gAsio.info.name - 1] = 0;
  gAsio.info.driverVersion = driver->ops->getDriverVersion(driver);
  gAsio.outputReady = driver->ops->outputReady(driver) == kAsioOk;
  driver->ops->getChannels(driver, &gAsio.inputs, &gAsio.outputs);
  // A driver's counts are input: never a negative table size.
  gAsio.inputs = std::max(gAsio.inputs, 0);
  gAsio.outputs = std::max(gAsio.outputs, 0);
  GetAsioBufferSize();
  // A damaged setting or a driver's odd answer never becomes the rate.
  if (!UsableRate(gAudioSampleRate)) gAudioSampleRate = kDefaultDeviceSampleRate;
  // The wanted rate is used if the driver accepts it, else the driver's current rate if plausible,
  // else the default.
  if (driver->ops->canSampleRate(driver, double(gAudioSampleRate)) == kAsioOk) {
    gAsio.rate = double(gAudioSampleRate);
  } else {
    double rate = 0.0;
    driver->ops->getSampleRate(driver, &rate);
    gAsio.rate = UsableRate(rate) ? rate : double(kDefaultDeviceSampleRate);
  }
  if (gRecordBitDepth == 0) gRecordBitDepth = int16_t(gAudioInputBits);
  gAsioDriver.sampleBits = uint8_t(gRecordBitDepth);
  SetAsioRate(gAsio.rate);
  if (gAsio.inputs > 0) gAsioDriver.flags |= kDriverHasInputs;
  if (gAsio.outputs > 0) gAsioDriver.flags |= kDriverHasOutputs;

  const int32_t channels = gAsio.outputs + gAsio.inputs;
  // At least one element is requested, so a driver without channels does not ask for an empty
  // block and null can be read as out of memory.
  gAsio.channelInfo = static_cast<AsioChannelInfo*>(TbPointerNewZeroed(int32_t(sizeof(AsioChannelInfo)) * std::max(channels, 1)));
  OSErr status = gAsio.channelInfo != nullptr ? noErr : kErrMemFull;
  for (int32_t i = 0; status == noErr && i < channels; ++i) {
    AsioChannelInfo& info = gAsio.channelInfo[i];
    // isInput and channel are the question put to getChannelInfo, so they are set first. With 8
    // outputs and 2 inputs, i = 9 asks for input channel 1.
    info.isInput = i >= gAsio.outputs;
    info.channel = info.isInput ? i - gAsio.outputs : i;
    driver->ops->getChannelInfo(driver, &info);
    info.name[sizeof info.name - 1] = 0;
    if (info.isInput && info.channel == 0) {
      const int32_t depth = BitsOfAsioType(info.type);
      // Only the first input channel is looked at, and it can only lower the depth: with
      // gAudioInputBits at 24, a 16-bit channel sets both values to 16, while a 32-bit one changes
      // nothing.
      if (depth < gAudioInputBits) {
        gAsioDriver.sampleBits = uint8_t(depth);
        if (depth != 0) gRecordBitDepth = int16_t(depth);
      }
    }
  }
  if (status == noErr) status = CreateAsioBuffers();
  if (status != noErr) {
    if (!quiet) ReportError(status);
    // Closes the half-opened driver through the empty-name path, which works because openName is
    // already set.
    OpenAsioDriver(nullptr, true);
    return status;
  }
  // Worked out anew at every open, so the stored coresInUse does not survive; multiCore is the
  // lasting choice.
  gAsioSettings.coresInUse = gAsioSettings.multiCore != 0 ? uint8_t(gProcessorCount) : 0;
  gAsioSettings.subBlocks = 1;
  // Asked last, because ASIO latencies depend on the buffers just created.
  GetAsioLatencies();
  return noErr;
}

void CloseAsioDriver() {
  // The device, helper and cores are stopped before the empty-name open frees the buffers, so no
  // thread is left working on them.
  if (gAsioDriver.StopDevice != nullptr) gAsioDriver.StopDevice(0);
  StopAsioHelper();
  StopAsioCores();
  OpenAsioDriver(nullptr, false);
  gAsio.setUps = 0;
}

void CloseAsioDevice() {
  CloseAsioDriver();
  DeleteAsioDriverList();
}

bool HandleAsioResetRequest() {
  if (gAsio.resetRequest.load() == 0) return false;
  gAsio.resetRequest.store(0);
  // A copy is needed because CloseAsioDriver clears openName. Its 127 characters at most also fit
  // the Pascal length byte.
  char name[128];
  CopyText(name, sizeof name, gAsio.openName);
  CloseAsioDriver();
  uint8_t pascal[256];
  pascal[0] = uint8_t(std::strlen(name));
  std::memcpy(pascal + 1, name, pascal[0]);
  InstallAsioCallbacks(pascal);
  // Returns at once if InstallAsioCallbacks opened the driver already. It does the work when the
  // device type is not ASIO, a case in which that call opens nothing.
  OpenAsioDriver(name, false);
  // Drops a request raised while the driver was being reopened, which would otherwise start
  // another reset.
  gAsio.resetRequest.store(0);
  return true;
}
