// Region table edits against a model of the timeline kept in the test: every
// frame of the files holds a value of its own, so the samples read back
// through the edited table show which frame of which file (or silence) lies
// at each place.
#include "audiofiles/region_editing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audiofiles/audio_positions.h"
#include "audiofiles/audio_regions.h"
#include "audiofiles/region_reading.h"
#include "audiofiles/region_trim.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/region_table.h"
#include "model/undo_exchange.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "model/undo_wrappers.h"
#include "docs/document_save_state.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/support/song_support.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kFileFrames = 400;
constexpr int kFirstRegion = 100;  // frames of file A from its first
constexpr int kRegionEditGap = 50;
constexpr int kSecondOffset = 120;  // file A's frame where the second region starts
constexpr int kSecondRegion = 80;
constexpr int kSourceValueBase = 20000;
constexpr float kRegionEditRate = 44100.0f;

using RegionTimeline = std::vector<int>;

// Frame f of file A holds f + 1, frame f of file B kSourceValueBase + f.
std::vector<int> RegionFileValues(int base) {
  std::vector<int> values(kFileFrames);
  for (int f = 0; f < kFileFrames; ++f) values[size_t(f)] = base + f;
  return values;
}

class RegionEditing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(MakeTempoSong(), Handle(0));
    fileA_ = EnterTestAudioFile("region_edit_a", BigEndian16(RegionFileValues(1)), &pathA_);
    fileB_ = EnterTestAudioFile("region_edit_b", BigEndian16(RegionFileValues(kSourceValueBase)), &pathB_);
    const Handle table = NewTestRegionTable({{fileA_, 0, kFirstRegion, false},
                                             {0, 0, kRegionEditGap, true},
                                             {fileA_, kSecondOffset * 2, kSecondRegion, false}},
                                            1, 16, kRegionEditRate);
    channel_ = NewTestAudioData(table, FourCC("twos"), 1, 16, kRegionEditRate);
    for (int f = 0; f < kFirstRegion; ++f) model_.push_back(f + 1);
    model_.resize(kFirstRegion + kRegionEditGap, 0);
    for (int f = 0; f < kSecondRegion; ++f) model_.push_back(kSecondOffset + f + 1);
  }

  void TearDown() override {
    if (Handle table = Table()) TbHandleDispose(table);
    TbHandleDispose(channel_);
    ReleaseTestAudioFiles();
    DisposeEverySection();
  }

  Handle Table() const { return AudioChannelDataOf(channel_)->regions; }

  static int64_t Frames(Handle table) {
    int64_t total = 0;
    for (int32_t i = 0; i < RegionCount(table); ++i)
      total += int64_t(static_cast<const AudioRegion*>(TbHandleDeref(table))[i].length);
    return total;
  }

  // The table's frames read back as values (0 for silence), checked to keep
  // the rules of a song's tables.
  static RegionTimeline Read(Handle table) {
    EXPECT_EQ(CheckRegionTable(table, gAudioFileCount, RegionTableUse::kEdited), RegionFault::kNone);
    const auto frames = int32_t(Frames(table));
    std::vector<uint8_t> bytes(size_t(frames) * 2);
    if (frames > 0) EXPECT_EQ(ReadRegionTableRange(bytes.data(), table, 0, frames, int32_t(bytes.size())), noErr);
    RegionTimeline values(static_cast<size_t>(frames));
    for (size_t i = 0; i < values.size(); ++i) values[i] = int16_t(uint16_t(bytes[2 * i] << 8 | bytes[2 * i + 1]));
    return values;
  }

  // What the table reads as once trailing silence is dropped, as a merged
  // table drops its trailing gaps.
  static RegionTimeline Trimmed(RegionTimeline t) {
    while (!t.empty() && t.back() == 0) t.pop_back();
    return t;
  }

  uint16_t fileA_ = 0, fileB_ = 0;
  std::string pathA_, pathB_;
  Handle channel_ = 0;
  RegionTimeline model_;
};

struct RegionRangeCase {
  const char* name;
  int64_t start, end;
};

// Inside a region, across region, gap and region, on record edges, to the
// end and past it, and empty.
const RegionRangeCase kRegionRanges[] = {
    {"inside the first region", 10, 30},
    {"region, gap and region", 90, 170},
    {"exactly the gap", kFirstRegion, kFirstRegion + kRegionEditGap},
    {"from the start", 0, 40},
    {"to the end", 200, kFirstRegion + kRegionEditGap + kSecondRegion},
    {"past the end", 200, 900},
    {"empty", 60, 60},
};

TEST_F(RegionEditing, CutRemovesOrBlanksExactlyTheRange) {
  for (const bool remove : {true, false}) {
    for (const RegionRangeCase& c : kRegionRanges) {
      SCOPED_TRACE(std::string(c.name) + (remove ? " removed" : " blanked"));
      Handle table = 0;
      ASSERT_EQ(TbHandleDuplicate(Table(), &table), noErr);
      int16_t mode = remove ? 1 : 0;
      ASSERT_EQ(CutRegionRange(table, &mode, c.start, c.end), noErr);
      RegionTimeline expected = model_;
      const auto last = std::min<int64_t>(c.end, int64_t(expected.size()));
      if (remove) {
        expected.erase(expected.begin() + c.start, expected.begin() + last);
      } else {
        std::fill(expected.begin() + c.start, expected.begin() + last, 0);
      }
      table = CoalesceRegions(table, true);
      EXPECT_EQ(Read(table), Trimmed(expected));
      EXPECT_EQ(mode, remove ? 1 : 0);
      if (table != 0) TbHandleDispose(table);
    }
  }
}

TEST_F(RegionEditing, ACutAtOrPastTheEndChangesNothing) {
  const RegionTimeline before = Read(Table());
  int16_t mode = 0;
  EXPECT_EQ(CutRegionRange(Table(), &mode, int64_t(model_.size()), int64_t(model_.size()) + 10), noErr);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(Read(Table()), before);
  EXPECT_EQ(CutRegionRange(Table(), &mode, 30, 20), kErrParam);
  EXPECT_EQ(Read(Table()), before);
}

TEST_F(RegionEditing, AGapOpensTimeWhereItIsInserted) {
  const struct {
    int64_t at, frames;
  } cases[] = {{0, 7}, {37, 25}, {kFirstRegion, 3}, {kFirstRegion + 10, 9}, {229, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    Handle table = 0;
    ASSERT_EQ(TbHandleDuplicate(Table(), &table), noErr);
    ASSERT_EQ(InsertGapInRegions(table, c.at, c.at + c.frames), noErr);
    RegionTimeline expected = model_;
    expected.insert(expected.begin() + c.at, size_t(c.frames), 0);
    EXPECT_EQ(Read(table), expected);
    TbHandleDispose(table);
  }
  // At or past the end nothing is inserted.
  const RegionTimeline before = Read(Table());
  ASSERT_EQ(InsertGapInRegions(Table(), int64_t(model_.size()), int64_t(model_.size()) + 100), noErr);
  EXPECT_EQ(Read(Table()), before);
}

// A gap longer than a record holds is made of records of the largest
// length; one of exactly that length is one record.
TEST_F(RegionEditing, LongGapsAreStoredInPiecesARecordHolds) {
  for (const uint64_t frames : {kMaxRegionFrames + 1, kMaxRegionFrames}) {
    SCOPED_TRACE(frames);
    const Handle table = NewTestRegionTable({{fileA_, 0, kFirstRegion, false}}, 1, 16, kRegionEditRate);
    ASSERT_EQ(InsertGapInRegions(table, 40, 40 + int64_t(frames)), noErr);
    const auto* r = static_cast<const AudioRegion*>(TbHandleDeref(table));
    std::vector<uint64_t> lengths;
    for (int32_t i = 0; i < RegionCount(table); ++i) lengths.push_back(r[i].length);
    std::vector<uint64_t> expected = {40, kMaxRegionFrames};
    if (frames > kMaxRegionFrames) expected.push_back(frames - kMaxRegionFrames);
    expected.push_back(kFirstRegion - 40);
    EXPECT_EQ(lengths, expected);
    EXPECT_EQ(r[RegionCount(table) - 1].byteOffset, 40u * 2);
    EXPECT_EQ(CheckRegionTable(table, gAudioFileCount, RegionTableUse::kEdited), RegionFault::kNone);
    TbHandleDispose(table);
  }
}

// The source's frames take exactly the range's place: cut at its end, made
// up to it with silence, or reached through a gap past the track's end.
TEST_F(RegionEditing, APasteReplacesTheRangeAndNothingElse) {
  const struct {
    const char* name;
    int64_t start, end;
    int sourceFrames;
  } cases[] = {
      {"source longer than the range", 20, 60, 100},
      {"source shorter than the range", 90, 180, 30},
      {"over the gap only", kFirstRegion, kFirstRegion + kRegionEditGap, kRegionEditGap},
      {"past the track's end", 300, 340, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Handle original = 0;
    ASSERT_EQ(TbHandleDuplicate(Table(), &original), noErr);
    const Handle source = NewTestRegionTable({{fileB_, 10 * 2, uint64_t(c.sourceFrames), false}}, 1, 16, kRegionEditRate);
    ASSERT_EQ(PasteRegionsIntoChannel(channel_, 0, 1, nullptr, source, false, c.start, c.end, false), noErr);
    RegionTimeline expected = model_;
    expected.resize(std::max(expected.size(), size_t(c.end)), 0);
    for (int64_t f = c.start; f < c.end; ++f) {
      const int64_t n = f - c.start;
      expected[size_t(f)] = n < c.sourceFrames ? kSourceValueBase + 10 + int(n) : 0;
    }
    EXPECT_EQ(Read(Table()), Trimmed(expected));
    TbHandleDispose(source);
    TbHandleDispose(Table());
    AudioChannelDataOf(channel_)->regions = original;
  }
}

// A mix writes its file into the media folder, named after the current
// track, which holds the channel.
class PasteMixing : public RegionEditing {
 protected:
  void SetUp() override {
    RegionEditing::SetUp();
    folder_ = MakeTestFolder("paste_mix");
    gSaveSpec = SpecOfPath(folder_ + "/Song.bysq");
    gMediaFolderSpec = SpecOfPath(folder_);
    // The new file is named after the song when the track has no name.
    std::memcpy(savedName_, gDocumentName, sizeof savedName_);
    std::memcpy(gDocumentName, "\x04Song", 5);
    gCurrentTrack->audioData = channel_;
    bytesA_ = ReadFileBytes(pathA_);
    bytesB_ = ReadFileBytes(pathB_);
  }
  void TearDown() override {
    gCrossfadeSettings = CrossfadeSettings{};
    if (gCurrentTrack != nullptr) gCurrentTrack->audioData = 0;
    gSaveSpec = FileSpec{};
    gMediaFolderSpec = FileSpec{};
    std::memcpy(gDocumentName, savedName_, sizeof savedName_);
    RegionEditing::TearDown();
  }
  void ExpectSourceFilesUnchanged() {
    EXPECT_EQ(ReadFileBytes(pathA_), bytesA_);
    EXPECT_EQ(ReadFileBytes(pathB_), bytesB_);
  }
  std::string folder_, bytesA_, bytesB_;
  Str255 savedName_ = {};
};

TEST_F(PasteMixing, MixingSilenceChangesNothingAndOverAGapThereIsNothingToMixWith) {
  const RegionTimeline before = Read(Table());
  const Handle silence = NewTestRegionTable({{0, 0, 30, true}}, 1, 16, kRegionEditRate);
  EXPECT_EQ(PasteRegionsIntoChannel(channel_, 0, 1, nullptr, silence, true, 10, 40, false), noErr);
  EXPECT_EQ(Read(Table()), before);
  const Handle audio = NewTestRegionTable({{fileB_, 0, 30, false}}, 1, 16, kRegionEditRate);
  EXPECT_EQ(PasteRegionsIntoChannel(channel_, 0, 1, nullptr, audio, true, kFirstRegion + 5, kFirstRegion + 35, false),
            noErr);
  RegionTimeline expected = model_;
  for (int f = 0; f < 30; ++f) expected[size_t(kFirstRegion + 5 + f)] = kSourceValueBase + f;
  EXPECT_EQ(Read(Table()), expected);
  TbHandleDispose(silence);
  TbHandleDispose(audio);
}

// The pasted frames are added to the audio there, frame by frame, over a
// region, the gap and the next region; the rest of the range and the
// track after it keep their audio; the files named before are never
// written.
TEST_F(PasteMixing, APastedSourceIsAddedToTheAudioThere) {
  const struct {
    const char* name;
    int64_t start, end;
    int sourceFrames;
  } cases[] = {
      {"source shorter than the range, over region, gap and region", 60, 220, 130},
      {"source longer than the range", 20, 60, 100},
      {"range past the track's end", 200, 300, 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Handle original = 0;
    ASSERT_EQ(TbHandleDuplicate(Table(), &original), noErr);
    const Handle source =
        NewTestRegionTable({{fileB_, 10 * 2, uint64_t(c.sourceFrames), false}}, 1, 16, kRegionEditRate);
    ASSERT_EQ(PasteRegionsIntoChannel(channel_, 0, 1, nullptr, source, true, c.start, c.end, false), noErr);
    RegionTimeline expected = model_;
    expected.resize(std::max(expected.size(), size_t(c.end)), 0);
    for (int64_t f = c.start; f < c.end && f - c.start < c.sourceFrames; ++f)
      expected[size_t(f)] += kSourceValueBase + 10 + int(f - c.start);
    EXPECT_EQ(Trimmed(Read(Table())), Trimmed(expected));
    ExpectSourceFilesUnchanged();
    TbHandleDispose(source);
    TbHandleDispose(Table());
    AudioChannelDataOf(channel_)->regions = original;
  }
}

// Sums past full scale are held there: file B mixed over itself.
TEST_F(PasteMixing, SumsAreHeldAtFullScale) {
  const Handle source = NewTestRegionTable({{fileB_, 0, 40, false}}, 1, 16, kRegionEditRate);
  ASSERT_EQ(PasteRegionsIntoChannel(channel_, 0, 1, nullptr, source, false, 10, 50, false), noErr);
  ASSERT_EQ(PasteRegionsIntoChannel(channel_, 0, 1, nullptr, source, true, 10, 50, false), noErr);
  RegionTimeline expected = model_;
  for (int f = 0; f < 40; ++f) expected[size_t(10 + f)] = std::min(2 * (kSourceValueBase + f), 32767);
  EXPECT_EQ(Read(Table()), expected);
  TbHandleDispose(source);
}

// With the crossfade the audio there fades out while the pasted fades in,
// over the pasted frames, along m^k or 1 - (1 - m)^k.
TEST_F(PasteMixing, ACrossfadeFollowsItsCurves) {
  const int frames = 90;
  const int64_t start = 50;
  const struct {
    bool outMirrored, inMirrored;
    double outExponent, inExponent;
  } cases[] = {{false, false, 1.0, 1.0}, {true, false, 2.0, 3.0}, {false, true, 0.5, 2.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outExponent);
    gCrossfadeSettings = CrossfadeSettings{c.outMirrored, c.inMirrored, c.outExponent, c.inExponent};
    Handle original = 0;
    ASSERT_EQ(TbHandleDuplicate(Table(), &original), noErr);
    const Handle source = NewTestRegionTable({{fileB_, 0, uint64_t(frames), false}}, 1, 16, kRegionEditRate);
    PasteMixOptions options;
    options.crossfade = true;
    ASSERT_EQ(PasteRegionsIntoChannel(channel_, 0, 1, &options, source, true, start, start + frames, false), noErr);
    const auto gain = [](bool mirrored, double k, double m) {
      return mirrored ? 1 - std::pow(1 - m, k) : std::pow(m, k);
    };
    RegionTimeline expected = model_;
    for (int p = 0; p < frames; ++p) {
      const double fadingOut = 1.0 - double(p) / frames, fadingIn = double(p) / frames;
      const double d = model_[size_t(start + p)] * gain(c.outMirrored, c.outExponent, fadingOut);
      const double s = (kSourceValueBase + p) * gain(c.inMirrored, c.inExponent, fadingIn);
      expected[size_t(start + p)] = int(std::trunc(d + s));
    }
    const RegionTimeline actual = Read(Table());
    ASSERT_EQ(actual.size(), expected.size());
    // The test's straight line is computed in another order: a sum may
    // land a hair either side of an integer before it is cut.
    for (size_t f = 0; f < actual.size(); ++f) EXPECT_NEAR(actual[f], expected[f], 1) << "frame " << f;
    TbHandleDispose(source);
    TbHandleDispose(Table());
    AudioChannelDataOf(channel_)->regions = original;
  }
}

// The modulate mode scales the pasted audio by a quarter of the logarithm
// of the audio there and mutes it where that audio turns sign.
TEST_F(PasteMixing, ModulateScalesByTheLogarithmOfTheAudioThere) {
  const Handle source = NewTestRegionTable({{fileB_, 0, 60, false}}, 1, 16, kRegionEditRate);
  PasteMixOptions options;
  options.modulate = true;
  ASSERT_EQ(PasteRegionsIntoChannel(channel_, 0, 1, &options, source, true, 20, 80, false), noErr);
  RegionTimeline expected = model_;
  for (int f = 0; f < 60; ++f) {
    const double d = model_[size_t(20 + f)];  // positive throughout: no sign change
    expected[size_t(20 + f)] = int(std::trunc((kSourceValueBase + f) * std::log10(d) * 0.25));
  }
  EXPECT_EQ(Read(Table()), expected);
  TbHandleDispose(source);
}

// A mix is one undo step of its command: Undo gives back the audio before
// it, Redo the mixed audio.
TEST_F(PasteMixing, AMixIsOneUndoStep) {
  ASSERT_NO_FATAL_FAILURE(MakeCurrentSectionUndoable(4));
  const auto table = [] {
    SetCurrentTrackIndex(0);
    return AudioChannelDataOf(gCurrentTrack->audioData)->regions;
  };
  const RegionTimeline before = Read(table());
  static Handle source;
  source = NewTestRegionTable({{fileB_, 0, 70, false}}, 1, 16, kRegionEditRate);
  static OSErr status;
  status = kErrParam;
  ASSERT_EQ(RunUndoableCurrentTrack([] {
              SetCurrentUndoKind(kUndoKindMixAudio);
              status = PlaceRegionsIntoTrack(source, 0, true, 0, 0, 70, kRegionEditRate);
            }),
            1);
  ASSERT_EQ(status, noErr);
  RegionTimeline expected = model_;
  for (int f = 0; f < 70; ++f) expected[size_t(f)] += kSourceValueBase + f;
  const RegionTimeline mixed = Read(table());
  EXPECT_EQ(mixed, expected);
  ASSERT_TRUE(CanUndo());
  UndoLastStep();
  EXPECT_EQ(Read(table()), before);
  ASSERT_TRUE(CanRedo());
  RedoNextStep();
  EXPECT_EQ(Read(table()), mixed);
  ExpectSourceFilesUnchanged();
  DropUndoRecords(1, false);
  for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
  TbHandleDispose(source);
  channel_ = gCurrentTrack->audioData;
}

// A float track: sums reach full scale at 1.0 (an integer track's top,
// one step below, would turn every positive float sum to 0).
TEST_F(PasteMixing, FloatSumsKeepTheirValue) {
  const auto floats = [](const std::vector<float>& values) {
    std::string bytes;
    for (float v : values) {
      uint32_t word = 0;
      std::memcpy(&word, &v, 4);
      for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(char(uint8_t(word >> shift)));
    }
    return bytes;
  };
  std::vector<float> there, pasted;
  for (int f = 0; f < 50; ++f) {
    there.push_back(0.01f * float(f) - 0.2f);
    pasted.push_back(0.9f - 0.005f * float(f));
  }
  const uint16_t a = EnterTestAudioFile("paste_mix_float_a", floats(there));
  const uint16_t b = EnterTestAudioFile("paste_mix_float_b", floats(pasted));
  const Handle table = NewTestRegionTable({{a, 0, 50, false}}, 1, 32, kRegionEditRate);
  const Handle floatChannel = NewTestAudioData(table, FourCC("fl32"), 1, 32, kRegionEditRate);
  gCurrentTrack->audioData = floatChannel;
  const Handle source = NewTestRegionTable({{b, 0, 50, false}}, 1, 32, kRegionEditRate);
  ASSERT_EQ(PasteRegionsIntoChannel(floatChannel, 0, 1, nullptr, source, true, 0, 50, false), noErr);
  std::vector<uint8_t> bytes(50 * 4);
  ASSERT_EQ(ReadRegionTableRange(bytes.data(), AudioChannelDataOf(floatChannel)->regions, 0, 50, 200), noErr);
  for (int f = 0; f < 50; ++f) {
    const uint32_t word = uint32_t(bytes[4 * f]) << 24 | uint32_t(bytes[4 * f + 1]) << 16 |
                          uint32_t(bytes[4 * f + 2]) << 8 | bytes[4 * f + 3];
    float value = 0;
    std::memcpy(&value, &word, 4);
    EXPECT_NEAR(value, std::min(1.0f, there[size_t(f)] + pasted[size_t(f)]), 1e-6) << f;
  }
  gCurrentTrack->audioData = channel_;
  TbHandleDispose(source);
  TbHandleDispose(AudioChannelDataOf(floatChannel)->regions);
  TbHandleDispose(floatChannel);
}

TEST_F(RegionEditing, DeletingAChannelsRangeKeepsTheTableSound) {
  ASSERT_EQ(DeleteChannelAudioRange(channel_, 0, 0, 90, 170, 1, false), noErr);
  RegionTimeline expected = model_;
  expected.erase(expected.begin() + 90, expected.begin() + 170);
  EXPECT_EQ(Read(Table()), expected);
  // Everything removed: the channel keeps no table.
  ASSERT_EQ(DeleteChannelAudioRange(channel_, 0, 0, 0, 10000, 1, false), noErr);
  EXPECT_EQ(Table(), Handle(0));
}

// The region after the gap, as the current track's: its file holds
// kFileFrames frames, of which it plays kSecondRegion from kSecondOffset.
class RegionTrimming : public RegionEditing {
 protected:
  void SetUp() override {
    RegionEditing::SetUp();
    AudioFileEntryAt(fileA_)->frames = kFileFrames;
    gCurrentTrack->audioData = channel_;
    second_ = static_cast<const AudioRegion*>(TbHandleDeref(Table()))[2];
  }
  void TearDown() override {
    if (gCurrentTrack != nullptr) gCurrentTrack->audioData = 0;
    RegionEditing::TearDown();
  }

  static constexpr int64_t kSecondStart = kFirstRegion + kRegionEditGap;
  AudioRegion second_ = {};
};

TEST_F(RegionTrimming, ADraggedEdgeStaysWithinTheFileAndTheTimeline) {
  const int64_t fileStart = kSecondStart - kSecondOffset;  // where the file's first frame would lie
  const struct {
    const char* name;
    RegionEdge edge;
    int64_t position;
    bool unbounded, changes;
    int64_t start, length, fileFrame;
  } cases[] = {
      {"right edge in", RegionEdge::kRight, kSecondStart + 50, false, true, kSecondStart, 50, kSecondOffset},
      {"right edge past the file's end", RegionEdge::kRight, 1000, false, true, kSecondStart,
       fileStart + kFileFrames - kSecondStart, kSecondOffset},
      {"right edge past it with Alt", RegionEdge::kRight, 1000, true, true, kSecondStart, 1000 - kSecondStart,
       kSecondOffset},
      {"left edge out", RegionEdge::kLeft, kSecondStart - 50, false, true, kSecondStart - 50, kSecondRegion + 50,
       kSecondOffset - 50},
      {"left edge before the file's first frame", RegionEdge::kLeft, 0, false, true, fileStart,
       kSecondRegion + kSecondOffset, 0},
      {"left edge in", RegionEdge::kLeft, kSecondStart + 30, false, true, kSecondStart + 30, kSecondRegion - 30,
       kSecondOffset + 30},
      {"released where pressed", RegionEdge::kRight, kSecondStart + kSecondRegion, false, false, 0, 0, 0},
      {"right edge over the left", RegionEdge::kRight, kSecondStart - 5, false, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RegionTrim trim;
    ASSERT_EQ(TrimOfDraggedEdge(2, second_, kSecondStart, c.edge, c.position, c.unbounded, &trim), c.changes);
    if (!c.changes) continue;
    EXPECT_EQ(trim.oldStart, kSecondStart);
    EXPECT_EQ(trim.oldEnd, kSecondStart + kSecondRegion);
    EXPECT_EQ(trim.newStart, c.start);
    EXPECT_EQ(trim.newLength, c.length);
    EXPECT_EQ(trim.byteOffset, uint32_t(c.fileFrame * 2));
  }
}

// The region's old span goes silent and the changed region plays at its
// new one; the first region stays.
TEST_F(RegionTrimming, ATrimMovesTheRegionAndItsPlaceInTheFile) {
  const struct {
    int64_t start, length, fileFrame;
  } cases[] = {{kSecondStart + 10, 60, kSecondOffset + 5}, {40, 30, 0}, {300, 100, 250}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    Handle original = 0;
    ASSERT_EQ(TbHandleDuplicate(Table(), &original), noErr);
    const RegionTrim trim{2, uint32_t(c.fileFrame * 2), kSecondStart, kSecondStart + kSecondRegion, c.start,
                          c.length};
    ASSERT_EQ(ApplyRegionTrim(trim, 0), noErr);
    RegionTimeline expected = model_;
    std::fill(expected.begin() + kSecondStart, expected.end(), 0);
    expected.resize(std::max(expected.size(), size_t(c.start + c.length)), 0);
    for (int64_t f = 0; f < c.length; ++f) expected[size_t(c.start + f)] = int(c.fileFrame + f + 1);
    EXPECT_EQ(Read(Table()), Trimmed(expected));
    TbHandleDispose(Table());
    AudioChannelDataOf(channel_)->regions = original;
  }
  // A gap (the Region Edit dialog opens on one too) moved later stays
  // silence: its new span goes silent and plays no file.
  {
    Handle original = 0;
    ASSERT_EQ(TbHandleDuplicate(Table(), &original), noErr);
    const int64_t shift = 20;
    ASSERT_EQ(ApplyRegionTrim(RegionTrim{1, 0, kFirstRegion, kSecondStart, kFirstRegion + shift, kRegionEditGap}, 0),
              noErr);
    RegionTimeline expected = model_;
    std::fill(expected.begin() + kFirstRegion, expected.begin() + kSecondStart + shift, 0);
    EXPECT_EQ(Read(Table()), Trimmed(expected));
    TbHandleDispose(Table());
    AudioChannelDataOf(channel_)->regions = original;
  }
  const RegionTimeline before = Read(Table());
  EXPECT_EQ(ApplyRegionTrim(RegionTrim{7, 0, 0, 1, 0, 1}, 0), kErrParam);
  EXPECT_EQ(ApplyRegionTrim(RegionTrim{2, 0, kSecondStart, kSecondStart + kSecondRegion, 0, 0}, 0), kErrParam);
  EXPECT_EQ(Read(Table()), before);
}

TEST_F(RegionTrimming, OneUndoStepBringsTheRegionBack) {
  ASSERT_NO_FATAL_FAILURE(MakeCurrentSectionUndoable(4));
  const RegionTimeline before = Read(gCurrentTrack->audioData != 0 ? AudioChannelDataOf(gCurrentTrack->audioData)->regions : 0);
  ASSERT_EQ(ApplyRegionTrim(RegionTrim{2, kSecondOffset * 2, kSecondStart, kSecondStart + kSecondRegion, 20, 40},
                            kUndoKindDrag),
            noErr);
  SetCurrentTrackIndex(0);
  const RegionTimeline trimmed = Read(AudioChannelDataOf(gCurrentTrack->audioData)->regions);
  ASSERT_NE(trimmed, before);
  ASSERT_TRUE(CanUndo());
  UndoLastStep();
  SetCurrentTrackIndex(0);
  EXPECT_EQ(Read(AudioChannelDataOf(gCurrentTrack->audioData)->regions), before);
  ASSERT_TRUE(CanRedo());
  RedoNextStep();
  SetCurrentTrackIndex(0);
  EXPECT_EQ(Read(AudioChannelDataOf(gCurrentTrack->audioData)->regions), trimmed);
  DropUndoRecords(1, false);
  for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
  // The song owns the track's audio data now, whichever copy it holds.
  channel_ = gCurrentTrack->audioData;
}

// A dropped edge is one Grow step: the region plays its new span, the edit
// range becomes that span, and undo brings the region back; an edge
// dropped where it was makes no step.
TEST_F(RegionTrimming, ADroppedEdgeIsOneUndoStepAndBecomesTheRange) {
  ASSERT_NO_FATAL_FAILURE(MakeCurrentSectionUndoable(4));
  const auto table = [] {
    SetCurrentTrackIndex(0);
    return AudioChannelDataOf(gCurrentTrack->audioData)->regions;
  };
  const RegionTimeline before = Read(table());
  const struct {
    const char* name;
    RegionEdge edge;
    int64_t position;
    bool unbounded;
    int64_t start, length, fileFrame;
  } cases[] = {
      {"right edge in", RegionEdge::kRight, kSecondStart + 30, false, kSecondStart, 30, kSecondOffset},
      {"right edge past the file with Alt", RegionEdge::kRight, kSecondStart + 300, true, kSecondStart, 300,
       kSecondOffset},
      {"left edge out", RegionEdge::kLeft, kSecondStart - 40, false, kSecondStart - 40, kSecondRegion + 40,
       kSecondOffset - 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(TrimRegionAtDroppedEdge(2, c.edge, c.position, c.unbounded), noErr);
    RegionTimeline expected = model_;
    std::fill(expected.begin() + kSecondStart, expected.end(), 0);
    expected.resize(std::max(expected.size(), size_t(c.start + c.length)), 0);
    // Past the file's end the region reads silence.
    for (int64_t f = 0; f < c.length && c.fileFrame + f < kFileFrames; ++f)
      expected[size_t(c.start + f)] = int(c.fileFrame + f + 1);
    EXPECT_EQ(Trimmed(Read(table())), Trimmed(expected));
    int64_t rangeStart = 0, rangeEnd = 0;
    GetSelectionSamplePositions(&rangeStart, &rangeEnd, kRegionEditRate);
    EXPECT_EQ(rangeStart, c.start);
    EXPECT_EQ(rangeEnd, c.start + c.length);
    ASSERT_TRUE(CanUndo());
    UndoLastStep();
    EXPECT_EQ(Read(table()), before);
  }
  DropUndoRecords(1, false);
  EXPECT_EQ(TrimRegionAtDroppedEdge(2, RegionEdge::kRight, kSecondStart + kSecondRegion, false), noErr);
  EXPECT_FALSE(CanUndo());
  EXPECT_EQ(Read(table()), before);
  EXPECT_EQ(TrimRegionAtDroppedEdge(3, RegionEdge::kRight, 10, false), kErrParam);
  for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
  channel_ = gCurrentTrack->audioData;
}

}  // namespace
