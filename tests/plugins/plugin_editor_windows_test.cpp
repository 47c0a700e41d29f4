// Plug-in editors in windows of their own under a private Xvfb, read back
// from the X server itself: a packaged VST 2 plug-in's editor opens inside
// a top-level window of the size its editor rectangle asks, follows the
// plug-in's size requests, and goes with its window when the user closes
// it, when the program closes it, and when the plug-in is released. An
// editor that does not open is named to the user and leaves no window;
// with the headless window backend no editor opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/thread_roles.h"
#include "model/audio_hooks.h"
#include "platform/draw/surface.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/time.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/backend/backend.h"
#include "plugins/plugin_editor_windows.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_parameters.h"
#include "plugins/vst2.h"
#include "plugins/vst2_host.h"
#include "tests/plugins/editor_window_fixture.h"
#include "tests/plugins/fake_effect.h"
#include "tests/plugins/plugin_screen_recorder.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/support/x11_queries.h"
#include "tests/support/xvfb_server.h"

namespace {

class PluginEditorWindows : public EditorWindowFixture {
 protected:
  // The editor's size as the plug-in itself reports it.
  static std::pair<int32_t, int32_t> ReportedEditorSize(PluginInstance* instance) {
    ERect* rect = nullptr;
    instance->effect->dispatcher(instance->effect, effEditGetRect, 0, 0, &rect, 0.0f);
    if (rect == nullptr) return {0, 0};
    return {rect->right - rect->left, rect->bottom - rect->top};
  }
  static uint64_t WindowOf(const PluginInstance* instance) {
    const PluginWindowPlacement* placement = FindPluginEditorWindow(instance);
    return placement != nullptr ? placement->window.id : 0;
  }
};

TEST_F(PluginEditorWindows, APackagedEditorOpensInsideAWindowOfItsSizeAndGoesWithItWhenClosed) {
  PluginInstance* instance = MakePackaged();
  ASSERT_NE(instance, nullptr);
  ASSERT_NE(instance->editorFlags & kEditorExists, 0);
  ASSERT_EQ(OpenPluginEditorWindow(instance, 0), noErr);
  const uint64_t window = WindowOf(instance);
  ASSERT_NE(window, 0u);
  ServicePluginEditorWindows();
  const auto [width, height] = ReportedEditorSize(instance);
  ASSERT_GT(width, 0);
  const std::optional<XWindowFacts> facts = QueryXWindow(window);
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->width, width);
  EXPECT_EQ(facts->height, height);
  EXPECT_TRUE(facts->mapped);
  const std::vector<uint64_t> children = XWindowChildren(window);
  ASSERT_FALSE(children.empty()) << "the plug-in made no editor inside the window";
  EXPECT_EQ(PluginEditorWindowCount(), 1);
  // Asked again, the same window shows.
  EXPECT_EQ(ShowPluginEditor(instance), noErr);
  EXPECT_EQ(WindowOf(instance), window);

  ClosePluginEditorWindow(instance);
  EXPECT_FALSE(QueryXWindow(window).has_value());
  for (const uint64_t child : children) EXPECT_FALSE(QueryXWindow(child).has_value());
  EXPECT_EQ(instance->editorWindow, nullptr);
  EXPECT_EQ(instance->editorFlags & kEditorOpen, 0);
  EXPECT_EQ(PluginEditorWindowCount(), 0);

  // Opened again after closing, it opens in a new window of the same size.
  ASSERT_EQ(OpenPluginEditorWindow(instance, 0), noErr);
  const std::optional<XWindowFacts> again = QueryXWindow(WindowOf(instance));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->width, width);
  ClosePluginEditorWindow(instance);
  ReleasePluginInstance(instance);
}

// An editor closed with its window kept: the editor's own window goes, ours
// stays hidden with its size, and showing the plug-in again opens a new
// editor inside that same window.
TEST_F(PluginEditorWindows, AnEditorClosedWithItsWindowKeptOpensAgainInThatWindow) {
  PluginInstance* instance = MakePackaged();
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(OpenPluginEditorWindow(instance, 0), noErr);
  const uint64_t window = WindowOf(instance);
  ServicePluginEditorWindows();
  const std::vector<uint64_t> children = XWindowChildren(window);
  ASSERT_FALSE(children.empty());
  const std::optional<XWindowFacts> before = QueryXWindow(window);
  ASSERT_TRUE(before.has_value());

  ClosePluginWindowRecord(instance, true);
  ServicePluginEditorWindows();
  EXPECT_EQ(instance->editorFlags & kEditorOpen, 0);
  ASSERT_EQ(PluginEditorWindowCount(), 1);
  EXPECT_EQ(PluginEditorWindowAt(0)->open, 0);
  const std::optional<XWindowFacts> kept = QueryXWindow(window);
  ASSERT_TRUE(kept.has_value());
  EXPECT_FALSE(kept->mapped);

  ASSERT_EQ(ShowPluginEditor(instance), noErr);
  ServicePluginEditorWindows();
  EXPECT_EQ(WindowOf(instance), window);
  EXPECT_NE(instance->editorFlags & kEditorOpen, 0);
  EXPECT_EQ(PluginEditorWindowAt(0)->open, 1);
  const std::optional<XWindowFacts> again = QueryXWindow(window);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->mapped);
  EXPECT_EQ(again->width, before->width);
  EXPECT_EQ(again->height, before->height);
  EXPECT_FALSE(XWindowChildren(window).empty()) << "no editor inside the kept window";

  // The walk over the windows stops where its function says so.
  int32_t seen = 0;
  EXPECT_TRUE(ForEachPluginWindow(
      [](PluginWindowPlacement*, void* count) { return ++*static_cast<int32_t*>(count) == 1; }, &seen));
  EXPECT_EQ(seen, 1);
  ClosePluginWindowRecord(instance, false);
  EXPECT_FALSE(QueryXWindow(window).has_value());
  EXPECT_EQ(PluginEditorWindowCount(), 0);
  ReleasePluginInstance(instance);
}

TEST_F(PluginEditorWindows, ReleasingThePlugInOrTheUsersCloseRequestDestroysTheWindowAndItsEditor) {
  for (const bool byUser : {false, true}) {
    SCOPED_TRACE(byUser ? "closed by the user" : "plug-in released");
    PluginInstance* instance = MakePackaged();
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(OpenPluginEditorWindow(instance, 0), noErr);
    const uint64_t window = WindowOf(instance);
    const std::vector<uint64_t> children = XWindowChildren(window);
    ASSERT_FALSE(children.empty());
    if (byUser) {
      ASSERT_TRUE(SendXCloseRequest(window));
      // The request reaches our connection once the server has passed it on;
      // each service pass takes what arrived.
      while (PluginEditorWindowCount() != 0) ServicePluginEditorWindows();
      EXPECT_EQ(instance->editorWindow, nullptr);
      EXPECT_EQ(instance->editorFlags & kEditorOpen, 0);
    }
    ReleasePluginInstance(instance);
    EXPECT_EQ(PluginEditorWindowCount(), 0);
    EXPECT_FALSE(QueryXWindow(window).has_value());
    for (const uint64_t child : children) EXPECT_FALSE(QueryXWindow(child).has_value());
  }
}

// The sizes an editor may ask for through the host, and what the window
// then has: a refused size leaves it as it was.
TEST_F(PluginEditorWindows, TheWindowFollowsTheSizesThePlugInAsksFor) {
  PluginInstance* instance = MakePackaged();
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(OpenPluginEditorWindow(instance, 0), noErr);
  const uint64_t window = WindowOf(instance);
  const auto [width, height] = ReportedEditorSize(instance);
  struct Case {
    int32_t askedWidth, askedHeight;
    intptr_t answer;
    int32_t width, height;
  };
  const Case cases[] = {
      {width + 40, height + 30, 1, width + 40, height + 30},
      {width / 2, height / 2, 1, width / 2, height / 2},
      {0, height, -1, width / 2, height / 2},
      {width, -5, -1, width / 2, height / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.askedWidth) + " x " + std::to_string(c.askedHeight));
    EXPECT_EQ(HostCallbackVst2(instance->effect, audioMasterSizeWindow, c.askedWidth, c.askedHeight, nullptr, 0.0f),
              c.answer);
    const std::optional<XWindowFacts> facts = QueryXWindow(window);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->width, c.width);
    EXPECT_EQ(facts->height, c.height);
  }
  ReleasePluginInstance(instance);
  EXPECT_FALSE(QueryXWindow(window).has_value());
}

TEST_F(PluginEditorWindows, AnEditorThatDoesNotOpenIsNamedAndLeavesNoWindow) {
  FakeEffect fake(2, 2, effFlagsCanReplacing | effFlagsHasEditor);
  fake.onCall = [](int32_t opcode, int32_t, intptr_t, void* ptr, float) -> intptr_t {
    static ERect rect{0, 0, 120, 200};
    if (opcode == effEditGetRect && ptr != nullptr) *static_cast<ERect**>(ptr) = &rect;
    return 0;
  };
  PluginInstance* instance = MakeInstance(fake);
  ASSERT_NE(instance, nullptr);
  std::snprintf(instance->name, sizeof instance->name, "%s", "Stubborn Editor");
  PluginScreenRecorder screen;
  EXPECT_EQ(OpenPluginEditorWindow(instance, 0), kErrUnimplemented);
  EXPECT_EQ(PluginEditorWindowCount(), 0);
  EXPECT_EQ(instance->editorWindow, nullptr);
  EXPECT_EQ(instance->editorFlags & kEditorOpen, 0);
  ASSERT_EQ(screen.warnings.size(), 1u);
  EXPECT_NE(screen.warnings[0].text.find("Stubborn Editor"), std::string::npos) << screen.warnings[0].text;
  // The editor the plug-in was told to open was told to close again.
  const std::vector<int32_t> opcodes = fake.Opcodes();
  EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), effEditOpen), 1);
  EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), effEditClose), 1);
  ReleasePluginInstance(instance);
}

TEST_F(PluginEditorWindows, WithTheHeadlessBackendNoEditorOpens) {
  WinBackendStop();
  ASSERT_EQ(WinBackendRunning(), kWinBackendHeadless);
  PluginInstance* instance = MakePackaged();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(OpenPluginEditorWindow(instance, 0), kErrLayerNotStarted);
  EXPECT_EQ(PluginEditorWindowCount(), 0);
  EXPECT_EQ(instance->editorWindow, nullptr);
  EXPECT_EQ(instance->editorFlags & kEditorOpen, 0);
  ReleasePluginInstance(instance);
}

}  // namespace

namespace {

// An editor closed and opened again comes back where the user had moved
// its window; another instance's editor opens where new windows do.
TEST_F(PluginEditorWindows, AnEditorOpenedAgainComesBackWhereItsWindowWas) {
  constexpr int32_t kMovedX = 130, kMovedY = 90;
  PluginInstance* instance = MakeWithPlainGui();
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(OpenPluginEditorWindow(instance, 0), noErr);
  ASSERT_TRUE(MoveXWindow(WindowOf(instance), kMovedX, kMovedY));
  const std::optional<XWindowFacts> moved = QueryXWindow(WindowOf(instance));
  ASSERT_TRUE(moved.has_value());
  ASSERT_EQ(moved->x, kMovedX);
  ClosePluginEditorWindow(instance);
  ASSERT_EQ(OpenPluginEditorWindow(instance, 0), noErr);
  const std::optional<XWindowFacts> again = QueryXWindow(WindowOf(instance));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->x, kMovedX);
  EXPECT_EQ(again->y, kMovedY);

  PluginInstance* other = MakeWithPlainGui();
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(OpenPluginEditorWindow(other, 0), noErr);
  const std::optional<XWindowFacts> fresh = QueryXWindow(WindowOf(other));
  ASSERT_TRUE(fresh.has_value());
  EXPECT_EQ(fresh->x, 0);
  EXPECT_EQ(fresh->y, 0);
  ClosePluginEditorWindow(other);
  ClosePluginEditorWindow(instance);
  ReleasePluginInstance(other);
  ReleasePluginInstance(instance);
}

// An undo step keeps where the open editors' windows are, and putting
// that back moves each window still open there; a step taken with no
// editor open keeps nothing, and a window gone since is left out.
TEST_F(PluginEditorWindows, AnUndoStepPutsTheEditorWindowsBackWhereTheyWere) {
  constexpr int32_t kKeptX = 130, kKeptY = 90, kLaterX = 310, kLaterY = 220;
  Handle none = 0;
  CapturePluginWindowPlacements(&none);
  EXPECT_EQ(none, 0u) << "no editor is open";

  PluginInstance* instance = MakeWithPlainGui();
  PluginInstance* other = MakeWithPlainGui();
  ASSERT_NE(instance, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(OpenPluginEditorWindow(instance, 0), noErr);
  ASSERT_EQ(OpenPluginEditorWindow(other, 0), noErr);
  ASSERT_TRUE(MoveXWindow(WindowOf(instance), kKeptX, kKeptY));
  Handle kept = 0;
  CapturePluginWindowPlacements(&kept);
  ASSERT_NE(kept, 0u);

  ASSERT_TRUE(MoveXWindow(WindowOf(instance), kLaterX, kLaterY));
  ClosePluginEditorWindow(other);
  Handle present = 0;
  CapturePluginWindowPlacements(&present);
  ASSERT_NE(present, 0u);
  const auto at = [](const PluginInstance* p) {
    const std::optional<XWindowFacts> facts = QueryXWindow(WindowOf(p));
    return facts.has_value() ? std::make_pair(facts->x, facts->y) : std::make_pair(-1, -1);
  };
  CapturePluginWindowPlacements(&kept);
  EXPECT_EQ(at(instance), std::make_pair(kKeptX, kKeptY)) << "undone";
  EXPECT_EQ(FindPluginEditorWindow(other), nullptr) << "a closed editor is not opened again";
  CapturePluginWindowPlacements(&present);
  EXPECT_EQ(at(instance), std::make_pair(kLaterX, kLaterY)) << "redone";

  ClosePluginEditorWindow(instance);
  ReleasePluginInstance(other);
  ReleasePluginInstance(instance);
  CapturePluginWindowPlacements(&kept);  // the instances are gone: nothing to move
  TbHandleDispose(kept);
  TbHandleDispose(present);
}

}  // namespace

namespace {

// The place a song keeps of an open editor is its window's, with its open
// order (1 the one opened last); a song read gives the editors their
// places, and the ones it had open open there again, the frontmost last.
TEST_F(PluginEditorWindows, ASongsEditorsOpenAgainAtTheirPlacesFrontmostLast) {
  constexpr int32_t kFirstX = 140, kFirstY = 70, kSecondX = 260, kSecondY = 150;
  PluginInstance* back = MakeWithPlainGui();
  PluginInstance* front = MakeWithPlainGui();
  PluginInstance* closed = MakeWithPlainGui();
  ASSERT_NE(back, nullptr);
  ASSERT_NE(front, nullptr);
  ASSERT_NE(closed, nullptr);
  ASSERT_EQ(OpenPluginEditorWindow(back, 0), noErr);
  ASSERT_EQ(OpenPluginEditorWindow(front, 0), noErr);
  ASSERT_TRUE(MoveXWindow(WindowOf(back), kFirstX, kFirstY));
  ASSERT_TRUE(MoveXWindow(WindowOf(front), kSecondX, kSecondY));
  StoredEditorPlace place;
  ASSERT_TRUE(GetStoredEditorPlace(back, &place));
  EXPECT_EQ(place.x, kFirstX);
  EXPECT_EQ(place.y, kFirstY);
  EXPECT_EQ(place.openOrder, 2);
  EXPECT_GT(place.width, 0);
  ASSERT_TRUE(GetStoredEditorPlace(front, &place));
  EXPECT_EQ(place.openOrder, 1);
  EXPECT_FALSE(GetStoredEditorPlace(closed, &place));
  ClosePluginEditorWindow(back);
  ClosePluginEditorWindow(front);

  // As a song read gives them: the two open, the third placed but closed.
  StoredEditorPlace given;
  given = {int16_t(kFirstX), int16_t(kFirstY), 0, 0, 2};
  SetStoredEditorPlace(back, given);
  given = {int16_t(kSecondX), int16_t(kSecondY), 0, 0, 1};
  SetStoredEditorPlace(front, given);
  given = {50, 60, 0, 0, 0};
  SetStoredEditorPlace(closed, given);
  OpenDocumentPluginWindows();
  ASSERT_EQ(PluginEditorWindowCount(), 2);
  EXPECT_EQ(PluginEditorWindowAt(0)->instance, back);
  EXPECT_EQ(PluginEditorWindowAt(1)->instance, front);
  EXPECT_EQ(FindPluginEditorWindow(closed), nullptr);
  const std::optional<XWindowFacts> first = QueryXWindow(WindowOf(back));
  const std::optional<XWindowFacts> second = QueryXWindow(WindowOf(front));
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_EQ(first->x, kFirstX);
  EXPECT_EQ(first->y, kFirstY);
  EXPECT_EQ(second->x, kSecondX);
  EXPECT_EQ(second->y, kSecondY);
  // Opened once: a second pass opens nothing more.
  ClosePluginEditorWindow(front);
  OpenDocumentPluginWindows();
  EXPECT_EQ(PluginEditorWindowCount(), 1);
  ClosePluginEditorWindow(back);
  ReleasePluginInstance(closed);
  ReleasePluginInstance(front);
  ReleasePluginInstance(back);
}

}  // namespace

namespace {

constexpr const char* kClapEditorPlugin = "/usr/lib/clap/ZamComp.clap";

// The colours a picture holds.
size_t DistinctColours(const XWindowPicture& picture) {
  std::vector<uint32_t> colours = picture.pixels;
  std::sort(colours.begin(), colours.end());
  return size_t(std::unique(colours.begin(), colours.end()) - colours.begin());
}

// The program's idle work for the editors until the window shows more than
// a plain ground (the gui draws from its own timer), or a while has gone.
XWindowPicture WaitForDrawnEditor(uint64_t window) {
  constexpr uint32_t kPatienceMs = 10000;
  constexpr size_t kPlainGround = 2;
  const uint32_t start = TimeMilliseconds();
  XWindowPicture picture;
  do {
    ServicePluginEditorWindows();
    MSG message{};
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) DispatchMessage(&message);
    picture = CaptureXWindow(window);
  } while (DistinctColours(picture) <= kPlainGround && TimeMilliseconds() - start < kPatienceMs);
  return picture;
}

// A CLAP plug-in's own gui (Debian's ZamComp) opens inside a window of the
// size it reports and draws there: the window's picture is its knobs, not
// an empty frame. Closed, the window and the gui go.
TEST_F(PluginEditorWindows, AClapPlugInsGuiOpensInsideAWindowOfItsSizeAndDrawsThere) {
  if (access(kClapEditorPlugin, R_OK) != 0) GTEST_SKIP() << kClapEditorPlugin << " is not installed";
  const int32_t index = AddPluginEntry(kClapEditorPlugin, kPluginKindClap);
  PluginInstance* instance = nullptr;
  ASSERT_EQ(InstantiatePlugin(nullptr, index, kEditorTestRate, kEditorTestBlock, &instance, kInstantiateSilent),
            noErr);
  ASSERT_NE(instance, nullptr);
  ASSERT_NE(instance->editorFlags & kEditorExists, 0);
  ASSERT_EQ(OpenPluginEditorWindow(instance, 0), noErr);
  EXPECT_NE(instance->editorFlags & kEditorOpen, 0);
  const uint64_t window = WindowOf(instance);
  ASSERT_NE(window, 0u);
  // The size the gui itself reports.
  Rect reported{};
  GetEditorRectOrdered(instance, &reported);
  ASSERT_GT(reported.right - reported.left, 0);
  const std::optional<XWindowFacts> facts = QueryXWindow(window);
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->width, reported.right - reported.left);
  EXPECT_EQ(facts->height, reported.bottom - reported.top);
  const std::vector<uint64_t> children = XWindowChildren(window);
  ASSERT_FALSE(children.empty()) << "the gui made no window inside ours";

  const XWindowPicture picture = WaitForDrawnEditor(window);
  ASSERT_EQ(picture.width, facts->width);
  EXPECT_GT(DistinctColours(picture), 16u) << "the window shows no drawing";
  // KESTEL_PICTURES_DIR names a folder to keep the picture in (the README's
  // is made so).
  if (const char* keep = std::getenv("KESTEL_PICTURES_DIR"); keep != nullptr && !picture.pixels.empty()) {
    DrawSurface* surface = DrawSurfaceNew(picture.width, picture.height);
    ASSERT_NE(surface, nullptr);
    cairo_surface_t* cairo = DrawSurfaceCairo(surface);
    cairo_surface_flush(cairo);
    unsigned char* data = cairo_image_surface_get_data(cairo);
    const int stride = cairo_image_surface_get_stride(cairo);
    for (int32_t row = 0; row < picture.height; ++row)
      std::memcpy(data + size_t(row) * size_t(stride), &picture.pixels[size_t(row) * size_t(picture.width)],
                  size_t(picture.width) * sizeof(uint32_t));
    cairo_surface_mark_dirty(cairo);
    EXPECT_TRUE(DrawSurfaceWritePng(surface, (std::string(keep) + "/plugin-editor.png").c_str()));
    DrawSurfaceFree(surface);
  }

  ClosePluginEditorWindow(instance);
  EXPECT_FALSE(QueryXWindow(window).has_value());
  for (const uint64_t child : children) EXPECT_FALSE(QueryXWindow(child).has_value());
  EXPECT_EQ(instance->editorFlags & kEditorOpen, 0);
  EXPECT_EQ(PluginEditorWindowCount(), 0);
  ReleasePluginInstance(instance);
}

// "Open Edit Window In Floating Window" makes the editor's window a
// utility window kept above the others; without it the window is an
// ordinary one.
TEST_F(PluginEditorWindows, TheFloatingOptionKeepsTheEditorsWindowAboveTheOthers) {
  for (const bool floating : {true, false}) {
    SCOPED_TRACE(floating ? "floating" : "ordinary");
    PluginInstance* instance = MakePackaged();
    ASSERT_NE(instance, nullptr);
    PluginListEntry* entry = PluginEntryAt(instance->listIndex);
    ASSERT_NE(entry, nullptr);
    if (floating) entry->optionFlags |= kPluginOptionFloatingEditor;
    else entry->optionFlags &= ~kPluginOptionFloatingEditor;
    ASSERT_EQ(OpenPluginEditorWindow(instance, 0), noErr);
    const uint64_t window = WindowOf(instance);
    const std::vector<std::string> state = XWindowAtomNames(window, "_NET_WM_STATE");
    const std::vector<std::string> type = XWindowAtomNames(window, "_NET_WM_WINDOW_TYPE");
    const auto holds = [](const std::vector<std::string>& names, const char* name) {
      return std::find(names.begin(), names.end(), name) != names.end();
    };
    EXPECT_EQ(holds(state, "_NET_WM_STATE_ABOVE"), floating);
    EXPECT_EQ(holds(type, "_NET_WM_WINDOW_TYPE_UTILITY"), floating);
    // Either way the editor is inside it.
    EXPECT_FALSE(XWindowChildren(window).empty());
    ClosePluginEditorWindow(instance);
    entry->optionFlags &= ~kPluginOptionFloatingEditor;
    ReleasePluginInstance(instance);
  }
}

// The editor windows as a group: what shows and each instance's MIDI
// output are recorded, changed, and put back; a window closed since is
// left out.
TEST_F(PluginEditorWindows, TheWindowsStateIsRecordedAndPutBackAsAGroup) {
  PluginInstance* shown = MakeWithPlainGui();
  PluginInstance* hidden = MakeWithPlainGui();
  PluginInstance* closed = MakeWithPlainGui();
  ASSERT_TRUE(shown != nullptr && hidden != nullptr && closed != nullptr);
  for (PluginInstance* instance : {shown, hidden, closed}) ASSERT_EQ(OpenPluginEditorWindow(instance, 0), noErr);
  HidePluginEditorWindow(hidden);
  const auto output = [](PluginInstance* instance) {
    int32_t port = 0, kind = 0, extra = 0;
    AccessPluginMidiOutput(instance, &port, &kind, &extra, false);
    return std::vector<int32_t>{port, kind, extra};
  };
  const auto assign = [](PluginInstance* instance, int32_t port, int32_t kind, int32_t extra) {
    AccessPluginMidiOutput(instance, &port, &kind, &extra, true);
  };
  assign(shown, 1, 2, 3);
  assign(hidden, 4, 6, 7);
  std::vector<PluginWindowState> states;
  SaveOrRestorePluginWindows(&states);
  ASSERT_EQ(states.size(), 3u);
  EXPECT_TRUE(states[0].visible);
  EXPECT_FALSE(states[1].visible);

  HidePluginEditorWindow(shown);
  ShowPluginEditor(hidden);
  assign(shown, 9, 9, 9);
  assign(hidden, 8, 8, 8);
  const uint64_t closedWindow = WindowOf(closed);
  ClosePluginEditorWindow(closed);
  assign(closed, 5, 5, 5);
  SaveOrRestorePluginWindows(&states);
  EXPECT_TRUE(QueryXWindow(WindowOf(shown))->mapped);
  EXPECT_FALSE(QueryXWindow(WindowOf(hidden))->mapped);
  EXPECT_NE(hidden->editorFlags & kEditorOpen, 0) << "a hidden editor stays open";
  EXPECT_EQ(output(shown), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(output(hidden), (std::vector<int32_t>{4, 6, 7}));
  EXPECT_EQ(output(closed), (std::vector<int32_t>{5, 5, 5})) << "a window closed since is left out";
  EXPECT_EQ(FindPluginEditorWindow(closed), nullptr);
  EXPECT_FALSE(QueryXWindow(closedWindow).has_value());
  ReleasePluginInstance(closed);
  ReleasePluginInstance(hidden);
  ReleasePluginInstance(shown);
}

// A song's place for an editor that lies off this screen (saved on a
// larger one) brings the window back 25 pixels from the left, halfway
// down; one above the screen comes down to its top; a place on the screen
// is kept.
TEST_F(PluginEditorWindows, AnEditorPlacedOffTheScreenComesBackOnIt) {
  const auto [screenWidth, screenHeight] = XScreenSize();
  ASSERT_GT(screenWidth, 0);
  const struct {
    int32_t x, y;
    int32_t wantX, wantY;
  } cases[] = {
      {screenWidth + 200, 100, 25, screenHeight / 2},
      {100, screenHeight + 10, 25, screenHeight / 2},
      {-400, 50, 25, screenHeight / 2},
      {60, -30, 60, 0},
      {70, 80, 70, 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    PluginInstance* instance = MakeWithPlainGui();
    ASSERT_NE(instance, nullptr);
    StoredEditorPlace place;
    place = {int16_t(c.x), int16_t(c.y), 0, 0, 0};
    SetStoredEditorPlace(instance, place);
    ASSERT_EQ(OpenPluginEditorWindow(instance, 0), noErr);
    const std::optional<XWindowFacts> facts = QueryXWindow(WindowOf(instance));
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->x, c.wantX);
    EXPECT_EQ(facts->y, c.wantY);
    ClosePluginEditorWindow(instance);
    ReleasePluginInstance(instance);
  }
}

}  // namespace
