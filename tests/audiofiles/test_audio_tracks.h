// Audio for tests that read a track's samples: files the test writes,
// entered in the document's audio file table, region tables of records
// laid end to end, and channel data that holds such a table. Blocks made
// here are the test's to free; ReleaseTestAudioFiles closes the files and
// empties the table. An edit's output goes to a scratch file entered the
// same way.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audiofiles/amplitude_edits.h"
#include "audiofiles/region_reading.h"
#include "docs/document_save_state.h"
#include "docs/file_layer.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/region_table.h"
#include "model/section_slots.h"
#include "model/track_numbers.h"
#include "model/undo_store.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "tests/support/test_env.h"

// An open file entered in the audio file table (closed by
// ReleaseTestAudioFiles); its index.
inline uint16_t EnterTestAudioEntry(NativeFile file) {
  const int32_t index = gAudioFileCount;
  if (gAudioFiles == 0) {
    gAudioFiles = TbHandleNewZeroed(kAudioFileEntrySize);
  } else {
    TbHandleResize(gAudioFiles, (index + 1) * kAudioFileEntrySize);
  }
  gAudioFileCount = index + 1;
  AudioFileEntry* entry = AudioFileEntryAt(index);
  std::memset(entry, 0, sizeof *entry);
  entry->file = file;
  entry->useCount = 1;
  return uint16_t(index);
}

// The bytes written to a new file in a folder of that name, opened
// read-only and entered in the audio file table; its index (and its path
// when asked).
inline uint16_t EnterTestAudioFile(const std::string& folder, const std::string& bytes,
                                   std::string* pathOut = nullptr) {
  const std::string path = MakeTestFolder(folder + std::to_string(gAudioFileCount)) + "/samples.raw";
  WriteFileBytes(path, bytes);
  const FileSpec spec = SpecOfPath(path);
  NativeFile file = kNoNativeFile;
  EXPECT_EQ(OpenFileSpec(&spec, kOpenRead, &file), noErr);
  if (pathOut != nullptr) *pathOut = path;
  return EnterTestAudioEntry(file);
}

// A song named "Song" saved in a fresh test folder that is also its media
// folder, where edits write their new files, while it lives; the save spec,
// media folder and document name are put back afterwards.
struct EditOutputSong {
  explicit EditOutputSong(const std::string& name) : folder(MakeTestFolder(name)) {
    gSaveSpec = SpecOfPath(folder + "/Song.bysq");
    gMediaFolderSpec = SpecOfPath(folder);
    std::memcpy(savedName, gDocumentName, sizeof savedName);
    std::memcpy(gDocumentName, "\x04Song", 5);
  }
  ~EditOutputSong() {
    gSaveSpec = FileSpec{};
    gMediaFolderSpec = FileSpec{};
    std::memcpy(gDocumentName, savedName, sizeof savedName);
  }
  EditOutputSong(const EditOutputSong&) = delete;
  EditOutputSong& operator=(const EditOutputSong&) = delete;
  std::string folder;
  Str255 savedName = {};
};

inline void ReleaseTestAudioFiles() {
  for (int32_t i = 0; i < gAudioFileCount; ++i) {
    if (AudioFileEntry* entry = AudioFileEntryAt(i); entry && entry->file != kNoNativeFile) CloseFile(entry->file);
  }
  if (gAudioFiles) TbHandleDispose(gAudioFiles);
  gAudioFiles = 0;
  gAudioFileCount = 0;
}

// One record of a table: frames of an entry's file from a byte offset, or
// a gap.
struct TestRegion {
  uint16_t file;
  uint32_t byteOffset;
  uint64_t frames;
  bool gap;
};

// A table of the records, each of `channels` channels of `bits` bits at the
// rate, the last one marked last.
inline Handle NewTestRegionTable(const std::vector<TestRegion>& records, int16_t channels, int16_t bits, float rate) {
  const Handle table = TbHandleNewZeroed(int32_t(records.size()) * kRegionSize);
  auto* regions = static_cast<AudioRegion*>(TbHandleDeref(table));
  for (size_t i = 0; i < records.size(); ++i) {
    AudioRegion& r = regions[i];
    r.fileIndex = records[i].file;
    r.byteOffset = records[i].byteOffset;
    r.length = records[i].frames;
    r.flags = records[i].gap ? kRegionGap : 0;
    r.channels = channels;
    r.bits = uint8_t(bits);
    r.bytesPerFrame = uint8_t(channels * ((bits + 7) / 8));
    r.step = 1;
    r.sampleRate = rate;
  }
  if (!records.empty()) regions[records.size() - 1].flags |= kRegionLast;
  return table;
}

// Channel data in the sample format `code` that holds the table.
inline Handle NewTestAudioData(Handle table, OSType code, int16_t channels, int16_t bits, float rate) {
  const Handle data = TbHandleNewZeroed(kAudioDataSize);
  AudioChannelData* channel = AudioChannelDataOf(data);
  channel->sampleRate = rate;
  channel->format.code = code;
  channel->format.channels = channels;
  channel->format.bits = bits;
  channel->regions = table;
  return data;
}

// 16-bit big-endian samples of the values.
inline std::string BigEndian16(const std::vector<int>& values) {
  std::string bytes;
  for (int v : values) {
    bytes.push_back(char(uint16_t(v) >> 8));
    bytes.push_back(char(uint16_t(v)));
  }
  return bytes;
}

// The current section made the song's only one, its first track current
// and numbered, and an undo store of `levels` levels: undo and redo
// exchange tracks with the song's own sections.
inline void MakeCurrentSectionUndoable(int32_t levels) {
  const Handle song = gCurrentSectionHandle;
  ASSERT_EQ(ResizeSectionArray(1), noErr);
  gSectionHandles[0] = song;
  SetCurrentTrackIndex(0);
  gCurrentTrack->number = 0;
  RebuildTrackNumberMap();
  ASSERT_EQ(AllocUndoStore(levels), noErr);
}

// The first `frames` frames of 16-bit big-endian channel data, every
// channel's sample in turn, after checking that the edited table is whole.
inline std::vector<int> ReadTestTrackSamples16(Handle audio, int frames, int channels) {
  std::vector<uint8_t> bytes(size_t(frames) * size_t(channels) * 2);
  const Handle table = AudioChannelDataOf(audio)->regions;
  EXPECT_EQ(CheckRegionTable(table, gAudioFileCount, RegionTableUse::kEdited), RegionFault::kNone);
  EXPECT_EQ(ReadRegionTableRange(bytes.data(), table, 0, frames, int32_t(bytes.size())), noErr);
  std::vector<int> samples;
  for (size_t i = 0; i < bytes.size(); i += 2) samples.push_back(int16_t(uint16_t(bytes[i] << 8 | bytes[i + 1])));
  return samples;
}

// An edit's output file made new in the test folder `folder`, entered in
// the audio file table.
inline OSErr OpenTestEditOutput(const std::string& folder, EditOutput* output) {
  const std::string path = MakeTestFolder(folder) + "/edit.raw";
  NativeFile out = kNoNativeFile;
  const OSErr status =
      NativeFileOpen(path.c_str(), FileAccess::ReadWrite, FileShare::Read, FileDisposition::CreateAlways, &out);
  if (status != noErr) return status;
  output->file = out;
  output->entryIndex = EnterTestAudioEntry(out);
  return noErr;
}
