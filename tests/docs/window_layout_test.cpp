// The window layout record and its editor track slots as blocks of a
// stream: written and read back, in file order, from the older 600-byte
// form and the older rectangle orders, and refused whole when damaged.
#include "docs/window_layout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/memory_helpers.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/preferences_resources.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "tests/support/test_env.h"

namespace {

// Exercises saving, loading and exporting the window layout held in two global handles, one for
// the layout record and one for the editor track slots. The fixture fills both with known bytes
// before each test. One helper writes them to a scratch file through the current-file global, and
// another feeds a byte string back through the reader and returns its status. The tests then
// compare copies of the handles' contents, so a result is judged by what the globals hold
// afterwards. The last test builds the window placements record from the same layout and checks it
// by offset.
std::vector<uint8_t> BytesOf(Handle h) {
  if (h == 0) return {};
  const auto* p = static_cast<const uint8_t*>(TbHandleDeref(h));
  return {p, p + TbHandleSize(h)};
}

// Frames a payload as the stream does: a four-byte big-endian length, then the bytes. A 300-byte
// payload starts 00 00 01 2C.
std::string Block(const std::vector<uint8_t>& bytes) {
  std::string out(4, '\0');
  WriteBE32(out.data(), uint32_t(bytes.size()));
  return out + std::string(bytes.begin(), bytes.end());
}

class WindowLayout : public ::testing::Test {
 protected:
  // The interlock between instances is machine-wide: test processes that
  // run side by side each get their own, as each has its own settings.
  static void SetUpTestSuite() { setenv("XDG_RUNTIME_DIR", MakeTestFolder("layout-locks").c_str(), 1); }
  static void TearDownTestSuite() { ClosePreferencesResources(); }

  void SetUp() override {
    path_ = MakeTestFolder("layout") + "/stream";
    DisposeHandleAndClear(&gWindowLayout);
    DisposeHandleAndClear(&gEditorTrackSlots);
    ASSERT_EQ(EnsureWindowLayout(), noErr);
    auto* record = static_cast<uint8_t*>(TbHandleDeref(gWindowLayout));
    // The product wraps at 256, so byte 37 holds 259 - 256 = 3. Any 256 neighbouring bytes all
    // differ, which makes a field copied from a slightly wrong offset show up.
    for (int32_t i = 0; i < kWindowLayoutSize; ++i) record[i] = uint8_t(i * 7);
    // Replaces the pattern with a known value, which the window placements test expects to find
    // again.
    StoreField<uint32_t>(record, kLayoutVisibility, 0x6);
    slots_ = std::vector<uint8_t>(kEditorTrackSlotsSize, 0x3C);
    ASSERT_EQ(TbHandleFromBytes(slots_.data(), &gEditorTrackSlots, kEditorTrackSlotsSize), noErr);
  }
  void TearDown() override {
    DisposeHandleAndClear(&gWindowLayout);
    DisposeHandleAndClear(&gEditorTrackSlots);
  }

  std::string Written(bool convert) {
    WriteFileBytes(path_, "");
    const FileSpec spec = SpecOfPath(path_);
    EXPECT_EQ(OpenSpecAsCurrentFile(&spec), noErr);
    EXPECT_EQ(WriteWindowLayoutBlock(convert), noErr);
    CloseFile(gCurrentFile);
    gCurrentFile = kNoNativeFile;
    return ReadFileBytes(path_);
  }

  // The result is the reader's status; the frame and show command it hands back are dropped, as
  // the tests look at the global handles instead.
  OSErr Read(const std::string& bytes, const LayoutReadOptions& options) {
    WriteFileBytes(path_, bytes);
    const FileSpec spec = SpecOfPath(path_);
    EXPECT_EQ(OpenFileSpec(&spec, kOpenRead, &gCurrentFile), noErr);
    // Cleared so that an error left by an earlier case does not count against this read.
    gFileError = noErr;
    int16_t frame[4];
    int16_t show = 0;
    const OSErr status = ReadWindowLayoutBlock(options, frame, &show);
    CloseFile(gCurrentFile);
    gCurrentFile = kNoNativeFile;
    return status;
  }

  std::string path_;
  std::vector<uint8_t> slots_;
};

TEST_F(WindowLayout, RecordsReadBackInEveryFormTheyWereWritten) {
  std::vector<uint8_t> live = BytesOf(gWindowLayout);
  // The writer sets this word to 1 when a slots block follows the record. The fill pattern never
  // yields that value, so the expected copy has to be adjusted.
  StoreField<uint32_t>(live.data(), kLayoutSlotsWord, 1);
  for (bool convert : {false, true}) {
    SCOPED_TRACE(convert);
    const std::string stream = Written(convert);
    EXPECT_EQ(stream.size(), size_t(4 + kWindowLayoutSize + 4 + kEditorTrackSlotsSize));
    // With the live slots gone, a match below can only come from the stream.
    DisposeHandleAndClear(&gEditorTrackSlots);
    // The last option has to repeat the flag the stream was written with.
    ASSERT_EQ(Read(stream, {false, false, false, false, convert}), noErr);
    EXPECT_EQ(BytesOf(gWindowLayout), live);
    EXPECT_EQ(BytesOf(gEditorTrackSlots), slots_);
  }
}

TEST_F(WindowLayout, OlderRecordsAreBroughtToTheCurrentForm) {
  // The 600-byte form: its slots word at 584, read like the current one.
  std::vector<uint8_t> old(kOldWindowLayoutSize, 0);
  old[kLayoutShowCommand] = 2;
  StoreField<uint32_t>(old.data(), kLayoutOldSlotsWord, 1);
  ASSERT_EQ(Read(Block(old) + Block(slots_), {false, false, false, true, false}), noErr);
  ASSERT_EQ(TbHandleSize(gWindowLayout), kWindowLayoutSize);
  const std::vector<uint8_t> read = BytesOf(gWindowLayout);
  EXPECT_EQ(read[kLayoutShowCommand], 2);
  EXPECT_EQ(LoadField<uint32_t>(read.data(), kLayoutSlotsWord), 1u);
  // The old position is cleared once its word has moved to the current one.
  EXPECT_EQ(LoadField<uint32_t>(read.data(), kLayoutOldSlotsWord), 0u);
  EXPECT_EQ(BytesOf(gEditorTrackSlots), slots_);

  // Rectangles of files before 881 and before 1072 move to their slots.
  std::vector<uint8_t> record(kWindowLayoutSize, 0);
  // Marks each eight-byte rectangle by its first byte, k + 1, so its origin can be told after the
  // move.
  for (int32_t k = 0; k < 16; ++k) record[size_t(k * 8)] = uint8_t(k + 1);
  StoreField<uint32_t>(record.data(), kLayoutVisibility, 0x8);
  struct Case {
    bool before881, before1072;
    std::vector<uint8_t> firstBytes;  // byte 0 of rectangles 0..12
    uint32_t visibility;
  };
  // Before 881 the order is reversed: rectangle 1 receives 11, the mark of old rectangle 10, and
  // rectangle 11 receives 1, the mark of old rectangle 0. Before 1072 each moves up one place, so
  // rectangle 1 receives old rectangle 0, and the visibility bits shift down by one, 0x8 to 0x4.
  // In both, rectangle 0 ends up zero.
  const Case cases[] = {
      {true, false, {0, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, 0x8},
      {false, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0x4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before881);
    ASSERT_EQ(Read(Block(record), {false, c.before881, c.before1072, false, false}), noErr);
    const std::vector<uint8_t> moved = BytesOf(gWindowLayout);
    std::vector<uint8_t> firsts;
    for (int32_t k = 0; k < 13; ++k) firsts.push_back(moved[size_t(k * 8)]);
    EXPECT_EQ(firsts, c.firstBytes);
    EXPECT_EQ(LoadField<uint32_t>(moved.data(), kLayoutVisibility), c.visibility);
  }
}

TEST_F(WindowLayout, ADamagedRecordLeavesTheLiveLayout) {
  const std::vector<uint8_t> live = BytesOf(gWindowLayout);
  std::vector<uint8_t> record(kWindowLayoutSize, 0);
  // Announces a slots block, so the reader goes on to the second block and meets its wrong size.
  StoreField<uint32_t>(record.data(), kLayoutSlotsWord, 1);
  const std::string cases[] = {
      Block(std::vector<uint8_t>(300, 1)),                                        // neither size
      Block(std::vector<uint8_t>(kOldWindowLayoutSize, 1)),                       // 600 bytes from a new file
      Block(record) + Block(std::vector<uint8_t>(100, 2)),                        // slots block of the wrong size
      Block(record).substr(0, 200),                                               // cut short
  };
  for (const std::string& bytes : cases) {
    // The live handles are not refilled between cases, so a change made by one would also fail the
    // later ones.
    EXPECT_NE(Read(bytes, {false, false, false, false, false}), noErr);
    EXPECT_EQ(BytesOf(gWindowLayout), live);
    EXPECT_EQ(BytesOf(gEditorTrackSlots), slots_);
  }
}

TEST_F(WindowLayout, TheWindowsRecordCarriesTheLayoutAndTheScheme) {
  uint8_t columns[24];
  for (int32_t i = 0; i < 24; ++i) columns[i] = uint8_t(100 + i);
  ASSERT_EQ(BuildWindowPlacements(131, columns), noErr);
  const Handle stored = LoadBmidRecord(kWindowPlacementsId);
  ASSERT_NE(stored, 0u);
  const std::vector<uint8_t> r = BytesOf(stored);
  // The loaded handle belongs to the caller; its bytes were copied out first.
  TbHandleDispose(stored);
  const std::vector<uint8_t> layout = BytesOf(gWindowLayout);
  ASSERT_EQ(r.size(), size_t(kWindowPlacementsSize));
  EXPECT_EQ(LoadField<uint32_t>(r.data(), 0), 4u);
  EXPECT_EQ(LoadField<uint16_t>(r.data(), 4), 24);
  EXPECT_EQ(LoadField<uint32_t>(r.data(), 8), 0x6u);
  EXPECT_EQ(std::vector<uint8_t>(r.begin() + 16, r.begin() + 40),
            std::vector<uint8_t>(layout.begin() + kLayoutDepths, layout.begin() + kLayoutDepths + 24));
  EXPECT_EQ(r[79], layout[kLayoutShowCommand]);
  // These 192 bytes are 24 rectangles of eight bytes, copied unchanged to offsets 80 to 271.
  EXPECT_EQ(std::vector<uint8_t>(r.begin() + 80, r.begin() + 272), std::vector<uint8_t>(layout.begin(), layout.begin() + 192));
  EXPECT_EQ(LoadField<uint16_t>(r.data(), 576), 131);
  EXPECT_EQ(LoadField<uint16_t>(r.data(), 578), LoadField<uint16_t>(layout.data(), kLayoutRowHeight));
  EXPECT_EQ(std::vector<uint8_t>(r.begin() + 584, r.begin() + 592),
            std::vector<uint8_t>(layout.begin() + kLayoutFrameRect, layout.begin() + kLayoutFrameRect + 8));
  // Comparing up to the end also fixes the record's length: 592 + 24 = 616 bytes.
  EXPECT_EQ(std::vector<uint8_t>(r.begin() + 592, r.end()), std::vector<uint8_t>(columns, columns + 24));
  // The scheme given to the build can also be asked for by itself, besides standing at offset 576.
  EXPECT_EQ(RememberedColourScheme(933), 131);
}

}  // namespace
