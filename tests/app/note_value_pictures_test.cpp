// The program's note-value pictures as the program reads them from its
// compiled resources.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "app/resource_swappers.h"
#include "model/resolution.h"
#include "platform/draw/offscreen.h"
#include "platform/draw/port.h"
#include "platform/draw/surface.h"
#include "platform/resources.h"
#include "tests/support/test_env.h"
#include "ui/bitmap_hooks.h"
#include "ui/bitmaps.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000;

// The program's note-value pictures, values 0 to 17 longest first: each
// 18 pixels high, no two alike, and each shows its value: a shorter plain
// value has more ink (a stem, a filled head, one more flag), a dotted one
// adds its dot and a triplet its figure to the plain value.
class NoteValuePictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The pictures are stored in file order, as the program reads them.
    ASSERT_EQ(RegisterResourceSwappers(), noErr);
    ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&program_, "note-value-pictures"));
  }
  static void TearDownTestSuite() { CloseProgramResources(&program_); }
  static int16_t program_;
};
int16_t NoteValuePictures::program_ = -1;

TEST_F(NoteValuePictures, EveryValueHasAPictureThatShowsIt) {
  ASSERT_NE(program_, -1);
  TbResourceFileUse(program_);
  const Rect bounds{0, 0, 20, 80};
  TbPort* port = nullptr;
  ASSERT_EQ(TbOffscreenNew(&port, 0, &bounds), noErr);
  TbPortCurrentSet(port);
  const TbRGBColor red{0xFFFF, 0, 0};
  TbColorForeSet(&red);
  int32_t ink[kNoteLengthCount] = {};
  std::vector<std::vector<uint32_t>> drawn;
  for (int16_t value = 0; value < kNoteLengthCount; ++value) {
    SCOPED_TRACE(value);
    Rect picture{};
    GetBitmapResourceBounds(int16_t(kNoteValueBitmaps + value), &picture);
    EXPECT_EQ(picture.bottom - picture.top, kNoteValuePictureHeight);
    DrawSurfaceFill(port->surface, kWhite);
    EXPECT_EQ(DrawBitmapAt(0, 1, 0, int16_t(kNoteValueBitmaps + value)), picture.right - picture.left);
    std::vector<uint32_t> pixels;
    for (int16_t y = 0; y < 20; ++y)
      for (int16_t x = 0; x < 80; ++x) {
        pixels.push_back(DrawSurfacePixel(port->surface, x, y));
        ink[value] += pixels.back() == kRed;
        // Nothing above the top or below the 18 rows.
        if (y == 0 || y == 19) EXPECT_EQ(pixels.back(), kWhite) << x << "," << y;
      }
    EXPECT_GT(ink[value], 0);
    for (const std::vector<uint32_t>& earlier : drawn) EXPECT_NE(pixels, earlier);
    drawn.push_back(pixels);
  }
  const int16_t plainChain[] = {0, 3, 6, 9, 12, 15, 17};
  for (size_t i = 1; i < std::size(plainChain); ++i)
    EXPECT_GT(ink[plainChain[i]], ink[plainChain[i - 1]]) << plainChain[i];
  const int16_t dottedAndPlain[][2] = {{1, 3}, {4, 6}, {7, 9}, {10, 12}, {13, 15}};
  const int16_t tripletAndPlain[][2] = {{2, 0}, {5, 3}, {8, 6}, {11, 9}, {14, 12}, {16, 15}};
  for (const auto& pair : dottedAndPlain) EXPECT_GT(ink[pair[0]], ink[pair[1]]) << pair[0];
  for (const auto& pair : tripletAndPlain) EXPECT_GT(ink[pair[0]], ink[pair[1]]) << pair[0];
  TbPortCurrentSet(nullptr);
  TbOffscreenDispose(port);
}

}  // namespace
