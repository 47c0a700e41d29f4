// Reading arpeggiator preset files. Every record and the list are placed
// and checked before any slot changes, so a damaged file loses nothing.
#include "generators/arpeggiator_presets.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "docs/callback_files.h"
#include "docs/file_stream.h"
#include "docs/file_types.h"
#include "generators/preset_file_bytes.h"
#include "midi/arpeggiator/arpeggiator_block.h"
#include "docs/opaque_blocks.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "midi/input/remote_control_entry.h"
#include "midi/input/remote_control_list_file.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "ui/alerts.h"
#include "ui/file_choosers.h"

namespace {

// Eight presets of the largest record and a long list stay far below this.
constexpr uint64_t kArpPresetFileLimit = uint64_t(1) << 22;
// Stored versions below this one hold no record this program reads.
constexpr uint16_t kArpFirstPresetVersion = 2;
// Records before this version held at most eight pages.
constexpr uint16_t kArpThirtyTwoPagesVersion = 12;
constexpr uint32_t kArpOldPageLimit = 8;

// Hands `status` back unchanged, so a check can show its alert and leave in one return statement;
// `why` is a bare clause, since the full stop is added here.
OSErr Refuse(const std::string& path, OSErr status, const char* why) {
  ShowErrorString("The arpeggiator preset \"" + path + "\" cannot be read: " + why + ".");
  return status;
}

// The preset last opened: the spin steps through its folder.
std::filesystem::path gLastArpPreset;

// Where one record lies in the file's bytes and which slot it goes to. It holds an offset and a
// size, not a copy, so it means something only beside the byte vector it was measured in.
struct PlacedRecord {
  int32_t slot;
  size_t at;
  int32_t size;
};

// WriteFileWithCallback passes its last argument through as a bare pointer: here the address of
// WriteArpPreset's Handle, not the Handle itself, hence the extra dereference.
void WritePresetBlock(void* block) {
  int32_t size = 0;
  const void* bytes = TbHandleDerefSized(*static_cast<const Handle*>(block), &size);
  WriteCurrentFile(bytes, size);
}

// The save chooser's routine: its first kind is the whole set.
OSErr SaveChosenArpPreset(FileReply* reply, uint8_t* context) {
  // The first context byte is the one SaveArpPreset starts at 0, so unless the chooser changes it,
  // only the current arpeggiator is written.
  return WriteArpPreset(&reply->spec, context[0] != 0);
}

}  // namespace

OSErr WriteArpPreset(const FileSpec* spec, bool allSlots) {
  // One bit per slot: current index 3 alone gives 0x08, the whole set 0xFF.
  const uint8_t slots = allSlots ? uint8_t(0xFF) : uint8_t(1u << gCurrentArpeggiatorIndex);
  Handle block = 0;
  if (const OSErr built = BuildArpeggiatorRecords(&block, slots); built != noErr) {
    ReportFileError(spec, built);
    return built;
  }
  // The status is kept until the block is disposed of, so a failed write releases it too.
  const OSErr status = WriteFileWithCallback(spec, kArpeggiatorPresetFileType, WritePresetBlock, &block);
  TbHandleDispose(block);
  return status;
}

OSErr SaveArpPreset() {
  static const OSType kTypes[] = {kArpeggiatorPresetFileType};
  const Arpeggiator* current = gCurrentArpeggiator.get();
  // A missing record and an unnamed one both end up as an empty string, and so propose the same
  // default name.
  const std::string name = current != nullptr ? reinterpret_cast<const char*>(current->bytes + kArpNameAt) : "";
  Str255 proposed;
  PascalFromString(name.empty() ? std::string("Arpeggiator") : name, proposed);
  FileReply reply{};
  uint8_t context = 0;
  return gUserInterface.ChooseFileToSave(kTypes, 1, 0, proposed, &reply, nullptr, kPresetFolderSlot,
                                         SaveChosenArpPreset, &context);
}

OSErr ChooseArpPresetToOpen() {
  static const OSType kTypes[] = {kArpeggiatorPresetFileType};
  FileReply reply{};
  if (const OSErr chosen = gUserInterface.ChooseFileToOpen(kTypes, 1, &reply, kPresetFolderSlot); chosen != noErr)
    return chosen;
  // A Linux path is at most this long.
  constexpr int32_t kChosenPresetPathBytes = 4096;
  char path[kChosenPresetPathBytes] = {};
  if (const OSErr status = TbFileSpecToPath(&reply.spec, path, int32_t(sizeof path), 0); status != noErr) {
    ReportFileError(&reply.spec, status);
    return status;
  }
  return OpenArpPreset(path);
}

// The bytes are taken as records laid end to end in rising slot order, followed by the
// remote-control list. The first loop walks them only to measure and check; the last one loads
// them from the noted offsets.
OSErr OpenArpPreset(const std::string& path) {
  std::vector<uint8_t> bytes;
  OSErr status = noErr;
  if (const char* why = ReadPresetFileBytes(path, kArpPresetFileLimit, &bytes, &status)) {
    return Refuse(path, status, why);
  }
  if (bytes.size() <= kArpPresenceMaskAt) return Refuse(path, kErrRecordBadSize, "it is too short");

  // A mask of 0 is read as 1: a single record.
  const uint8_t mask = bytes[kArpPresenceMaskAt] != 0 ? bytes[kArpPresenceMaskAt] : 1;
  // Clearing the lowest set bit leaves 0 when only one was set: 0x08 & 0x07 is 0, while 0x0A &
  // 0x09 is 0x08, so that file is a set.
  const bool single = (mask & (mask - 1)) == 0;
  std::vector<PlacedRecord> records;
  size_t at = 0;
  for (int32_t slot = 0; slot < kArpeggiatorCount; ++slot) {
    if ((mask & (1u << slot)) == 0) continue;
    // `at` never passes the end, because each record's size is checked before it is added; the
    // unsigned subtraction therefore cannot wrap.
    if (bytes.size() - at < kArpRemoteListLengthAt) return Refuse(path, kErrRecordBadSize, "a record is cut short");
    const uint16_t version = ReadBE16(bytes.data() + at);
    if (version < kArpFirstPresetVersion || version > kArpeggiatorVersion)
      return Refuse(path, kErrRecordBadSize, "a record is of an unknown version");
    const int32_t recordSize = ArpeggiatorRecordSize(version);
    if (recordSize <= 0 || size_t(recordSize) > bytes.size() - at)
      return Refuse(path, kErrRecordBadSize, "a record is cut short");
    // The count is checked against what the record's own version allows: 9 pages are refused in
    // version 11 but pass this check in version 12.
    const uint32_t pages = ReadBE32(bytes.data() + at + kArpPageCountAt);
    const uint32_t pageLimit = version >= kArpThirtyTwoPagesVersion ? uint32_t(kArpPageCount) : kArpOldPageLimit;
    if (pages > pageLimit) return Refuse(path, kErrRecordBadSize, "a record holds more pages than it can");
    // A lone record goes to the current arpeggiator whatever bit it was saved under; the records
    // of a set return to their own slots.
    records.push_back({single ? gCurrentArpeggiatorIndex.load() : slot, at, recordSize});
    at += size_t(recordSize);
  }
  uint32_t listBytes = 0;
  // The first record's header speaks for the whole file here. After the loop `at` stands just past
  // the last record, where the list begins.
  if (ReadBE16(bytes.data()) >= kArpRemoteListVersion) {
    listBytes = ReadBE32(bytes.data() + kArpRemoteListLengthAt);
    if (listBytes > bytes.size() - at) return Refuse(path, kErrRecordBadSize, "its remote-control list is cut short");
  }
  // A preset without a list leaves the arpeggiators' list as it is.
  if (listBytes >= uint32_t(kRemoteEntrySize)) {
    // The list goes in before any record is loaded, so a list that fails leaves the slots
    // untouched.
    if (const OSErr read = ReadArpRemoteList(bytes.data() + at, int32_t(listBytes)); read != noErr) {
      ShowErrorAlert(read);
      return read;
    }
  }
  std::vector<uint8_t> record;
  for (const PlacedRecord& placed : records) {
    // Each record is copied out because the byte swap works in place; the buffer is reused from
    // one record to the next.
    record.assign(bytes.begin() + ptrdiff_t(placed.at), bytes.begin() + ptrdiff_t(placed.at) + placed.size);
    SwapArpeggiatorRecord(record.data(), placed.size, false);
    Arpeggiator* loaded = LoadArpeggiatorRecord(record.data(), placed.size, placed.slot);
    if (loaded == nullptr) return Refuse(path, kErrMemFull, "there is no room for its records");
    if (single) {
      // The preset is named by its file.
      const std::string name = std::filesystem::path(path).stem().string().substr(0, kArpNameBytes - 1);
      // The name is cut to one byte less than the field and the field is zeroed first, so a
      // terminator always remains for SaveArpPreset, which reads it as a C string.
      std::memset(loaded->bytes + kArpNameAt, 0, kArpNameBytes);
      std::memcpy(loaded->bytes + kArpNameAt, name.data(), name.size());
    }
  }
  // Set only on success, so a refused file leaves the spin's position where it was.
  gLastArpPreset = path;
  return noErr;
}

OSErr StepArpPreset(int32_t direction) {
  std::filesystem::path folder = gLastArpPreset.parent_path();
  if (gLastArpPreset.empty()) {
    FileSpec spec{};
    if (gPresetFolders.MakePresetFolderSpec(&spec, kArpeggiatorPresetFolder) != noErr) return kErrUserCanceled;
    folder = StringFromPascal(spec.name);
  }
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // The error_code forms are used so that an unreadable folder ends the loop instead of throwing;
  // files gathered before an error still count.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file(error)) files.push_back(it->path());
  if (files.empty()) return kErrUserCanceled;
  // A directory is listed in no fixed order; without sorting, steps forward and back would not
  // retrace each other.
  std::sort(files.begin(), files.end());
  const int32_t count = int32_t(files.size());
  const auto current = std::find(files.begin(), files.end(), gLastArpPreset);
  // Without a current preset in the folder the first or last is next.
  int32_t next = direction > 0 ? 0 : count - 1;
  // Going back adds count - 1 instead of subtracting 1, which keeps the remainder from going
  // negative: of 5 files, index 0 steps back to (0 + 4) % 5 = 4, and index 4 steps forward to 0.
  if (current != files.end()) next = (int32_t(current - files.begin()) + (direction > 0 ? 1 : count - 1)) % count;
  return OpenArpPreset(files[size_t(next)].string());
}
