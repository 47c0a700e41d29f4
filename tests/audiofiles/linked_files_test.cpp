// A linked file replaced by one whose samples start elsewhere (an AIFF in
// place of a WAVE): the song's regions on it move with the data, so they
// play the same frames.
#include "audiofiles/linked_files.h"

#include <gtest/gtest.h>

#include <string>

#include "audiofiles/audio_file_entries.h"
#include "audiofiles/overview_blocks.h"
#include "audiofiles/overview_builder.h"
#include "audiofiles/overview_upkeep.h"
#include "core/alias_records.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/section.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "tests/audiofiles/audio_test_files.h"
#include "tests/audiofiles/linked_test_files.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/model/track_song_fixture.h"

namespace {

constexpr uint32_t kLinkedFrames = 600;
constexpr uint16_t kLinkedChannels = 2;
constexpr uint32_t kLinkedRate = 48000;
constexpr uint16_t kLinkedBits = 16;
// At 2 channels of 16 bits a frame takes 4 bytes, so the region starts 400 bytes into the samples,
// wherever the file puts them.
constexpr uint32_t kRegionStartFrame = 100;

// A one-track song whose regions name their file by its index in the audio file table. The table
// is cleared separately, after the song is torn down, so that entries linked by one test don't
// stay for the next.
class LinkedFiles : public TrackSong {
 protected:
  void SetUp() override { MakeSong(1); }
  void TearDown() override {
    TrackSong::TearDown();
    ClearAudioFileTable();
  }
};

TEST_F(LinkedFiles, AReplacementWhoseDataStartsElsewhereKeepsTheRegionsOnTheirFrames) {
  const std::string folder = MakeTestFolder("linked_files");
  const std::string wave = folder + "/take.wav";
  const std::string aiff = folder + "/take.aif";
  WriteFileBytes(wave, WaveBytes(kLinkedFrames, kLinkedChannels, kLinkedRate, kLinkedBits));
  WriteFileBytes(aiff, AiffBytes(kLinkedFrames, kLinkedChannels, kLinkedRate, kLinkedBits));
  const int32_t index = LinkCheckedAudioFile(wave);
  const uint32_t bytesPerFrame = kLinkedChannels * kLinkedBits / 8;
  // Copied as a number and not kept as a pointer to the entry, since the replacement changes the
  // entry and the old offset is still needed for comparison.
  const uint32_t waveOffset = AudioFileEntryAt(index)->dataOffset;
  const uint32_t intoData = kRegionStartFrame * bytesPerFrame;
  // A region's byteOffset counts from the start of the file, not of the samples. WaveBytes puts
  // the samples at byte 44, so frame 100 lies at 44 + 400 = 444.
  const Handle table = NewTestRegionTable({{uint16_t(index), waveOffset + intoData, 50, false}}, kLinkedChannels,
                                          kLinkedBits, float(kLinkedRate));
  TrackAt(0)->audioData = NewTestAudioData(table, FourCC("sowt"), kLinkedChannels, kLinkedBits, float(kLinkedRate));

  const FileSpec aiffSpec = SpecOfPath(aiff);
  std::string refusal;
  ASSERT_EQ(ReplaceLinkedFile(index, &aiffSpec, &refusal), noErr) << refusal;
  const AudioFileEntry* entry = AudioFileEntryAt(index);
  // Guards the last check: with equal offsets the region would pass without having been moved.
  // AiffBytes puts its samples at byte 54, ten further on than the WAVE.
  ASSERT_NE(entry->dataOffset, waveOffset);
  EXPECT_EQ(entry->flags & kEntryLinkChanged, kEntryLinkChanged);
  EXPECT_EQ(gDocumentDirty, 1);
  const auto* region = static_cast<const AudioRegion*>(TbHandleDeref(table));
  // The distance into the samples stays 400 bytes while the start changes, so the region goes from
  // 444 to 454.
  EXPECT_EQ(region->byteOffset, entry->dataOffset + intoData);
}

// A file relinked to another of the same length and layout but other
// samples: the waveform drawn from the old samples is dropped, to be built
// again from the new ones.
TEST_F(LinkedFiles, AReplacementDropsTheOverviewsOfTheOldSamples) {
  const std::string folder = MakeTestFolder("linked_files_overviews");
  const std::string first = folder + "/take.wav";
  const std::string second = folder + "/other.wav";
  // Both files grow from these bytes, so their length, header and data offset agree and only
  // sample values can tell them apart.
  const std::string bytes = WaveBytes(kLinkedFrames, kLinkedChannels, kLinkedRate, kLinkedBits);
  std::string louder = bytes;
  // The last quarter of the frames made loud: the header stays the same.
  const size_t loud = kLinkedFrames / 4 * kLinkedChannels * kLinkedBits / 8;
  // Samples are little-endian, so i + 1 is the high byte and each sample becomes 0x4000, half of
  // full scale. The loud part is 150 frames of 4 bytes, 600 bytes, and starts at 1844 of 2444, on
  // a frame boundary.
  for (size_t i = louder.size() - loud; i < louder.size(); i += 2) louder[i + 1] = 0x40;
  WriteFileBytes(first, bytes);
  WriteFileBytes(second, louder);
  const int32_t index = LinkCheckedAudioFile(first);
  const uint32_t offset = AudioFileEntryAt(index)->dataOffset;
  // The region spans all 600 frames, so the quarter that differs is part of what the overview
  // draws.
  const Handle table = NewTestRegionTable({{uint16_t(index), offset, kLinkedFrames, false}}, kLinkedChannels,
                                          kLinkedBits, float(kLinkedRate));
  const Handle data = NewTestAudioData(table, FourCC("sowt"), kLinkedChannels, kLinkedBits, float(kLinkedRate));
  TrackAt(0)->audioData = data;
  OSErr status = noErr;
  StoreBuiltOverview(data, BuildTrackOverview(data, 1, 0, &status));
  ASSERT_EQ(status, noErr);
  const Handle built = AudioChannelDataOf(data)->overview;
  // Without an overview in place beforehand, the check for zero at the end would prove nothing.
  ASSERT_NE(built, 0u);
  // Taken before the replacement, to be compared with the one after it.
  const uint32_t fingerprint = OverviewFingerprint(data, gCurrentSection);

  const FileSpec spec = SpecOfPath(second);
  std::string refusal;
  ASSERT_EQ(ReplaceLinkedFile(index, &spec, &refusal), noErr) << refusal;
  // Equal fingerprints show that comparing them would not reveal the old overview as out of date,
  // so the replacement itself has to drop it.
  EXPECT_EQ(OverviewFingerprint(data, gCurrentSection), fingerprint) << "the fingerprint cannot tell the files apart";
  const Handle overview = AudioChannelDataOf(data)->overview;
  const int8_t state = AudioChannelDataOf(data)->overviewState;
  EXPECT_EQ(overview, 0u);
  EXPECT_EQ(state, kOverviewStateReady) << "built again when next drawn";
}

}  // namespace
