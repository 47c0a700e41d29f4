// The program's list-view helpers on a real owner-data list: the item
// count set with the top row kept while items are added, left alone when
// it is the same unless forced; an item scrolled to the middle of the page
// or its top; and the current picture of the image list drawn into an
// owner-drawn item.
#include "ui/toolkit/list_views.h"

#include <vector>

#include "platform/draw/surface.h"
#include "platform/win/controls/listview.h"
#include "platform/win/gdi/gdi.h"
#include "tests/platform/win/win_fixture.h"

namespace {

constexpr int32_t kRows = 10000;

class ListViews : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    frame_ = Frame(100, 100, 400, 300, "Lists");
    list_ = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, 0, 0, 300, 250,
                           frame_, 1, 0, nullptr);
    LVCOLUMN column{LVCF_WIDTH, 0, 200, nullptr, 0, 0, 0, 0};
    SendMessage(list_, LVM_INSERTCOLUMN, 0, LPARAM(&column));
    SendMessage(list_, LVM_SETITEMCOUNT, kRows, 0);
    Drain();
  }

  int32_t Top() const { return int32_t(SendMessage(list_, LVM_GETTOPINDEX, 0, 0)); }
  int32_t Count() const { return int32_t(SendMessage(list_, LVM_GETITEMCOUNT, 0, 0)); }
  int32_t PerPage() const { return int32_t(SendMessage(list_, LVM_GETCOUNTPERPAGE, 0, 0)); }
  bool Invalid() const {
    RECT rect;
    return GetUpdateRect(list_, &rect, false);
  }

  HWND frame_ = 0, list_ = 0;
};

struct CountCase {
  const char* name;
  int32_t count;
  bool force;
  int32_t top;
  bool repainted;
};

TEST_F(ListViews, TheItemCountKeepsTheTopRowWhileItemsAreAddedAndIsLeftAloneWhenTheSame) {
  const std::vector<CountCase> cases = {
      {"added", kRows + 500, false, 400, true},
      {"the same", kRows, false, 400, false},
      {"the same, forced", kRows, true, 400, true},
      {"fewer", kRows - 1, false, 0, true},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessage(list_, LVM_SETITEMCOUNT, kRows, 0);
    SendMessage(list_, LVM_ENSUREVISIBLE, WPARAM(400 + PerPage() - 1), 0);
    ASSERT_EQ(Top(), 400);
    Drain();
    ASSERT_FALSE(Invalid());
    SetListViewItemCount(list_, c.count, c.force);
    EXPECT_EQ(Count(), c.count);
    EXPECT_EQ(Top(), c.top);
    EXPECT_EQ(Invalid(), c.repainted);
  }
}

struct ScrollCase {
  const char* name;
  int32_t item;
  int16_t align;
  int32_t top;  // -1: the last page
};

TEST_F(ListViews, AnItemIsScrolledToTheMiddleOfThePageOrToItsTop) {
  const int32_t half = PerPage() / 2;
  const std::vector<ScrollCase> cases = {
      {"middle", 5000, 0, 5000 - half},
      {"middle from further down", 20, 0, 20 - half},
      {"near the start", 3, 0, 0},
      {"near the end", kRows - 2, 0, -1},
      {"top row", 5000, 1, 5000},
      {"top row near the end", kRows - 2, 1, -1},
  };
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessage(list_, LVM_ENSUREVISIBLE, 7000, 0);
    ScrollListViewToItem(list_, c.item, c.align);
    EXPECT_EQ(Top(), c.top < 0 ? kRows - PerPage() : c.top);
  }
  SendMessage(list_, LVM_SETITEMCOUNT, 0, 0);
  ScrollListViewToItem(list_, 10, 0);
  EXPECT_EQ(Top(), 0);
}

TEST_F(ListViews, TheCurrentPictureIsDrawnAtItsOffsetInTheItem) {
  // Three pictures of 13 x 18: red, green, blue, each on a white ground
  // that the mask colour leaves out.
  constexpr int32_t kWidth = 13, kHeight = 18;
  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
  std::vector<uint32_t> bits(size_t(3 * kWidth * kHeight), 0xFFFFFF);
  for (int32_t y = 2; y < kHeight; ++y)
    for (int32_t x = 0; x < 3 * kWidth; ++x) bits[size_t(y * 3 * kWidth + x)] = colours[x / kWidth];
  const HBITMAP strip = CreateBitmap(3 * kWidth, kHeight, 1, 32, bits.data());
  gImageList = ImageList_Create(kWidth, kHeight, ILC_COLOR24 | ILC_MASK, 3, 1);
  ASSERT_EQ(ImageList_AddMasked(gImageList, strip, RGB(255, 255, 255)), 0);
  DeleteObject(strip);

  const HDC dc = CreateCompatibleDC(0);
  const HBITMAP canvas = CreateCompatibleBitmap(0, 60, 40);  // black
  SelectObject(dc, canvas);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_STATIC;
  item.hDC = dc;
  item.rcItem = RECT{10, 5, 50, 35};
  gCurrentImageIndex = 1;
  DrawImageListIcon(&item, 3, 2);
  DrawSurface* pixels = GdiBitmapSurface(canvas);
  EXPECT_EQ(DrawSurfacePixel(pixels, 13 + 6, 7 + 10), 0xFF00FF00u);  // inside the picture
  EXPECT_EQ(DrawSurfacePixel(pixels, 13 + 6, 7), 0xFF000000u);       // its white ground left out
  EXPECT_EQ(DrawSurfacePixel(pixels, 12, 7 + 10), 0xFF000000u);      // left of it
  DrawImageListIcon(nullptr, 0, 0);

  DeleteDC(dc);
  DeleteObject(canvas);
  ImageList_Destroy(gImageList);
  gImageList = 0;
  gCurrentImageIndex = 0;
}

}  // namespace
