// Overview files: written and read back to the same overview; a damaged
// file refused whole; a save gives every track a file of its own, deletes
// only this document's files that no track uses, and a read takes each
// track's overview back while a missing or damaged file leaves the track to
// be rebuilt.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audiofiles/overview_blocks.h"
#include "audiofiles/overview_files.h"
#include "audiofiles/overview_upkeep.h"
#include "core/standin_user_feedback.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/track_records.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "tests/support/song_support.h"
#include "tests/support/test_env.h"

namespace {

std::vector<uint8_t> Bytes(Handle block) {
  const auto* at = static_cast<const uint8_t*>(TbHandleDeref(block));
  return at ? std::vector<uint8_t>(at, at + TbHandleSize(block)) : std::vector<uint8_t>{};
}

std::string ReadBytes(const std::string& path) {
  NativeFile in = kNoNativeFile;
  if (NativeFileOpen(path.c_str(), FileAccess::Read, FileShare::ReadWrite, FileDisposition::OpenExisting, &in) !=
      noErr) {
    return {};
  }
  int64_t size = 0;
  NativeFileSize(in, &size);
  std::string bytes(size_t(size), '\0');
  int32_t got = 0;
  NativeFileRead(in, bytes.data(), int32_t(size), &got);
  NativeFileClose(in);
  return bytes;
}

// An overview of `channels` channels whose ticks differ by channel and seed.
Handle SomeOverview(int16_t channels, int seed) {
  std::vector<OverviewChannel> built(static_cast<size_t>(channels));
  for (int16_t c = 0; c < channels; ++c) {
    for (int t = 0; t < 40; ++t) {
      const int lo = (t * 7 + seed + c * 31) % 128;
      AppendOverviewRun(&built[size_t(c)], 1 + (t % 5 == 0 ? 300 : 0), uint8_t(lo), uint8_t(lo + 60));
    }
  }
  return PackOverviewChannels(built);
}

TEST(OverviewFiles, AFileReadsBackAsTheOverviewAndADamagedOneIsRefused) {
  const std::string folder = MakeTestFolder("overview_file");
  const std::string path = folder + "/one.ovv";
  const Handle overview = SomeOverview(2, 3);
  ASSERT_EQ(WriteOverviewFile(path, overview), noErr);
  const std::string good = ReadBytes(path);
  // The first block: its byte count, then its header with big-endian words.
  ASSERT_GT(good.size(), 8u + 80u);
  const uint32_t firstBlock = ReadBE32(good.data());
  EXPECT_EQ(ReadBE16(good.data() + 4), 2) << "channel count";
  const uint32_t firstCount = ReadBE32(good.data() + 4 + 8);
  // After the entries and the closing one, a 4-byte summary record per 64
  // entries, its size at +28 and the group at +32.
  EXPECT_EQ(ReadBE32(good.data() + 4 + 28), (firstCount + 63) / 64 * 4) << "summary bytes at +28";
  EXPECT_EQ(ReadBE16(good.data() + 4 + 32), 64) << "summary group at +32";
  EXPECT_EQ(firstBlock, 80u + (firstCount + 1) * 2 + (firstCount + 63) / 64 * 4) << "count at +8";
  EXPECT_NE(ReadBE32(good.data() + 4 + 72), 0u) << "the first block links to the second";

  Handle back = 0;
  ASSERT_EQ(ReadOverviewFile(path, 2, &back), noErr);
  EXPECT_EQ(Bytes(back), Bytes(overview));
  TbHandleDispose(back);

  struct Damage {
    const char* name;
    size_t offset;  // where one byte is set
    uint8_t value;
    size_t keep;    // bytes kept of the file
  };
  const size_t second = 4 + firstBlock;
  const Damage damages[] = {
      {"byte count past the end", 0, 0x7f, good.size()},
      {"byte count below a header", 3, 10, good.size()},
      {"entry count past the block", 4 + 8, 0x40, good.size()},
      {"three channels", 5, 3, good.size()},
      {"cut in the second block", 0, 0, good.size() - 5},
      {"cut in a byte count", 0, 0, second + 2},
      {"the last block links on", second + 4 + 75, 1, good.size()},
      {"summary size past the block", 4 + 28, 0x10, good.size()},
      {"empty", 0, 0, 0},
  };
  for (const Damage& d : damages) {
    std::string bad = good.substr(0, d.keep);
    if (d.offset < bad.size()) bad[d.offset] = char(d.value);
    WriteFileBytes(path, bad);
    Handle got = 1;
    EXPECT_NE(ReadOverviewFile(path, 2, &got), noErr) << d.name;
    EXPECT_EQ(got, 0u) << d.name;
  }
  WriteFileBytes(path, good);
  Handle got = 1;
  EXPECT_EQ(ReadOverviewFile(path, 1, &got), kErrParam) << "a stereo overview is not a mono track's";
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(ReadOverviewFile(folder + "/missing.ovv", 2, &got), kErrFileNotFound);
  TbHandleDispose(overview);
}

// A stereo overview of a few thousand ticks: levels that change tick by
// tick and runs of silence of many lengths, so that its summary has many
// groups, some of them all silence.
Handle LongOverview() {
  std::vector<OverviewChannel> built(2);
  for (int c = 0; c < 2; ++c) {
    for (int t = 0; t < 3000; ++t) {
      const int lo = (t * 13 + c * 57) % 120;
      const int silent = t % 97 == 0 ? 70 * 255 : t % 11 == 0 ? (t * 7) % 600 : 0;
      AppendOverviewRun(&built[size_t(c)], 1 + silent, uint8_t(lo), uint8_t(lo + 8 + (t * 5) % 120));
    }
  }
  return PackOverviewChannels(built);
}

// The file as a program from before summaries wrote it: each block without
// its summary, the summary's size and group left 0.
std::string WithoutSummaries(const std::string& file) {
  std::string old;
  for (size_t at = 0; at < file.size();) {
    const uint32_t block = ReadBE32(file.data() + at);
    const uint32_t summary = ReadBE32(file.data() + at + 4 + 28);
    std::string header = file.substr(at + 4, block - summary);
    std::fill(header.begin() + 28, header.begin() + 34, '\0');
    uint8_t count[4];
    WriteBE32(count, uint32_t(header.size()));
    old.append(reinterpret_cast<const char*>(count), 4);
    old += header;
    at += 4 + block;
  }
  return old;
}

// A file from before summaries reads back as the overview, its summary
// built, and nothing is reported; a file whose summary was damaged reads
// back with the summary built again from its entries, and the user is told
// which file it was. A summary whose size breaks the layout is refused with
// the rest of a damaged file (above).
TEST(OverviewFiles, AnOldFileGetsItsSummaryAndADamagedSummaryIsRebuiltNamingTheFile) {
  const std::string folder = MakeTestFolder("overview_summary");
  const std::string path = folder + "/long.ovv";
  const Handle overview = LongOverview();
  ASSERT_EQ(WriteOverviewFile(path, overview), noErr);
  const std::string good = ReadBytes(path);
  const uint32_t firstBlock = ReadBE32(good.data());
  const uint32_t firstSummary = ReadBE32(good.data() + 4 + 28);
  ASSERT_GE(firstSummary, 20u * 4) << "many groups";
  const size_t summaryAt = 4 + firstBlock - firstSummary;  // of the first block
  const size_t second = 4 + firstBlock;
  const size_t secondSummaryAt = second + 4 + ReadBE32(good.data() + second) - ReadBE32(good.data() + second + 4 + 28);

  const std::string old = WithoutSummaries(good);
  ASSERT_LT(old.size(), good.size());
  WriteFileBytes(path, old);
  ClearKeptFeedback();
  Handle back = 0;
  ASSERT_EQ(ReadOverviewFile(path, 2, &back), noErr);
  EXPECT_EQ(Bytes(back), Bytes(overview)) << "the summary built for a file that had none";
  EXPECT_EQ(LastKeptReport().count, 0u) << "a file from before summaries is not damaged";
  TbHandleDispose(back);

  struct Damage {
    const char* name;
    size_t offset;
    uint8_t value;
  };
  const Damage damages[] = {
      {"the lowest level of the first group", summaryAt, 200},
      {"the highest level of a later group", summaryAt + 4 * 7 + 1, 255},
      {"the ticks of a group of the second channel", secondSummaryAt + 4 * 3 + 2, 0x3f},
      {"the summary's group size", 4 + 32 + 1, 32},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    std::string bad = good;
    ASSERT_NE(uint8_t(bad[d.offset]), d.value);
    bad[d.offset] = char(d.value);
    WriteFileBytes(path, bad);
    ClearKeptFeedback();
    back = 0;
    ASSERT_EQ(ReadOverviewFile(path, 2, &back), noErr);
    EXPECT_EQ(Bytes(back), Bytes(overview)) << "the summary built again from the entries";
    TbHandleDispose(back);
    const KeptReport& report = LastKeptReport();
    EXPECT_EQ(report.count, 1u);
    const std::string text(reinterpret_cast<const char*>(report.text + 1), report.text[0]);
    EXPECT_NE(text.find(path), std::string::npos) << text;
  }
  TbHandleDispose(overview);
}

class OverviewFilesOfSong : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshDocumentSection();
    while (gCurrentSection->trackCount < 3) ASSERT_EQ(AppendTrack(kTrackRecordSize), 0) << "a track could not be added";
  }
  void TearDown() override {
    Track* track = SectionFirstTrack(gCurrentSection);
    for (int32_t t = 0; t < gCurrentSection->trackCount; ++t, track = NextTrackRecord(track)) {
      if (track->audioData == 0) continue;
      AudioChannelData* data = AudioChannelDataOf(track->audioData);
      DropTrackOverview(track->audioData);
      if (data->overviewAlias) TbHandleDispose(data->overviewAlias);
      TbHandleDispose(data->regions);
      TbHandleDispose(track->audioData);
      track->audioData = 0;
    }
    DisposeEverySection();
  }

  Track* TrackAt(int32_t index) {
    Track* track = SectionFirstTrack(gCurrentSection);
    while (index-- > 0) track = NextTrackRecord(track);
    return track;
  }

  // Audio data with a one-region table and the overview given.
  Handle GiveAudio(int32_t index, int16_t channels, Handle overview) {
    const Handle data = TbHandleNewZeroed(kAudioDataSize);
    AudioChannelData* d = AudioChannelDataOf(data);
    d->format.channels = channels;
    d->format.bits = 16;
    d->regions = TbHandleNewZeroed(kRegionSize);
    d->overview = overview;
    TrackAt(index)->audioData = data;
    return data;
  }

  static Handle OverviewOf(Handle data) { return Handle(AudioChannelDataOf(data)->overview); }
  static Handle AliasOf(Handle data) { return Handle(AudioChannelDataOf(data)->overviewAlias); }
};

TEST_F(OverviewFilesOfSong, EachTrackHasItsOwnFileAndOnlyThisSongsStaleFilesGo) {
  const std::string folder = MakeTestFolder("overview_song");
  const std::string document = folder + "/Song.kst";
  WriteFileBytes(document, "song");
  FileSpec spec{};
  ASSERT_EQ(TbPathToFileSpec(document.c_str(), &spec), noErr);
  const Handle mono = GiveAudio(0, 1, SomeOverview(1, 1));
  const Handle stereo = GiveAudio(2, 2, SomeOverview(2, 2));
  const std::vector<uint8_t> monoBytes = Bytes(OverviewOf(mono));
  const std::vector<uint8_t> stereoBytes = Bytes(OverviewOf(stereo));
  // Left over from before: a track this song no longer has, and files of
  // other documents and of no document.
  const std::vector<std::string> kept = {"Other.kst.1.1.ovv", "Song.kst.ovv", "Song.kst.x.2.ovv", "Song.kst2.1.1.ovv"};
  for (const std::string& name : kept) WriteFileBytes(folder + "/" + name, "other");
  WriteFileBytes(folder + "/Song.kst.1.9.ovv", "stale");

  SaveOverviewFiles(&spec);
  EXPECT_EQ(NativeFileExists((folder + "/" + OverviewFileName("Song.kst", 1, 1)).c_str()), noErr);
  EXPECT_EQ(NativeFileExists((folder + "/" + OverviewFileName("Song.kst", 1, 3)).c_str()), noErr);
  EXPECT_NE(NativeFileExists((folder + "/Song.kst.1.9.ovv").c_str()), noErr) << "this song's stale file goes";
  for (const std::string& name : kept) {
    EXPECT_EQ(ReadBytes(folder + "/" + name), "other") << name << " belongs to no track of this song";
  }
  EXPECT_NE(AliasOf(mono), 0u);
  EXPECT_NE(AliasOf(stereo), 0u);

  // As after a read: the overviews come from the files, each its own.
  DropTrackOverview(mono);
  DropTrackOverview(stereo);
  LoadOverviewFiles();
  EXPECT_EQ(Bytes(OverviewOf(mono)), monoBytes);
  EXPECT_EQ(Bytes(OverviewOf(stereo)), stereoBytes);

  // A damaged file is dropped with its alias, the user told which file it
  // was; the other track keeps its own.
  const std::string damaged = folder + "/" + OverviewFileName("Song.kst", 1, 3);
  WriteFileBytes(damaged, std::string(200, '\x7f'));
  DropTrackOverview(mono);
  DropTrackOverview(stereo);
  ClearKeptFeedback();
  LoadOverviewFiles();
  EXPECT_EQ(LastKeptReport().count, 1u);
  const std::string text(reinterpret_cast<const char*>(LastKeptReport().text + 1), LastKeptReport().text[0]);
  EXPECT_NE(text.find(OverviewFileName("Song.kst", 1, 3)), std::string::npos) << text;
  EXPECT_EQ(OverviewOf(stereo), 0u);
  EXPECT_EQ(AliasOf(stereo), 0u);
  EXPECT_EQ(AudioChannelDataOf(stereo)->overviewState, kOverviewStateReady) << "built again when drawn";
  EXPECT_EQ(Bytes(OverviewOf(mono)), monoBytes);

  // A track without an overview keeps no file.
  DropTrackOverview(mono);
  SaveOverviewFiles(&spec);
  EXPECT_NE(NativeFileExists((folder + "/" + OverviewFileName("Song.kst", 1, 1)).c_str()), noErr);
  EXPECT_EQ(AliasOf(mono), 0u);
}

}  // namespace
