// Opening audio files for tracks and importing them: one table entry per
// file, a track per import named after its file with one region over the
// whole file, the longest-file figure, the section tempo taken from a
// region, and the question a file the engine cannot play asks. The files
// are WAVE and AIFF files the tests write.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audiofiles/track_audio_files.h"
#include "core/standin_user_feedback.h"
#include "docs/file_layer.h"
#include "model/audio_records.h"
#include "model/region_table.h"
#include "model/track_outputs_audio.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "tests/audiofiles/audio_test_files.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/feedback_answers.h"
#include "tests/support/test_env.h"

namespace {

class TrackAudioFiles : public TrackSong {
 protected:
  void SetUp() override {
    folder_ = MakeTestFolder("track-audio");
    MakeSong(1);
    ClearKeptFeedback();
    gLongestAudioSeconds = 0.0f;
  }

  void TearDown() override {
    StopAnsweringQuestions();
    TrackSong::TearDown();
    ClearAudioFileTable();
  }

  FileSpec Write(const std::string& name, const std::string& bytes) {
    const std::string path = folder_ + "/" + name;
    WriteFileBytes(path, bytes);
    return SpecOfPath(path);
  }

  static const AudioChannelData& Channel(const Track* t) {
    return *static_cast<const AudioChannelData*>(TbHandleDeref(t->audioData));
  }
  static const AudioRegion& FirstRegion(const Track* t) {
    return *static_cast<const AudioRegion*>(TbHandleDeref(Channel(t).regions));
  }
  static std::string TrackName(const Track* t) {
    std::string name(reinterpret_cast<const char*>(t->name), kTrackNameLength);
    return name.substr(0, name.find_last_not_of(' ') + 1);
  }

  std::string folder_;
};

// Each plain format opens without a question: a new track named after the
// file, in the file's format, with one region of all its frames.
TEST_F(TrackAudioFiles, OwnFormatsOpenOnANewTrackWithOneWholeRegion) {
  struct Case {
    const char* file;
    std::string bytes;
    int16_t channels;
    int16_t bits;
    uint32_t dataOffset;
  };
  const Case cases[] = {
      {"wave16.wav", WaveBytes(1000, 1, 44100, 16), 1, 16, 44},
      {"float.wav", WaveBytes(700, 2, 48000, 32, 3), 2, 32, 44},
      {"stereo24.aif", AiffBytes(500, 2, 96000, 24), 2, 24, 54},
  };
  int32_t previous = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const FileSpec spec = Write(c.file, c.bytes);
    ASSERT_EQ(ImportAudioFile(&spec, false, false, false, true, 0, nullptr), noErr);
    EXPECT_EQ(LastKeptQuestion().count, 0u) << "no conversion question";
    const Track* t = gCurrentTrack;
    EXPECT_NE(int32_t(t->number), previous) << "each import makes its own track";
    previous = t->number;
    const std::string stem(c.file, std::strchr(c.file, '.'));
    EXPECT_EQ(TrackName(t), stem);
    ASSERT_NE(t->audioData, 0u);
    EXPECT_EQ(Channel(t).format.channels, c.channels);
    EXPECT_EQ(Channel(t).format.bits, c.bits);
    ASSERT_EQ(TbHandleSize(Channel(t).regions), kRegionSize);
    const AudioRegion& region = FirstRegion(t);
    const AudioFileEntry* entry = AudioFileEntryAt(region.fileIndex);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(region.length, entry->frames);
    EXPECT_EQ(region.byteOffset, c.dataOffset);
    EXPECT_EQ(region.flags & kRegionLast, kRegionLast);
    EXPECT_EQ(entry->useCount, 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(region.name + 1), region.name[0]), c.file);
  }
  EXPECT_EQ(gAudioFileCount, 3);
}

TEST_F(TrackAudioFiles, TheSameFileOnTwoTracksIsOneEntryUsedTwice) {
  const FileSpec spec = Write("shared.wav", WaveBytes(2000, 1, 44100, 16));
  int32_t first = -1;
  int32_t second = -1;
  ASSERT_EQ(OpenTrackAudioFile(&spec, &first, true, 0, true, false, false), noErr);
  const uint8_t firstTrack = gCurrentTrack->number;
  ASSERT_EQ(OpenTrackAudioFile(&spec, &second, true, 0, true, false, false), noErr);
  EXPECT_NE(gCurrentTrack->number, firstTrack);
  EXPECT_EQ(first, second);
  ASSERT_EQ(gAudioFileCount, 1);
  EXPECT_EQ(AudioFileEntryAt(0)->useCount, 2u);
  // The second track plays the file too.
  EXPECT_EQ(FirstRegion(gCurrentTrack).fileIndex, uint16_t(first));
  EXPECT_EQ(FirstRegion(gCurrentTrack).length, 2000u);
}

TEST_F(TrackAudioFiles, TheLongestFileRaisesTheLongestSeconds) {
  const FileSpec two = Write("two.wav", WaveBytes(44100, 1, 22050, 16));
  const FileSpec one = Write("one.wav", WaveBytes(22050, 1, 22050, 16));
  int32_t index = -1;
  ASSERT_EQ(OpenTrackAudioFile(&two, &index, true, 0, true, false, false), noErr);
  EXPECT_GE(gLongestAudioSeconds, 2.0f);
  ASSERT_EQ(OpenTrackAudioFile(&one, &index, true, 0, true, false, false), noErr);
  EXPECT_GE(gLongestAudioSeconds, 2.0f) << "a shorter file never lowers it";
}

// 88200 frames at 44100 Hz are 8 beats at 240 BPM; above 200 the section
// takes half of it, in tenths.
TEST_F(TrackAudioFiles, TakeTempoGivesTheSectionTheRegionsTempo) {
  const FileSpec spec = Write("loop.wav", WaveBytes(88200, 1, 44100, 16));
  gCurrentSection->trackCount = 1;
  int32_t index = -1;
  ASSERT_EQ(OpenTrackAudioFile(&spec, &index, false, 0, true, false, true), noErr);
  const AudioRegion& region = FirstRegion(gCurrentTrack);
  ASSERT_EQ(region.flags & kRegionLoop, kRegionLoop);
  EXPECT_FLOAT_EQ(region.tempo, 480.0f * 44100.0f / 88200.0f);
  EXPECT_EQ(gCurrentSection->defaultTempo, 1200);
}

// MS ADPCM (tag 2) is compressed: the user is asked to convert it. "No"
// ends with message 48; "yes" runs the converter, which refuses a file
// whose blocks hold no bytes. Neither leaves audio data, a track or an
// entry behind.
TEST_F(TrackAudioFiles, ACompressedFileAsksToConvertAndEndsWith48) {
  const FileSpec spec = Write("adpcm.wav", WaveBytes(100, 1, 44100, 4, 2));
  constexpr uint16_t kConvert = 1, kKeep = 2;
  for (uint16_t answer : {kKeep, kConvert}) {
    SCOPED_TRACE(answer);
    AnswerQuestionsWith(answer);
    const uint32_t asked = LastKeptQuestion().count;
    int32_t index = -1;
    const OSErr status = OpenTrackAudioFile(&spec, &index, false, 0, true, false, false);
    if (answer == kConvert) {
      EXPECT_NE(status, noErr);
    } else {
      EXPECT_EQ(status, kMsgCompressedAudio);
    }
    EXPECT_EQ(LastKeptQuestion().count, asked + 1);
    EXPECT_EQ(LastKeptQuestion().alertId, 561);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(LastKeptQuestion().params[0] + 1),
                          LastKeptQuestion().params[0][0]),
              "adpcm.wav");
    EXPECT_EQ(gCurrentTrack->audioData, 0u);
    EXPECT_EQ(gAudioFileCount, 0);
  }
}

// Into the current track at the selection start, one quarter note (half a
// second at 120 BPM) into the song: a gap of that length, then the file.
// A file placed over a track's audio takes the frames it covers.
TEST_F(TrackAudioFiles, AFileInsertedAtTheSelectionStartsThere) {
  const FileSpec spec = Write("placed.wav", WaveBytes(1000, 2, 44100, 16));
  gSelectionStartTick = 1 + gDocClocksPerQuarter;
  ASSERT_EQ(ImportAudioFile(&spec, false, true, false, false, 0, nullptr), noErr);
  const Track* t = TrackAt(0);
  EXPECT_EQ(TrackName(t), "placed");
  ASSERT_NE(t->audioData, 0u);
  const Handle table = Channel(t).regions;
  ASSERT_EQ(TbHandleSize(table), 2 * kRegionSize);
  const auto* regions = static_cast<const AudioRegion*>(TbHandleDeref(table));
  EXPECT_EQ(regions[0].flags & kRegionGap, kRegionGap);
  EXPECT_EQ(regions[0].length, 22050u);
  EXPECT_EQ(regions[1].flags & (kRegionGap | kRegionLast), kRegionLast);
  EXPECT_EQ(regions[1].length, 1000u);
  EXPECT_EQ(regions[1].byteOffset, 44u);
  EXPECT_EQ(regions[1].bytesPerFrame, 4);
  ASSERT_EQ(gAudioFileCount, 1);
  EXPECT_EQ(AudioFileEntryAt(0)->useCount, 1u);

  // A second file at the same place takes the frames it covers; the rest
  // of the first file plays on where it was.
  const FileSpec other = Write("over.wav", WaveBytes(500, 2, 44100, 16));
  ASSERT_EQ(ImportAudioFile(&other, false, true, false, false, 0, nullptr), noErr);
  const Handle after = Channel(TrackAt(0)).regions;
  ASSERT_EQ(TbHandleSize(after), 3 * kRegionSize);
  const auto* edited = static_cast<const AudioRegion*>(TbHandleDeref(after));
  EXPECT_EQ(edited[0].flags & kRegionGap, kRegionGap);
  EXPECT_EQ(edited[0].length, 22050u);
  EXPECT_EQ(edited[1].fileIndex, 1);
  EXPECT_EQ(edited[1].length, 500u);
  EXPECT_EQ(edited[1].byteOffset, 44u);
  EXPECT_EQ(edited[2].fileIndex, 0);
  EXPECT_EQ(edited[2].length, 500u);
  EXPECT_EQ(edited[2].byteOffset, 44u + 500u * 4u);
  EXPECT_EQ(CheckRegionTable(after, gAudioFileCount, RegionTableUse::kEdited), RegionFault::kNone);
  EXPECT_EQ(TrackName(TrackAt(0)), "placed");
  ASSERT_EQ(gAudioFileCount, 2);
  EXPECT_EQ(AudioFileEntryAt(1)->useCount, 1u);
}

TEST_F(TrackAudioFiles, TrackNamesLoseTheirExtension) {
  const FileSpec spec = SpecOfPath(folder_ + "/My Song.take.aif");
  SetTrackNameFromFile(gCurrentTrack, &spec);
  EXPECT_EQ(TrackName(gCurrentTrack), "My Song.take");
  SetTrackNameFromFile(gCurrentTrack, nullptr);
  EXPECT_EQ(TrackName(gCurrentTrack), "My Song");
  SetTrackNameFromFile(gCurrentTrack, nullptr);
  EXPECT_EQ(TrackName(gCurrentTrack), "My Song");
}

}  // namespace
