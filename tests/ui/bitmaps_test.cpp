// One-bit bitmaps: headers that claim more than their resource holds are
// refused, a bitmap drawn twice gives the same pixels (its bytes are
// inverted once), only its set pixels take the pen colour, digits follow
// one another from the pen, the accidentals' spacing, the extent of an
// icon's opaque pixels, and the program's note-value pictures.
#include "ui/bitmaps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/draw/offscreen.h"
#include "platform/draw/port.h"
#include "platform/draw/surface.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "ui/colour_hooks.h"
#include "tests/support/pascal_text.h"
#include "tests/support/png_bytes.h"
#include "tests/support/test_env.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000;

// A native-order 'BYBM': the zero field, row bytes, bounds, then the rows
// given as strings of '#' (set) and '.'.
std::vector<uint8_t> Bitmap(const std::vector<std::string>& rows, uint16_t rowBytes = 2) {
  std::vector<uint8_t> bytes(kBitmapHeaderBytes, 0);
  const int16_t fields[5] = {int16_t(rowBytes), 0, 0, int16_t(rows.size()), int16_t(rows[0].size())};
  std::memcpy(bytes.data() + 4, fields, sizeof fields);
  for (const std::string& row : rows) {
    std::vector<uint8_t> line(rowBytes, 0);
    for (size_t x = 0; x < row.size(); ++x)
      if (row[x] == '#') line[x / 8] = uint8_t(line[x / 8] | (0x80 >> (x % 8)));
    bytes.insert(bytes.end(), line.begin(), line.end());
  }
  return bytes;
}

const std::vector<std::string> kCross = {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"};
constexpr int16_t kCrossId = 30000, kDigitBase = 30010, kDamagedId = 30020;

class Bitmaps : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    file_ = CreateResourceFile(MakeTestFolder("bitmaps") + "/bitmaps");
    ASSERT_NE(file_, -1);
    AddResource(kOneBitBitmapType, kCrossId, Bitmap(kCross));
    // Digits '0' to '2': bars 1, 2 and 3 pixels wide, 4 high.
    AddResource(kOneBitBitmapType, kDigitBase + 0, Bitmap({"#", "#", "#", "#"}));
    AddResource(kOneBitBitmapType, kDigitBase + 1, Bitmap({"##", "##", "##", "##"}));
    AddResource(kOneBitBitmapType, kDigitBase + 2, Bitmap({"###", "###", "###", "###"}));
    std::vector<uint8_t> damaged = Bitmap(kCross);
    damaged.resize(damaged.size() - 1);  // the last row is one byte short
    AddResource(kOneBitBitmapType, kDamagedId, damaged);
  }
  static void TearDownTestSuite() { TbResourceFileClose(file_); }

  void SetUp() override {
    const Rect bounds{0, 0, 20, 40};
    ASSERT_EQ(TbOffscreenNew(&port_, 0, &bounds), noErr);
    TbPortCurrentSet(port_);
    const TbRGBColor red{0xFFFF, 0, 0};
    TbColorForeSet(&red);
  }
  void TearDown() override {
    TbPortCurrentSet(nullptr);
    TbOffscreenDispose(port_);
  }

  // The port's pixels as rows of '#' (red) and '.' (white); '?' otherwise.
  std::vector<std::string> Pixels(int16_t top, int16_t left, int16_t bottom, int16_t right) const {
    std::vector<std::string> rows;
    for (int16_t y = top; y < bottom; ++y) {
      std::string row;
      for (int16_t x = left; x < right; ++x) {
        const uint32_t pixel = DrawSurfacePixel(port_->surface, x, y);
        row += pixel == kRed ? '#' : pixel == kWhite ? '.' : '?';
      }
      rows.push_back(row);
    }
    return rows;
  }

  static int16_t file_;
  TbPort* port_ = nullptr;
};
int16_t Bitmaps::file_ = -1;

TEST_F(Bitmaps, HeadersThatPassTheirResourceAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool readable;
  };
  std::vector<uint8_t> wide = Bitmap(kCross);
  const int16_t tooWide = 17;  // more pixels than two row bytes hold
  std::memcpy(wide.data() + 12, &tooWide, 2);
  std::vector<uint8_t> inverted = Bitmap(kCross);
  const int16_t above = -1;  // bottom above top
  std::memcpy(inverted.data() + 10, &above, 2);
  std::vector<uint8_t> manyRows = Bitmap(kCross);
  const int16_t rows = 3000;
  std::memcpy(manyRows.data() + 10, &rows, 2);
  const Case cases[] = {
      {"whole", Bitmap(kCross), true},
      {"header alone, no rows", Bitmap({""}, 0), true},
      {"shorter than the header", std::vector<uint8_t>(13, 0), false},
      {"width past the row bytes", wide, false},
      {"bounds upside down", inverted, false},
      {"more rows than bytes", manyRows, false},
  };
  for (const Case& c : cases) {
    BitmapHeader header;
    EXPECT_EQ(ReadBitmapHeader(c.bytes.data(), int32_t(c.bytes.size()), &header), c.readable) << c.what;
  }
  Rect bounds{1, 1, 1, 1};
  GetBitmapResourceBounds(kDamagedId, &bounds);
  EXPECT_EQ(bounds.bottom - bounds.top, 0);
  EXPECT_EQ(DrawBitmapAt(0, 0, 0, kDamagedId), 0);
  EXPECT_EQ(DrawBitmapAt(0, 0, 0, 31999), 0);  // missing
}

TEST_F(Bitmaps, ABitmapDrawnTwiceDrawsTheSamePixelsInThePenColour) {
  EXPECT_EQ(DrawBitmapAt(2, 8, 5, kCrossId), 5);  // top at 8 - 5
  const std::vector<std::string> first = Pixels(3, 2, 8, 7);
  EXPECT_EQ(first, kCross);
  // Around it nothing changed.
  EXPECT_EQ(Pixels(2, 0, 10, 2), std::vector<std::string>(8, ".."));
  EXPECT_EQ(Pixels(8, 0, 10, 10), std::vector<std::string>(2, ".........."));
  EXPECT_EQ(DrawBitmapAt(20, 8, 5, kCrossId), 5);
  EXPECT_EQ(Pixels(3, 20, 8, 25), first);
  Rect bounds;
  GetBitmapResourceBounds(kCrossId, &bounds);
  EXPECT_EQ(bounds.right, 5);
  EXPECT_EQ(bounds.bottom, 5);
}

TEST_F(Bitmaps, DigitsFollowOneAnotherFromThePen) {
  TbPenMoveTo(1, 10);
  const uint8_t gap = kDigitGap;
  const std::string text = std::string("201") + char(gap) + "0";
  const Point end = DrawBitmapDigits(P(text).data(), kDigitBase, 4);
  // 3 + 1 + 2, a gap as wide as the "1", then 1.
  EXPECT_EQ(end.h, 1 + 3 + 1 + 2 + 2 + 1);
  EXPECT_EQ(Pixels(6, 0, 7, 11), std::vector<std::string>{".######..#."});
}

TEST_F(Bitmaps, AccidentalSpacingByCount) {
  const struct {
    int16_t count, spacing;
  } cases[] = {{7, 4}, {1, 6}, {2, 6}, {4, 5}};
  for (const auto& c : cases) {
    SetAccidentalSpacing(c.count);
    EXPECT_EQ(gAccidentalSpacing, c.spacing) << c.count;
  }
  // No accidentals (C major, A minor): nothing to divide, the step stays.
  SetAccidentalSpacing(0);
  EXPECT_EQ(gAccidentalSpacing, 5);
}

// An icon directory of one 32-bit PNG image of the size.
std::vector<uint8_t> IconOf(const std::vector<uint8_t>& png, uint8_t size) {
  std::vector<uint8_t> bytes = {0, 0, 1, 0, 1, 0, size, size, 0, 0, 1, 0, 32, 0};
  const uint32_t length = uint32_t(png.size()), offset = 22;
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(length >> (8 * i)));
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(offset >> (8 * i)));
  bytes.insert(bytes.end(), png.begin(), png.end());
  return bytes;
}

TEST(IconInfo, TheExtentOfTheIconsOpaquePixels) {
  // 8 x 8, opaque in rows 2 to 4 and columns 1 to 5.
  std::vector<uint32_t> pixels(64, 0x00000000);
  for (int y = 2; y <= 4; ++y)
    for (int x = 1; x <= 5; ++x) pixels[size_t(y * 8 + x)] = 0xFF102030;
  const std::vector<uint8_t> icon = IconOf(MakePng(8, 8, pixels), 8);
  WindowsIconRecord record{};
  record.icon = TbHandleNew(int32_t(icon.size()));
  std::memcpy(TbHandleDeref(record.icon), icon.data(), icon.size());
  record.size = 8;
  GetIconInfoRecord(&record);
  Rect extent;
  std::memcpy(&extent, &record.infoWord, sizeof extent);
  EXPECT_EQ(extent.top, 0);
  EXPECT_EQ(extent.left, 0);
  EXPECT_EQ(extent.bottom, 5);
  EXPECT_EQ(extent.right, 6);
  // A damaged icon leaves the fields as they were.
  WindowsIconRecord damaged{};
  damaged.icon = TbHandleNew(4);
  damaged.size = 8;
  GetIconInfoRecord(&damaged);
  EXPECT_EQ(damaged.infoWord2, 0);
  TbHandleDispose(record.icon);
  TbHandleDispose(damaged.icon);
}

}  // namespace
