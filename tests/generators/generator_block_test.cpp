// The generator's block in the song document: the working record and its
// two nested blocks written big-endian and read back, older records brought
// to the current version, and damaged blocks refused with the working
// record left as it was.
#include "generators/generator_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "generators/generator_settings.h"
#include "model/current_state.h"
#include "model/generators_hooks.h"
#include "model/section.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "tests/docs/document_test_song.h"
#include "tests/generators/generator_test_record.h"

namespace {

std::vector<uint8_t> BytesOf(Handle h) {
  const auto* p = static_cast<const uint8_t*>(TbHandleDeref(h));
  return {p, p + TbHandleSize(h)};
}
Handle HandleOf(const std::vector<uint8_t>& bytes) {
  Handle h = 0;
  EXPECT_EQ(TbHandleFromBytes(bytes.data(), &h, int32_t(bytes.size())), noErr);
  return h;
}
Handle LeadData() { return LoadField<Handle>(&gGeneratorSettings, kGeneratorLeadDataOffset); }
void AppendBE(std::vector<uint8_t>* out, uint32_t v, int32_t bytes) {
  for (int32_t i = bytes - 1; i >= 0; --i) out->push_back(uint8_t(v >> (8 * i)));
}

class GeneratorBlock : public testing::Test {
 protected:
  void SetUp() override { gGeneratorSettings = GeneratorSettings{}; }
  void TearDown() override { ReleaseGeneratorTestRecord(); }
};

TEST_F(GeneratorBlock, TheRecordAndItsNestedBlocksComeBackAsWritten) {
  FillGeneratorTestRecord();
  StoreField<Handle>(&gGeneratorSettings, kGeneratorLeadDataOffset, HandleOf({1, 2, 3}));
  gGeneratorSettings.musicCode = HandleOf({9, 8, 7, 6, 5});
  const GeneratorSettings written = gGeneratorSettings;
  const Handle block = WriteGeneratorBlock(true);
  ASSERT_NE(block, 0);
  const std::vector<uint8_t> bytes = BytesOf(block);
  TbHandleDispose(block);
  // The file's layout: the record's length, its fields big-endian, then
  // the lead data and the music code, each with its length.
  std::vector<uint8_t> head;
  AppendBE(&head, kGeneratorSettingsSize, 4);
  ASSERT_EQ(bytes.size(), 4u + kGeneratorSettingsSize + 4 + 3 + 4 + 5);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
  EXPECT_EQ(ReadBE16(bytes.data() + 4), kGeneratorSettingsVersion);
  EXPECT_EQ(ReadBE16(bytes.data() + 4 + 2), 40);
  EXPECT_EQ(ReadBE32(bytes.data() + 4 + 10), 0x0001F00Fu);
  EXPECT_EQ(ReadBE32(bytes.data() + 4 + 210), 0x00012345u);
  EXPECT_EQ(ReadBE16(bytes.data() + 4 + 208), 0x0104);
  const size_t nested = 4 + kGeneratorSettingsSize;
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + nested, bytes.end()),
            (std::vector<uint8_t>{0, 0, 0, 3, 1, 2, 3, 0, 0, 0, 5, 9, 8, 7, 6, 5}));

  ReleaseGeneratorTestRecord();
  ASSERT_EQ(ReadGeneratorBlock(bytes.data(), int32_t(bytes.size())), noErr);
  EXPECT_EQ(BytesOf(LeadData()), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(BytesOf(gGeneratorSettings.musicCode), (std::vector<uint8_t>{9, 8, 7, 6, 5}));
  // Every field but the handles as written.
  GeneratorSettings read = gGeneratorSettings;
  GeneratorSettings expected = written;
  StoreField<Handle>(&read, kGeneratorLeadDataOffset, Handle(0));
  StoreField<Handle>(&expected, kGeneratorLeadDataOffset, Handle(0));
  read.musicCode = expected.musicCode = 0;
  EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0);
}

TEST_F(GeneratorBlock, AnOlderShortRecordIsReadPaddedAndBroughtToTheCurrentVersion) {
  // Version 279, 222 bytes, never initialised, no nested blocks.
  std::vector<uint8_t> bytes;
  AppendBE(&bytes, 222, 4);
  std::vector<uint8_t> record(222, 0);
  record[0] = 279 >> 8;
  record[1] = 279 & 0xFF;
  record[26] = 36;
  record[27] = 96;
  bytes.insert(bytes.end(), record.begin(), record.end());
  ASSERT_EQ(ReadGeneratorBlock(bytes.data(), int32_t(bytes.size())), noErr);
  EXPECT_EQ(gGeneratorSettings.version, kGeneratorSettingsVersion);
  EXPECT_EQ(gGeneratorSettings.flags41 & 0x30, 0x30) << "initialised";
  EXPECT_EQ(gGeneratorSettings.lengthWeights[0], 10);
  EXPECT_EQ(gGeneratorSettings.chordInsertLow, 36) << "the insert range, as +177 was 0";
  EXPECT_EQ(gGeneratorSettings.chordInsertHigh, 96);
  EXPECT_EQ(LeadData(), 0);
  EXPECT_EQ(gGeneratorSettings.musicCode, 0);
}

TEST_F(GeneratorBlock, ABlockWhoseCountsRunPastItsEndIsRefusedAndTheRecordStays) {
  FillGeneratorTestRecord();
  StoreField<Handle>(&gGeneratorSettings, kGeneratorLeadDataOffset, HandleOf({1, 2, 3}));
  const Handle block = WriteGeneratorBlock(true);
  const std::vector<uint8_t> good = BytesOf(block);
  TbHandleDispose(block);
  const GeneratorSettings before = gGeneratorSettings;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> recordTooLong = good;
  recordTooLong[0] = 0x7F;
  std::vector<uint8_t> nestedTooLong = good;
  nestedTooLong[4 + kGeneratorSettingsSize + 3] = 200;
  std::vector<uint8_t> nestedCut(good.begin(), good.begin() + 4 + kGeneratorSettingsSize + 2);
  for (const Case& c : {Case{"no length", {0, 0}}, Case{"record past the end", recordTooLong},
                        Case{"lead data past the end", nestedTooLong}, Case{"lead data's length cut", nestedCut},
                        Case{"a record of one byte", {0, 0, 0, 1, 5}}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadGeneratorBlock(c.bytes.data(), int32_t(c.bytes.size())), kErrRecordBadSize);
    EXPECT_EQ(std::memcmp(&gGeneratorSettings, &before, sizeof before), 0);
  }
}

// The block in a whole song document, through the hooks the program wires.
class GeneratorDocument : public DocumentSong {
 protected:
  void SetUp() override {
    DocumentSong::SetUp();
    saved_ = gGenerators;
    gGenerators.BuildGeneratorBlock = BuildGeneratorBlock;
    gGenerators.TakeGeneratorBlock = TakeGeneratorBlock;
  }
  void TearDown() override {
    gGenerators = saved_;
    ReleaseGeneratorTestRecord();
    DocumentSong::TearDown();
  }
  GeneratorHooks saved_{};
};

TEST_F(GeneratorDocument, TheWorkingSettingsTravelWithTheSongAndTwoWritesGiveTheSameBytes) {
  BuildSong();
  FillGeneratorTestRecord();
  gGeneratorSettings.musicCode = HandleOf({4, 5, 6});
  const std::string folder = MakeTestFolder("generator_block");
  ASSERT_EQ(WriteTo(folder + "/first.bysq"), noErr);
  ReleaseGeneratorTestRecord();

  ReadFrom(folder + "/first.bysq");
  EXPECT_TRUE(Messages().empty()) << Messages()[0];
  EXPECT_EQ(int32_t{gGeneratorSettings.densityFrom}, 40);
  EXPECT_EQ(uint32_t{gGeneratorSettings.enabledAlgorithms}, 0x0001F00Fu);
  EXPECT_EQ(gGeneratorSettings.velocityLow, 50);
  EXPECT_EQ(gGeneratorSettings.velocityHigh, 110);
  ASSERT_NE(Handle{gGeneratorSettings.musicCode}, 0u);
  EXPECT_EQ(BytesOf(gGeneratorSettings.musicCode), (std::vector<uint8_t>{4, 5, 6}));
  EXPECT_EQ(gDocHeader.generatorSlot.presence, 0) << "the block was taken";

  ASSERT_EQ(WriteTo(folder + "/second.bysq"), noErr);
  EXPECT_EQ(FileBytes(folder + "/first.bysq"), FileBytes(folder + "/second.bysq"));
}

// A track's own record as the song file carries it, built here from the
// record's layout: its count, the record big-endian (version at 0, the
// density from at 2, the lead-data word at 86, the link flag at 206, the
// range start at 210, the music-code word at 320), then the nested blocks
// the two words announce.
std::vector<uint8_t> TrackRecordBytes(uint8_t link, const std::vector<uint8_t>& lead,
                                      const std::vector<uint8_t>& music) {
  std::vector<uint8_t> record(kGeneratorSettingsSize, 0);
  WriteBE16(record.data(), kGeneratorSettingsVersion);
  WriteBE16(record.data() + 2, 33);
  WriteBE32(record.data() + 86, lead.empty() ? 0 : 1);
  record[206] = link;
  WriteBE32(record.data() + 210, 0x01020304);
  WriteBE32(record.data() + 320, music.empty() ? 0 : 1);
  std::vector<uint8_t> out;
  AppendBE(&out, uint32_t(record.size()), 4);
  out.insert(out.end(), record.begin(), record.end());
  for (const std::vector<uint8_t>* nested : {&lead, &music}) {
    if (nested->empty()) continue;
    AppendBE(&out, uint32_t(nested->size()), 4);
    out.insert(out.end(), nested->begin(), nested->end());
  }
  return out;
}

// The generator list a track's events are, as the test sets it for the
// document writer to ask.
Handle gListShown = 0;
int32_t gPartShown = 0;
int32_t PartShown(Handle list) { return list != 0 && list == gListShown ? gPartShown : 0; }

// A track's own record goes into the song file with the music-code word
// saying which generator list the track shows; a record without music code
// then gets an empty block so the word still matches what follows. The
// track's own bytes are left as they were, and a record too old to hold the
// word (or a track showing no generator list) is written as carried.
TEST_F(GeneratorDocument, ATracksRecordTellsTheFileWhichGeneratorListTheTrackShows) {
  gGenerators.FindGeneratorPartIndex = PartShown;
  struct Case {
    const char* what;
    std::vector<uint8_t> carried;
    int32_t part;
    std::vector<uint8_t> written;
  };
  BuildSong();
  const std::vector<uint8_t> noMusic = TrackRecordBytes(0, {4, 5}, {});
  std::vector<uint8_t> noMusicAsPart3 = noMusic;
  WriteBE32(noMusicAsPart3.data() + 4 + 320, 3);
  noMusicAsPart3.insert(noMusicAsPart3.end(), {0, 0, 0, 0});
  const std::vector<uint8_t> withMusic = TrackRecordBytes(1, {}, {7, 7});
  std::vector<uint8_t> withMusicAsSource = withMusic;
  WriteBE32(withMusicAsSource.data() + 4 + 320, 0xFFFFFFFF);
  // An older record of 222 bytes ends before the word.
  std::vector<uint8_t> older;
  AppendBE(&older, 222, 4);
  older.resize(4 + 222, 0);
  WriteBE16(older.data() + 4, 279);
  WriteBE16(older.data() + 4 + 2, 33);
  for (const Case& c : {Case{"part 3, no music code", noMusic, 3, noMusicAsPart3},
                        Case{"the source, with music code", withMusic, -1, withMusicAsSource},
                        Case{"no generator list", withMusic, 0, withMusic},
                        Case{"an older record", older, 5, older}}) {
    SCOPED_TRACE(c.what);
    // Each case starts from the song the one before read back.
    SelectSectionByIndex(0);
    Track* track = TrackAt(0);
    if (track->generatorSettings != 0) TbHandleDispose(track->generatorSettings);
    track->generatorSettings = HandleOf(c.carried);
    gListShown = track->eventList;
    gPartShown = c.part;
    const std::string folder = MakeTestFolder("generator_part_index");
    ASSERT_EQ(WriteTo(folder + "/song.bysq"), noErr);
    EXPECT_EQ(BytesOf(track->generatorSettings), c.carried) << "the track's bytes are restored";

    ReadFrom(folder + "/song.bysq");
    ASSERT_TRUE(Messages().empty()) << Messages()[0];
    SelectSectionByIndex(0);
    track = TrackAt(0);
    ASSERT_NE(track->generatorSettings, 0);
    EXPECT_EQ(BytesOf(track->generatorSettings), c.written);
    // What follows the track's record is read in step: the next track
    // reads whole, and the record loads with its own nested blocks.
    EXPECT_EQ(std::memcmp(TrackAt(1)->name, "Bass", 4), 0);
    SetCurrentTrackIndex(0);
    ASSERT_EQ(SyncTrackGeneratorSettings(true), noErr);
    EXPECT_EQ(int32_t(gGeneratorSettings.densityFrom), 33);
    if (c.carried == withMusic) {
      EXPECT_EQ(BytesOf(gGeneratorSettings.musicCode), (std::vector<uint8_t>{7, 7}));
    } else {
      EXPECT_EQ(Handle(gGeneratorSettings.musicCode), Handle(0));
    }
    if (c.carried == noMusic) EXPECT_EQ(BytesOf(LeadData()), (std::vector<uint8_t>{4, 5}));
    ReleaseGeneratorTestRecord();
  }
}

class TrackSettings : public GeneratorBlock {
 protected:
  void SetUp() override {
    GeneratorBlock::SetUp();
    saved_ = gCurrentTrack;
    gCurrentTrack = &track_;
  }
  void TearDown() override {
    if (track_.generatorSettings != 0) TbHandleDispose(track_.generatorSettings);
    gCurrentTrack = saved_;
    GeneratorBlock::TearDown();
  }
  Track track_{};
  Track* saved_ = nullptr;
};

TEST_F(TrackSettings, StoringWritesTheWorkingRecordInTheFileFormKeepingTheTracksMusicCode) {
  FillGeneratorTestRecord();
  gGeneratorSettings.linkFlag = 1;
  const Handle lead = HandleOf({1, 2, 3});
  StoreField<Handle>(&gGeneratorSettings, kGeneratorLeadDataOffset, lead);
  gGeneratorSettings.musicCode = HandleOf({9, 8});

  // A track without a record gets the working one, not linked.
  ASSERT_EQ(SyncTrackGeneratorSettings(false), noErr);
  ASSERT_NE(track_.generatorSettings, 0);
  std::vector<uint8_t> bytes = BytesOf(track_.generatorSettings);
  ASSERT_EQ(bytes.size(), size_t(4 + kGeneratorSettingsSize + 4 + 3 + 4 + 2));
  EXPECT_EQ(ReadBE32(bytes.data()), uint32_t(kGeneratorSettingsSize));
  const uint8_t* record = bytes.data() + 4;
  EXPECT_EQ(ReadBE16(record), kGeneratorSettingsVersion);
  EXPECT_EQ(ReadBE16(record + 2), 40);
  EXPECT_EQ(record[206], 0) << "the new record is not linked";
  EXPECT_EQ(ReadBE32(record + 210), 0x00012345u);
  EXPECT_NE(ReadBE32(record + 86), 0u);
  EXPECT_NE(ReadBE32(record + 320), 0u);
  const std::vector<uint8_t> nested(bytes.begin() + 4 + kGeneratorSettingsSize, bytes.end());
  EXPECT_EQ(nested, (std::vector<uint8_t>{0, 0, 0, 3, 1, 2, 3, 0, 0, 0, 2, 9, 8}));
  EXPECT_EQ(int32_t(gGeneratorSettings.linkFlag), 1) << "the working record keeps its flag";
  EXPECT_EQ(LeadData(), lead) << "the working record keeps its own lead data";

  // A track with a record keeps its own music code and takes the rest.
  TbHandleDispose(track_.generatorSettings);
  track_.generatorSettings = HandleOf(TrackRecordBytes(0, {5, 5}, {7, 7, 7}));
  ASSERT_EQ(SyncTrackGeneratorSettings(false), noErr);
  bytes = BytesOf(track_.generatorSettings);
  ASSERT_EQ(bytes.size(), size_t(4 + kGeneratorSettingsSize + 4 + 3 + 4 + 3));
  EXPECT_EQ(bytes[4 + 206], 1) << "the working record's link flag";
  EXPECT_EQ(ReadBE16(bytes.data() + 4 + 2), 40);
  const std::vector<uint8_t> kept(bytes.begin() + 4 + kGeneratorSettingsSize, bytes.end());
  EXPECT_EQ(kept, (std::vector<uint8_t>{0, 0, 0, 3, 1, 2, 3, 0, 0, 0, 3, 7, 7, 7}));

  // What was stored loads back as the working record.
  ReleaseGeneratorTestRecord();
  ASSERT_EQ(SyncTrackGeneratorSettings(true), noErr);
  EXPECT_EQ(int32_t(gGeneratorSettings.densityFrom), 40);
  EXPECT_EQ(int32_t(gGeneratorSettings.rangeStart), 0x00012345);
  EXPECT_EQ(int32_t(gGeneratorSettings.linkFlag), 1);
  EXPECT_EQ(BytesOf(LeadData()), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(BytesOf(gGeneratorSettings.musicCode), (std::vector<uint8_t>{7, 7, 7}));
}

TEST_F(TrackSettings, LoadingReadsTheTracksBytesAndLeavesThemAsTheyWere) {
  const std::vector<uint8_t> carried = TrackRecordBytes(1, {4, 5}, {});
  track_.generatorSettings = HandleOf(carried);
  ASSERT_EQ(SyncTrackGeneratorSettings(true), noErr);
  EXPECT_EQ(int32_t(gGeneratorSettings.densityFrom), 33);
  EXPECT_EQ(int32_t(gGeneratorSettings.rangeStart), 0x01020304);
  EXPECT_EQ(int32_t(gGeneratorSettings.linkFlag), 1);
  EXPECT_EQ(BytesOf(LeadData()), (std::vector<uint8_t>{4, 5}));
  EXPECT_EQ(Handle(gGeneratorSettings.musicCode), Handle(0));
  EXPECT_EQ(BytesOf(track_.generatorSettings), carried) << "the file's bytes stay as they were";

  // A track without a record unlinks the working one.
  TbHandleDispose(track_.generatorSettings);
  track_.generatorSettings = 0;
  ASSERT_EQ(SyncTrackGeneratorSettings(true), noErr);
  EXPECT_EQ(int32_t(gGeneratorSettings.linkFlag), 0);
  EXPECT_EQ(int32_t(gGeneratorSettings.densityFrom), 33) << "the rest stays";
}

TEST_F(TrackSettings, ADamagedTrackRecordIsRefusedAndNothingChanges) {
  // The lead-data word announces a block whose count runs past the end.
  std::vector<uint8_t> damaged = TrackRecordBytes(1, {4, 5}, {});
  WriteBE32(damaged.data() + 4 + kGeneratorSettingsSize, 100);
  track_.generatorSettings = HandleOf(damaged);
  FillGeneratorTestRecord();
  const GeneratorSettings before = gGeneratorSettings;
  EXPECT_EQ(SyncTrackGeneratorSettings(true), kErrRecordBadSize);
  EXPECT_EQ(std::memcmp(&gGeneratorSettings, &before, sizeof before), 0);
  EXPECT_EQ(SyncTrackGeneratorSettings(false), kErrRecordBadSize);
  EXPECT_EQ(BytesOf(track_.generatorSettings), damaged);
}

}  // namespace
