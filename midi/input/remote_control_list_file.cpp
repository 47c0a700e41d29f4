// Remote-control lists in files: widening, byte order and the checks on
// every stored length.
#include "midi/input/remote_control_list_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "midi/input/remote_control_entry.h"
#include "platform/bytes.h"
#include "platform/status.h"

namespace {

// Where entries stored before the range fields kept their ranges: the
// input range and the output range as bytes, a relative command's output
// range as signed bytes.
constexpr size_t kOldInLowAt = 10;
constexpr size_t kOldInHighAt = 11;
// Offsets 12 and 13 are also kRemoteOptionBitAt and kRemoteKeyFlagsAt, so these bytes are read as
// a range only in entries that UpgradeOldRemoteEntries picks out.
constexpr size_t kOldOutLowAt = 12;
constexpr size_t kOldOutHighAt = 13;
constexpr size_t kOldStepLowAt = 48;
constexpr size_t kOldStepHighAt = 49;
constexpr uint8_t kFirstInputStatus = 0x80;
constexpr uint8_t kLastInputStatus = 0xEF;

// Widening comes before the swap because SwapRemoteControlList steps through whole 128-byte
// entries. The size must already be a multiple of width, which both callers check; they also catch
// the bad_alloc this may throw.
std::vector<uint8_t> InMemoryOrder(const uint8_t* bytes, size_t size, int32_t width) {
  std::vector<uint8_t> entries = width == kRemoteEntrySize ? std::vector<uint8_t>(bytes, bytes + size)
                                                           : WidenRemoteEntries(bytes, size / size_t(width), width);
  SwapRemoteControlList(entries.data(), int32_t(entries.size()));
  return entries;
}

}  // namespace

// Each old entry is copied to the start of its new one, so the fields it has keep their offsets:
// two 16-byte entries land at 0 and 128.
std::vector<uint8_t> WidenRemoteEntries(const uint8_t* bytes, size_t count, int32_t width) {
  std::vector<uint8_t> entries(count * kRemoteEntrySize, 0);
  for (size_t n = 0; n < count; ++n)
    std::memcpy(entries.data() + n * kRemoteEntrySize, bytes + n * size_t(width), size_t(width));
  return entries;
}

// Needs memory order, since the range fields are read and written as native integers; the parsers
// therefore call it after InMemoryOrder. A 10-byte entry ends just before the old range bytes, so
// once widened it has zeros there and ends up with the default ranges.
void UpgradeOldRemoteEntries(uint8_t* entries, int32_t bytes) {
  for (int32_t at = 0; at + kRemoteEntrySize <= bytes; at += kRemoteEntrySize) {
    uint8_t* entry = entries + at;
    const uint8_t status = entry[kRemoteStatusAt];
    if (status < kFirstInputStatus || status > kLastInputStatus) continue;
    // A high input value other than 0 means the range fields are already in use, and the old bytes
    // must not overwrite them.
    if (RemoteField32(entry, kRemoteInHighAt) != 0) continue;
    SetRemoteField32(entry, kRemoteInLowAt, entry[kOldInLowAt]);
    SetRemoteField32(entry, kRemoteInHighAt, entry[kOldInHighAt]);
    if (IsRelativeRemoteCommand(RemoteCommand(entry))) {
      // The cast restores the sign: a stored 0xFF becomes -1, not 255.
      SetRemoteField32(entry, kRemoteOutLowAt, int8_t(entry[kOldStepLowAt]));
      SetRemoteField32(entry, kRemoteOutHighAt, int8_t(entry[kOldStepHighAt]));
    } else {
      SetRemoteField32(entry, kRemoteOutLowAt, entry[kOldOutLowAt]);
      SetRemoteField32(entry, kRemoteOutHighAt, entry[kOldOutHighAt]);
    }
    SetDefaultRemoteRanges(entry);
  }
}

std::vector<uint8_t> RemoteListFileBytes(const uint8_t* entries, int32_t bytes) {
  // Rounds down to whole entries and turns a negative size into 0: 300 bytes give 256, and a file
  // of 262 with its head.
  const int32_t whole = std::max(0, bytes) / kRemoteEntrySize * kRemoteEntrySize;
  std::vector<uint8_t> file(kRemoteFileEntriesAt + size_t(whole));
  WriteBE16(file.data() + kRemoteFileVersionAt, kRemoteFileVersion);
  WriteBE32(file.data() + kRemoteFileLengthAt, uint32_t(whole));
  if (whole > 0) std::memcpy(file.data() + kRemoteFileEntriesAt, entries, size_t(whole));
  // The swap works on the copy in the file, so the caller's list stays in memory order.
  SwapRemoteControlList(file.data() + kRemoteFileEntriesAt, whole);
  return file;
}

OSErr ParseRemoteListFile(const uint8_t* bytes, size_t size, std::vector<uint8_t>* entries, std::string* why) {
  if (size < kRemoteFileEntriesAt) {
    *why = "it is too short";
    return kErrEndOfFile;
  }
  const uint16_t version = ReadBE16(bytes + kRemoteFileVersionAt);
  if (version > kRemoteFileVersion) {
    *why = "it was written by a newer version of the program";
    return kErrRecordBadSize;
  }
  if (version < kRemoteFileOldest) {
    *why = "it is not a remote control file";
    return kErrRecordBadSize;
  }
  const uint32_t length = ReadBE32(bytes + kRemoteFileLengthAt);
  // Version 256 has 16-byte entries; 257 and 258 have 128-byte ones, though 257 still goes through
  // the upgrade below.
  const int32_t width = version == kRemoteFileShortEntries ? kRemoteShortEntrySize : kRemoteEntrySize;
  // The head is subtracted from size, which the first check keeps from wrapping, rather than added
  // to a length read from the file, which could overflow. Bytes after the block are ignored.
  if (length > size - kRemoteFileEntriesAt) {
    *why = "its list is longer than the file";
    return kErrEndOfFile;
  }
  if (length % uint32_t(width) != 0) {
    *why = "its list does not hold whole entries";
    return kErrRecordBadSize;
  }
  try {
    *entries = InMemoryOrder(bytes + kRemoteFileEntriesAt, length, width);
  } catch (const std::bad_alloc&) {
    *why = "there is not enough memory";
    return kErrMemFull;
  }
  if (version < kRemoteFileVersion) UpgradeOldRemoteEntries(entries->data(), int32_t(entries->size()));
  return noErr;
}

std::vector<uint8_t> DocumentRemoteBlock(const uint8_t* entries, int32_t bytes) {
  std::vector<uint8_t> file = RemoteListFileBytes(entries, bytes);
  // Dropping the head from the file form gives the document the same rounding and byte order
  // without a second copy of that code.
  file.erase(file.begin(), file.begin() + kRemoteFileEntriesAt);
  return file;
}

// The block has no length of its own, so size must cover exactly the entries. Version 1391 gives a
// width of 10, 1392 to 1408 a width of 16, and 1409 on 128; versions 1409 to 1599 have full width
// but are still upgraded.
OSErr ParseDocumentRemoteBlock(const uint8_t* bytes, size_t size, uint16_t version, std::vector<uint8_t>* entries) {
  const int32_t width = version < kDocumentRemoteShortFrom   ? kRemoteTinyEntrySize
                        : version < kDocumentRemoteWholeFrom ? kRemoteShortEntrySize
                                                             : kRemoteEntrySize;
  if (size % size_t(width) != 0) return kErrRecordBadSize;
  try {
    *entries = InMemoryOrder(bytes, size, width);
  } catch (const std::bad_alloc&) {
    return kErrMemFull;
  }
  if (version < kDocumentRemoteUpgradedFrom) UpgradeOldRemoteEntries(entries->data(), int32_t(entries->size()));
  return noErr;
}

OSErr InstallRemoteList(int32_t list, const std::vector<uint8_t>& entries, bool append) {
  // Without this check a wrong number would reach the program's list, since GetRemoteList falls
  // back to it.
  if (list < 0 || list >= kRemoteListCount) return kErrParam;
  // Built before the lists are taken: the matchers are kept out only for
  // the swap of the vectors.
  std::vector<uint8_t> changed;
  try {
    if (append) changed = GetRemoteList(list);
    changed.insert(changed.end(), entries.begin(), entries.end());
  } catch (const std::bad_alloc&) {
    return kErrMemFull;
  }
  if (!LockRemoteLists(true)) return kErrRunAgain;
  // The old entries move into changed and are freed on return, after the hold is given up.
  GetRemoteList(list).swap(changed);
  UnlockRemoteLists();
  return noErr;
}

std::vector<uint8_t> CopyRemoteList(int32_t list) {
  if (list < 0 || list >= kRemoteListCount) return {};
  // Only the user-interface thread changes a list, and it is the caller.
  return GetRemoteList(list);
}

OSErr AppendArpRemoteList(std::vector<uint8_t>* out) {
  // A copy taken while no editor changes the list is turned, not the list.
  if (!LockRemoteLists(false)) return kErrRunAgain;
  // Marks where the new entries begin, so that the swap below leaves what the caller already had
  // in *out untouched.
  const size_t at = out->size();
  try {
    out->insert(out->end(), gArpRemoteList.begin(), gArpRemoteList.end());
  } catch (const std::bad_alloc&) {
    UnlockRemoteLists();
    return kErrMemFull;
  }
  UnlockRemoteLists();
  SwapRemoteControlList(out->data() + at, int32_t(out->size() - at));
  return noErr;
}

OSErr ReadArpRemoteList(const uint8_t* bytes, int32_t size) {
  const int32_t whole = std::max(size, 0) / kRemoteEntrySize * kRemoteEntrySize;
  std::vector<uint8_t> list;
  try {
    if (whole > 0) list.assign(bytes, bytes + whole);
  } catch (const std::bad_alloc&) {
    return kErrMemFull;
  }
  // Turned before the lists are taken, so the hold covers only the exchange of the vectors. A size
  // below one entry installs an empty list.
  SwapRemoteControlList(list.data(), whole);
  if (!LockRemoteLists(true)) return kErrRunAgain;
  gArpRemoteList.swap(list);
  UnlockRemoteLists();
  return noErr;
}
