/*
 * Lists, describes, replaces and renames the files that a document's audio entries link to through
 * aliases. Replacing and renaming both end in one relinking step, which closes the entry, gives it
 * a new alias and checks audio entries again. If the audio data then starts elsewhere in the file,
 * the byte offsets of the regions that use it are shifted to match. Relinking also marks the
 * document dirty and drops the waveform overviews. The last functions open a file's folder on the
 * desktop.
 */
#include "audiofiles/linked_files.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "audiofiles/audio_edit_commands.h"
#include "audiofiles/audio_file_entries.h"
#include "audiofiles/audio_file_readers.h"
#include "audiofiles/jukebox_files.h"
#include "audiofiles/overview_files.h"
#include "core/alias_records.h"
#include "core/number_formatting.h"
#include "core/pascal_strings.h"
#include "core/win32_helpers.h"
#include "model/document_header.h"
#include "docs/file_layer.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/iterators.h"
#include "model/region_table.h"
#include "model/section.h"
#include "platform/alias.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/shell.h"
#include "platform/status.h"

namespace {

constexpr int64_t kBytesPerKilobyte = 1024;
constexpr int64_t kBytesPerMegabyte = 1024 * 1024;
constexpr int32_t kByteSizeTenths = 10;
// Sample rates in the sound description are 16.16 fixed point: 1445068800 / 65536 = 22050 Hz.
constexpr double kLinkRateFixedOne = 65536.0;
constexpr const char* kLinkMissingFileText = "(File is missing)";
constexpr const char* kUnknownMovieLinkText = " Unknown Movie Reference";

// An entry without an alias is never listed. Movies count only while their entry is of the
// unopened kind and carries the movie flag.
bool IsListedLink(const AudioFileEntry& entry, bool withMovies) {
  if (entry.alias == 0) return false;
  if (entry.kind == kEntryKindAudio) return true;
  return withMovies && entry.kind == kEntryKindUnopened && (entry.flags & kEntryMovie) != 0;
}

// Where the alias says the file is, or was: false when it names nothing.
bool LinkedSpecOfAlias(Handle alias, FileSpec* spec) {
  bool moved = false;
  const OSErr status = TbAliasResolve(nullptr, alias, spec, &moved);
  return status == noErr || status == kErrFileNotFound;
}

// A time of 0 stands for unknown and gives empty text. The formatter returns a Pascal string,
// whose first byte is the length.
std::string FormatLinkTime(int64_t seconds) {
  if (seconds == 0) return "";
  const StringPtr text = FormatFileTime(FileTimeFromUnix(seconds, 0), true);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// What the dialog offers as a replacement's refusal, with both formats.
std::string ReplacementRefusalText(const AudioFileEntry& entry, double rate, int32_t bits, int32_t channels) {
  char text[400];
  std::snprintf(text, sizeof text,
                "New file is not a suitable replacement because:\n\nOriginal rate = %f, original bit size = %d, "
                "original channels = %d\n     New rate = %f,      new bit size = %d,      new channels = %d",
                double(entry.rate), entry.bits, entry.channels, rate, bits, channels);
  return text;
}

// The difference is the new data offset minus the old one, so it is negative when the new file's
// header is shorter.
struct LinkOffsetMove {
  int32_t index;
  int64_t difference;
};

void MoveLinkOffsetsOfTrack(const Track* track, const LinkOffsetMove& move) {
  for (const Handle channel : {track->audioData, track->audioData2}) {
    const AudioChannelData* data = AudioChannelDataOf(channel);
    if (data == nullptr || data->regions == 0) continue;
    const int32_t count = RegionCount(data->regions);
    auto* regions = static_cast<AudioRegion*>(TbHandleDeref(data->regions));
    for (int32_t r = 0; r < count; ++r) {
      // Gap records read no file but can still hold a file index of 0, which is also a valid entry
      // index, so the flag has to be tested as well.
      if ((regions[r].flags & kRegionGap) == 0 && regions[r].fileIndex == move.index) {
        // The sum is taken in signed 64 bits to allow a negative difference: data moving from 4096
        // to 44 turns an offset of 5096 into 1044.
        regions[r].byteOffset = uint32_t(int64_t(regions[r].byteOffset) + move.difference);
      }
    }
  }
}

void MoveLinkOffsetsOfSection(DeepWalkContext* context) {
  ForEachTrackRecord(
      [](void* data, Track* track) -> int32_t {
        MoveLinkOffsetsOfTrack(track, *static_cast<const LinkOffsetMove*>(data));
        return 0;
      },
      context->data, false);
}

// The regions of the entry, in the song and in what the undo store and the
// clipboard keep, read the same frames from a file whose data starts
// `difference` bytes further on.
void MoveLinkRegionOffsets(int32_t index, int64_t difference) {
  LinkOffsetMove move = {index, difference};
  DeepWalkContext context = {nullptr, &move};
  // The undo snapshots and the clipboard must move too, or an undo or paste would bring back
  // regions with offsets for the old file.
  ForEachSectionDeep(&context, MoveLinkOffsetsOfSection, kKeptUndoSnapshots | kKeptClipboard, true);
  gWalkAbort = 0;
}

// The entry on the file of `alias` (which it then owns), checked again.
OSErr RelinkAudioFileEntry(int32_t index, Handle alias) {
  AudioFileEntry* entry = AudioFileEntryAt(index);
  // The offset and kind are read before the entry is closed, since the comparison below needs the
  // values of the old link.
  const uint32_t offset = entry->dataOffset;
  const bool audio = entry->kind == kEntryKindAudio;
  CloseAudioFileEntry(entry);
  entry->alias = alias;
  OSErr status = noErr;
  if (audio) {
    bool changed = false;
    status = CheckAudioFileEntry(index, &changed);
    // Fetched again after the check instead of relying on the earlier pointer.
    entry = AudioFileEntryAt(index);
    if (status == noErr && entry->dataOffset != offset) {
      MoveLinkRegionOffsets(index, int64_t(entry->dataOffset) - int64_t(offset));
    }
  }
  // Reached even when the check fails: the entry already has its new alias, so the link has
  // changed and the document must count as edited.
  entry->flags |= kEntryLinkChanged;
  gDocumentDirty = 1;
  // Waveforms drawn from the old file's samples no longer show the audio.
  DropAllOverviews();
  return status;
}

}  // namespace

int32_t CountListedAudioFiles(bool withMovies) {
  int32_t count = 0;
  for (int32_t i = 0; i < gAudioFileCount; ++i) {
    const AudioFileEntry* entry = AudioFileEntryAt(i);
    if (entry != nullptr && IsListedLink(*entry, withMovies)) ++count;
  }
  return count;
}

// Turns a zero-based row of the list into an entry index. The count goes down only on listed
// entries: if entries 0 and 2 are listed and 1 is not, row 1 gives 2. Rows match
// CountListedAudioFiles only for the same withMovies; a row out of range gives -1.
int32_t GetListedAudioFile(int32_t n, bool withMovies) {
  for (int32_t i = 0; i < gAudioFileCount; ++i) {
    const AudioFileEntry* entry = AudioFileEntryAt(i);
    if (entry != nullptr && IsListedLink(*entry, withMovies) && n-- == 0) return i;
  }
  return -1;
}

int32_t CountLinkedFiles() { return CountListedAudioFiles(true); }

// Units change only above their limit, so 1048576 bytes read "1024KB". Fractions are cut, not
// rounded: 1572864 bytes leave 524288 * 10 / 1048576 = 5 tenths, hence "1.5MB", while 1536 bytes
// give "1KB".
std::string FormatByteSize(int64_t bytes) {
  if (bytes > kBytesPerMegabyte) {
    const int64_t tenths = bytes % kBytesPerMegabyte * kByteSizeTenths / kBytesPerMegabyte;
    std::string text = std::to_string(bytes / kBytesPerMegabyte);
    if (tenths != 0) text += "." + std::to_string(tenths);
    return text + "MB";
  }
  if (bytes > kBytesPerKilobyte) return std::to_string(bytes / kBytesPerKilobyte) + "KB";
  return std::to_string(bytes);
}

// Fills the details in stages and returns early when the link leads no further, so the fields not
// reached keep their defaults.
LinkedFileDetails DescribeLinkedFile(int32_t index) {
  LinkedFileDetails details;
  const AudioFileEntry* entry = AudioFileEntryAt(index);
  if (entry == nullptr) return details;
  details.protection = (entry->flags & kEntryDeletable) != 0 ? "Deleteable" : "Protected";
  details.uses = std::to_string(entry->useCount);
  FileSpec spec{};
  if (entry->alias == 0 || !LinkedSpecOfAlias(entry->alias, &spec)) {
    details.path = kUnknownMovieLinkText;
    return details;
  }
  details.path = SpecPath(&spec);
  FileInfo info{};
  // A file already flagged as missing is reported so without asking the disk. The path set above
  // still tells where it was expected.
  const bool broken = (entry->flags & (kEntryLinkMissing | kEntryNoAliasMatch)) != 0;
  if (broken || TbFileInfoGet(&spec, &info) != noErr) {
    details.where = std::string(" ") + kLinkMissingFileText;
    return details;
  }
  details.where = details.path.substr(0, details.path.rfind('/'));
  if (entry->kind == kEntryKindAudio) {
    details.format = StringFromPascal(FormatNumber2(entry->rate)) + " Hz, " + std::to_string(entry->bits) + " bits,  " +
                     (entry->channels == 1 ? "mono." : "stereo.");
  }
  details.size = FormatByteSize(info.size);
  details.created = FormatLinkTime(info.created);
  details.modified = FormatLinkTime(info.modified);
  return details;
}

// Everything that can refuse the new file happens before the entry is touched. The refusal text is
// set only for a format mismatch, which lets the caller tell that from other errors.
OSErr ReplaceLinkedFile(int32_t index, const FileSpec* replacement, std::string* refusal) {
  refusal->clear();
  const AudioFileEntry* entry = AudioFileEntryAt(index);
  if (entry == nullptr) return kErrParam;
  NativeFile file = kNoNativeFile;
  if (OSErr status = OpenFileSpec(replacement, kOpenRead, &file); status != noErr) return status;
  SoundDescription format{};
  int64_t frames = 0, dataOffset = 0;
  float rate = 0;
  const OSErr read = OpenAudioForRead(file, &format, &frames, &dataOffset, &rate);
  CloseFile(file);
  if (read != noErr) return read;
  // The reader's floating-point rate wins when it gives one; 0 means the fixed-point rate of the
  // description is used.
  const double newRate = rate != 0 ? double(rate) : format.rateFixed / kLinkRateFixedOne;
  // Rate, sample size and channels must match exactly, because the existing regions go on
  // addressing the new file in the old frame layout.
  if (newRate != double(entry->rate) || format.bits != entry->bits || format.channels != entry->channels) {
    *refusal = ReplacementRefusalText(*entry, newRate, format.bits, format.channels);
    return kErrParam;
  }
  Handle alias = 0;
  if (OSErr status = OpenFileWithShortPathRetry(replacement, &alias); status != noErr) return status;
  return RelinkAudioFileEntry(index, alias);
}

OSErr RenameLinkedFile(int32_t index, const std::string& name) {
  const AudioFileEntry* entry = AudioFileEntryAt(index);
  if (entry == nullptr || entry->alias == 0) return kErrParam;
  // The name must stay a single path component, so that a rename cannot move the file to another
  // folder.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return kErrBadName;
  FileSpec from{};
  if (!LinkedSpecOfAlias(entry->alias, &from)) return kErrFileNotFound;
  const std::string path = SpecPath(&from);
  FileSpec to{};
  // Keeps the folder with its slash and swaps the last component: "/music/a.wav" and "b.wav" give
  // "/music/b.wav".
  if (OSErr status = TbPathToFileSpec((path.substr(0, path.rfind('/') + 1) + name).c_str(), &to); status != noErr) {
    return status;
  }
  // An unchanged name ends here, before the entry is closed or the document marked dirty.
  if (SpecPath(&to) == path) return noErr;
  // The file is moved while no entry holds it open; a failed move opens it
  // again where it was.
  const uint16_t flags = AudioFileEntryAt(index)->flags;
  const uint8_t dirty = gDocumentDirty;
  CloseAudioFileEntry(AudioFileEntryAt(index));
  Handle kept = 0;
  const OSErr status = NativeFileRename(path.c_str(), SpecPath(&to).c_str());
  // The file lies at the new path only if the move succeeded; the entry is relinked to wherever it
  // is now.
  const FileSpec& now = status == noErr ? to : from;
  // When both the move and the reopening fail, the move's error is reported, as it came first.
  if (OSErr made = OpenFileWithShortPathRetry(&now, &kept); made != noErr) return status != noErr ? status : made;
  const OSErr relinked = RelinkAudioFileEntry(index, kept);
  if (status != noErr) {
    // Relinking set the changed flag and the dirty mark, but after a failed move nothing differs,
    // so both go back to their earlier values.
    AudioFileEntryAt(index)->flags = flags;
    gDocumentDirty = dirty;
    return status;
  }
  return relinked;
}

OSErr ShowInExplorer(const char* path) {
  if (path == nullptr || path[0] == '\0') return kErrParam;
  std::string folder = path;
  struct stat facts {};
  // A path that cannot be examined is treated like a file, so a missing file still opens the
  // folder that held it.
  if (stat(path, &facts) != 0 || !S_ISDIR(facts.st_mode)) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const size_t slash = folder.rfind('/');
    // "/music/a.wav" gives "/music", "/a.wav" keeps the root slash, and a bare "a.wav" gives the
    // current folder.
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash == 0 ? 1 : slash);
  }
  return OpenWithDesktop(folder);
}

OSErr ShowFileInExplorer(const FileSpec* spec) {
  if (spec == nullptr || spec->name[0] == 0) return kErrParam;
  return ShowInExplorer(SpecPath(spec).c_str());
}
