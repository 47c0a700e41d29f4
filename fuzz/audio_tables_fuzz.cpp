// The document's audio tables from arbitrary bytes: a version word, then
// what the document reader meets, the links block with its aliases and a
// channel's audio data with its region table. Whatever the bytes hold, what
// the readers accept passes the region-table checker, and stays sound
// through the region routines (a region made from the channel, the last
// mark, merging); merging never loses a frame of audio; and the links write
// out and read back as the same table.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "audiofiles/audio_regions.h"
#include "core/memory_helpers.h"
#include "docs/audio_links.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/track_records_disk_audio_form.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_target.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/region_table.h"
#include "model/track_outputs_audio.h"
#include "platform/files.h"
#include "platform/layer.h"
#include "platform/memory.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

const std::string& Folder() {
  static const std::string folder = [] {
    TbLayerInit(0x47);
    return MakeFuzzFolder("kestel_audio_tables_fuzz_");
  }();
  return folder;
}

bool OpenAsStream(const std::string& path) {
  FileSpec spec = {};
  TbPathToFileSpec(path.c_str(), &spec);
  gFileError = noErr;
  gFileFullError = noErr;
  gMemoryErrorPending = 0;
  gWalkAbort = 0;
  gFileBytesRead = 0;
  return OpenSpecAsCurrentFile(&spec) == noErr;
}

void CloseStream() {
  CloseFile(gCurrentFile);
  gCurrentFile = kNoNativeFile;
}

// The stored bytes of the table: the entries without their run-time fields,
// and each alias.
// The table as memory holds it, or (asSaved) as a save stores it: no region
// uses any entry here, so an audio file's entry that no movie or recording
// owns is stored without its flags and its file.
std::vector<uint8_t> TableImage(bool asSaved) {
  std::vector<uint8_t> image;
  for (int32_t i = 0; i < gAudioFileCount; ++i) {
    AudioFileEntry e = *AudioFileEntryAt(i);
    if (asSaved && e.kind == kEntryKindAudio && e.recording == 0 && (e.flags & kEntryMovie) == 0) {
      e.flags = 0;
      e.alias = 0;
    }
    const Handle alias = e.alias;
    e.alias = alias != 0 ? 1 : 0;
    const auto* p = reinterpret_cast<const uint8_t*>(&e);
    image.insert(image.end(), p, p + sizeof e);
    if (alias != 0) {
      const auto* a = static_cast<const uint8_t*>(TbHandleDeref(alias));
      image.insert(image.end(), a, a + TbHandleSize(alias));
    }
  }
  return image;
}

uint64_t AudioFrames(Handle table) {
  uint64_t frames = 0;
  const auto* r = static_cast<const AudioRegion*>(table != 0 ? TbHandleDeref(table) : nullptr);
  for (int32_t i = 0; i < RegionCount(table); ++i) {
    if ((r[i].flags & kRegionGap) == 0) frames += r[i].length;
  }
  return frames;
}

void CheckSound(Handle data) { Check(CheckAudioChannelData(data, gAudioFileCount) == RegionFault::kNone); }

// The region routines on the channel's table, the checker after each.
void Exercise(Handle data, uint8_t choice) {
  auto* channel = static_cast<AudioChannelData*>(TbHandleDeref(data));
  Handle table = channel->regions;
  if (table == 0) return;
  const int32_t count = RegionCount(table);
  const int32_t at = count > 0 ? choice % (count + 1) : 0;
  // A region is made only in a channel that has a format (an empty table's
  // channel need not have one yet).
  const bool hasFormat = channel->format.channels != 0 && channel->format.bits != 0 && channel->sampleRate > 0.0f;
  if (hasFormat && InsertRegionRecords(table, at, 1) == noErr) {
    auto* r = static_cast<AudioRegion*>(TbHandleDeref(table));
    const bool gap = gAudioFileCount == 0 || (choice & 0x80) != 0;
    InitRegionFromChannel(data, &r[at], uint32_t(choice) * 977u, gap ? 0 : uint16_t(choice % gAudioFileCount),
                          gap ? kRegionGap : 0);
    MarkLastRegion(table);
    CheckSound(data);
  }
  const uint64_t before = AudioFrames(table);
  table = CoalesceRegions(table, (choice & 1) != 0);
  static_cast<AudioChannelData*>(TbHandleDeref(data))->regions = table;
  CheckSound(data);
  Check(AudioFrames(table) == before);
}

}  // namespace

KESTEL_FUZZ_TARGET(audio_tables_fuzz) {
  if (size < 3) return 0;
  const uint16_t version = uint16_t(data[0] << 8 | data[1]);
  const uint8_t choice = data[2];
  const std::string path = Folder() + "/input.bin";
  const std::string again = Folder() + "/links.bin";
  PutFile(path, data + 3, size - 3);
  Check(OpenAsStream(path));
  bool changed = false;
  const OSErr links = ReadAudioLinks(version, &changed, false);
  Check(links == noErr || gAudioFileCount == 0);
  Check(gAudioFileCount == 0 || int64_t(gAudioFileCount) * kAudioFileEntrySize <= TbHandleSize(gAudioFiles));
  Handle channel = 0;
  if (IsFileIoOk()) {
    channel = 1;  // a block follows
    ReadAudioChannelData(version, &channel, 1, false, gAudioFileCount);
  }
  CloseStream();
  if (channel != 0) {
    CheckSound(channel);
    Exercise(channel, choice);
    ReleaseAudioData(&channel);
  }

  // The links read write out and read back as the table a save stores.
  if (gAudioFileCount > 0) {
    const std::vector<uint8_t> image = TableImage(true);
    PutFile(again, nullptr, 0);
    Check(OpenAsStream(again));
    Check(WriteAudioLinks() == noErr);
    CloseStream();
    Check(OpenAsStream(again));
    Check(ReadAudioLinks(kDocumentWrittenVersion, &changed, false) == noErr);
    CloseStream();
    Check(TableImage(false) == image);
  }
  ClearAudioFileTable();
  return 0;
}
