// A shell library holds several plug-ins behind one entry point. Listing
// it asks a container effect for its members, one list entry each; the
// container is closed and the library released afterwards, so that every
// scan leaves nothing of it behind.
#include <cstring>

#include "core/alias_records.h"
#include "platform/files.h"
#include "platform/libraries.h"
#include "platform/status.h"
#include "plugins/plugin_call_guard.h"
#include "plugins/plugin_list.h"
#include "plugins/vst2_host.h"

namespace {

// The members of an open container as entries of kind 17; the first status
// that is not 0 ends the listing.
OSErr ListShellMembers(AEffect* container, const FileSpec* spec, Handle cacheBlock) {
  for (int32_t count = 0; count < kMaxShellMembers; ++count) {
    char name[kShellNameLimit] = {};
    const int32_t id = NextShellMember(container, name);
    if (id == 0) return noErr;
    Handle reference = 0;
    OSErr status = OpenFileWithShortPathRetry(spec, &reference);
    Str255 memberName = {};
    const size_t length = strlen(name);
    memberName[0] = uint8_t(length);
    memcpy(memberName + 1, name, length);
    if (status == noErr)
      status = AddPluginFile(spec, reference, -1, kPluginKindShellMember, cacheBlock, memberName, nullptr,
                             uint32_t(id), 0.0);
    if (status != noErr) return status;
  }
  return noErr;
}

}  // namespace

OSErr ExposeShellContents(int32_t, const FileSpec* spec, Handle cacheBlock) {
  if (spec == nullptr) return kErrParam;
  void* module = LoadPluginLibrary(SpecPath(spec).c_str());
  if (module == nullptr) return noErr;
  VstPluginMainProc main = nullptr;
  for (const char* name : kVstEntryNames)
    if (main == nullptr) main = reinterpret_cast<VstPluginMainProc>(GetProcAddress(module, name));
  OSErr status = noErr;
  if (main != nullptr) {
    PluginInstance* const outerSlot = gPluginTlsIndex;
    gPluginTlsIndex = kPluginTlsEntryRunning;
    AEffect* container = CallEntry(main);
    gPluginTlsIndex = outerSlot;
    if (container != nullptr && (container->magic != kEffectMagic || container->dispatcher == nullptr))
      container = nullptr;
    if (container != nullptr && CallEffect(container, effGetPlugCategory) == kPlugCategShell)
      status = ListShellMembers(container, spec, cacheBlock);
    CloseUnkeptEffect(container);
  }
  FreePluginLibrary(module);
  return status;
}
