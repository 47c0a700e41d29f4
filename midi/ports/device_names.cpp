// The name hash and the user's names for devices. The device-name file is
// read as untrusted input: each list's length is capped and its count and
// packed string lengths must fill exactly the bytes the file gives it, or
// the list is ignored.
#include "midi/ports/device_names.h"

#include <cstdio>
#include <cstring>

#include "core/pascal_string_lists.h"
#include "midi/ports/midi_devices.h"
#include "platform/files.h"
#include "platform/memory.h"

// Keeps two lists that pair a device's name with the name the user gave it, one list for inputs
// and one for outputs, and hashes device names. Each list is one block: a 16-bit count, then
// length-prefixed strings, where items 2p and 2p+1 are the device name and user name of pair p.
// Reading the file replaces these lists; merging edits changes them in place and then writes the
// file again. Building a list for editing joins the devices the system reports with the stored
// names and hands back a separate block.
Handle gMidiInputNames = 0;
Handle gMidiOutputNames = 0;

namespace {

constexpr char kFileName[] = "TavrelTechMIDIDeviceNames";
constexpr uint32_t kFileVersion = 1;
constexpr int32_t kMaxListBytes = 1 << 20;
// A number prefix is skipped in the hash when it is shorter than this many characters.
constexpr int32_t kHashPrefixWindow = 5;
constexpr uint32_t kHashFactor = 13;

#pragma pack(push, 1)
// The lists follow this header, inputs before outputs, each led by its 4-byte length. A list whose
// present field is 0 takes no bytes at all.
struct NamesFileHeader {
  uint32_t version;
  uint32_t inputsPresent;
  uint32_t outputsPresent;
  uint8_t zero[20];
};
#pragma pack(pop)
static_assert(sizeof(NamesFileHeader) == 32);

bool IsPrefixCharacter(char c) { return c == ' ' || c == '-' || (c >= '0' && c <= '9'); }

// A name that stands for no name.
bool UsableUserName(ConstStringPtr name) { return name[0] != 0 && !(name[0] == 2 && name[1] == '-' && name[2] == '-'); }

// Exact, case-sensitive match. The lengths are compared first, so memcmp stays inside the item; a
// name over 255 characters cannot match.
bool SameName(const uint8_t* item, const char* name) {
  const size_t length = std::strlen(name);
  return item[0] == length && std::memcmp(item + 1, name, length) == 0;
}

// The list's count and its first item, or null without a list.
const uint8_t* ListItems(Handle list, int32_t* count, const uint8_t** end) {
  if (list == 0) return nullptr;
  const int32_t size = TbHandleSize(list);
  if (size < 2) return nullptr;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(list));
  uint16_t stored = 0;
  std::memcpy(&stored, bytes, 2);
  *count = stored;
  *end = bytes + size;
  return bytes + 2;
}

// Whether the block is a well-formed list whose strings fill it exactly.
bool ListFillsBlock(const uint8_t* bytes, int32_t size) {
  if (size < 2) return false;
  uint16_t count = 0;
  std::memcpy(&count, bytes, 2);
  // The strings must end on the block's last byte. Count 2 with "A" and an empty string needs 2 +
  // 2 + 1 = 5 bytes, so a block of 6 is refused.
  return SkipPascalStrings(bytes + 2, count, bytes + size) == bytes + size;
}

OSErr NewEmptyList(Handle* list) {
  const uint16_t zero = 0;
  return TbHandleFromBytes(&zero, list, 2);
}

// The count is raised after the bytes are in, so a failed append leaves the list as it was. The
// block is dereferenced again because growing it may move it.
OSErr AppendListItem(Handle list, ConstStringPtr text) {
  const OSErr status = TbHandleAppendBytes(text, list, text[0] + 1);
  if (status != noErr) return status;
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(list));
  uint16_t count = 0;
  std::memcpy(&count, bytes, 2);
  ++count;
  std::memcpy(bytes, &count, 2);
  return noErr;
}

OSErr AppendCName(Handle list, const char* name) {
  Str255 text;
  const size_t length = std::strlen(name);
  text[0] = uint8_t(length > 255 ? 255 : length);
  std::memcpy(text + 1, name, text[0]);
  return AppendListItem(list, text);
}

// Index of the first pair for the device whose user name is usable, or -1.
int32_t FindUsablePair(Handle list, const char* deviceName) {
  int32_t count = 0;
  const uint8_t* end = nullptr;
  const uint8_t* item = ListItems(list, &count, &end);
  if (item == nullptr) return -1;
  // An odd item at the end belongs to no pair: with count 3 just pair 0 is looked at.
  for (int32_t pair = 0; 2 * pair + 1 < count; ++pair) {
    const uint8_t* user = SkipPascalStrings(item, 1, end);
    const uint8_t* next = user != nullptr ? SkipPascalStrings(user, 1, end) : nullptr;
    // Both strings of the pair must lie inside the block before either is compared; a list that
    // runs past its end counts as having no match.
    if (next == nullptr) return -1;
    if (SameName(item, deviceName) && UsableUserName(user)) return pair;
    item = next;
  }
  return -1;
}

bool DeviceName(bool outputs, int32_t n, char* name) {
  if (outputs) {
    MidiOutCaps caps;
    if (midiOutGetDevCapsA(uint32_t(n), &caps, sizeof(caps)) != MMSYSERR_NOERROR) return false;
    std::memcpy(name, caps.name, sizeof(caps.name));
  } else {
    MidiInCaps caps;
    if (midiInGetDevCapsA(uint32_t(n), &caps, sizeof(caps)) != MMSYSERR_NOERROR) return false;
    std::memcpy(name, caps.name, sizeof(caps.name));
  }
  // The copied name may fill its array, so the end is forced before anyone takes its length.
  name[kMidiDeviceNameSize - 1] = 0;
  return true;
}

// Reads one list of the file. A length outside the cap or a short read is an
// error that ends the reading; a list whose contents are damaged was read
// whole, so it comes back as 0 with *damaged set and the next list follows.
OSErr ReadList(NativeFile file, Handle* list, bool* damaged) {
  *list = 0;
  uint32_t length = 0;
  int32_t got = 0;
  OSErr status = NativeFileRead(file, &length, 4, &got);
  if (status != noErr) return status;
  // Two bytes are the least a list can have, its count. The check comes before the allocation, so
  // a bad length cannot ask for a huge block.
  if (length < 2 || length > uint32_t(kMaxListBytes)) return kErrRecordBadSize;
  Handle block = TbHandleNew(int32_t(length));
  if (block == 0) return TbMemoryLastError();
  status = NativeFileRead(file, TbHandleLock(block), int32_t(length), &got);
  TbHandleUnlock(block);
  if (status == noErr && ListFillsBlock(static_cast<const uint8_t*>(TbHandleDeref(block)), int32_t(length))) {
    *list = block;
    return noErr;
  }
  TbHandleDispose(block);
  if (status == noErr) *damaged = true;
  return status;
}

// Takes ownership of the new list and disposes the one it replaces.
void ReplaceList(Handle* target, Handle list) {
  if (*target != 0) TbHandleDispose(*target);
  *target = list;
}

}  // namespace

// A sum of the characters times 13, so order does not count: "AB" and "BA" both give (65 + 66) *
// 13 = 1703. With unique, the value is raised until no input record holds it.
uint32_t HashDeviceName(const char* name, bool unique) {
  const size_t length = std::strlen(name);
  size_t start = 0;
  if (gMidiSetup.options[1] & kSetupIgnoreNumberPrefix) {
    size_t prefix = 0;
    while (prefix < length && prefix < size_t(kHashPrefixWindow) && IsPrefixCharacter(name[prefix])) ++prefix;
    // "2- USB" is hashed from "USB". A name made up of prefix characters, or with five or more of
    // them in front, is hashed whole.
    if (prefix < length && prefix < size_t(kHashPrefixWindow)) start = prefix;
  }
  uint32_t hash = 0;
  // Characters are taken as signed: byte 0xE9 adds 13 * -23, wrapping modulo 2^32. Unsigned
  // characters would give such names other hashes.
  for (size_t i = start; i < length; ++i) hash += kHashFactor * uint32_t(int32_t(int8_t(name[i])));
  if (!unique) return hash;
  for (int32_t i = 0; i < kMidiInputRecords; ++i) {
    if (gMidiSetup.inputs[i].hash != hash) continue;
    ++hash;
    // The raised hash may equal a record already passed, so the scan starts over. With records
    // 1704 and 1703, a hash of 1703 becomes 1704, then 1705.
    i = -1;
  }
  return hash;
}

bool FindUserDeviceName(Handle list, const char* deviceName, StringPtr out) {
  out[0] = 0;
  const int32_t pair = FindUsablePair(list, deviceName);
  if (pair < 0) return false;
  GetPStringListItem(list, out, 2 * pair + 1);
  return true;
}

// The caller owns the result. Each device gives a pair, with an empty user name when none is
// stored; a failure midway returns what was gathered so far.
Handle BuildDeviceNameList(bool outputs) {
  Handle list = 0;
  if (NewEmptyList(&list) != noErr) return 0;
  const Handle stored = outputs ? gMidiOutputNames : gMidiInputNames;
  const int32_t devices = outputs ? gMidiOutCount : gMidiInCount;
  for (int32_t n = 0; n < devices; ++n) {
    char name[kMidiDeviceNameSize];
    if (!DeviceName(outputs, n, name)) break;
    Str255 userName;
    FindUserDeviceName(stored, name, userName);
    if (AppendCName(list, name) != noErr || AppendListItem(list, userName) != noErr) break;
  }
  return list;
}

// Edits are applied one by one. An error returns at once, keeping the earlier edits in memory
// without writing the file.
OSErr MergeDeviceNameEdits(Handle list, bool outputs) {
  Handle& stored = outputs ? gMidiOutputNames : gMidiInputNames;
  int32_t count = 0;
  const uint8_t* end = nullptr;
  if (ListItems(list, &count, &end) == nullptr) return kErrParam;
  for (int32_t pair = 0; 2 * pair + 1 < count; ++pair) {
    Str255 device;
    Str255 userName;
    GetPStringListItem(list, device, 2 * pair);
    GetPStringListItem(list, userName, 2 * pair + 1);
    char name[256];
    std::memcpy(name, device + 1, device[0]);
    name[device[0]] = 0;
    const int32_t existing = FindUsablePair(stored, name);
    OSErr status = noErr;
    if (existing >= 0) {
      // An empty name or "--" is stored here too; it makes the pair unusable, so lookups no longer
      // find it.
      status = SetPStringListItem(stored, 2 * existing + 1, userName);
    } else if (UsableUserName(userName)) {
      // A device without a name of its own gains a pair only for a real
      // name, so that repeated edits do not grow the list without end.
      if (stored == 0) status = NewEmptyList(&stored);
      if (status == noErr) status = AppendListItem(stored, device);
      if (status == noErr) status = AppendListItem(stored, userName);
    }
    if (status != noErr) return status;
  }
  return WriteDeviceNamesFile();
}

OSErr DeviceNamesFilePath(char* out, int32_t size) {
  char folder[kMaxNativePath];
  OSErr status = SettingsFolderPath(folder, sizeof(folder));
  if (status != noErr) return status;
  const int written = std::snprintf(out, size_t(size), "%s/%s", folder, kFileName);
  // snprintf returns the length it needed, so a value of size or more means the path was cut.
  return written < 0 || written >= size ? kErrPathTooLong : noErr;
}

OSErr ReadDeviceNamesFile() {
  char path[kMaxNativePath];
  OSErr status = DeviceNamesFilePath(path, sizeof(path));
  if (status != noErr) return status;
  NativeFile file = kNoNativeFile;
  status = NativeFileOpen(path, FileAccess::Read, FileShare::Read, FileDisposition::OpenExisting, &file);
  if (status != noErr) return status;
  NamesFileHeader header = {};
  int32_t got = 0;
  status = NativeFileRead(file, &header, sizeof(header), &got);
  if (status == noErr && (header.version != kFileVersion || header.inputsPresent > 1 || header.outputsPresent > 1)) {
    status = kErrRecordBadSize;
  }
  const uint32_t present[2] = {header.inputsPresent, header.outputsPresent};
  Handle* targets[2] = {&gMidiInputNames, &gMidiOutputNames};
  bool damaged = false;
  for (int32_t i = 0; i < 2 && status == noErr; ++i) {
    if (present[i] == 0) continue;
    Handle list = 0;
    status = ReadList(file, &list, &damaged);
    // A list that is absent or damaged leaves the current one in place, and an inputs list already
    // taken stays even if the outputs then fail.
    if (list != 0) ReplaceList(targets[i], list);
  }
  if (status == noErr && damaged) status = kErrRecordBadSize;
  NativeFileClose(file);
  return status;
}

// Writes a complete new file beside the old one and swaps it in as the last step, so a failure
// before that leaves the old names readable.
OSErr WriteDeviceNamesFile() {
  char path[kMaxNativePath];
  OSErr status = DeviceNamesFilePath(path, sizeof(path));
  if (status != noErr) return status;
  char folder[kMaxNativePath];
  std::snprintf(folder, sizeof(folder), "%s", path);
  *std::strrchr(folder, '/') = 0;
  status = NativeFolderCreate(folder);
  if (status != noErr) return status;
  char temporary[kMaxNativePath + 8];
  std::snprintf(temporary, sizeof(temporary), "%s.new", path);
  NativeFileDelete(temporary);
  NativeFile file = kNoNativeFile;
  status = NativeFileOpen(temporary, FileAccess::Write, FileShare::None, FileDisposition::CreateAlways, &file);
  if (status != noErr) return status;
  NamesFileHeader header = {};
  header.version = kFileVersion;
  header.inputsPresent = gMidiInputNames != 0;
  header.outputsPresent = gMidiOutputNames != 0;
  status = NativeFileWriteAll(file, &header, sizeof(header));
  // The order must match the reader's: inputs, then outputs.
  for (Handle list : {gMidiInputNames, gMidiOutputNames}) {
    if (list == 0 || status != noErr) continue;
    const uint32_t length = uint32_t(TbHandleSize(list));
    status = NativeFileWriteAll(file, &length, 4);
    if (status == noErr) status = NativeFileWriteAll(file, TbHandleDeref(list), int32_t(length));
  }
  if (status == noErr) status = NativeFileFlush(file);
  // The file is closed even after an error, and before the replace, since it was opened without
  // sharing. The first error is the one returned.
  const OSErr closed = NativeFileClose(file);
  if (status == noErr) status = closed;
  if (status == noErr) status = NativeFileReplace(temporary, path);
  if (status != noErr) NativeFileDelete(temporary);
  return status;
}
