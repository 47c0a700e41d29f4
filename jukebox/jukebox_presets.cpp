// Preset files. Nothing read from a file is trusted: block sizes are
// checked against the file and the header, the order against the entries,
// and the alias handles the file names are dropped (the entry's path is
// the file's reference).
#include "jukebox/jukebox_presets.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audiofiles/jukebox_files.h"
#include "docs/callback_files.h"
#include "docs/file_stream.h"
#include "jukebox/jukebox_preset_list.h"
#include "midi/files/error_texts.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "ui/preference_settings.h"

// Saves the jukebox list to a preset file and loads it back, for named presets as well as the
// preferences kept between runs. Saving fills a header from the gJukebox globals and passes it to
// a callback, which writes the header, the entries block and the order block in that order.
// Loading reads the file into memory, checks the header and blocks in local copies, and only then
// replaces the globals. A loaded bit in gJukeboxFlags[1], set at start-up, decides whether
// quitting writes the preferences.
JukeboxListLook gJukeboxLook = {};

namespace {

constexpr int32_t kVersionWithoutColours = 4;
// Version 3 brings no options, version 4 the first-byte ones, versions 5 and 6 the loop ones too.
// Where a file brings none, the current settings stay.
constexpr int32_t kFirstVersionWithOptions = 4;
constexpr int32_t kFirstVersionWithLoopOptions = 5;
constexpr int32_t kShuffleSortColumn = -1;
constexpr uint32_t kBlockPresent = 1;
// A preset holds at most the largest list: its entries, their aliases and
// the order; anything larger is no preset.
constexpr int64_t kLargestPresetBytes = int64_t(64) << 20;
// Options a preset brings, by version.
constexpr uint8_t kFirstByteOptions = kJukeboxAutoSizeColumns | kJukeboxReverseSort;
constexpr uint8_t kFirstByteLoopOptions = kJukeboxOverallLoop;
constexpr uint8_t kSecondByteLoopOptions = kJukeboxHighlightPlaying;
constexpr uint8_t kEntryFlagBits = kJukeboxEntrySelected | kJukeboxEntryHidden | kJukeboxEntryDisabled;

// What the write callback receives through its void pointer. Entries and order are not in it: the
// callback takes them from the globals.
struct PresetToWrite {
  JukeboxPresetHeader header;
};

// The count ahead of a block is in bytes, not items, and big-endian, as PresetReader::Block
// expects it.
void WriteBlockCount(uint32_t count) {
  uint8_t bytes[4];
  WriteBE32(bytes, count);
  WriteCurrentFile(bytes, sizeof bytes);
}

// Swaps a copy of the header, so the caller's stays in native order.
void WriteJukeboxPresetBody(void* data) {
  JukeboxPresetHeader header = static_cast<PresetToWrite*>(data)->header;
  SwapJukeboxPresetHeader(&header);
  WriteCurrentFile(&header, sizeof header);
  // A copy, because clearing the aliases and swapping the bytes must not touch the list in use.
  std::vector<JukeboxEntry> entries = gJukeboxEntries;
  for (JukeboxEntry& entry : entries) {
    entry.alias = 0;  // a run-time handle: no alias blocks follow
    SwapJukeboxEntry(&entry);
  }
  // Written for an empty list too: the header marks the block as present, so a reader expects its
  // four count bytes even when they say 0.
  WriteBlockCount(uint32_t(entries.size() * sizeof(JukeboxEntry)));
  if (!entries.empty()) WriteCurrentFile(entries.data(), int32_t(entries.size() * sizeof(JukeboxEntry)));
  // Two bytes for each index, so an order of 3 entries makes a block of 6 bytes.
  std::vector<uint8_t> order(gJukeboxOrder.size() * 2);
  for (size_t i = 0; i < gJukeboxOrder.size(); ++i) WriteBE16(&order[i * 2], uint16_t(gJukeboxOrder[i]));
  WriteBlockCount(uint32_t(order.size()));
  if (!order.empty()) WriteCurrentFile(order.data(), int32_t(order.size()));
}

// The bytes of the file, at most kLargestPresetBytes.
OSErr ReadWholeFile(const FileSpec* spec, std::vector<uint8_t>* bytes) {
  NativeFile file = kNoNativeFile;
  OSErr status = NativeFileOpen(SpecPath(spec).c_str(), FileAccess::Read, FileShare::ReadWrite,
                                FileDisposition::OpenExisting, &file);
  if (status != noErr) return status;
  int64_t size = 0;
  status = NativeFileSize(file, &size);
  // Checked before the buffer is sized; the limit also keeps the size within the int32_t the read
  // call takes.
  if (status == noErr && size > kLargestPresetBytes) status = kErrRecordBadSize;
  if (status == noErr) {
    bytes->resize(size_t(size));
    int32_t got = 0;
    if (size > 0) status = NativeFileReadAt(file, 0, bytes->data(), int32_t(size), &got);
    // Fewer bytes than the size just asked for, as when the file shrinks in between. An empty file
    // passes here and is refused by the loader's header size check.
    if (status == noErr && got != size) status = kErrRecordTooShort;
  }
  NativeFileClose(file);
  return status;
}

// A reader over the file's bytes that never reads past them.
struct PresetReader {
  // A reference: the bytes must outlive the reader and must not be resized while it is used.
  const std::vector<uint8_t>& bytes;
  size_t at;
  // The next block's bytes, or kErrRecordTooShort when it runs past the file.
  OSErr Block(const uint8_t** data, uint32_t* count) {
    // The subtraction is unsigned, so at must never be past the end. The loader checks that the
    // file holds its header before it takes a block.
    if (bytes.size() - at < 4) return kErrRecordTooShort;
    *count = ReadBE32(&bytes[at]);
    at += 4;
    // Compared with what is left rather than by adding to at, so a huge count cannot wrap around
    // and pass.
    if (bytes.size() - at < *count) return kErrRecordTooShort;
    *data = bytes.data() + at;
    at += *count;
    return noErr;
  }
};

// The first byte of a tag text is its length; a larger one would send later readers past the
// field.
void ClampTagText(uint8_t* text) { text[0] = std::min<uint8_t>(text[0], kJukeboxTagChars); }

// An entry as the list may hold it, whatever the file said.
void SanitizeEntry(JukeboxEntry* entry) {
  entry->alias = 0;
  entry->reserved = 0;
  entry->flags &= kEntryFlagBits;
  if (entry->playerKind > kJukeboxPlayerMediaReader) entry->playerKind = kJukeboxPlayerMediaReader;
  ClampTagText(entry->title);
  ClampTagText(entry->artist);
  ClampTagText(entry->album);
  if (entry->seconds >= kSecondsPerMinute) entry->seconds = kSecondsPerMinute - 1;
}

// The order when it is a permutation of the entries, else empty.
std::vector<int16_t> PermutationOrEmpty(const uint8_t* data, uint32_t count, size_t entryCount) {
  std::vector<int16_t> order;
  // The count is in bytes: 3 entries need exactly 6.
  if (count != entryCount * 2) return order;
  std::vector<bool> seen(entryCount, false);
  for (size_t i = 0; i < entryCount; ++i) {
    const int16_t index = int16_t(ReadBE16(data + i * 2));
    // An order 0, 2, 2 fails at its third index because 2 was seen. With the right length and no
    // repeats, every entry must occur once.
    if (index < 0 || size_t(index) >= entryCount || seen[size_t(index)]) return {};
    seen[size_t(index)] = true;
    order.push_back(index);
  }
  return order;
}

}  // namespace

// Swapping twice gives the first value back, so reading and writing share this. Texts, colours and
// option bytes have no byte order and are left alone.
void SwapJukeboxPresetHeader(JukeboxPresetHeader* header) {
  for (int32_t* field : {&header->version, &header->one, &header->sortColumn, &header->position,
                         &header->visibleCount})
    *field = int32_t(Swap32(uint32_t(*field)));
  for (uint32_t* field : {&header->oldEntriesMarker, &header->oldOrderMarker, &header->entriesMarker,
                          &header->orderMarker})
    *field = Swap32(*field);
  for (int32_t& width : header->columnWidths) width = int32_t(Swap32(uint32_t(width)));
  header->fontSize = int16_t(Swap16(uint16_t(header->fontSize)));
  header->fontStyle = int16_t(Swap16(uint16_t(header->fontStyle)));
}

OSErr WriteJukeboxPresetFile(const FileSpec* spec, const std::string& searchText) {
  // Zeroed, so the reserved bytes and the markers of older versions go out as 0.
  PresetToWrite preset = {};
  JukeboxPresetHeader& header = preset.header;
  header.version = kJukeboxPresetVersion;
  header.one = 1;
  // Shuffle takes the place of the sort column, so the column in force before it is not kept in
  // the file.
  header.sortColumn = gJukeboxShuffle ? kShuffleSortColumn : gJukeboxSortColumn;
  header.position = gJukeboxPosition;
  std::copy(std::begin(gJukeboxColumnWidths), std::end(gJukeboxColumnWidths), header.columnWidths);
  // The changed mark is left out, since it tells of the list in memory and not of the preset.
  header.options[0] = ReverseBits(uint8_t(gJukeboxFlags[0] & ~kJukeboxListChanged));
  header.options[1] = ReverseBits(gJukeboxFlags[1]);
  std::memcpy(header.colours, gJukeboxLook.colours, sizeof header.colours);
  header.visibleCount = gJukeboxVisibleCount;
  // The length must fit the text's first byte: a search text of 300 bytes is cut to 255.
  const size_t searchLength = std::min<size_t>(searchText.size(), 255);
  header.searchText[0] = uint8_t(searchLength);
  std::memcpy(header.searchText + 1, searchText.data(), searchLength);
  std::memcpy(header.fontName, gJukeboxLook.fontName, sizeof header.fontName);
  header.fontSize = gJukeboxLook.fontSize;
  header.fontStyle = gJukeboxLook.fontStyle;
  header.entriesMarker = kBlockPresent;
  header.orderMarker = kBlockPresent;
  const OSErr status = WriteFileWithCallback(spec, kJukeboxPresetFileType, WriteJukeboxPresetBody, &preset);
  // After a failed write the changed mark stays, so the list still counts as unsaved.
  if (status == noErr) MarkJukeboxListChanged(false);
  return status;
}

// Each step runs only while status is noErr, and all failures leave through one exit ahead of the
// first change to a global.
OSErr LoadJukeboxPreset(const FileSpec* spec, std::string* message, bool remember) {
  std::vector<uint8_t> bytes;
  OSErr status = ReadWholeFile(spec, &bytes);
  JukeboxPresetHeader header = {};
  int32_t version = 0;
  if (status == noErr && bytes.size() < kJukeboxOldPresetHeaderSize) status = kErrRecordTooShort;
  if (status == noErr) {
    // Read straight from the bytes, because the version decides how long the header is.
    version = int32_t(ReadBE32(bytes.data()));
    if (version < kJukeboxOldestPresetVersion || version > kJukeboxPresetVersion) status = kErrPresetVersion;
  }
  const size_t headerSize = version == kJukeboxPresetVersion ? sizeof header : kJukeboxOldPresetHeaderSize;
  // A version 6 file of 650 bytes passes the first check against 640 but fails here against 656.
  if (status == noErr && bytes.size() < headerSize) status = kErrRecordTooShort;
  if (status == noErr) {
    std::memcpy(&header, bytes.data(), headerSize);
    SwapJukeboxPresetHeader(&header);
    // Older headers stop before the newer markers, which are still 0 here; the old markers take
    // their place so the code below knows one pair only.
    if (version < kJukeboxPresetVersion) {
      header.entriesMarker = header.oldEntriesMarker;
      header.orderMarker = header.oldOrderMarker;
    }
    if (version == kVersionWithoutColours) std::memset(header.colours, 0, sizeof header.colours);
  }

  // The blocks, checked whole before anything changes.
  const size_t entrySize = version == kJukeboxPresetVersion ? sizeof(JukeboxEntry) : size_t(kJukeboxOldEntrySize);
  PresetReader reader{bytes, headerSize};
  std::vector<JukeboxEntry> entries;
  std::vector<int16_t> order;
  // Without an entries block the list, its order and column widths stay, but the look and options
  // are still taken.
  const bool hasEntries = status == noErr && header.entriesMarker != 0;
  if (hasEntries) {
    const uint8_t* data = nullptr;
    uint32_t count = 0;
    status = reader.Block(&data, &count);
    // Both limits are checked before the vector is sized from the file's number.
    if (status == noErr && (count % entrySize != 0 || count / entrySize > size_t(kJukeboxMaxEntries)))
      status = kErrRecordBadSize;
    if (status == noErr) {
      entries.resize(count / entrySize);
      // An older, shorter entry fills only the front of the record; the rest keeps what resize
      // gave it.
      for (size_t i = 0; i < entries.size(); ++i) std::memcpy(&entries[i], data + i * entrySize, entrySize);
    }
    // The alias blocks of entries that had one: passed over.
    for (size_t i = 0; status == noErr && i < entries.size(); ++i) {
      // The entries are still big-endian here, but zero is the same in either byte order.
      if (entries[i].alias == 0) continue;
      const uint8_t* alias = nullptr;
      uint32_t aliasCount = 0;
      status = reader.Block(&alias, &aliasCount);
    }
    if (status == noErr && header.orderMarker != 0) {
      status = reader.Block(&data, &count);
      // A bad order does not refuse the preset: it comes back empty and is rebuilt below.
      if (status == noErr) order = PermutationOrEmpty(data, count, entries.size());
    }
  }
  if (status != noErr) {
    if (message != nullptr) *message = FileErrorText(spec, status);
    return status;
  }

  // An empty font name means the file brings no look, so the colours are left alone too.
  if (header.fontName[0] != 0) {
    std::memcpy(gJukeboxLook.fontName, header.fontName, sizeof gJukeboxLook.fontName);
    gJukeboxLook.fontSize = header.fontSize;
    gJukeboxLook.fontStyle = header.fontStyle;
    std::memcpy(gJukeboxLook.colours, header.colours, sizeof gJukeboxLook.colours);
  }
  if (hasEntries) {
    for (JukeboxEntry& entry : entries) {
      // Swapped first, because the limits in SanitizeEntry compare native numbers.
      SwapJukeboxEntry(&entry);
      SanitizeEntry(&entry);
    }
    ClearJukeboxList();
    gJukeboxEntries = std::move(entries);
    gJukeboxOrder = std::move(order);
    // Hidden entries lose their selection; an order that is no permutation
    // (or not visible-first) is rebuilt.
    for (JukeboxEntry& entry : gJukeboxEntries)
      if (entry.flags & kJukeboxEntryHidden) entry.flags &= uint8_t(~kJukeboxEntrySelected);
    // Taken unchecked from the file, so the validation must follow before the position is used.
    gJukeboxPosition = header.position;
    ValidateJukeboxPlayOrder();
    CommitJukeboxOrder();
    gJukeboxShuffle = header.sortColumn == kShuffleSortColumn;
    gJukeboxSortColumn = header.sortColumn >= kJukeboxColumnNone && header.sortColumn <= kJukeboxLastSortColumn
                             ? header.sortColumn
                             : kJukeboxColumnNone;
    // Negative widths become 0.
    for (int32_t i = 0; i < kJukeboxColumnCount; ++i) gJukeboxColumnWidths[i] = std::max(0, header.columnWidths[i]);
  }
  const uint8_t first = ReverseBits(header.options[0]), second = ReverseBits(header.options[1]);
  // Replaces only the bits named: byte 1100 with stored 0011 and bits 0110 gives 1010.
  const auto take = [](uint8_t* byte, uint8_t stored, uint8_t bits) {
    *byte = uint8_t((*byte & ~bits) | (stored & bits));
  };
  if (version >= kFirstVersionWithOptions) take(&gJukeboxFlags[0], first, kFirstByteOptions);
  if (version >= kFirstVersionWithLoopOptions) {
    take(&gJukeboxFlags[0], first, kFirstByteLoopOptions);
    take(&gJukeboxFlags[1], second, kSecondByteLoopOptions);
  }
  MarkJukeboxListChanged(false);
  // Only a preset that loaded becomes current: a refused file is never
  // written over by the next "Save Preset...".
  if (remember) {
    gJukeboxPresetFile = *spec;
    gJukeboxPresetUnsaved = false;
  }
  return noErr;
}

OSErr JukeboxPreferencesSpec(FileSpec* spec) {
  char folder[kMaxNativePath];
  if (OSErr status = SettingsFolderPath(folder, sizeof folder); status != noErr) return status;
  return TbPathToFileSpec((std::string(folder) + "/" + kJukeboxPreferencesName).c_str(), spec);
}

OSErr OpenJukeboxPreferences(std::string* message) {
  // Scanned again instead when it is still there; else the list starts empty.
  if (gJukeboxFlags[0] & kJukeboxRescanFolder) {
    // The result is not needed: without the folder the list starts empty. Returning here leaves
    // the loaded bit unset, so this path does not ask for the preferences to be written at quit.
    FindRememberedJukeboxFolder();
    return noErr;
  }
  // Set before the file is looked for, so a first run without one still writes it at quit.
  gJukeboxFlags[1] |= kJukeboxPreferencesLoaded;
  FileSpec spec = {};
  if (OSErr status = JukeboxPreferencesSpec(&spec); status != noErr) return status;
  if (NativeFileExists(SpecPath(&spec).c_str()) != noErr) return noErr;
  // Loaded without remember, so the preferences do not become the current preset at start-up.
  return LoadJukeboxPreset(&spec, message);
}

OSErr SaveJukeboxPreferences() {
  if (!(gJukeboxFlags[1] & kJukeboxPreferencesLoaded)) return noErr;
  FileSpec spec = {};
  if (OSErr status = JukeboxPreferencesSpec(&spec); status != noErr) return status;
  // Set ahead of the write, so it stands even when the write fails.
  gJukeboxPresetFile = spec;
  gJukeboxPresetUnsaved = false;
  return WriteJukeboxPresetFile(&spec, std::string());
}

// Without a message the caller learns of a failure by the status alone.
OSErr OpenJukeboxFile(const FileSpec* spec) { return LoadJukeboxPreset(spec, nullptr, true); }
