// The window layer as a whole: a frame and two document windows made from
// compiled 'WIND' resources, each painting through its graphics port and
// its device context, composited on the desktop where pixels and the text
// journal show what was drawn; scripted input raises, moves and resizes a
// document window; the SDL2 backend shows the same desktop bytes.
#include <SDL.h>
#include <cairo.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/standin_app.h"
#include "platform/draw/fonts.h"
#include "platform/draw/offscreen.h"
#include "platform/draw/pixpat.h"
#include "platform/draw/port.h"
#include "platform/draw/region.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/resources.h"
#include "platform/win/backend/backend.h"
#include "platform/win/backend/backend_sdl.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/window_ports.h"
#include "tests/platform/win/win_fixture.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"
#include "tests/support/xvfb_server.h"
#include "ui/window_creation.h"
#include "ui/window_hooks.h"
#include "ui/window_records.h"

namespace fs = std::filesystem;

namespace {

constexpr int16_t kBackWind = 358, kFrontWind = 359, kCheckerPattern = 128;
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kBlue = 0x0000FF, kYellow = 0xFFFF00,
                   kGdiGreen = 0x008000;

const char kFixtures[] =
    "resource 'WIND' 358 { bounds 20 20 270 420 visible goaway title \"Back\" }\n"
    "resource 'WIND' 359 { bounds 120 300 370 700 visible goaway title \"Front\" }\n"
    "resource 'ppat' 128 {\n"
    "  pattern \"AA55AA55AA55AA55\"\n"
    "  size 2 2\n"
    "  depth 1\n"
    "  pixels \"4000 8000\"\n"
    "  entry 0 rgb 0xFFFF 0 0\n"
    "  entry 1 rgb 0 0 0xFFFF\n"
    "}\n";

// The shapes every document window paints, in its client coordinates
// (top, left, bottom, right).
constexpr Rect kFilled = {10, 10, 50, 70};
constexpr Rect kXorTwice = {20, 20, 40, 60};
constexpr Rect kXorOnce = {60, 80, 70, 100};
constexpr Rect kFramed = {60, 10, 100, 70};
constexpr Rect kHiliteTwice = {10, 150, 50, 200};
constexpr Rect kHiliteOnce = {60, 150, 70, 200};
constexpr Rect kClipOval = {110, 10, 170, 90};
constexpr Rect kChecker = {110, 110, 130, 150};
constexpr Rect kCopied = {110, 170, 130, 190};  // an offscreen world's 20 x 20 pixels, black in the middle
constexpr RECT kGdiRectangle = {220, 10, 280, 50};
constexpr RECT kGdiText = {220, 60, 390, 80};
constexpr int16_t kTextLeft = 10, kSansBaseline = 195, kMonoBaseline = 220;

struct Probe {
  int32_t x, y;  // client coordinates
  uint32_t rgb;
};

const Probe kProbes[] = {
    {12, 12, kRed},         {30, 30, kRed},        // filled, and XOR drawn twice over it
    {90, 65, kBlack},                              // XOR drawn once over white
    {10, 80, kBlack},       {40, 80, kWhite},      // framed: the outline, the inside
    {175, 30, kWhite},      {175, 65, kYellow},    // hilite twice, once
    {50, 140, kBlue},       {12, 112, kWhite},     // the oval clip: inside, the corner outside it
    {110, 110, kRed},       {111, 110, kBlue},     // the checker tiled from the surface's corner
    {112, 111, kBlue},      {113, 111, kRed},
    {172, 112, kWhite},     {180, 120, kBlack},    // the offscreen copy's margin and middle
    {240, 30, kGdiGreen},   {220, 30, kBlack},     // GDI rectangle: brush inside, pen outline
};

// What the scene's windows say through the text calls and DrawText: the
// same in every run of the scene, different in each window.
std::string Title(HWND window) {
  char title[32] = {};
  GetWindowText(window, title, sizeof title);
  return title;
}
std::string SansText(HWND window) { return "Sans " + Title(window); }
std::string MonoText(HWND window) { return "Mono " + Title(window); }
std::string GdiText(HWND window) { return "GDI " + Title(window); }

TbRGBColor Colour(uint32_t rgb) {
  auto channel = [](uint32_t c) { return uint16_t((c & 0xFF) * 0x101); };
  return TbRGBColor{channel(rgb >> 16), channel(rgb >> 8), channel(rgb)};
}

void PaintThroughPort(HWND window, TbPort* port) {
  TbPortCurrentSet(port);
  TbClipRectSet(&port->portRect);
  const TbRGBColor white = Colour(kWhite), black = Colour(kBlack), red = Colour(kRed), blue = Colour(kBlue),
                   yellow = Colour(kYellow);
  TbColorBackSet(&white);
  TbRectErase(&port->portRect);

  TbColorForeSet(&red);
  TbRectPaint(&kFilled);
  TbColorForeSet(&black);
  TbPenModeSet(kTbModePatXor);
  TbRectPaint(&kXorTwice);
  TbRectPaint(&kXorTwice);
  TbRectPaint(&kXorOnce);
  TbPenModeSet(kTbModePatCopy);
  TbRectFrame(&kFramed);

  TbHiliteColorSet(&yellow);
  TbPenModeSet(kTbModeHilite);
  TbRectPaint(&kHiliteTwice);
  TbRectPaint(&kHiliteTwice);
  TbRectPaint(&kHiliteOnce);
  TbPenModeSet(kTbModePatCopy);

  TbRegion* oval = TbRegionNew();
  TbRegionRecordBegin();
  TbOvalFrame(&kClipOval);
  TbRegionRecordEnd(oval);
  TbClipSet(oval);
  TbColorForeSet(&blue);
  const Rect aroundOval = {105, 5, 175, 95};
  TbRectPaint(&aroundOval);
  TbClipRectSet(&port->portRect);
  TbRegionDispose(oval);
  TbColorForeSet(&black);

  TbPixPattern* checker = TbPixPatternGet(kCheckerPattern);
  if (checker != nullptr) TbPixPatternRectFill(&kChecker, checker);
  TbPixPatternDispose(checker);

  const Rect worldBounds = {0, 0, 20, 20};
  TbPort* world = nullptr;
  if (TbOffscreenNew(&world, 32, &worldBounds) == noErr) {
    TbPortCurrentSet(world);
    const Rect middle = {5, 5, 15, 15};
    TbRectPaint(&middle);
    TbPortCurrentSet(port);
    TbBitsCopy(world, port, &worldBounds, &kCopied, kTbModeSrcCopy, nullptr);
    TbOffscreenDispose(world);
  }

  int16_t sans = 0, mono = 0;
  TbFontNumberGet(P("Geneva").data(), &sans);
  TbFontNumberGet(P("Monaco").data(), &mono);
  TbTextFontSet(sans);
  TbTextSizeSet(12);
  TbPenMoveTo(kTextLeft, kSansBaseline);
  TbTextDraw(P(SansText(window)).data());
  TbTextFontSet(mono);
  TbTextSizeSet(14);
  TbPenMoveTo(kTextLeft, kMonoBaseline);
  TbTextDraw(P(MonoText(window)).data());
}

void PaintThroughContext(HWND window, HDC dc) {
  const HBRUSH brush = CreateSolidBrush(RGB(0, 0x80, 0));
  const HGDIOBJ oldBrush = SelectObject(dc, brush);
  const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Rectangle(dc, kGdiRectangle.left, kGdiRectangle.top, kGdiRectangle.right, kGdiRectangle.bottom);
  SelectObject(dc, oldPen);
  DeleteObject(SelectObject(dc, oldBrush));
  RECT text = kGdiText;
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, GdiText(window).c_str(), -1, &text, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
}

LRESULT DocumentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHILDACTIVATE) MessageLog().push_back({window, message, wParam, lParam});
  if (message != WM_PAINT) return gWindowProcedures.DocumentWindowProc(window, message, wParam, lParam);
  // The whole client is drawn each time, through the port and through a
  // context of the window that shares the port's clip (the context
  // BeginPaint gives would keep to the update area, where the port does not).
  PAINTSTRUCT paint;
  BeginPaint(window, &paint);
  if (TbPort* port = TbPortFromHwnd(window)) PaintThroughPort(window, port);
  const HDC dc = GetDC(window);
  PaintThroughContext(window, dc);
  ReleaseDC(window, dc);
  EndPaint(window, &paint);
  return 0;
}

LRESULT FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

uint32_t DesktopPixel(int32_t x, int32_t y) {
  cairo_surface_t* surface = DrawSurfaceCairo(WinDesktopCompose());
  cairo_surface_flush(surface);
  const unsigned char* row = cairo_image_surface_get_data(surface) + size_t(y) * size_t(cairo_image_surface_get_stride(surface));
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

POINT OnScreen(HWND window, int32_t x, int32_t y) {
  POINT point{x, y};
  ClientToScreen(window, &point);
  return point;
}

class WindowLayer : public WinTest {
 protected:
  static void SetUpTestSuite() {
    const std::string folder = MakeTestFolder("window-layer");
    WriteFileBytes(folder + "/scene.r", kFixtures);
    const fs::path root = fs::path(TestDataPath("rescomp")).parent_path().parent_path().parent_path();
    const std::string command = "python3 '" + (root / "tools/rescomp/rescomp.py").string() + "' compile -o '" +
                                folder + "/scene.rsrc' '" + folder + "/scene.r' > '" + folder + "/log' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFileBytes(folder + "/log");
    FileSpec spec = SpecOfPath(folder + "/scene");
    file_ = TbResourceFileOpen(&spec, kResPermRead);
    ASSERT_NE(file_, -1);
    static const bool registered = [] {
      WNDCLASS frameClass{0, FrameProc, 0, 0, 0, 0, 0, HBRUSH(COLOR_APPWORKSPACE + 1), nullptr, "WindowLayerFrame"};
      WNDCLASS documentClass{CS_DBLCLKS, DocumentProc, 0, 0, gAppInstance, 0, 0, 0, nullptr, gChildClassName};
      return RegisterClass(&frameClass) != 0 && RegisterClass(&documentClass) != 0;
    }();
    ASSERT_TRUE(registered);
  }
  static void TearDownTestSuite() {
    if (file_ != -1) TbResourceFileClose(file_);
    file_ = -1;
  }

  void SetUp() override {
    WinTest::SetUp();
    ASSERT_NE(file_, -1);
    TbResourceFileUse(file_);
    DrawTextJournalClear();
  }
  void TearDown() override {
    WinBackendStop();
    SetStandInFrameWindow(0);
    WinTest::TearDown();
    gWindowListHead = gWindowListTail = nullptr;
    gNotePadWindow = gMixerWindow = nullptr;
  }

  // The frame and its two documents, shown and painted; the back one is
  // made first, so the front one covers part of it.
  void MakeScene() {
    frame_ = CreateWindowEx(0, "WindowLayerFrame", "Kestel", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0,
                            0, 1000, 760, 0, 0, 0, nullptr);
    ASSERT_NE(frame_, 0u);
    SetStandInFrameWindow(frame_);
    ASSERT_EQ(CreateDocumentWindow(&gNotePadWindow, kBackWind, &back_, kKindNotePad, 1), noErr);
    ASSERT_EQ(CreateDocumentWindow(&gMixerWindow, kFrontWind, &front_, kKindMixer, 1), noErr);
    ShowWindow(back_.window, SW_SHOW);
    ShowWindow(front_.window, SW_SHOW);
    Drain();
  }

  // A press at a point, moves to it plus the offset, a release, on the
  // virtual clock.
  static void Drag(POINT from, int32_t dx, int32_t dy) {
    const uint32_t now = TimeMilliseconds();
    WinScriptMouseMove(now, from.x, from.y);
    WinScriptButton(now + 10, WinButton::kLeft, true);
    WinScriptMouseMove(now + 20, from.x + dx / 2, from.y + dy / 2);
    WinScriptMouseMove(now + 30, from.x + dx, from.y + dy);
    WinScriptButton(now + 40, WinButton::kLeft, false);
    AdvanceMs(50);
    Drain();
  }

  // A point on the back window's caption, in screen coordinates.
  POINT BackCaption() const {
    RECT rect;
    GetWindowRect(back_.window, &rect);
    return POINT{rect.left + 60, rect.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
  }
  POINT BackCorner() const {
    RECT rect;
    GetWindowRect(back_.window, &rect);
    return POINT{rect.right - 2, rect.bottom - 2};
  }

  // A child window comes to the front by a click on its caption: a click
  // in its client area is the window procedure's to answer.
  void ClickBack() {
    const POINT caption = BackCaption();
    ASSERT_EQ(SendMessage(back_.window, WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)), LRESULT(HTCAPTION));
    WinScriptClick(TimeMilliseconds(), caption.x, caption.y);
    AdvanceMs(10);
    Drain();
    // The drag that follows is a press of its own, not a double click.
    AdvanceMs(GetDoubleClickTime());
  }
  void MoveBack(int32_t dx, int32_t dy) { Drag(BackCaption(), dx, dy); }
  void ResizeBack(int32_t dx, int32_t dy) {
    const POINT corner = BackCorner();
    ASSERT_EQ(SendMessage(back_.window, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), LRESULT(HTBOTTOMRIGHT));
    Drag(corner, dx, dy);
  }

  void ScriptInput() {
    ClickBack();
    MoveBack(40, 30);
    ResizeBack(50, 40);
  }

  void ExpectProbes(HWND window) {
    for (const Probe& probe : kProbes) {
      const POINT at = OnScreen(window, probe.x, probe.y);
      EXPECT_EQ(DesktopPixel(at.x, at.y), probe.rgb) << "window " << window << " at " << probe.x << ", " << probe.y;
    }
  }

  HWND frame_ = 0;
  WindowRecord back_{}, front_{};
  static int16_t file_;
};

int16_t WindowLayer::file_ = -1;

TEST_F(WindowLayer, DocumentWindowsPaintThroughPortAndContextOntoTheDesktop) {
  MakeScene();
  ASSERT_EQ(GetWindow(frame_, GW_CHILD), front_.window);
  WinDesktopCompose();
  ExpectProbes(back_.window);
  ExpectProbes(front_.window);

  // Where the front window covers the back one, the desktop shows the front.
  const POINT covered = OnScreen(front_.window, 30, 30);
  POINT inBack = covered;
  ScreenToClient(back_.window, &inBack);
  RECT backClient;
  GetClientRect(back_.window, &backClient);
  ASSERT_LT(inBack.x, backClient.right);
  ASSERT_LT(inBack.y, backClient.bottom);
  EXPECT_EQ(DesktopPixel(covered.x, covered.y), kRed);

  const std::vector<DrawTextRecord> journal = DrawTextJournalRead();
  for (const HWND window : {back_.window, front_.window}) {
    SCOPED_TRACE(window);
    std::vector<DrawTextRecord> mine;
    for (const DrawTextRecord& record : journal)
      if (record.owner == window) mine.push_back(record);
    ASSERT_EQ(mine.size(), 3u);
    EXPECT_EQ(mine[0].text, SansText(window));
    EXPECT_EQ(mine[1].text, MonoText(window));
    EXPECT_EQ(mine[2].text, GdiText(window));
    for (int i = 0; i < 2; ++i) {
      const int16_t baseline = i == 0 ? kSansBaseline : kMonoBaseline;
      EXPECT_EQ(mine[i].rect.left, kTextLeft);
      EXPECT_LT(mine[i].rect.top, baseline);
      EXPECT_GT(mine[i].rect.bottom, baseline);
    }
    // The two fonts differ: the monospaced one, larger, runs wider.
    EXPECT_GT(mine[1].rect.right - mine[1].rect.left, mine[0].rect.right - mine[0].rect.left);
    EXPECT_GE(mine[2].rect.left, kGdiText.left);
    EXPECT_GE(mine[2].rect.top, kGdiText.top);
    EXPECT_LE(mine[2].rect.bottom, kGdiText.bottom);
    // Some of each string's pixels are dark on the desktop.
    for (const DrawTextRecord& record : mine) {
      bool inked = false;
      for (int16_t y = record.rect.top; y < record.rect.bottom && !inked; ++y)
        for (int16_t x = record.rect.left; x < record.rect.right && !inked; ++x) {
          const POINT at = OnScreen(window, x, y);
          inked = (DesktopPixel(at.x, at.y) & 0x808080) == 0;
        }
      EXPECT_TRUE(inked) << record.text;
    }
  }
}

TEST_F(WindowLayer, ScriptedInputRaisesMovesAndResizesTheBackWindow) {
  MakeScene();
  RECT before;
  GetWindowRect(back_.window, &before);
  const POINT overlap = OnScreen(front_.window, 30, 30);
  MessageLog().clear();

  ClickBack();
  EXPECT_EQ(GetWindow(frame_, GW_CHILD), back_.window);
  EXPECT_EQ(Received(back_.window, WM_CHILDACTIVATE).size(), 1u);
  EXPECT_EQ(GetActiveWindow(), frame_);
  // The back window now covers the front one: its white background shows.
  EXPECT_EQ(DesktopPixel(overlap.x, overlap.y), kWhite);

  MoveBack(40, 30);
  RECT rect;
  GetWindowRect(back_.window, &rect);
  EXPECT_EQ(rect.left, before.left + 40);
  EXPECT_EQ(rect.top, before.top + 30);
  EXPECT_EQ(rect.right - rect.left, before.right - before.left);
  EXPECT_EQ(rect.bottom - rect.top, before.bottom - before.top);
  ExpectProbes(back_.window);

  RECT clientBefore;
  GetClientRect(back_.window, &clientBefore);
  ResizeBack(50, 40);
  RECT resized;
  GetWindowRect(back_.window, &resized);
  EXPECT_EQ(resized.left, rect.left);
  EXPECT_EQ(resized.top, rect.top);
  EXPECT_EQ(resized.right, rect.right + 50);
  EXPECT_EQ(resized.bottom, rect.bottom + 40);
  RECT client;
  GetClientRect(back_.window, &client);
  EXPECT_EQ(client.right, clientBefore.right + 50);
  EXPECT_EQ(client.bottom, clientBefore.bottom + 40);
  EXPECT_EQ(DrawSurfaceWidth(WinGetSurface(back_.window)), client.right);
  EXPECT_EQ(DrawSurfaceHeight(WinGetSurface(back_.window)), client.bottom);
  ExpectProbes(back_.window);
  // The area the resize uncovered was painted too.
  const POINT grown = OnScreen(back_.window, client.right - 5, client.bottom - 5);
  EXPECT_EQ(DesktopPixel(grown.x, grown.y), kWhite);
}

TEST_F(WindowLayer, TheSdlBackendShowsTheSameDesktop) {
  if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  MakeScene();
  const std::vector<uint32_t> headlessScene = DesktopPixels();
  ScriptInput();
  const std::vector<uint32_t> headlessAfterInput = DesktopPixels();
  WinTest::TearDown();
  gWindowListHead = gWindowListTail = nullptr;
  gNotePadWindow = gMixerWindow = nullptr;
  WinDesktopCompose();

  static PrivateXServer* server = new PrivateXServer;
  if (server->display().empty()) {
    ASSERT_TRUE(server->Start());
  }
  // The software renderer keeps what it presented, so tests can read it back.
  setenv("SDL_RENDER_DRIVER", "software", 1);
  // The window's pixels go to the X server directly, never through an
  // OpenGL driver whose threads the thread checker cannot see into.
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  WinTest::SetUp();
  TbResourceFileUse(file_);
  ASSERT_TRUE(WinBackendStart(kWinBackendSdl));
  Drain();  // whatever the X server said on mapping the window

  back_ = front_ = WindowRecord{};
  MakeScene();
  const std::vector<uint32_t> shownScene = DesktopPixels();
  ASSERT_EQ(shownScene.size(), headlessScene.size());
  EXPECT_TRUE(shownScene == headlessScene);
  ScriptInput();
  const std::vector<uint32_t> shownAfterInput = DesktopPixels();
  EXPECT_TRUE(shownAfterInput == headlessAfterInput);

  // What the native window shows, read back at the probes.
  SDL_Renderer* renderer = SDL_GetRenderer(WinSdlWindow());
  ASSERT_NE(renderer, nullptr);
  for (const HWND window : {back_.window, front_.window})
    for (const Probe& probe : kProbes) {
      const POINT at = OnScreen(window, probe.x, probe.y);
      uint32_t pixel = 0;
      const SDL_Rect one{at.x, at.y, 1, 1};
      ASSERT_EQ(SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4), 0) << SDL_GetError();
      EXPECT_EQ(pixel & 0xFFFFFF, shownAfterInput[size_t(at.y) * 1280 + size_t(at.x)] & 0xFFFFFF)
          << "window " << window << " at " << probe.x << ", " << probe.y;
    }
}

}  // namespace
