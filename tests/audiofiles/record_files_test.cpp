// Record files at the file level, with the special input (device type 13)
// that needs no driver: a take written block by block, its final header and
// cut tail read back whole by ffmpeg, the take placed on its track with the
// latency compensation, a take of no bytes, a track that already holds
// audio, the file names tracks give, and the inputs' bookkeeping.
#include "audiofiles/record_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audiofiles/audio_edit_output.h"
#include "audiofiles/audio_file_table.h"
#include "audiofiles/audio_headers.h"
#include "audiofiles/region_editing.h"
#include "audiofiles/sample_formats.h"
#include "audiofiles/track_audio_files.h"
#include "audiofiles/region_reading.h"
#include "core/note_names.h"
#include "core/standin_user_feedback.h"
#include "docs/document_save_state.h"
#include "docs/file_layer.h"
#include "midi/clock/transport_state.h"
#include "model/audio_records.h"
#include "model/audio_hooks.h"
#include "model/region_table.h"
#include "model/section_flags.h"
#include "model/tempo_samples.h"
#include "platform/memory.h"
#include "tests/audiofiles/audio_test_files.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/audiofiles/record_song.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/test_env.h"

namespace {

constexpr int32_t kDeviceFrames = 256;

class RecordFiles : public RecordSong {
 protected:
  void SetUp() override {
    SetUpRecordSong("record-files", 2, 16 * 1024);
    NameTrack(0, "Vocal");
    SetCurrentTrackIndex(0);
  }

  // The head input as the record setup would give it: the special input in
  // the given format, recording for track 0.
  static AudioInputRecord* SpecialInput(int16_t channels, int16_t bits, float rate) {
    AudioInputRecord* input = &gAudioInputs;
    *input = {};
    input->recordFile = kNoNativeFile;
    input->deviceType = kInputDeviceSpecial;
    input->channels = channels;
    input->bits = bits;
    input->sampleRate = rate;
    input->trackKey = 0;
    input->deviceBufferBytes = kDeviceFrames * channels * ((bits + 7) / 8);
    SetRecordFormat(input);
    return input;
  }

  // What the driver and the disk worker do while the take runs: the bytes
  // go into the current buffer, and every full buffer is written.
  static void Capture(AudioInputRecord* input, const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
      uint8_t* const start = input->buffers[input->currentBuffer];
      const size_t room = size_t(start + input->recordBufferSize - input->writePointer);
      const size_t chunk = std::min(room, bytes.size() - at);
      std::memcpy(input->writePointer, bytes.data() + at, chunk);
      input->writePointer += chunk;
      at += chunk;
      if (input->writePointer == start + input->recordBufferSize) ASSERT_EQ(WriteRecordBlock(input), noErr);
    }
  }

  static const AudioChannelData& Channel(const Track* t) {
    return *static_cast<const AudioChannelData*>(TbHandleDeref(t->audioData));
  }
  static std::vector<AudioRegion> Regions(const Track* t) {
    const Handle table = Channel(t).regions;
    std::vector<AudioRegion> out(size_t(RegionCount(table)));
    if (!out.empty()) std::memcpy(out.data(), TbHandleDeref(table), out.size() * sizeof(AudioRegion));
    return out;
  }

};

// A take of stereo 24-bit samples: the file is the track's name, its final
// header tells the data written, the reserved tail is gone, and ffmpeg
// decodes exactly the ramp that was captured.
TEST_F(RecordFiles, ATakeIsWholeOnDiskAndOnItsTrack) {
  ASSERT_EQ(RunTool("command -v ffprobe && command -v ffmpeg").status, 0) << "ffmpeg is installed by scripts/setup.sh";
  for (const OSType type : {kFileTypeAiff, kFileTypeCaf}) {
    SCOPED_TRACE(type == kFileTypeAiff ? "AIFF" : "CAF");
    gNoteNameOptions = type == kFileTypeAiff ? kNoteNameAiffDefault : 0;
    ClearAudioFileTable();
    SetCurrentTrackIndex(0);
    ReleaseTrackAudioData();
    AudioInputRecord* input = SpecialInput(2, 24, 48000);
    ASSERT_EQ(AdoptInputFormatForTrack(input), noErr);
    ASSERT_EQ(OpenRecordFile(input), noErr);
    const std::string path = SpecPath(&input->fileSpec);
    EXPECT_EQ(path, folder_ + (type == kFileTypeAiff ? "/Vocal.AIF" : "/Vocal.caf"));
    uint64_t reserved = 0;
    ASSERT_EQ(GetFileSize64(input->recordFile, &reserved), noErr);
    EXPECT_EQ(reserved, uint64_t(1) << 20);

    constexpr int kFrames = 10007;  // several buffers and a partial last one
    const std::string ramp = Ramp(kFrames, 2, 24, false, false);
    Capture(input, ramp);
    const int64_t header = input->headerSize;
    EXPECT_EQ(header, type == kFileTypeAiff ? kAiffHeaderBytes : kCafHeaderBytes);
    ASSERT_EQ(FinishRecordChannel(input), noErr);
    EXPECT_EQ(LastKeptReport().count, 0u);

    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), size_t(header) + ramp.size()) << "the reserved tail is cut";
    const ToolOutput decoded = RunTool("ffmpeg -v error -i '" + path + "' -f s24be -");
    EXPECT_EQ(decoded.status, 0);
    EXPECT_TRUE(decoded.text == ramp) << decoded.text.size() << " of " << ramp.size() << " bytes";
    const ToolOutput probe =
        RunTool("ffprobe -v error -show_entries stream=sample_rate,channels -of default=noprint_wrappers=1 '" + path +
                "'");
    EXPECT_EQ(probe.text, "sample_rate=48000\nchannels=2\n");

    // The track plays the take from its first frame, as one region of it.
    const std::vector<AudioRegion> regions = Regions(gCurrentTrack);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].length, uint64_t(kFrames));
    EXPECT_EQ(regions[0].byteOffset, uint32_t(header));
    EXPECT_EQ(regions[0].flags & kRegionGap, 0);
    EXPECT_EQ(regions[0].pendingAlias, 0u);
    const AudioFileEntry* entry = AudioFileEntryAt(regions[0].fileIndex);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->frames, uint32_t(kFrames));
    EXPECT_EQ(entry->useCount, 1u);
    EXPECT_EQ(CheckRegionTable(Channel(gCurrentTrack).regions, gAudioFileCount, RegionTableUse::kEdited),
              RegionFault::kNone);
    EXPECT_EQ(Channel(gCurrentTrack).format.bits, 24);
    EXPECT_EQ(Channel(gCurrentTrack).format.channels, 2);
  }
}

// Latency compensation L: a positive L starts the region L frames into the
// file; a negative one puts a gap of -L frames before it.
TEST_F(RecordFiles, LatencyCompensationMovesTheTake) {
  constexpr int kFrames = 3000;
  struct Case {
    int32_t latency;
    size_t records;
    uint64_t gapFrames;
    uint64_t takeFrames;
    int64_t skippedFrames;
  } cases[] = {{64, 1, 0, kFrames - 64, 64}, {-64, 2, 64, kFrames, 0}, {0, 1, 0, kFrames, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.latency);
    ClearAudioFileTable();
    ReleaseTrackAudioData();
    AudioInputRecord* input = SpecialInput(1, 16, 44100);
    input->inputLatency = c.latency;
    ASSERT_EQ(AdoptInputFormatForTrack(input), noErr);
    ASSERT_EQ(OpenRecordFile(input), noErr);
    Capture(input, Ramp(kFrames, 1, 16, false, false));
    ASSERT_EQ(FinishRecordChannel(input), noErr);
    const std::vector<AudioRegion> regions = Regions(gCurrentTrack);
    ASSERT_EQ(regions.size(), c.records);
    if (c.gapFrames > 0) {
      EXPECT_NE(regions[0].flags & kRegionGap, 0);
      EXPECT_EQ(regions[0].length, c.gapFrames);
    }
    const AudioRegion& take = regions.back();
    EXPECT_EQ(take.flags & kRegionGap, 0);
    EXPECT_EQ(take.length, c.takeFrames);
    EXPECT_EQ(take.byteOffset, uint32_t(kAiffHeaderBytes + c.skippedFrames * 2));
    EXPECT_EQ(CheckRegionTable(Channel(gCurrentTrack).regions, gAudioFileCount, RegionTableUse::kEdited),
              RegionFault::kNone);
  }
}

// Without a preallocation setting the take reserves its record range; a
// range without an end (a plain recording runs until the transport stops)
// or one that ends before it starts reserves the song's bars, at most 200,
// instead of the gigabytes up to the last tick.
TEST_F(RecordFiles, ThePreallocationReservesTheRangeOrTheSongsBars) {
  gRecordPreallocMegabytes = 0;
  constexpr float kRate = 48000.0f;
  struct Case {
    const char* name;
    int32_t lastBar;
    int32_t endTick;
    int32_t reservedBars;  // 0: the range itself
  } cases[] = {{"a punch range", 8, 1537, 0},
               {"no end", 8, 0x7FFFFFFF, 8},
               {"past the last tick counted", 8, 0x400001, 8},
               {"an end before the start", 8, 0, 8},
               {"a long song", 300, 0x7FFFFFFF, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearAudioFileTable();
    ReleaseTrackAudioData();
    gCurrentSection->lastBarLow = uint16_t(c.lastBar);
    gCurrentSection->lastBarHigh = 0;
    gPunchInLocator = PositionRecord{1, 0, 0};
    gPunchOutLocator = PositionRecord{c.endTick, 0, 0};
    AudioInputRecord* input = SpecialInput(1, 16, kRate);
    ASSERT_EQ(AdoptInputFormatForTrack(input), noErr);
    ASSERT_EQ(OpenRecordFile(input), noErr);
    // 4/4 at 384 per quarter: 1536 ticks a bar.
    const int32_t endTick = c.reservedBars == 0 ? c.endTick : c.reservedBars * 1536 + 1;
    const int64_t frames = ClocksToMs(endTick, gCurrentSection, kRate) - ClocksToMs(1, gCurrentSection, kRate);
    uint64_t reserved = 0;
    ASSERT_EQ(GetFileSize64(input->recordFile, &reserved), noErr);
    EXPECT_EQ(reserved, uint64_t(frames * 2));
    ReleaseInputRecord(input);
  }
}

// A take stopped before any data reached the disk leaves no file and no
// region, and reports nothing of its own.
TEST_F(RecordFiles, ATakeOfNoBytesLeavesNothing) {
  AudioInputRecord* input = SpecialInput(2, 16, 44100);
  ASSERT_EQ(AdoptInputFormatForTrack(input), noErr);
  ASSERT_EQ(OpenRecordFile(input), noErr);
  const std::string path = SpecPath(&input->fileSpec);
  ASSERT_EQ(NativeFileExists(path.c_str()), noErr);
  EXPECT_EQ(FinishRecordChannel(input), noErr);
  EXPECT_EQ(NativeFileExists(path.c_str()), kErrFileNotFound);
  EXPECT_FALSE(AnyAudioInRegions(Channel(gCurrentTrack).regions));
  EXPECT_EQ(gAudioFileCount, 0);
  EXPECT_EQ(LastKeptReport().count, 0u);
}

// A take on a track that already holds audio replaces the frames it covers
// from the punch-in on; the track's audio before and after it stays. A take
// of another byte order than the track's is refused and kept: its samples
// would play as noise.
TEST_F(RecordFiles, ATakeReplacesTheFramesItCoversOnATrackWithAudio) {
  constexpr int kExisting = 500, kTakeStart = 200, kTakeFrames = 100;
  const std::string existing = folder_ + "/Existing.aif";
  std::string aiff = AiffBytes(kExisting, 1, 44100, 16);
  for (size_t i = kAiffHeaderBytes; i < aiff.size(); ++i) aiff[i] = char(0x11 + i % 7);
  WriteFileBytes(existing, aiff);
  FileSpec spec = SpecOfPath(existing);
  int32_t index = -1;
  ASSERT_EQ(OpenTrackAudioFile(&spec, &index, false, 0, true, false, false), noErr);
  NameTrack(0, "Vocal");
  gPunchInLocator = PositionRecord{1, kTakeStart, 44100.0f};
  gPunchOutLocator = PositionRecord{1 << 20, 0, 0.0f};

  AudioInputRecord* input = SpecialInput(1, 16, 44100);
  ASSERT_EQ(OpenRecordFile(input), noErr);
  const std::string ramp = Ramp(kTakeFrames, 1, 16, false, false);
  Capture(input, ramp);
  EXPECT_EQ(FinishRecordChannel(input), noErr);
  EXPECT_EQ(LastKeptReport().count, 0u);

  const Handle table = Channel(gCurrentTrack).regions;
  EXPECT_EQ(CheckRegionTable(table, gAudioFileCount, RegionTableUse::kEdited), RegionFault::kNone);
  std::string track(size_t(kExisting) * 2, '\0');
  ASSERT_EQ(ReadRegionTableRange(reinterpret_cast<uint8_t*>(track.data()), table, 0, kExisting, int32_t(track.size())),
            noErr);
  const std::string samples = aiff.substr(kAiffHeaderBytes);
  const std::string expected =
      samples.substr(0, kTakeStart * 2) + ramp + samples.substr((kTakeStart + kTakeFrames) * 2);
  EXPECT_TRUE(track == expected);
  const std::string path = folder_ + "/Vocal.AIF";
  EXPECT_EQ(ReadFileBytes(path).substr(kAiffHeaderBytes), ramp);

  // The track's samples as little-endian: the next take (big-endian) is
  // another format.
  AudioChannelDataOf(gCurrentTrack->audioData)->format.code = FourCC("sowt");
  AudioInputRecord* swapped = SpecialInput(1, 16, 44100);
  ASSERT_EQ(OpenRecordFile(swapped), noErr);
  Capture(swapped, ramp);
  EXPECT_EQ(FinishRecordChannel(swapped), kMsgAudioFormatMismatch);
  EXPECT_EQ(LastKeptReport().status, kMsgAudioFormatMismatch);
  EXPECT_EQ(ReadRegionTableRange(reinterpret_cast<uint8_t*>(track.data()), Channel(gCurrentTrack).regions, 0,
                                 kExisting, int32_t(track.size())),
            noErr);
  EXPECT_TRUE(track == expected) << "the track is as it was";
  // A take of another format is refused as a mismatch, and kept too.
  AudioInputRecord* stereo = SpecialInput(2, 24, 48000);
  ASSERT_EQ(OpenRecordFile(stereo), noErr);
  Capture(stereo, Ramp(100, 2, 24, false, false));
  EXPECT_EQ(FinishRecordChannel(stereo), kMsgAudioFormatMismatch);
  EXPECT_EQ(ReadFileBytes(folder_ + "/Vocal2.AIF").size(), size_t(kAiffHeaderBytes + 600));
}

// Opening every input's file: an archived track and a track holding audio
// of another format are refused and reported, and no file is made.
TEST_F(RecordFiles, OpenAllRefusesArchivedAndMismatchedTracks) {
  AudioInputRecord* input = SpecialInput(2, 24, 48000);
  GetTrackByIndex(0)->playFlags |= kTrackNeverAudible;
  EXPECT_EQ(OpenAllRecordFiles(), kMsgArchivedTrack);
  EXPECT_EQ(LastKeptReport().status, kMsgArchivedTrack);
  EXPECT_EQ(input->recordFile, kNoNativeFile);
  GetTrackByIndex(0)->playFlags &= uint8_t(~kTrackNeverAudible);

  const std::string existing = folder_ + "/Mono.wav";
  WriteFileBytes(existing, WaveBytes(500, 1, 44100, 16));
  FileSpec spec = SpecOfPath(existing);
  int32_t index = -1;
  ASSERT_EQ(OpenTrackAudioFile(&spec, &index, false, 0, true, false, false), noErr);
  NameTrack(0, "Vocal");
  EXPECT_EQ(OpenAllRecordFiles(), kMsgAudioFormatMismatch);
  EXPECT_EQ(input->recordFile, kNoNativeFile);

  ReleaseTrackAudioData();
  EXPECT_EQ(OpenAllRecordFiles(), noErr);
  EXPECT_NE(input->recordFile, kNoNativeFile);
  EXPECT_EQ(SpecPath(&input->fileSpec), folder_ + "/Vocal.AIF");
  EXPECT_EQ(GetCurrentTrackIndex(), 0);
}

// A driver record that serves device type 17 (its first byte is its type).
uint8_t gFakeDriverType = 17;
AudioDriverOps* FakeDriver(int32_t slot) {
  return slot == 0 ? reinterpret_cast<AudioDriverOps*>(&gFakeDriverType) : nullptr;
}
uint8_t FakeDriverDeviceType(const AudioDriverOps* driver) { return *reinterpret_cast<const uint8_t*>(driver); }

// The input list follows the armed audio tracks: without a driver for
// their device type nothing can record them; with one each armed audio
// track gets an input in track order, MIDI and unarmed tracks none.
TEST_F(RecordFiles, InputsFollowTheArmedAudioTracks) {
  MakeSong(4);
  for (int32_t i = 0; i < 4; ++i) {
    Track* track = GetTrackByIndex(i);
    track->kind = i == 2 ? 0 : kTrackKindAudio;  // track 2 is a MIDI track
    track->deviceType = 17;
    track->stateFlags = uint8_t(i == 1 ? 0 : kTrackStateArmed);
  }
  EXPECT_EQ(BuildRecordInputs(), kErrParam);
  const AudioEngineHooks saved = gAudioEngine;
  gAudioEngine.GetTrackOutputDriver = FakeDriver;
  gAudioEngine.AudioDriverDeviceType = FakeDriverDeviceType;
  EXPECT_EQ(BuildRecordInputs(), noErr);
  std::vector<int32_t> keys;
  for (const AudioInputRecord* input = &gAudioInputs; input != nullptr; input = input->next) {
    keys.push_back(input->trackKey);
    EXPECT_EQ(input->deviceType, 17);
    EXPECT_EQ(input->channels, 1);
    EXPECT_EQ(input->bits, 16);
  }
  EXPECT_EQ(keys, (std::vector<int32_t>{0, 3}));
  // A second build releases the records of the first.
  GetTrackByIndex(3)->stateFlags = 0;
  EXPECT_EQ(BuildRecordInputs(), noErr);
  EXPECT_EQ(gAudioInputs.next, nullptr);
  gAudioEngine = saved;
}

// Record files are named after their track, inside the media folder,
// whatever the track's name holds.
TEST_F(RecordFiles, TrackNamesGiveSafeFileNames) {
  struct Case {
    std::string trackName;
    std::string file;
  } cases[] = {
      // The extension is cut at a '.' among the last five characters.
      {"Guitar", "Guitar.AIF"},     {"../x", "..AIF"},       {"..", "Song.AIF"},
      {".", "Song.AIF"},            {"a/b/../../c", "a_b_.._..AIF"},
      {std::string("in\0out", 6), "in_out.AIF"}, {"Take.wav", "Take.AIF"}, {"", "Song.AIF"},
  };
  std::memcpy(gDocumentName, "\x04Song", 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trackName);
    NameTrack(0, c.trackName);
    FileSpec spec = {};
    ASSERT_TRUE(MakeEditOutputSpec(&spec));
    EXPECT_EQ(SpecPath(&spec), folder_ + "/" + c.file);
  }
  gNoteNameOptions = 0;
  NameTrack(0, "Bass");
  FileSpec spec = {};
  ASSERT_TRUE(MakeEditOutputSpec(&spec));
  EXPECT_EQ(SpecPath(&spec), folder_ + "/Bass.caf");
}

TEST_F(RecordFiles, InputFormatsBuffersAndConflicts) {
  // The special input needs no driver; other device types without one are
  // refused. Missing values take their defaults; fewer than 8 bits are
  // refused and reported.
  AudioInputRecord input = {};
  input.recordFile = kNoNativeFile;
  input.deviceType = kInputDeviceSpecial;
  EXPECT_EQ(PrepareInputFormat(&input), noErr);
  EXPECT_EQ(input.channels, 1);
  EXPECT_EQ(input.sampleRate, 44100.0f);
  EXPECT_EQ(input.bits, 16);
  input.inputActive = 1;
  SetInputDeviceType(&input, 17);
  EXPECT_EQ(input.inputActive, 0);
  EXPECT_EQ(PrepareInputFormat(&input), kErrParam);
  SetInputDeviceType(&input, kInputDeviceSpecial);
  input.bits = 4;
  EXPECT_EQ(PrepareInputFormat(&input), kErrRecordInputBits);
  EXPECT_EQ(LastKeptReport().status, kErrRecordInputBits);
  struct CodeCase {
    int16_t bits;
    OSType code;
  } codes[] = {{8, kSampleNone}, {16, kSampleNone}, {24, kSampleIn24}, {32, kSampleFl32}};
  for (const CodeCase& c : codes) {
    input.bits = c.bits;
    SetRecordFormat(&input);
    EXPECT_EQ(input.code, c.code) << c.bits;
  }

  // Buffers are whole device buffers, at least one; none without device
  // buffer bytes.
  input.bits = 16;
  input.trackKey = -1;
  input.deviceBufferBytes = 1000;
  gRecordBufferBytes = 4500;
  ASSERT_EQ(PrepareRecordChannelBuffers(&input, 3, kNoNativeFile), noErr);
  EXPECT_EQ(input.recordBufferSize, 4000);
  EXPECT_EQ(input.bufferCount, 3);
  EXPECT_EQ(input.writePointer, input.buffers[0]);
  FreeRecordBuffers(&input, true);
  gRecordBufferBytes = 10;
  ASSERT_EQ(PrepareRecordChannelBuffers(&input, 2, kNoNativeFile), noErr);
  EXPECT_EQ(input.recordBufferSize, 1000);
  FreeRecordBuffers(&input, true);
  input.deviceBufferBytes = 0;
  EXPECT_EQ(PrepareRecordChannelBuffers(&input, 2, kNoNativeFile), kErrParam);

  // Conflicts: same device type, track key and channel; a stereo pair that
  // holds the other's channel.
  struct ConflictCase {
    int16_t aChannels, aFirst, bChannels, bFirst;
    bool conflict;
  } conflicts[] = {
      {1, 3, 1, 3, true}, {1, 3, 1, 4, false}, {2, 2, 1, 3, true}, {1, 4, 2, 3, true},
      {2, 2, 2, 3, true}, {2, 2, 2, 4, false}, {2, 2, 1, 4, false},
  };
  for (const ConflictCase& c : conflicts) {
    AudioInputRecord a = {};
    AudioInputRecord b = {};
    a.deviceType = b.deviceType = kInputDeviceSpecial;
    a.channels = c.aChannels;
    a.firstChannel = c.aFirst;
    b.channels = c.bChannels;
    b.firstChannel = c.bFirst;
    EXPECT_EQ(InputsConflict(&a, &b), c.conflict) << c.aChannels << "@" << c.aFirst << " " << c.bChannels << "@" << c.bFirst;
    EXPECT_EQ(InputsConflict(&b, &a), c.conflict);
    b.trackKey = 1;
    EXPECT_FALSE(InputsConflict(&a, &b));
  }

  // The active input of a track first, else the last one for it.
  AudioInputRecord second = {};
  AudioInputRecord third = {};
  gAudioInputs.trackKey = 5;
  gAudioInputs.next = &second;
  second.trackKey = 5;
  second.next = &third;
  third.trackKey = 6;
  EXPECT_EQ(FindInputForTrack(5), &second);
  gAudioInputs.active = 1;
  EXPECT_EQ(FindInputForTrack(5), &gAudioInputs);
  EXPECT_EQ(FindInputForTrack(6), &third);
  EXPECT_EQ(FindInputForTrack(7), nullptr);
  gAudioInputs.next = nullptr;
}

}  // namespace
