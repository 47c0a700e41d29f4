// The Region Edit dialog answered like a user, on a track whose table is a
// region of a file, a gap and a second region of the same file: every
// frame of the file holds a value of its own, so the samples read back
// through the edited table show which frame (or silence) lies where. The
// dialog shows the region's format and file; a typed length stops at the
// file's end; OK moves or trims the region as one undo step, renames it and
// marks it as a loop; OK without a new place makes no undo step; Cancel
// changes nothing.
#include "windows/region_edit_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audiofiles/audio_positions.h"
#include "audiofiles/region_reading.h"
#include "core/alias_records.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/region_table.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/support/song_support.h"
#include "tests/ui/dialog_fixture.h"

namespace {

constexpr int kDialogFileFrames = 400;
constexpr int kDialogFirstRegion = 100;
constexpr int kDialogGap = 50;
constexpr int kDialogSecondOffset = 120;  // the file's frame the second region starts at
constexpr int kDialogSecondRegion = 80;
constexpr int kDialogSecondStart = kDialogFirstRegion + kDialogGap;
constexpr int kDialogSecondIndex = 2;
constexpr float kDialogRate = 44100.0f;

using Samples = std::vector<int>;

class RegionEditDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WireUi();
    ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&program_, "region_edit_dialog"));
  }
  static void TearDownTestSuite() { CloseProgramResources(&program_); }

  void SetUp() override {
    ASSERT_NE(MakeTempoSong(), Handle(0));
    ASSERT_NO_FATAL_FAILURE(MakeCurrentSectionUndoable(4));

    std::vector<int> values(kDialogFileFrames);
    for (int f = 0; f < kDialogFileFrames; ++f) values[size_t(f)] = f + 1;
    file_ = EnterTestAudioFile("region_edit_dialog", BigEndian16(values), &path_);
    AudioFileEntry* entry = AudioFileEntryAt(file_);
    entry->frames = kDialogFileFrames;
    const FileSpec spec = SpecOfPath(path_);
    ASSERT_EQ(OpenFileWithShortPathRetry(&spec, &entry->alias), noErr);
    const Handle table = NewTestRegionTable({{file_, 0, kDialogFirstRegion, false},
                                             {0, 0, kDialogGap, true},
                                             {file_, kDialogSecondOffset * 2, kDialogSecondRegion, false}},
                                            1, 16, kDialogRate);
    gCurrentTrack->audioData = NewTestAudioData(table, FourCC("twos"), 1, 16, kDialogRate);
    frame_ = OpenDialogFrame();
  }

  void TearDown() override {
    CloseDialogFrame();
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    if (gCurrentTrack != nullptr && gCurrentTrack->audioData != 0) {
      TbHandleDispose(Table());
      TbHandleDispose(gCurrentTrack->audioData);
      gCurrentTrack->audioData = 0;
    }
    if (gAudioFiles != 0 && AudioFileEntryAt(file_)->alias != 0) TbHandleDispose(AudioFileEntryAt(file_)->alias);
    ReleaseTestAudioFiles();
    DisposeEverySection();
  }

  static Handle Table() {
    SetCurrentTrackIndex(0);
    return AudioChannelDataOf(gCurrentTrack->audioData)->regions;
  }
  static AudioRegion Region(int32_t index) { return static_cast<const AudioRegion*>(TbHandleDeref(Table()))[index]; }

  // The track's samples, trailing silence dropped as a merged table drops
  // its trailing gaps.
  static Samples Read() {
    const Handle table = Table();
    EXPECT_EQ(CheckRegionTable(table, gAudioFileCount, RegionTableUse::kEdited), RegionFault::kNone);
    int64_t frames = 0;
    for (int32_t i = 0; i < RegionCount(table); ++i) frames += int64_t(Region(i).length);
    std::vector<uint8_t> bytes(size_t(frames) * 2);
    if (frames > 0)
      EXPECT_EQ(ReadRegionTableRange(bytes.data(), table, 0, int32_t(frames), int32_t(bytes.size())), noErr);
    Samples values(size_t(frames), 0);
    for (size_t i = 0; i < values.size(); ++i) values[i] = int16_t(uint16_t(bytes[2 * i] << 8 | bytes[2 * i + 1]));
    while (!values.empty() && values.back() == 0) values.pop_back();
    return values;
  }

  // The samples with the second region played from `fileFrame` of its file
  // for `length` frames at `start`.
  static Samples Expected(int64_t start, int64_t length, int64_t fileFrame) {
    Samples values(size_t(std::max<int64_t>(kDialogSecondStart, start + length)), 0);
    for (int f = 0; f < kDialogFirstRegion; ++f) values[size_t(f)] = f + 1;
    for (int64_t f = 0; f < length; ++f) values[size_t(start + f)] = int(fileFrame + f + 1);
    while (!values.empty() && values.back() == 0) values.pop_back();
    return values;
  }

  struct Shown {
    std::string format, path, offset, frames, start, length;
    bool showFile = false;
  };
  // Types the texts in order, clicks, and presses `press`; what the
  // dialog showed when it opened and its fields just before the press.
  int32_t Run(int32_t index, const std::vector<std::pair<int32_t, std::string>>& typed, std::vector<int32_t> clicks,
              int32_t press, Shown* opened = nullptr, Shown* pressed = nullptr) {
    auto read = [](HWND dialog, Shown* shown) {
      if (shown == nullptr) return;
      shown->format = DialogText(dialog, kRegionInfoItem);
      shown->path = DialogText(dialog, kRegionPathItem);
      shown->offset = DialogText(dialog, kRegionFileOffsetItem);
      shown->frames = DialogText(dialog, kRegionFileFramesItem);
      shown->start = DialogText(dialog, kRegionStartItem);
      shown->length = DialogText(dialog, kRegionLengthItem);
      shown->showFile = IsWindowEnabled(GetDlgItem(dialog, kRegionShowFileItem));
    };
    AnswerLiveDialog(kRegionEditDialog, [&](HWND dialog) {
      read(dialog, opened);
      for (const auto& [item, text] : typed) SetDlgItemText(dialog, item, text.c_str());
      for (int32_t item : clicks) SendDlgItemMessage(dialog, item, BM_CLICK, 0, 0);
      read(dialog, pressed);
      return press;
    });
    return RunRegionEditDialog(index);
  }
  static std::string DialogText(HWND dialog, int32_t item) {
    char text[300] = {};
    GetDlgItemText(dialog, item, text, int32_t(sizeof text));
    return text;
  }

  static inline ResFileRef program_ = -1;
  HWND frame_ = 0;
  uint16_t file_ = 0;
  std::string path_;
};

TEST_F(RegionEditDialog, ShowsTheRegionsFormatAndFileAndCancelKeepsIt) {
  const Samples before = Read();
  ASSERT_EQ(before, Expected(kDialogSecondStart, kDialogSecondRegion, kDialogSecondOffset));
  Shown opened;
  ASSERT_EQ(Run(kDialogSecondIndex, {{kRegionStartItem, "10"}, {kRegionLengthItem, "5"}}, {kRegionLoopItem},
                kItemCancel, &opened),
            kItemCancel);
  EXPECT_EQ(opened.format, "Region 3: 16 bits Big, 44100Hz, References file:");
  EXPECT_EQ(opened.path, path_);
  EXPECT_EQ(opened.offset, std::to_string(kDialogSecondOffset));
  EXPECT_EQ(opened.frames, std::to_string(kDialogFileFrames));
  EXPECT_EQ(opened.start, std::to_string(kDialogSecondStart));
  EXPECT_EQ(opened.length, std::to_string(kDialogSecondRegion));
  EXPECT_TRUE(opened.showFile);
  EXPECT_EQ(Read(), before);
  EXPECT_EQ(Region(kDialogSecondIndex).flags & kRegionLoop, 0);
  EXPECT_FALSE(CanUndo());
  // A gap has no file to show; an index past the table opens nothing.
  ASSERT_EQ(Run(1, {}, {}, kItemCancel, &opened), kItemCancel);
  EXPECT_EQ(opened.path, "None. Region is silent");
  EXPECT_FALSE(opened.showFile);
  EXPECT_EQ(RunRegionEditDialog(3), -1);
}

// Each OK with a new place or length is one undo step that brings the
// region back.
TEST_F(RegionEditDialog, OkMovesAndTrimsTheRegionWithinItsFile) {
  const int64_t framesLeft = kDialogFileFrames - kDialogSecondOffset;
  const struct {
    const char* name;
    std::string start, length;
    int64_t shownLength;  // after the typing
    int64_t newStart, newLength;
  } cases[] = {
      {"moved later", "300", "80", 80, 300, kDialogSecondRegion},
      {"shortened in place", std::to_string(kDialogSecondStart), "30", 30, kDialogSecondStart, 30},
      {"longer than the file holds", "20", "1000", framesLeft, 20, framesLeft},
      {"no length", "40", "0", 0, 40, 1},
  };
  const Samples before = Read();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shown pressed;
    ASSERT_EQ(Run(kDialogSecondIndex, {{kRegionStartItem, c.start}, {kRegionLengthItem, c.length}}, {}, kItemOk,
                  nullptr, &pressed),
              kItemOk);
    EXPECT_EQ(pressed.length, std::to_string(c.shownLength));
    EXPECT_EQ(Read(), Expected(c.newStart, c.newLength, kDialogSecondOffset));
    ASSERT_TRUE(CanUndo());
    UndoLastStep();
    EXPECT_EQ(Read(), before);
  }
}

// The start and the end typed as bar, beat and clock in a 4/4 song at 120
// beats a minute and 384 clocks a quarter: a bar lasts two seconds.
TEST_F(RegionEditDialog, BarsBeatsAndClocksPlaceTheRegion) {
  constexpr int64_t kFramesPerBar = int64_t(2 * kDialogRate);
  constexpr double kClocksPerSecond = 2 * 384;
  const auto framesOfClocks = [](int clocks) { return int64_t(std::llround(clocks / kClocksPerSecond * kDialogRate)); };
  const struct {
    const char* name;
    std::string endClock;
    int64_t length;
  } cases[] = {
      {"within the file", "3", framesOfClocks(3)},
      {"past the file's end", "300", kDialogFileFrames - kDialogSecondOffset},
  };
  const Samples before = Read();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shown pressed;
    ASSERT_EQ(Run(kDialogSecondIndex,
                  {{kRegionStartBarItem, "2"}, {kRegionStartBarItem + 1, "1"}, {kRegionStartBarItem + 2, "0"},
                   {kRegionEndBarItem, "2"}, {kRegionEndBarItem + 1, "1"}, {kRegionEndBarItem + 2, c.endClock}},
                  {}, kItemOk, nullptr, &pressed),
              kItemOk);
    EXPECT_EQ(pressed.start, std::to_string(kFramesPerBar));
    EXPECT_EQ(pressed.length, std::to_string(c.length));
    EXPECT_EQ(Read(), Expected(kFramesPerBar, c.length, kDialogSecondOffset));
    UndoLastStep();
    EXPECT_EQ(Read(), before);
  }
}

TEST_F(RegionEditDialog, NameAndLoopMarkWithoutANewPlaceMakeNoUndoStep) {
  const Samples before = Read();
  const std::string longName(40, 'x');
  for (const auto& [typed, kept] : {std::pair<std::string, std::string>{"Chorus take", "Chorus take"},
                                    {longName, longName.substr(0, 31)}}) {
    ASSERT_EQ(Run(kDialogSecondIndex, {{kRegionNameItem, typed}}, {kRegionLoopItem}, kItemOk), kItemOk);
    const AudioRegion region = Region(kDialogSecondIndex);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(region.name + 1), region.name[0]), kept);
    EXPECT_NE(region.flags & kRegionLoop, 0);
    EXPECT_EQ(Read(), before);
    EXPECT_FALSE(CanUndo());
    // The mark comes off with the next OK.
    ASSERT_EQ(Run(kDialogSecondIndex, {}, {kRegionLoopItem}, kItemOk), kItemOk);
    EXPECT_EQ(Region(kDialogSecondIndex).flags & kRegionLoop, 0);
  }
  // A renamed region keeps its name when it moves.
  ASSERT_EQ(Run(kDialogSecondIndex, {{kRegionNameItem, "Moved"}, {kRegionStartItem, "250"}}, {}, kItemOk), kItemOk);
  EXPECT_EQ(Read(), Expected(250, kDialogSecondRegion, kDialogSecondOffset));
  int64_t start = 0, end = 0;
  const int32_t moved = FindSegmentAtPosition(&start, &end, 250, Table());
  ASSERT_GE(moved, 0);
  const AudioRegion region = Region(moved);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(region.name + 1), region.name[0]), "Moved");
}

}  // namespace
