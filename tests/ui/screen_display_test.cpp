// The screen's work area and the column buffers sized by its width; the
// frame window class's background brush taken from the scheme, the brush
// it replaces let go.
#include "ui/screen_display.h"

#include <gtest/gtest.h>

#include "core/ui_hooks.h"
#include "platform/memory.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/window.h"
#include "tests/platform/win/win_fixture.h"
#include "ui/colour_tables.h"

namespace {

HWND gFrame = 0;
HWND TheFrame() { return gFrame; }

class ScreenDisplay : public WinTest {};

TEST_F(ScreenDisplay, TheWorkAreaSizesTheColumnBuffer) {
  UpdateScreenBounds();
  const int32_t width = GetSystemMetrics(SM_CXSCREEN);
  EXPECT_EQ(gScreenRect.right - gScreenRect.left, width);
  EXPECT_EQ(gScreenRect.bottom - gScreenRect.top, GetSystemMetrics(SM_CYSCREEN));
  ASSERT_NE(gColumnBuffer, nullptr);
  EXPECT_EQ(gColumnBuffer[size_t(width) * 4], 0);  // its last byte, zeroed
  uint8_t* const first = gColumnBuffer;
  UpdateScreenBounds();  // the same width keeps the buffer
  EXPECT_EQ(gColumnBuffer, first);
}

TEST_F(ScreenDisplay, TheFrameClassTakesTheSchemesBackground) {
  gFrame = Frame(0, 0, 200, 100, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, kPlainClass);
  const auto savedFrame = gProgram.GetFrameWindow;
  gProgram.GetFrameWindow = TheFrame;
  gSchemeColorTable = TbHandleNewZeroed(kSchemeColorTableBytes);
  auto* entry27 = static_cast<uint8_t*>(TbHandleDeref(gSchemeColorTable)) + 2 + 4 * 27;
  entry27[0] = 10;
  entry27[1] = 20;
  entry27[2] = 30;
  UpdateClassBackgroundBrush();
  WNDCLASS info{};
  ASSERT_TRUE(GetClassInfo(0, kPlainClass, &info));
  EXPECT_EQ(info.hbrBackground, gClassBackgroundBrush);
  EXPECT_NE(gClassBackgroundBrush, 0u);
  const uint32_t objects = GdiObjectCount();
  UpdateClassBackgroundBrush();  // a second scheme: the first brush goes
  EXPECT_EQ(GdiObjectCount(), objects);
  ASSERT_TRUE(GetClassInfo(0, kPlainClass, &info));
  EXPECT_EQ(info.hbrBackground, gClassBackgroundBrush);
  SetClassLongPtr(gFrame, GCLP_HBRBACKGROUND, 0);
  DeleteObject(gClassBackgroundBrush);
  gClassBackgroundBrush = 0;
  TbHandleDispose(gSchemeColorTable);
  gSchemeColorTable = 0;
  gProgram.GetFrameWindow = savedFrame;
}

}  // namespace
