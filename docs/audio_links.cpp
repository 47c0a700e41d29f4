// The links block. The table read from a file is built aside and joins the
// document only once every alias block is read, so a damaged or truncated
// block leaves no half-read table and no stray file or alias behind.
#include "docs/audio_links.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory_helpers.h"
#include "core/user_feedback.h"
#include "docs/document_read_bounds.h"
#include "docs/document_write_steps.h"
#include "docs/file_stream.h"
#include "model/audio_records.h"
#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/iterators.h"
#include "model/region_table.h"
#include "model/section.h"
#include "platform/alias.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kOldEntrySize = 32;
constexpr uint16_t kLastOldEntrySize = 0x648;
constexpr uint16_t kLastOldAliasWord = 0x650;
constexpr int32_t kOldAliasWord = 4;
constexpr int32_t kMostEntries = 0x10000;  // regions name entries by a 16-bit index

// Brings an entry of an older document, still in file order, to the
// current layout.
void ConvertOldEntry(uint8_t* entry, uint16_t version) {
  // The open file and the movie the old layouts kept are run-time fields,
  // cleared after the conversion, so only the alias word moves.
  if (version <= kLastOldEntrySize) {
    // The 16-bit word at 0 was the open file.
    entry[0] = entry[1] = 0;
  }
  if (version <= kLastOldAliasWord) {
    std::memcpy(entry + offsetof(AudioFileEntry, alias), entry + kOldAliasWord, 4);
    std::memset(entry + kOldAliasWord, 0, 4);
  }
}

void ClearRunTimeFields(AudioFileEntry* entry) {
  entry->recording = 0;
  entry->file = kNoNativeFile;
  entry->alias = 0;
  entry->aliasPad = 0;
  entry->owner = 0;
}

// The aliases read so far go with the table when a read fails.
OSErr DropTable(Handle table, int32_t count, OSErr status) {
  auto* entries = static_cast<AudioFileEntry*>(TbHandleDeref(table));
  for (int32_t i = 0; i < count; ++i) {
    if (entries[i].alias != 0) TbHandleDispose(entries[i].alias);
  }
  TbHandleDispose(table);
  return status;
}

// The stored block as a table of current entries in memory order, alias
// words kept aside (their handles not read yet); 0 with *status on damage.
Handle TableFromBlock(Handle block, uint16_t version, std::vector<uint32_t>* aliasWords, OSErr* status) {
  const int32_t stored = version <= kLastOldEntrySize ? kOldEntrySize : kAudioFileEntrySize;
  const int32_t size = TbHandleSize(block);
  if (size % stored != 0 || size / stored > kMostEntries) {
    *status = NoteDocumentDamage(kErrRecordBadSize);
    return 0;
  }
  const int32_t count = size / stored;
  *status = noErr;
  if (count == 0) return 0;
  const Handle table = NewHandleChecked(count * kAudioFileEntrySize);
  if (table == 0) {
    gMemoryErrorPending = kErrMemFull;
    gWalkAbort = 1;
    *status = kErrMemFull;
    return 0;
  }
  auto* entries = static_cast<uint8_t*>(TbHandleDeref(table));
  const auto* from = static_cast<const uint8_t*>(TbHandleDeref(block));
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* entry = entries + i * kAudioFileEntrySize;
    std::memcpy(entry, from + i * stored, size_t(stored));
    ConvertOldEntry(entry, version);
  }
  SwapAudioLinkRecords(entries, count);
  aliasWords->resize(size_t(count));
  auto* typed = reinterpret_cast<AudioFileEntry*>(entries);
  for (int32_t i = 0; i < count; ++i) {
    (*aliasWords)[size_t(i)] = typed[i].alias;
    ClearRunTimeFields(&typed[i]);
  }
  return table;
}

// Each audio entry's file found and opened; each file that is missing is
// named, and the last failure other than a missing file is shown.
bool CheckEntries() {
  bool anyChanged = false;
  OSErr last = noErr;
  uint8_t answers = 0;
  for (int32_t i = 0; i < gAudioFileCount; ++i) {
    const AudioFileEntry* entry = AudioFileEntryAt(i);
    if (entry == nullptr || entry->kind != kEntryKindAudio) continue;
    bool changed = false;
    last = gAudioFilesHooks.CheckAudioFileEntry(i, &changed, &answers);
    anyChanged = anyChanged || changed;
  }
  ReportMissingAudioFiles(std::vector<bool>(size_t(gAudioFileCount), true));
  if (last != noErr && last != kErrFileNotFound) ReportError(last);
  return anyChanged;
}

// The entries the song's regions use: those of every track of every
// section, and of the sections the undo store and the clipboard keep.
void MarkSectionRegions(DeepWalkContext* context) {
  ForEachTrackRecord(
      [](void* data, Track* track) -> int32_t {
        MarkEntriesOfTrack(track, static_cast<std::vector<bool>*>(data));
        return 0;
      },
      context->data, false);
}

std::vector<bool> EntriesInUse(int32_t count) {
  std::vector<bool> used(size_t(count), false);
  DeepWalkContext context = {nullptr, &used};
  ForEachSectionDeep(&context, MarkSectionRegions, kKeptUndoSnapshots | kKeptClipboard, true);
  gWalkAbort = 0;
  return used;
}

// An audio file's entry that nothing uses (a failed drop leaves one) is
// stored without its flags and its file: a later read finds no file to look
// for. A movie's entry, or one a recording writes, is the movie's or the
// recording's.
bool StoresUnusedEntry(const AudioFileEntry& entry) {
  return entry.kind == kEntryKindAudio && entry.recording == 0 && (entry.flags & kEntryMovie) == 0;
}

}  // namespace

void MarkEntriesOfTrack(const Track* track, std::vector<bool>* used) {
  for (const Handle channel : {track->audioData, track->audioData2}) {
    const AudioChannelData* data = AudioChannelDataOf(channel);
    if (data == nullptr || data->regions == 0) continue;
    const int32_t count = RegionCount(data->regions);
    const auto* regions = static_cast<const AudioRegion*>(TbHandleDeref(data->regions));
    for (int32_t r = 0; r < count; ++r)
      if ((regions[r].flags & kRegionGap) == 0 && regions[r].fileIndex < used->size())
        (*used)[regions[r].fileIndex] = true;
  }
}

int32_t ReportMissingAudioFiles(const std::vector<bool>& which) {
  std::vector<std::string> named;
  for (int32_t i = 0; i < gAudioFileCount && size_t(i) < which.size(); ++i) {
    const AudioFileEntry* entry = AudioFileEntryAt(i);
    if (!which[size_t(i)] || entry == nullptr || entry->kind != kEntryKindAudio || entry->alias == 0 ||
        (entry->flags & kEntryLinkMissing) == 0)
      continue;
    // The alias names where the file was.
    FileSpec spec{};
    bool moved = false;
    if (TbAliasResolve(nullptr, entry->alias, &spec, &moved) != kErrFileNotFound) continue;
    const std::string path = SpecPath(&spec);
    if (std::find(named.begin(), named.end(), path) != named.end()) continue;
    named.push_back(path);
    ReportFileError(&spec, kErrFileNotFound);
  }
  return int32_t(named.size());
}

void SwapAudioLinkRecords(void* entries, int32_t count) {
  auto* p = static_cast<uint8_t*>(entries);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* e = p + int64_t(i) * kAudioFileEntrySize;
    SwapField16(e, offsetof(AudioFileEntry, flags));
    for (size_t field : {offsetof(AudioFileEntry, useCount), offsetof(AudioFileEntry, dataOffset),
                         offsetof(AudioFileEntry, frames), offsetof(AudioFileEntry, rate)}) {
      SwapField32(e, field);
    }
  }
}

OSErr ReadAudioLinks(uint16_t version, bool* changed, bool check) {
  *changed = false;
  ClearAudioFileTable();
  DocumentBlockSlot slot = {1, 0};
  if (OSErr read = ReadHandleBlock(&slot, false); read != noErr || slot.presence == 0) return read;
  std::vector<uint32_t> aliasWords;
  OSErr status = noErr;
  const Handle table = TableFromBlock(slot.presence, version, &aliasWords, &status);
  TbHandleDispose(slot.presence);
  if (table == 0) return status;
  const int32_t count = int32_t(aliasWords.size());
  for (int32_t i = 0; i < count; ++i) {
    if (aliasWords[size_t(i)] == 0) continue;
    const Handle alias = ReadPresentBlock(aliasWords[size_t(i)]);
    if (alias == 0 || !IsFileIoOk()) {
      if (alias != 0) TbHandleDispose(alias);
      return DropTable(table, count, gFileError != noErr ? gFileError : kErrMemFull);
    }
    static_cast<AudioFileEntry*>(TbHandleDeref(table))[i].alias = alias;
  }
  gAudioFiles = table;
  gAudioFileCount = count;
  if (check) {
    *changed = CheckEntries();
    gAudioFilesHooks.ResolveMovieReferences();
  }
  return noErr;
}

bool HasAudioLinks() { return gAudioFiles != 0 && gAudioFileCount > 0; }

OSErr WriteAudioLinks() {
  if (!HasAudioLinks()) return WriteStatus();
  const int32_t held = TbHandleSize(gAudioFiles) / kAudioFileEntrySize;
  const int32_t count = gAudioFileCount < held ? gAudioFileCount : held;
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * kAudioFileEntrySize);
  std::vector<Handle> aliases(static_cast<size_t>(count));
  std::memcpy(bytes.data(), TbHandleDeref(gAudioFiles), bytes.size());
  auto* entries = reinterpret_cast<AudioFileEntry*>(bytes.data());
  const std::vector<bool> used = EntriesInUse(count);
  for (int32_t i = 0; i < count; ++i) {
    if (!used[size_t(i)] && StoresUnusedEntry(entries[i])) {
      entries[i].flags = 0;
      entries[i].alias = 0;
    }
    aliases[size_t(i)] = entries[i].alias;
    ClearRunTimeFields(&entries[i]);
    entries[i].file = 0;
    WriteBE32(bytes.data() + i * kAudioFileEntrySize + offsetof(AudioFileEntry, alias),
              PresenceWord(aliases[size_t(i)]));
  }
  SwapAudioLinkRecords(bytes.data(), count);
  if (WriteBlockBytes(bytes) != noErr) return WriteStatus();
  for (Handle alias : aliases) {
    if (alias != 0 && WriteHandleBlock(alias) != noErr) break;
  }
  return WriteStatus();
}
