// Finding, loading and binding the ReWire engine library. A library file
// that exists but does not load is passed over for the next name, as one
// that is missing is; the refusal then names every file that was there.
#include "platform/rewire.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/libraries.h"

namespace {

constexpr const char* kReWireVendorFolder = "Propellerhead Software";
constexpr const char* kReWireSubfolder = "ReWire";

// One entry looked for: its name, whether it was found, whether the library
// is refused without it.
struct ReWireEntryBinding {
  const char* name;
  bool found;
  bool required;
};
constexpr bool kReWireEntryOptional = false;

// Entry is deduced from the field, so the cast takes that field's signature. Nothing checks it
// against the library: a name paired with the wrong field would still bind. A missing entry leaves
// the field null.
template <typename Entry>
ReWireEntryBinding BindReWireEntry(void* module, const char* name, Entry* entry, bool required = true) {
  *entry = reinterpret_cast<Entry>(GetProcAddress(module, name));
  return {name, *entry != nullptr, required};
}

// Binds every entry; the name of the first required entry missing, or null.
const char* BindReWireEntries(void* module, ReWireEntries* entries) {
  // Every lookup runs, in the order listed, before any result is judged, so one missing entry does
  // not keep the later fields from being filled. A field added to ReWireEntries needs a row here,
  // or it stays null.
  const ReWireEntryBinding bindings[] = {
      BindReWireEntry(module, "RWM2OpenImp", &entries->open),
      BindReWireEntry(module, "RWM2IsCloseOKImp", &entries->isCloseOk),
      BindReWireEntry(module, "RWM2CloseImp", &entries->close),
      BindReWireEntry(module, "RWM2GetDeviceCountImp", &entries->getDeviceCount),
      BindReWireEntry(module, "RWM2GetDeviceInfoImp", &entries->getDeviceInfo),
      BindReWireEntry(module, "RWM2GetDeviceInfoByHandleImp", &entries->getDeviceInfoByHandle),
      BindReWireEntry(module, "RWM2OpenDeviceImp", &entries->openDevice),
      BindReWireEntry(module, "RWM2IsCloseDeviceOKImp", &entries->isCloseDeviceOk),
      BindReWireEntry(module, "RWM2CloseDeviceImp", &entries->closeDevice),
      BindReWireEntry(module, "RWM2DriveAudioImp", &entries->driveAudio),
      BindReWireEntry(module, "RWM2IdleImp", &entries->idle, kReWireEntryOptional),
      BindReWireEntry(module, "RWM2LaunchPanelAppImp", &entries->launchPanelApp),
      BindReWireEntry(module, "RWM2IsPanelAppLaunchedImp", &entries->isPanelAppLaunched),
      BindReWireEntry(module, "RWM2QuitPanelAppImp", &entries->quitPanelApp),
      BindReWireEntry(module, "RWM2GetEventInfoImp", &entries->getEventInfo),
      BindReWireEntry(module, "RWM2GetEventBusInfoImp", &entries->getEventBusInfo),
      BindReWireEntry(module, "RWM2GetEventChannelInfoImp", &entries->getEventChannelInfo),
      BindReWireEntry(module, "RWM2GetControllerInfoImp", &entries->getControllerInfo),
      BindReWireEntry(module, "RWM2GetNoteInfoImp", &entries->getNoteInfo),
      BindReWireEntry(module, "RWM2SetAudioInfoImp", &entries->setAudioInfo, kReWireEntryOptional),
  };
  for (const ReWireEntryBinding& binding : bindings) {
    // An optional entry that is missing passes and stays null, so idle and setAudioInfo must be
    // tested before they are called. The name returned is a string literal and outlives the array.
    if (binding.required && !binding.found) return binding.name;
  }
  return nullptr;
}

}  // namespace

std::string ReWireLibraryFolder() {
  const char* named = std::getenv(kReWireFolderVariable);
  // The variable's value is the whole folder, with no subfolders added: "/opt/rw" leads to
  // "/opt/rw/ReWire.so". An empty value counts as unset.
  if (named != nullptr && named[0] != '\0') return named;
  return PlatformFolderLocation(FolderKind::CommonProgramFiles) + "/" + kReWireVendorFolder + "/" + kReWireSubfolder;
}

int32_t LoadReWireLibrary(ReWireLibrary* library) {
  // With a module in place the folder is not searched again, even if its files have changed.
  if (library->module != nullptr) {
    ++library->loadCount;
    return kReWireOk;
  }
  const std::string folder = ReWireLibraryFolder();
  std::string unloadable;
  // The order of the names decides: a debug file that loads wins over the others. If ReWireBeta.so
  // is there but does not load and ReWire.so does, the call succeeds and the failure is not
  // reported.
  for (const char* name : kReWireLibraryNames) {
    const std::string path = folder + "/" + name;
    // A path of kMaxNativePath characters or more is passed over like a missing file, so the
    // refusal does not name it.
    if (path.size() >= static_cast<size_t>(kMaxNativePath) || access(path.c_str(), F_OK) != 0) continue;
    if (void* module = LoadLibraryA(path.c_str()); module != nullptr) {
      library->module = module;
      library->loadCount = 1;
      library->path = path;
      library->problem.clear();
      return kReWireOk;
    }
    unloadable += (unloadable.empty() ? "" : ", ") + path;
  }
  // Tells an empty folder from files that were there but would not load; the first message names
  // the folder, the second each file.
  library->problem = unloadable.empty() ? "no ReWire library in " + folder
                                        : "the ReWire library " + unloadable + " could not be loaded";
  OutputDebugStringA(library->problem.c_str());
  return kReWireErrorDllNotFound;
}

// Needs LoadReWireLibrary first. Without a module it refuses and leaves `problem` unchanged.
int32_t BindReWire(ReWireLibrary* library) {
  if (library->module == nullptr) return kReWireErrorDllNotFound;
  // Bound into a local set and copied over only when complete, so the library never holds a
  // partial set. A failed bind also clears the entries of an earlier one.
  ReWireEntries entries{};
  if (const char* missing = BindReWireEntries(library->module, &entries); missing != nullptr) {
    library->entries = ReWireEntries{};
    library->bound = false;
    library->problem = "the ReWire library " + library->path + " lacks its entry " + missing;
    OutputDebugStringA(library->problem.c_str());
    return kReWireErrorDllTooOld;
  }
  library->entries = entries;
  library->bound = true;
  return kReWireOk;
}

void UnbindReWire(ReWireLibrary* library) {
  // Cleared before the module is let go, so the record keeps no pointers into code that may be
  // unloaded.
  library->entries = ReWireEntries{};
  library->bound = false;
  for (; library->loadCount > 0; --library->loadCount) FreeLibrary(library->module);
  // With the module null, the next LoadReWireLibrary searches the folder afresh.
  library->module = nullptr;
  library->loadCount = 0;
}
