// The About text: the program's name, the architecture and the version as
// its version word and build number give it. The window: borderless, its
// items drawn by the program, link areas that the option key makes count
// everywhere, a picture that comes and goes.
#include "windows/about_window.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "app/program_shell.h"
#include "model/document_header.h"
#include "platform/resources.h"
#include "platform/win/manager/paint.h"
#include "tests/app/menu_fixture.h"
#include "ui/colour_schemes.h"
#include "ui/toolkit/key_map.h"
#include "ui/window_creation.h"
#include "model/document_header.h"

namespace {

// The architecture as the kernel names it, asked here apart from the
// program: the text names the machine it runs on, never a fixed one.
std::string KernelMachine() {
  utsname names{};
  EXPECT_EQ(uname(&names), 0);
  // A failed uname leaves the zeroed struct, so the result is an empty string.
  return names.machine;
}

// Each hex digit of the version word is one part of the version: 0x751 gives 7.5.1, and 0x760
// gives 7.6 with its zero last digit dropped. A build number other than 0 brings that zero back,
// so 0x760 with build 12 reads 7.6.0.12. The text ends in a space in both the full and the short
// form.
TEST(AboutText, VersionFromTheWordAndTheBuild) {
  const std::string machine = KernelMachine();
  ASSERT_FALSE(machine.empty());
  const struct Case {
    uint16_t word;
    uint32_t build;
    bool full;
    std::string text;
  } cases[] = {
      {0x760, 0, true, "Kestel Sequencer " + machine + " 7.6 "},
      {0x760, 12, true, "Kestel Sequencer " + machine + " 7.6.0.12 "},
      {0x751, 0, true, "Kestel Sequencer " + machine + " 7.5.1 "},
      {0x760, 12, false, "7.6 "},
      {0x751, 3, false, "7.5.1.3 "},
  };
  std::snprintf(gAppName, sizeof gAppName, "%s", "Kestel Sequencer");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    gProgramVersionWord = c.word;
    gProgramBuildNumber = c.build;
    EXPECT_EQ(BuildAboutText(c.full), c.text);
  }
}

// The word goes only together with a space after it, and only once: "Kestel Kestel Pro" keeps its
// second one, while "Kestel" alone and "KestelSequencer" stay whole.
TEST(AboutText, TheAlternativeLayoutLeavesOutTheProductWord) {
  const struct Case {
    const char* before;
    const char* after;
  } words[] = {
      {"Kestel Sequencer", "Sequencer"},
      {"My Kestel Sequencer", "My Sequencer"},
      {"Kestel Kestel Pro", "Kestel Pro"},
      {"Kestel", "Kestel"},
      {"KestelSequencer", "KestelSequencer"},
      {"", ""},
  };
  for (const Case& c : words) {
    std::string text = c.before;
    RemoveProductWord(&text);
    EXPECT_EQ(text, c.after) << c.before;
  }

  std::snprintf(gAppName, sizeof gAppName, "%s", "Kestel Sequencer");
  gProgramVersionWord = 0x760;
  gProgramBuildNumber = 0;
  // The style flags are shared by the whole process. The checks up to the restore at the end are
  // EXPECTs, so a failing one still reaches it.
  const uint8_t flags = gStyle[kStyleDrawFlags];
  gStyle[kStyleDrawFlags] = uint8_t(flags | kDrawFlagAltLayout);
  const std::string machine = KernelMachine();
  EXPECT_EQ(BuildAboutText(true), "Sequencer " + machine + " 7.6 ");
  EXPECT_EQ(BuildAboutText(false), "7.6 ");
  // Clearing the bit, rather than putting the saved flags back, tests the plain layout whatever
  // the flags held before.
  gStyle[kStyleDrawFlags] = uint8_t(flags & ~kDrawFlagAltLayout);
  EXPECT_EQ(BuildAboutText(true), "Kestel Sequencer " + machine + " 7.6 ");
  gStyle[kStyleDrawFlags] = flags;
}

class AboutWindow : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    about_ = CreateAboutWindow();
    ASSERT_NE(about_, 0u);
  }
  void TearDown() override {
    // Both globals outlive the window, so a held option key or a style's picture id would
    // otherwise reach the next test.
    gKeyModifiers = 0;
    gAboutPictureId = 0;
    // The handle is still 0 when creation failed in SetUp, as TearDown runs even then.
    if (IsWindow(about_)) DestroyWindow(about_);
    MenuFixture::TearDown();
  }
  // IsPointInAboutItem is given screen coordinates, while the tests name points in the window's
  // client area.
  POINT Screen(int32_t x, int32_t y) const {
    POINT point{x, y};
    ClientToScreen(about_, &point);
    return point;
  }
  HWND about_ = 0;
};

TEST_F(AboutWindow, IsBorderlessAndDrawsItsOwnItems) {
  RECT window, client;
  GetWindowRect(about_, &window);
  GetClientRect(about_, &client);
  EXPECT_EQ(window.right - window.left, client.right);
  EXPECT_EQ(window.bottom - window.top, client.bottom);
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 240);
  gAboutPictureId = 0;
  // With no picture id from the style, the answer falls back to 5110.
  EXPECT_EQ(AboutPictureId(), 5110);
  const HDC dc = GetDC(about_);
  for (UINT item : {1u, 2u, 3u, 4u}) {
    DRAWITEMSTRUCT draw{};
    draw.CtlID = item;
    draw.hDC = dc;
    draw.rcItem = RECT{0, 0, 400, 240};
    EXPECT_EQ(FloatingWindowProc(about_, WM_DRAWITEM, item, LPARAM(&draw)), 1);
  }
  ReleaseDC(about_, dc);
}

TEST_F(AboutWindow, TakesTheSizeOfTheStylesPicture) {
  // A classic picture: its size word, then its frame (top, left, bottom,
  // right) of 300 x 500, big-endian.
  const uint8_t bytes[] = {0x00, 0x0C, 0, 0, 0, 0, 0x01, 0x2C, 0x01, 0xF4, 0x00, 0xFF};
  // The size word 0x000C counts the 12 bytes of the array, and 0x012C and 0x01F4 are the 300 and
  // 500 expected below.
  const FileSpec spec = SpecOfPath(MakeTestFolder("about-picture") + "/style");
  TbResourceFileCreate(&spec, FourCC("KSTL"), FourCC("rsrc"));
  const ResFileRef style = TbResourceFileOpen(&spec, kResPermReadWrite);
  ASSERT_NE(style, -1);
  Handle picture = 0;
  ASSERT_EQ(TbHandleFromBytes(bytes, &picture, int32_t(sizeof bytes)), noErr);
  TbResourceAdd(picture, FourCC("PICT"), 4321, nullptr);
  gAboutPictureId = 4321;
  ShowSplash();
  RECT client;
  GetClientRect(about_, &client);
  EXPECT_EQ(client.right, 500);
  EXPECT_EQ(client.bottom, 300);
  EXPECT_TRUE(IsWindowVisible(about_));
  // Without a picture of the style's id the window keeps its size.
  gAboutPictureId = 4322;
  ShowSplash();
  GetClientRect(about_, &client);
  // Still 500, not the 400 the window was created with: a missing picture doesn't reset the size.
  EXPECT_EQ(client.right, 500);
  HideAboutWindow();
  EXPECT_FALSE(IsWindowVisible(about_));
  TbResourceFileClose(style);
  // The style's file is closed by now, so the program's own is made current again.
  TbResourceFileUse(program_);
}

TEST_F(AboutWindow, TheOptionKeyMakesEveryLinkAreaCount) {
  const struct {
    POINT at;
    uint16_t modifiers;
    bool inFirst, inLast;
  } cases[] = {
      {{20, 225}, 0, true, false},
      {{300, 225}, 0, false, true},
      {{200, 100}, 0, false, false},
      {{200, 100}, kModifierOption, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y << " modifiers " << c.modifiers);
    gKeyModifiers = c.modifiers;
    EXPECT_EQ(IsPointInAboutItem(about_, 5, Screen(c.at.x, c.at.y)), c.inFirst);
    EXPECT_EQ(IsPointInAboutItem(about_, 7, Screen(c.at.x, c.at.y)), c.inLast);
  }
}

TEST_F(AboutWindow, TheComingAndGoingPictureRedrawsOnlyItsPlace) {
  for (bool show : {true, false}) {
    SCOPED_TRACE(show);
    // Clears what is already waiting to be redrawn, so that the update area below comes from the
    // call alone.
    ValidateRect(about_, nullptr);
    ShowAboutBlinkItem(about_, show);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(about_, &update, false));
    const RECT item3{340, 20, 372, 52};
    EXPECT_EQ(std::memcmp(&update, &item3, sizeof update), 0);
    // GetUpdateRect only reads the area; without this the second call would seem to redraw too.
    ValidateRect(about_, nullptr);
    ShowAboutBlinkItem(about_, show);  // already so: nothing to redraw
    EXPECT_FALSE(GetUpdateRect(about_, &update, false));
  }
}

}  // namespace
