// The host-side properties a user gives the parameters of a VST 2 plug-in
// (range and kind of each, edited in windows/plugins/
// parameter_properties_dialog.cpp), kept per plug-in file in a ".PPP" file
// in the program's shared folder, and the plug-in's category asked at
// instantiation. The file is input like any other: a header that does not
// match the instance, or a count no plug-in has, leaves the defaults.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/alias_records.h"
#include "core/program_folders.h"
#include "core/ui_hooks.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "platform/files.h"
#include "platform/status.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_parameters.h"
#include "plugins/vst2_host.h"

namespace {

// Moves an instance's three parameter arrays (minimum, maximum, kind) and its integer flag between
// memory and a file. AccessParameterPropertyFile checks the count, derives the path from the
// plug-in's list entry and hands over to the writer or the reader. Both go through
// EnsureParameterProperties, which allocates the arrays with defaults on first use; the reader
// frees the old ones first, so a load starts from fresh arrays. The instance owns the arrays until
// FreeParameterProperties releases them.
constexpr OSType kPropertyFileType = 0x00505050;
constexpr int32_t kPropertyHeaderSize = 16;
constexpr char kPropertyMagic[4] = {'O', 'r', 'T', 'm'};

// The ".PPP" file of the instance's plug-in file: its name with the
// extension replaced, in the program's shared folder.
OSErr PropertyFileSpec(const PluginInstance* instance, FileSpec* spec) {
  const PluginListEntry* entry = PluginEntryAt(instance->listIndex);
  if (entry == nullptr || entry->fileReference == 0) return kErrFileNotFound;
  FileSpec plugin = {};
  bool changed = false;
  const OSErr resolved = ResolveAliasToSpec(entry->fileReference, &plugin, &changed);
  if (resolved != noErr) return resolved;
  const std::string name = SpecFileName(&plugin);
  Str255 pascal = {};
  // A Pascal string keeps its length in byte 0, so a longer name is cut to 255 bytes.
  pascal[0] = uint8_t(name.size() > 255 ? 255 : name.size());
  std::memcpy(pascal + 1, name.data(), pascal[0]);
  const std::string stem(name, 0, size_t(FindExtensionDot(pascal)));
  // Only the file name goes into the result, not its folder, so plug-in files of the same name in
  // different folders share one property file.
  return GetCompanyFolderSpec(spec, (stem + ".PPP").c_str(), kCsidlCommonAppData);
}

// Appends the raw memory of the values, so numbers are stored in the machine's own byte order.
template <typename T>
void Append(std::vector<uint8_t>* bytes, const T* values, int32_t count) {
  const auto* first = reinterpret_cast<const uint8_t*>(values);
  bytes->insert(bytes->end(), first, first + sizeof(T) * size_t(count));
}

OSErr WritePropertyFile(PluginInstance* instance, const FileSpec* spec, int32_t count) {
  // The arrays hold instance->parameters elements; a larger count would read past their ends.
  if (!EnsureParameterProperties(instance) || count > instance->parameters) return kErrParam;
  std::vector<uint8_t> bytes;
  const uint32_t zero = 0;
  const uint16_t notRounded = (instance->hostFlags & kHostIntegerParameters) != 0 ? 1 : 0, pad = 0;
  // The layout is 16 header bytes (magic, a zero word, count, integer flag, padding), then three
  // arrays of 4-byte elements. With 10 parameters that is 16 + 3 * 40 = 136 bytes.
  Append(&bytes, kPropertyMagic, 4);
  Append(&bytes, &zero, 1);
  Append(&bytes, &count, 1);
  Append(&bytes, &notRounded, 1);
  Append(&bytes, &pad, 1);
  Append(&bytes, instance->parameterMinimums, count);
  Append(&bytes, instance->parameterMaximums, count);
  Append(&bytes, instance->parameterKinds, count);

  OSErr status = TbFileCreate(spec, kKestelCreator, kPropertyFileType);
  // A file that already exists is no error here: it is opened and overwritten.
  if (status != noErr && status != kErrDuplicateFile) return status;
  NativeFile file = kNoNativeFile;
  status = OpenFileSpec(spec, kOpenReadWrite, &file);
  // Emptied first, as a shorter record would otherwise leave the old file's tail behind it.
  if (status == noErr) status = SetFileLength(file, 0);
  if (status == noErr) {
    int32_t written = int32_t(bytes.size());
    status = WriteFileBytes(file, &written, bytes.data());
  }
  if (file != kNoNativeFile) {
    const OSErr closed = CloseFile(file);
    // A failed close counts as a failed write, but does not hide an earlier error.
    if (status == noErr) status = closed;
  }
  if (status != noErr) TbFileDelete(spec);
  return status;
}

OSErr ReadPropertyFile(PluginInstance* instance, const FileSpec* spec, int32_t count) {
  NativeFile file = kNoNativeFile;
  OSErr status = OpenFileSpec(spec, kOpenRead, &file);
  if (status != noErr) return status;
  uint8_t header[kPropertyHeaderSize] = {};
  int32_t got = kPropertyHeaderSize;
  uint64_t size = 0;
  status = ReadFileBytes(file, &got, header);
  if (status == noErr) status = GetFileSize64(file, &size);
  int32_t stored = 0;
  uint32_t second = 0;
  uint16_t notRounded = 0;
  std::memcpy(&second, header + 4, 4);
  std::memcpy(&stored, header + 8, 4);
  std::memcpy(&notRounded, header + 12, 2);
  // Anything but a file made for this very parameter count is ignored.
  const bool matches = status == noErr && std::memcmp(header, kPropertyMagic, 4) == 0 && second == 0 &&
                       stored == count && count > 0 && count == instance->parameters &&
                       size >= uint64_t(kPropertyHeaderSize) + 12u * uint64_t(count);
  // Up to here the instance is untouched, so a rejected file leaves its present properties in
  // force. The size test is made in 64 bits: for 10 parameters the file needs at least 16 + 120
  // bytes.
  if (!matches) {
    CloseFile(file);
    return status != noErr ? status : kErrParam;
  }
  FreeParameterProperties(instance);
  if (!EnsureParameterProperties(instance)) {
    CloseFile(file);
    return kErrMemFull;
  }
  void* arrays[3] = {instance->parameterMinimums, instance->parameterMaximums, instance->parameterKinds};
  for (void* array : arrays) {
    // Set again for each array because the read takes the length by pointer.
    got = 4 * count;
    if (status == noErr) status = ReadFileBytes(file, &got, array);
  }
  CloseFile(file);
  if (status != noErr) {
    // A partly read set is dropped whole; the next EnsureParameterProperties starts again from the
    // defaults.
    FreeParameterProperties(instance);
    return status;
  }
  // The flag changes only once all three arrays are read, and is cleared as well as set so that an
  // earlier setting does not survive the load.
  if (notRounded != 0)
    instance->hostFlags |= kHostIntegerParameters;
  else
    instance->hostFlags &= uint8_t(~kHostIntegerParameters);
  return noErr;
}

}  // namespace

// Defaults are the range 0 to 1 and kind 0. Existing arrays are kept with their values, and the
// result is true only when all three are there.
bool EnsureParameterProperties(PluginInstance* instance) {
  if (instance == nullptr || instance->parameters <= 0) return false;
  if (instance->parameterMinimums == nullptr) {
    const size_t count = size_t(instance->parameters);
    FreeParameterProperties(instance);
    instance->parameterMinimums = new (std::nothrow) float[count]();
    instance->parameterMaximums = new (std::nothrow) float[count];
    instance->parameterKinds = new (std::nothrow) uint32_t[count]();
    if (instance->parameterMaximums != nullptr)
      for (size_t i = 0; i < count; ++i) instance->parameterMaximums[i] = 1.0f;
  }
  return instance->parameterMaximums != nullptr && instance->parameterKinds != nullptr &&
         instance->parameterMinimums != nullptr;
}

// Nulling the pointers makes a second call harmless and lets EnsureParameterProperties allocate
// again.
void FreeParameterProperties(PluginInstance* instance) {
  if (instance == nullptr) return;
  delete[] instance->parameterMinimums;
  delete[] instance->parameterMaximums;
  delete[] instance->parameterKinds;
  instance->parameterMinimums = nullptr;
  instance->parameterMaximums = nullptr;
  instance->parameterKinds = nullptr;
}

OSErr AccessParameterPropertyFile(PluginInstance* instance, int32_t count, bool write) {
  if (instance == nullptr || count <= 0 || count > kPluginMaxParameters) return kErrParam;
  FileSpec spec = {};
  const OSErr status = PropertyFileSpec(instance, &spec);
  if (status != noErr) return status;
  return write ? WritePropertyFile(instance, &spec, count) : ReadPropertyFile(instance, &spec, count);
}

void MatchPluginCategoryFromVst(PluginListEntry* entry, PluginInstance* instance) {
  if (entry == nullptr || instance == nullptr) return;
  const int32_t category =
      CategoryOfVstCategory(CallPluginDispatcher(instance, effGetPlugCategory, 0, 0, nullptr, 0.0f));
  // Category 0 means no usable answer and must not replace a category the entry already has; an
  // unchanged one needs no redraw.
  if (category == 0 || category == entry->category) return;
  entry->category = category;
  RequestWindowUpdate(kKindPlugins);
}
