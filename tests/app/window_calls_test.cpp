// What the window procedures hand on when they paint: the strips of a
// window that hang outside the frame's client area join its update area,
// and the Movie window is cleared to the backdrop colour and shows the
// song's movie, its picture as large as fits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "app/window_kinds.h"
#include "app/window_procedures.h"
#include "audiofiles/sync_movie.h"
#include "platform/files.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "tests/app/menu_fixture.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "model/document_header.h"
#include "model/windows_hooks.h"
#include "tests/support/song_support.h"
#include "tests/support/test_env.h"
#include "docs/window_layout.h"
#include "platform/memory.h"
#include "ui/window_layout.h"
#include "ui/screen_display.h"
#include "ui/window_records.h"
#include "windows/movie_window.h"
#include "ui/colours.h"

namespace {

using WindowCalls = MenuFixture;

TEST_F(WindowCalls, TheStripsOutsideTheFrameJoinTheRegion) {
  WindowRecord* editor = MakeWindow(kKindGraphicEditor);
  RECT frame;
  GetClientRect(frame_, &frame);
  const struct {
    const char* where;
    int32_t x, y;
    POINT outside[2];  // window client points that lie beyond the frame
    POINT inside;
  } cases[] = {
      {"inside", 10, 10, {}, {5, 5}},
      {"right and bottom", frame.right - 100, frame.bottom - 50, {{150, 10}, {10, 100}}, {5, 5}},
      {"left and top", -60, -40, {{5, 100}, {100, 5}}, {100, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    SetWindowPos(editor->window, 0, c.x, c.y, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    const HRGN region = CreateRectRgn(0, 0, 0, 0);
    AddOutsideFrameToRegion(editor->window, region);
    RECT box;
    if (c.outside[0].x == 0) {
      EXPECT_EQ(GetRgnBox(region, &box), NULLREGION);
    } else {
      for (const POINT& point : c.outside) EXPECT_TRUE(PtInRegion(region, point.x, point.y));
      EXPECT_FALSE(PtInRegion(region, c.inside.x, c.inside.y));
    }
    DeleteObject(region);
  }
}

TEST_F(WindowCalls, APaintDrawsAndValidatesTheOutsideStripsWithTheUpdateArea) {
  WindowRecord* editor = MakeWindow(kKindGraphicEditor);
  RECT frame;
  GetClientRect(frame_, &frame);
  SetWindowPos(editor->window, 0, frame.right - 100, 10, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
  ValidateRect(editor->window, nullptr);
  const RECT small{2, 2, 10, 10};
  InvalidateRect(editor->window, &small, false);
  SendMessage(editor->window, WM_PAINT, 0, 0);
  // Added before the paint began, the strips are validated with the rest.
  RECT left{};
  EXPECT_FALSE(GetUpdateRect(editor->window, &left, false));
}

TEST_F(WindowCalls, TheMovieWindowIsClearedToTheBackdropInColour) {
  WindowRecord* movie = MakeWindow(kKindMovie);
  const TbRGBColor savedBackdrop = gBackdropColor;
  const uint8_t savedOptions = gOptionBits;
  gBackdropColor = {0xFFFF, 0, 0};
  for (const bool colour : {true, false}) {
    SCOPED_TRACE(colour);
    gOptionBits = colour ? uint8_t(savedOptions | kOptionColorDrawing) : uint8_t(savedOptions & ~kOptionColorDrawing);
    TbPortCurrentSet(movie->port);
    TbColorBackSet(&gWhiteColor);
    RefreshWindowKind(movie->port, kKindMovie);
    EXPECT_EQ(DrawSurfacePixel(WinGetSurface(movie->window), 20, 20) & 0xFFFFFF, colour ? 0xFF0000u : 0xFFFFFFu);
  }
  gBackdropColor = savedBackdrop;
  gOptionBits = savedOptions;
}

// With a song's movie open, the window shows its frame as large as fits
// with the picture's proportions (4 by 3 in a window wider than that), the
// backdrop beside it; read back from the window's pixels.
TEST_F(WindowCalls, TheMovieWindowShowsTheSongsMovie) {
  const std::string path = MakeTestFolder("movie-window") + "/gray.mkv";
  const std::string command = "ffmpeg -v error -y -f lavfi -i 'color=c=0x808080:s=32x24:r=10:d=1' -c:v ffv1 '" + path + "'";
  ASSERT_EQ(RunTool(command).status, 0) << command;
  const FileSpec spec = SpecOfPath(path);
  ASSERT_EQ(OpenSyncMovieFile(&spec), noErr);
  ASSERT_EQ(MovieGoToPosition(PositionRecord{1, 0, 0.0f}), kMovieShown);

  WindowRecord* movie = MakeWindow(kKindMovie);
  const TbRGBColor savedBackdrop = gBackdropColor;
  const uint8_t savedOptions = gOptionBits;
  gBackdropColor = {0xFFFF, 0, 0};
  gOptionBits = uint8_t(savedOptions | kOptionColorDrawing);
  TbPortCurrentSet(movie->port);
  RefreshWindowKind(movie->port, kKindMovie);
  Rect bounds;
  TbPortBoundsGet(movie->port, &bounds);
  const int32_t width = bounds.right - bounds.left;
  const int32_t height = bounds.bottom - bounds.top;
  ASSERT_GT(width * 3, height * 4) << "a window wider than the picture";
  const int32_t shownWidth = height * 4 / 3;
  const int32_t left = (width - shownWidth) / 2;
  DrawSurface* surface = WinGetSurface(movie->window);
  const uint32_t centre = DrawSurfacePixel(surface, width / 2, height / 2) & 0xFFFFFF;
  for (int shift : {16, 8, 0}) EXPECT_NEAR(double((centre >> shift) & 0xFF), 128.0, 2.0) << "the movie's gray";
  EXPECT_NE(DrawSurfacePixel(surface, left + 1, height / 2) & 0xFFFFFF, 0xFF0000u) << "the picture's left edge";
  EXPECT_EQ(DrawSurfacePixel(surface, left - 2, height / 2) & 0xFFFFFF, 0xFF0000u) << "the backdrop beside it";
  EXPECT_EQ(DrawSurfacePixel(surface, left + shownWidth + 1, height / 2) & 0xFFFFFF, 0xFF0000u);

  DetachSyncMovie();
  RefreshWindowKind(movie->port, kKindMovie);
  EXPECT_EQ(DrawSurfacePixel(surface, width / 2, height / 2) & 0xFFFFFF, 0xFF0000u) << "without a movie, the backdrop";
  gBackdropColor = savedBackdrop;
  gOptionBits = savedOptions;
}

// Opening a movie brings up the Movie window, made from its resource the
// first time; each new frame the movie shows draws it again. The movie is
// dark gray for its first second and light gray for its second.
TEST_F(WindowCalls, AMovieBringsUpItsWindowWhichDrawsEachNewFrame) {
  const std::string path = MakeTestFolder("movie-window") + "/two-grays.mkv";
  const std::string command =
      "ffmpeg -v error -y -f lavfi -i 'color=c=0x404040:s=32x24:r=10:d=1' -f lavfi -i "
      "'color=c=0xC0C0C0:s=32x24:r=10:d=1' -filter_complex '[0][1]concat=n=2:v=1' -c:v ffv1 '" + path + "'";
  ASSERT_EQ(RunTool(command).status, 0) << command;
  const Handle song = MakeTempoSong();
  const FileSpec spec = SpecOfPath(path);
  ASSERT_EQ(OpenSyncMovieFile(&spec), noErr);
  const WindowsHooks saved = gWindows;
  gWindows.InvalidateMovieWindow = InvalidateMovieWindow;

  ASSERT_EQ(gMovieWindow, nullptr);
  ShowMovieWindow();
  ASSERT_NE(gMovieWindow, nullptr);
  WindowRecord* movie = gMovieWindow;
  EXPECT_EQ(movie->kind, kKindMovie);
  EXPECT_TRUE(IsWindowVisible(movie->window));
  Pump();
  ShowMovieWindow();
  EXPECT_EQ(gMovieWindow, movie) << "made once";

  const auto centre = [&] {
    Rect bounds;
    TbPortBoundsGet(movie->port, &bounds);
    return DrawSurfacePixel(WinGetSurface(movie->window), (bounds.right - bounds.left) / 2,
                            (bounds.bottom - bounds.top) / 2) & 0xFF;
  };
  for (const auto& [seconds, gray] : {std::pair{0.5, 0x40u}, {1.5, 0xC0u}, {0.2, 0x40u}}) {
    SCOPED_TRACE(seconds);
    ValidateRect(movie->window, nullptr);
    const int32_t tick = 1 + int32_t(std::lround(seconds / 0.5 * 384));  // 120 BPM, 384 a quarter
    ASSERT_EQ(MovieGoToPosition(PositionRecord{tick, 0, 0.0f}), kMovieShown);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(movie->window, &update, false)) << "a new frame draws the window again";
    Pump();
    EXPECT_NEAR(double(centre()), double(gray), 2.0);
  }
  ValidateRect(movie->window, nullptr);
  ASSERT_EQ(MovieGoToPosition(PositionRecord{1 + int32_t(std::lround(0.25 / 0.5 * 384)), 0, 0.0f}), kMovieShown);
  RECT update{};
  EXPECT_FALSE(GetUpdateRect(movie->window, &update, false)) << "the same frame draws nothing";

  DetachSyncMovie();
  EXPECT_TRUE(GetUpdateRect(movie->window, &update, false)) << "a movie let go of leaves the backdrop";
  DestroyWindow(movie->window);
  UnlinkWindowRecord(movie);
  gMovieWindow = nullptr;
  gWindows = saved;
  FreeTempoSong(song);
}

// The Movie window is made when a movie opens, after its song's layout was
// applied: made again (a song reopened with its movie), it comes back
// where the layout kept it, in the document's own form of rectangles.
TEST_F(WindowCalls, TheMovieWindowComesBackWhereTheLayoutKeptIt) {
  // Bits 2 and 3 of a current document's flags: the layout's rectangles
  // are in the current form, with their sizes.
  constexpr uint8_t kCurrentSizedLayout = 0x0C;
  const uint8_t savedFlags = gDocHeader.documentFlags;
  gDocHeader.documentFlags = kCurrentSizedLayout;
  // The screen start-up measures, which the place is kept on.
  const Rect savedScreen = gScreenRect;
  gScreenRect = Rect{0, 0, 1024, 1280};
  const Handle savedLayout = gWindowLayout;
  gWindowLayout = TbHandleNew(int32_t(sizeof(WindowLayoutRecord)));
  ASSERT_NE(gWindowLayout, Handle(0));
  std::memset(TbHandleDeref(gWindowLayout), 0, sizeof(WindowLayoutRecord));
  const WindowsHooks saved = gWindows;
  gWindows.InvalidateMovieWindow = InvalidateMovieWindow;
  const auto destroy = [] {
    DestroyWindow(gMovieWindow->window);
    UnlinkWindowRecord(gMovieWindow);
    gMovieWindow = nullptr;
  };

  // Nothing kept for it: the place of its resource.
  ASSERT_EQ(gMovieWindow, nullptr);
  ShowMovieWindow();
  ASSERT_NE(gMovieWindow, nullptr);
  LayoutRect fromResource{};
  GetWindowFrameRect(gMovieWindow->port, &fromResource);
  const LayoutRect moved{int16_t(fromResource.top + 70), int16_t(fromResource.left + 130), int16_t(fromResource.height + 40),
                         int16_t(fromResource.width + 60)};
  SetWindowPos(gMovieWindow->window, 0, moved.left, moved.top, moved.width, moved.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  StoreWindowLayout();
  destroy();

  ShowMovieWindow();
  ASSERT_NE(gMovieWindow, nullptr);
  LayoutRect reopened{};
  GetWindowFrameRect(gMovieWindow->port, &reopened);
  EXPECT_EQ(reopened.top, moved.top);
  EXPECT_EQ(reopened.left, moved.left);
  EXPECT_EQ(reopened.height, moved.height);
  EXPECT_EQ(reopened.width, moved.width);
  EXPECT_TRUE(IsWindowVisible(gMovieWindow->window));
  destroy();

  TbHandleDispose(gWindowLayout);
  gWindowLayout = savedLayout;
  gDocHeader.documentFlags = savedFlags;
  gScreenRect = savedScreen;
  gWindows = saved;
}

}  // namespace
