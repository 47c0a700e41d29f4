// Windows measured into a layout record and put back from it on the
// headless 1280 x 800 screen: rectangles, stacking and visibility come back
// as stored, the frame's show state too; records from a larger screen are
// pulled onto this one; short or damaged records give the default layout;
// the Transport is placed docked and floating.
#include "ui/window_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "core/standin_app.h"
#include "core/stored_records.h"
#include "model/document_header.h"
#include "model/list_columns.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/win/backend/beep.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "platform/bytes.h"
#include "ui/colour_schemes.h"
#include "ui/layout_sizes.h"
#include "ui/window_layout_hooks.h"
#include "ui/window_size_limits.h"
#include "ui/window_records.h"
#include "tests/support/test_env.h"

namespace {

constexpr const char* kFrameClass = "LayoutTestFrame";
constexpr const char* kWindowClass = "LayoutTestWindow";
// Neither style holds WS_VISIBLE, so a window made with it starts hidden and a test shows the ones
// it needs. WS_CHILD puts the window inside the frame and in its child order; the WS_POPUP style
// below is for floating windows, which are outside that order.
constexpr uint32_t kChildStyle = WS_CHILD | WS_CAPTION | WS_THICKFRAME | WS_CLIPSIBLINGS;
constexpr uint32_t kFloatingStyle = WS_POPUP | WS_CAPTION | WS_THICKFRAME;

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

// One row of the starting set. The global is held by address so that Make can point it at a record
// and TearDown can clear it again.
struct KindWindow {
  // Kinds count from 1: a kind's rectangle, depth and visibility bit in a layout record all lie at
  // index kind - 1.
  int16_t kind;
  WindowRecord** global;
  bool floating;
  RECT place;  // left, top, right, bottom: the frame's client or the screen
};

// The windows every test starts with: five document windows, the floating
// Transport and a floating window that is no tool window (the Jukebox).
const KindWindow kWindows[] = {
    {kKindSections, &gSectionsWindow, false, {300, 40, 500, 200}},
    {kKindTransport, &gTransportWindow, true, {400, 500, 700, 580}},
    {kKindGraphicEditor, &gGraphicEditorWindow, false, {10, 130, 520, 350}},
    {kKindTracks, &gTrackWindow, false, {5, 40, 300, 180}},
    {kKindMixer, &gMixerWindow, false, {20, 50, 510, 360}},
    {kKindMarkers, &gMarkersWindow, false, {190, 120, 400, 300}},
    {kKindJukebox, &gJukeboxWindow, true, {700, 100, 950, 300}},
};

// Reads the restored rectangle, which a maximised or minimised window keeps while it looks
// different on screen. A child's rectangle is in its parent's client coordinates, so it can be
// compared directly with the place given in the table. The length field has to be set before the
// call.
RECT PlacedRect(HWND window) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  GetWindowPlacement(window, &placement);
  return placement.rcNormalPosition;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Gives each test a visible frame, a zeroed live layout record and one hidden window per table
// row. Nearly all of this is reached through globals, so SetUp puts them to known values and
// TearDown clears the pointers that lead into this object.
class WindowLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    // Window classes belong to the process and a name can be registered once, while SetUp runs for
    // each test. The static initialiser registers both on the first run and keeps the answer for
    // the later ones.
    static const bool registered = [] {
      WNDCLASS frame{0, PlainProc, 0, 0, 0, 0, 0, 0, nullptr, kFrameClass};
      WNDCLASS window{0, PlainProc, 0, 0, 0, 0, 0, 0, nullptr, kWindowClass};
      return RegisterClass(&frame) != 0 && RegisterClass(&window) != 0;
    }();
    ASSERT_TRUE(registered);
    frame_ = CreateWindowEx(0, kFrameClass, "Frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 1100,
                            760, 0, 0, 0, nullptr);
    ASSERT_NE(frame_, 0u);
    SetWindowKindProp(frame_, kKindFrame);
    SetStandInFrameWindow(frame_);
    UpdateScreenBounds();
    gDocHeader.documentFlags = 0x0C;  // current form, heights and widths
    gWindowOptionWord = 0;
    gToolWindowsShown = 0;
    gWindowVisibleMask = 0;
    // Measure writes into this record and the preference tests read it, so it must exist before
    // either runs. Zeroing it keeps one test from starting with arbitrary bytes.
    gWindowLayout = TbHandleNew(int32_t(sizeof(WindowLayoutRecord)));
    ASSERT_NE(gWindowLayout, 0u);
    std::memset(TbHandleDeref(gWindowLayout), 0, sizeof(WindowLayoutRecord));
    for (const KindWindow& w : kWindows) Make(w, w.floating);
  }
  void TearDown() override {
    // Child and floating windows go before the frame that parents or owns them. Records made
    // directly by a test are in records_ as well, so their windows are destroyed here too; the
    // IsWindow check passes over any that are already gone.
    for (WindowRecord& record : records_)
      if (record.window != 0 && IsWindow(record.window)) DestroyWindow(record.window);
    for (const KindWindow& w : kWindows) *w.global = nullptr;
    DestroyWindow(frame_);
    SetStandInFrameWindow(0);
    // The linked records live in records_, which is destroyed with the fixture after this.
    // Emptying the list here keeps the next test from walking into freed records.
    gWindowListHead = gWindowListTail = nullptr;
    TbHandleDispose(gWindowLayout);
    gWindowLayout = 0;
    gDocHeader.documentFlags = 0;
    gWindowOptionWord = 0;
  }

  // Makes the kind's window, hidden, at its place; a second call replaces
  // the window by one of the given sort, as docking does.
  WindowRecord* Make(const KindWindow& w, bool floating) {
    // The global decides which call this is. The first call takes a new record and links it once;
    // a later one keeps the same record and its place in the list and destroys just the window, so
    // pointers to the record stay good across docking.
    WindowRecord* record = *w.global;
    if (record == nullptr) {
      record = &records_.emplace_back();
      LinkWindowRecord(record);
    } else {
      DestroyWindow(record->window);
    }
    // The frame is passed for both styles: it becomes the parent of a child and the owner of a
    // popup. The same four numbers therefore mean client coordinates for a docked window and
    // screen coordinates for a floating one.
    const HWND window = CreateWindowEx(0, kWindowClass, "", floating ? kFloatingStyle : kChildStyle, w.place.left,
                                       w.place.top, w.place.right - w.place.left, w.place.bottom - w.place.top,
                                       frame_, 0, 0, nullptr);
    TbPortCreateForWindow(window, nullptr, 0);
    record->window = window;
    record->port = TbPortFromHwnd(window);
    record->kind = w.kind;
    SetWindowKindProp(window, w.kind);
    *w.global = record;
    // The docked bit has to agree with the style the window was just given, so it is set or
    // cleared each time the Transport is made.
    if (w.kind == kKindTransport) {
      if (floating)
        gWindowOptionWord &= uint16_t(~kWindowOptionDockedTransport);
      else
        gWindowOptionWord |= kWindowOptionDockedTransport;
    }
    return record;
  }
  // The kind must have a record by now, because the result is used without a test for null.
  static HWND Window(int16_t kind) { return GetWindowByKind(kind)->window; }

  // The record as the writer fills it: the live windows measured, with
  // their visibility and depths.
  std::vector<uint8_t> Measure() {
    // StoreWindowLayout works on the live record behind gWindowLayout, so measuring changes that
    // record as well. The mask and the depths, one byte per window, are added from their globals,
    // and the whole is copied out so that a later Measure leaves the returned bytes alone.
    StoreWindowLayout();
    auto* layout = static_cast<WindowLayoutRecord*>(TbHandleDeref(gWindowLayout));
    layout->visibleBits[0] = gWindowVisibleMask;
    std::memcpy(layout->depths, gWindowZOrder, kLayoutWindowCount);
    const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(gWindowLayout));
    return {bytes, bytes + sizeof(WindowLayoutRecord)};
  }
  // Puts the bytes through a temporary handle, as ApplyLayoutRecord takes a handle and not a
  // pointer. The handle is disposed whatever the status, and the live record's handle is not
  // involved in the call here.
  static OSErr Apply(const std::vector<uint8_t>& bytes, bool forceFirst = false) {
    Handle h = 0;
    if (TbHandleFromBytes(bytes.data(), &h, int32_t(bytes.size())) != noErr) return kErrMemFull;
    const OSErr status = ApplyLayoutRecord(h, forceFirst);
    TbHandleDispose(h);
    return status;
  }
  // A view into the vector and not a copy: a change made through it is what a following Apply
  // sees. The vector must hold a full record, and the reference is good only until the vector is
  // resized or replaced.
  static WindowLayoutRecord& Of(std::vector<uint8_t>& bytes) {
    return *reinterpret_cast<WindowLayoutRecord*>(bytes.data());
  }

  // The frame's visible children, front first.
  std::vector<HWND> VisibleChildren() const {
    // GetTopWindow and GW_HWNDNEXT walk the children from front to back. Floating windows are
    // owned by the frame and are not its children, so the Jukebox and a floating Transport do not
    // turn up in this list.
    std::vector<HWND> order;
    for (HWND w = GetTopWindow(frame_); w != 0; w = GetWindow(w, GW_HWNDNEXT))
      if (IsWindowVisible(w)) order.push_back(w);
    return order;
  }
  // Shows the kinds in the order given, the first in front.
  static void ShowStacked(std::initializer_list<int16_t> kinds) {
    // SetWindowPos puts a window directly behind the one given as its second argument. Starting at
    // HWND_TOP and passing on the window just placed builds the order from front to back. Windows
    // not named keep their visibility, so repeated calls can add to what is shown.
    HWND previous = HWND_TOP;
    for (int16_t kind : kinds) {
      SetWindowPos(Window(kind), previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      previous = Window(kind);
    }
  }

  HWND frame_ = 0;
  // A deque, because the globals and the window list keep pointers to the records: adding at its
  // end does not move those already there, as a growing vector would.
  std::deque<WindowRecord> records_;
};

// Measures a layout, disturbs everything in it, applies the stored bytes and compares both the
// windows and a second measurement with the first.
TEST_F(WindowLayout, RectanglesStackingAndVisibilityComeBackAsStored) {
  ShowStacked({kKindMixer, kKindTracks, kKindSections, kKindGraphicEditor});
  ShowWindow(Window(kKindJukebox), SW_SHOWNA);
  ShowWindow(Window(kKindTransport), SW_SHOWNA);
  std::vector<uint8_t> stored = Measure();
  const std::vector<HWND> order = VisibleChildren();
  std::vector<RECT> places;
  for (const KindWindow& w : kWindows) places.push_back(PlacedRect(Window(w.kind)));
  EXPECT_EQ(Of(stored).depths[kKindJukebox - 1], 0) << "a floating window lies above every child";
  // Depths of visible children count from 1 at the front: Mixer 1, Tracks 2, Sections 3, Graphic
  // Editor 4.
  EXPECT_EQ(Of(stored).depths[kKindMixer - 1], 1);
  EXPECT_EQ(Of(stored).depths[kKindGraphicEditor - 1], 4);

  // Everything moved, the stacking turned round, Markers shown, the Mixer,
  // the Jukebox and the Transport hidden.
  for (const KindWindow& w : kWindows) SetWindowPos(Window(w.kind), 0, 33, 44, 210, 190, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowStacked({kKindMarkers, kKindGraphicEditor, kKindSections, kKindTracks});
  for (int16_t kind : {kKindMixer, kKindJukebox, kKindTransport}) ShowWindow(Window(kind), SW_HIDE);

  ASSERT_EQ(Apply(stored), noErr);
  // Hidden windows are compared as well: Markers was hidden when measured, yet its rectangle has
  // to come back too.
  for (size_t i = 0; i < std::size(kWindows); ++i) {
    SCOPED_TRACE(kWindows[i].kind);
    const RECT now = PlacedRect(Window(kWindows[i].kind));
    EXPECT_TRUE(SameRect(now, places[i])) << now.left << "," << now.top << " " << now.right << "," << now.bottom;
  }
  EXPECT_EQ(VisibleChildren(), order);
  EXPECT_FALSE(IsWindowVisible(Window(kKindMarkers)));
  EXPECT_TRUE(IsWindowVisible(Window(kKindJukebox)));
  // The layout leaves the tool windows to whoever shows them, and notes
  // that the Transport is wanted.
  EXPECT_FALSE(IsWindowVisible(Window(kKindTransport)));
  EXPECT_EQ(gToolWindowsShown & (1 << kToolBitTransport), 1 << kToolBitTransport);
  // The Transport is shown by hand before the second measurement; otherwise its bit would be
  // missing and the two masks could not be equal.
  ShowWindow(Window(kKindTransport), SW_SHOWNA);
  std::vector<uint8_t> again = Measure();
  EXPECT_EQ(Of(again).visibleBits[0], Of(stored).visibleBits[0]);
  // Depths are compared for visible windows only, so the test makes no demand on the depth stored
  // for a hidden one.
  for (const KindWindow& w : kWindows)
    if (IsWindowVisible(Window(w.kind))) EXPECT_EQ(Of(again).depths[w.kind - 1], Of(stored).depths[w.kind - 1]) << w.kind;
}

// Smaller depths go in front, and equal depths are settled by the kind number, the lower kind in
// front. In the third case three windows share depth 1 and come out as Graphic Editor, Tracks,
// Mixer, with Sections at depth 2 behind them.
TEST_F(WindowLayout, WantedDepthsStackTheChildrenLowestKindFirstAmongEquals) {
  struct Case {
    uint8_t sections, graphicEditor, tracks, mixer;
    std::vector<int16_t> front;  // the visible children, front first
  };
  const Case cases[] = {
      {4, 3, 2, 1, {kKindMixer, kKindTracks, kKindGraphicEditor, kKindSections}},
      {1, 2, 3, 4, {kKindSections, kKindGraphicEditor, kKindTracks, kKindMixer}},
      {2, 1, 1, 1, {kKindGraphicEditor, kKindTracks, kKindMixer, kKindSections}},
      {3, 3, 1, 2, {kKindTracks, kKindMixer, kKindSections, kKindGraphicEditor}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.front));
    // Each case starts from the same stacking, so the order found afterwards comes from the edited
    // depths and not from the case before.
    ShowStacked({kKindSections, kKindGraphicEditor, kKindTracks, kKindMixer});
    std::vector<uint8_t> bytes = Measure();
    WindowLayoutRecord& layout = Of(bytes);
    layout.depths[kKindSections - 1] = c.sections;
    layout.depths[kKindGraphicEditor - 1] = c.graphicEditor;
    layout.depths[kKindTracks - 1] = c.tracks;
    layout.depths[kKindMixer - 1] = c.mixer;
    ASSERT_EQ(Apply(bytes), noErr);
    std::vector<HWND> expected;
    for (int16_t kind : c.front) expected.push_back(Window(kind));
    EXPECT_EQ(VisibleChildren(), expected);
  }
}

TEST_F(WindowLayout, ALayoutEqualToTheLiveOneLeavesTheStackingAlone) {
  ShowStacked({kKindTracks, kKindMixer, kKindSections});
  std::vector<uint8_t> stored = Measure();
  // Hidden windows below the shown ones keep their places too.
  const HWND markers = Window(kKindMarkers);
  // GW_HWNDPREV gives the next window in front, hidden or not. VisibleChildren leaves hidden
  // windows out, so this neighbour is what shows whether Markers has moved in the stacking.
  const HWND below = GetWindow(markers, GW_HWNDPREV);
  const std::vector<HWND> order = VisibleChildren();
  ASSERT_EQ(Apply(stored), noErr);
  EXPECT_EQ(VisibleChildren(), order);
  EXPECT_EQ(GetWindow(markers, GW_HWNDPREV), below);
}

TEST_F(WindowLayout, TheFramesShowStateComesBack) {
  const RECT normal{60, 30, 960, 730};
  for (const int32_t show : {SW_SHOWNORMAL, SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED}) {
    SCOPED_TRACE(show);
    // Restored first, because the frame may still be maximised from the round before, and
    // SetWindowPos should set its normal rectangle and not its maximised one.
    ShowWindow(frame_, SW_RESTORE);
    SetWindowPos(frame_, 0, normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(frame_, show);
    std::vector<uint8_t> stored = Measure();
    EXPECT_EQ(Of(stored).frameShow, show);
    // The stored order is top, left, bottom, right. The values are the normal rectangle's even
    // when the frame was maximised or minimised at the time of measuring.
    EXPECT_EQ(Of(stored).frameRect[1], normal.left);
    EXPECT_EQ(Of(stored).frameRect[3], normal.right);

    ShowWindow(frame_, SW_RESTORE);
    // The frame is moved and resized away from the stored place, so a match afterwards must come
    // from the record.
    SetWindowPos(frame_, 0, 5, 5, 500, 400, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_EQ(Apply(stored), noErr);
    EXPECT_EQ(IsZoomed(frame_), show == SW_SHOWMAXIMIZED);
    EXPECT_EQ(IsIconic(frame_), show == SW_SHOWMINIMIZED);
    if (show != SW_SHOWMAXIMIZED) EXPECT_TRUE(SameRect(PlacedRect(frame_), normal));
  }
}

// For a maximised window the record holds an outer size worked out from the client area, placed at
// 0, 0. With a border of 1 pixel, a client width of 600 would be stored as 602; the height gets
// the caption added as well.
TEST_F(WindowLayout, AMaximisedWindowIsMeasuredAtItsClientSizeWithBordersAndCaption) {
  const HWND tracks = Window(kKindTracks);
  ShowWindow(tracks, SW_SHOWMAXIMIZED);
  std::vector<uint8_t> stored = Measure();
  RECT client{};
  GetClientRect(tracks, &client);
  const LayoutRect& rect = Of(stored).rects[kKindTracks - 1];
  EXPECT_EQ(rect.width, client.right + 2 * GetSystemMetrics(SM_CXBORDER));
  EXPECT_EQ(rect.height, client.bottom + 2 * GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.left, 0);
}

// Windows are moved and not resized. A left edge beyond the screen sends the window to 0, 0, both
// coordinates at once. A top that is too low becomes 750 and keeps the left, and a negative top
// becomes 0. The Jukebox at left 1100 and 400 wide reaches to 1500 but stays, since its corner is
// still on the screen.
TEST_F(WindowLayout, ARecordFromALargerScreenIsPulledOntoThisOne) {
  struct Case {
    int16_t kind;
    LayoutRect stored;  // top, left, height, width
    POINT expected;     // the window's corner afterwards
  };
  // The lowest top a window is given: 50 pixels above the bottom of the 800-pixel screen.
  const int32_t lowTop = 800 - 50;
  const Case cases[] = {
      // Document windows, in the frame's client area.
      {kKindTracks, {100, 2000, 200, 300}, {0, 0}},
      {kKindTracks, {1300, 100, 200, 300}, {100, lowTop}},
      {kKindTracks, {-40, 100, 200, 300}, {100, 0}},
      {kKindTracks, {120, 900, 200, 300}, {900, 120}},
      // Floating windows, on the screen.
      {kKindJukebox, {100, 2100, 200, 400}, {0, 0}},
      {kKindJukebox, {1200, 300, 200, 400}, {300, lowTop}},
      {kKindJukebox, {100, 1100, 200, 400}, {1100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kind << " at " << c.stored.left << "," << c.stored.top);
    ShowStacked({kKindTracks});
    ShowWindow(Window(kKindJukebox), SW_SHOWNA);
    std::vector<uint8_t> bytes = Measure();
    Of(bytes).rects[c.kind - 1] = c.stored;
    ASSERT_EQ(Apply(bytes), noErr);
    const RECT now = PlacedRect(Window(c.kind));
    EXPECT_EQ(now.left, c.expected.x);
    EXPECT_EQ(now.top, c.expected.y);
    EXPECT_EQ(now.right - now.left, c.stored.width);
    EXPECT_EQ(now.bottom - now.top, c.stored.height);
  }
}

// In the first case the frame is 1000 wide and ends at 1600, so it moves left by 320 to lie from
// 280 to 1280. A negative left or top becomes 0 while the opposite edge stays, which makes the
// second frame 900 wide, not 950. The bottom is not limited: 1440 comes back as stored.
TEST_F(WindowLayout, TheFrameKeepsItsWidthAndMovesLeftWhenItsRightEdgeIsBeyondTheScreen) {
  struct Case {
    Rect stored;  // top, left, bottom, right
    RECT expected;
  };
  const Case cases[] = {
      {{10, 600, 700, 1600}, {280, 10, 1280, 700}},
      {{-30, -50, 600, 900}, {0, 0, 900, 600}},
      {{0, 0, 1440, 2560}, {0, 0, 1280, 1440}},  // wider than the screen: its left stays on it
      {{20, 100, 620, 900}, {100, 20, 900, 620}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.stored.left << "," << c.stored.top);
    std::vector<uint8_t> bytes = Measure();
    const int16_t rect[4] = {c.stored.top, c.stored.left, c.stored.bottom, c.stored.right};
    std::memcpy(Of(bytes).frameRect, rect, sizeof(rect));
    // Set to the normal state so that the rectangle is what gets compared, whatever state was
    // measured.
    Of(bytes).frameShow = SW_SHOWNORMAL;
    ASSERT_EQ(Apply(bytes), noErr);
    const RECT now = PlacedRect(frame_);
    EXPECT_TRUE(SameRect(now, c.expected)) << now.left << "," << now.top << " " << now.right << "," << now.bottom;
  }
}

TEST_F(WindowLayout, AShortOrDamagedRecordGivesTheDefaultLayout) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    OSErr status;
  };
  std::vector<Case> cases = {
      {"empty", {}, kErrRecordTooShort},
      {"one byte short of the older form", std::vector<uint8_t>(kOldWindowLayoutSize - 1, 0x11), kErrRecordTooShort},
  };
  // This record has its full length, so it gets past the length check and is refused for its
  // contents, with the other status. The two records after it are sound but for one field each.
  std::vector<uint8_t> ones = Measure();
  std::memset(ones.data(), 0xFF, ones.size());
  cases.push_back({"every byte 0xFF", ones, kErrRecordBadSize});
  std::vector<uint8_t> badShow = Measure();
  Of(badShow).frameShow = 200;
  cases.push_back({"a show command no window has", badShow, kErrRecordBadSize});
  std::vector<uint8_t> inverted = Measure();
  Of(inverted).rects[kKindMixer - 1].height = -120;
  cases.push_back({"a rectangle turned inside out", inverted, kErrRecordBadSize});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The windows are first put somewhere that is not the default, so the default position found
    // below shows that the failed call really placed them.
    for (const KindWindow& w : kWindows) SetWindowPos(Window(w.kind), 0, 3, 4, 90, 80, SWP_NOZORDER | SWP_NOACTIVATE);
    const std::vector<uint8_t> live = Measure();
    // An empty vector stands for having no record at all, and goes in as handle 0 without passing
    // through Apply.
    if (c.bytes.empty()) {
      EXPECT_EQ(ApplyLayoutRecord(0, false), c.status);
    } else {
      EXPECT_EQ(Apply(c.bytes), c.status);
    }
    // The Tracks window's default client area is 296 x 135 at 5, 37.
    POINT corner{0, 0};
    // Maps the origin of the Tracks window's client area into the frame's client coordinates. The
    // corner checked is therefore the one inside the caption and border, not the outer one.
    MapWindowPoints(Window(kKindTracks), frame_, &corner, 1);
    RECT client{};
    GetClientRect(Window(kKindTracks), &client);
    EXPECT_EQ(corner.x, 5);
    EXPECT_EQ(corner.y, 37);
    EXPECT_EQ(client.right, 296);
    EXPECT_EQ(client.bottom, 135);
    // Falling back to the default layout moves the windows but leaves the live record as Measure
    // wrote it just before, byte for byte.
    EXPECT_EQ(std::memcmp(TbHandleDeref(gWindowLayout), live.data(), live.size()), 0) << "the live record is kept";
  }
}

// With the document flags at 0 the stored width and height are those of the client area, while in
// the current form they are the outer size. The limits differ too: top 2, left 3 becomes 20 and
// 10, top 900 becomes 750, and a left of 1500 sends the window to 30, 30.
TEST_F(WindowLayout, AnOlderFormRecordKeepsItsWindowsOnTheScreen) {
  gDocHeader.documentFlags = 0;
  struct Case {
    LayoutRect stored;
    POINT expected;
  };
  const Case cases[] = {
      {{100, 200, 150, 250}, {200, 100}},
      {{2, 3, 150, 250}, {10, 20}},  // at least 10 from the left and 20 from the top
      {{900, 200, 150, 250}, {200, 750}},
      {{100, 1500, 150, 250}, {30, 30}},  // outside the screen: its corner + 30
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.stored.left << "," << c.stored.top);
    std::vector<uint8_t> bytes = Measure();
    Of(bytes).rects[kKindMarkers - 1] = c.stored;
    ASSERT_EQ(Apply(bytes), noErr);
    POINT corner{0, 0};
    const RECT placed = PlacedRect(Window(kKindMarkers));
    corner = {placed.left, placed.top};
    EXPECT_EQ(corner.x, c.expected.x);
    EXPECT_EQ(corner.y, c.expected.y);
    RECT client{};
    GetClientRect(Window(kKindMarkers), &client);
    EXPECT_EQ(client.right, c.stored.width);
    EXPECT_EQ(client.bottom, c.stored.height);
  }
}

TEST_F(WindowLayout, TheTransportIsPlacedDockedAndFloating) {
  // Make needs the whole table row, so it is taken by position. The assertion beneath stops the
  // test if the table's order changes.
  const KindWindow& transport = kWindows[1];
  ASSERT_EQ(transport.kind, kKindTransport);
  POINT client{0, 0};
  ClientToScreen(frame_, &client);  // the frame's client corner on the screen

  // Measured floating at a screen place, restored docked: the same place
  // on the screen, now in the frame's client coordinates.
  SetWindowPos(Window(kKindTransport), 0, 420, 510, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(Window(kKindTransport), SW_SHOWNA);
  std::vector<uint8_t> floating = Measure();
  EXPECT_EQ(Of(floating).depths[kKindTransport - 1], 0);
  // Replaces the floating window by a docked one and sets the docked bit, while the bytes in hand
  // still describe a floating window. The stored depth of 0 marks its rectangle as screen
  // coordinates, so the frame's client corner has to be subtracted.
  Make(transport, false);
  ASSERT_EQ(Apply(floating), noErr);
  RECT now = PlacedRect(Window(kKindTransport));
  EXPECT_EQ(now.left, 420 - client.x);
  EXPECT_EQ(now.top, 510 - client.y);
  EXPECT_NE(gToolWindowsShown & (1 << kToolBitTransport), 0);

  // Measured docked, restored floating: from the frame's client area to
  // the screen.
  SetWindowPos(Window(kKindTransport), 0, 60, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowStacked({kKindTransport, kKindTracks});
  std::vector<uint8_t> docked = Measure();
  EXPECT_EQ(Of(docked).depths[kKindTransport - 1], 1);
  // The opposite change: the depth of 1 marks a rectangle in the frame's client coordinates, so
  // the client corner is added to get the screen place.
  Make(transport, true);
  ASSERT_EQ(Apply(docked), noErr);
  now = PlacedRect(Window(kKindTransport));
  EXPECT_EQ(now.left, 60 + client.x);
  EXPECT_EQ(now.top, 40 + client.y);

  // A layout without the Transport hides it and notes it hidden.
  Of(docked).visibleBits[0] &= ~(1u << (kKindTransport - 1));
  ShowWindow(Window(kKindTransport), SW_SHOWNA);
  ASSERT_EQ(Apply(docked), noErr);
  EXPECT_FALSE(IsWindowVisible(Window(kKindTransport)));
  EXPECT_EQ(gToolWindowsShown & (1 << kToolBitTransport), 0);
}

// Whichever side a window lies beyond, it comes back to the left edge of its area. It is set
// against the bottom if it lay below the area and against the top otherwise, so a window at 1500,
// 100 ends in the top left corner.
TEST_F(WindowLayout, AWindowShownOutsideItsAreaIsPulledBackToItsEdge) {
  struct Case {
    int16_t kind;
    POINT at;        // where it lies, in the coordinates it is placed in
    bool fromFrame;  // the area is the frame's rectangle, else the screen
    bool bottom;     // pulled to the area's bottom rather than its top
  };
  const Case cases[] = {
      {kKindTracks, {1500, 100}, true, false},
      {kKindTracks, {100, 1500}, true, true},
      {kKindTracks, {-900, -900}, true, false},
      {kKindJukebox, {2000, 300}, false, false},
      {kKindJukebox, {300, 2000}, false, true},
  };
  RECT frame{};
  GetWindowRect(frame_, &frame);
  const RECT screen{0, 0, 1280, 800};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kind << " at " << c.at.x << "," << c.at.y);
    const HWND window = Window(c.kind);
    // Hidden before it is moved out, so that showing it through ShowAndActivateWindow is the step
    // that has to pull it back.
    ShowWindow(window, SW_HIDE);
    SetWindowPos(window, 0, c.at.x, c.at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowAndActivateWindow(GetWindowByKind(c.kind));
    RECT now{};
    GetWindowRect(window, &now);
    const RECT& area = c.fromFrame ? frame : screen;
    EXPECT_EQ(now.left, area.left);
    EXPECT_EQ(c.bottom ? now.bottom : now.top, c.bottom ? area.bottom : area.top);
    EXPECT_TRUE(IsWindowVisible(window));
  }
}

TEST_F(WindowLayout, TheNotePadIsShownWithOrWithoutAPortOfItsOwn) {
  for (const bool withPort : {false, true}) {
    SCOPED_TRACE(withPort);
    // This record does not go through Make: it is not linked into the window list and is known
    // only by its global. Taking it from records_ still lets TearDown destroy its window.
    WindowRecord* record = &records_.emplace_back();
    const HWND window = CreateWindowEx(0, kWindowClass, "", kChildStyle, 30, 30, 200, 150, frame_, 0, 0, nullptr);
    if (withPort) TbPortCreateForWindow(window, nullptr, 0);
    record->window = window;
    record->port = TbPortFromHwnd(window);
    record->kind = kKindNotePad;
    gNotePadWindow = record;
    ShowStacked({kKindTracks});
    ShowNotePad();
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(VisibleChildren().front(), window);
    // TearDown clears the globals of the table's windows only, so this one is put back to null
    // here.
    gNotePadWindow = nullptr;
  }
}

// Expects 3 for a hit inside a child, 5 on its border and 0 where no child with a port is hit.
// Points are in screen coordinates, and the port goes back through the second argument.
TEST_F(WindowLayout, AHitOnTheFramesChildrenTellsTheWindowFromItsBorders) {
  ShowStacked({kKindTracks, kKindMixer});
  const HWND tracks = Window(kKindTracks);
  // In the frame's client coordinates the Mixer covers 200 to 500 both ways and Tracks 100 to 400,
  // with Tracks in front. The overlap lets a hit fall through to the Mixer, and the Mixer's lower
  // right part stays uncovered.
  SetWindowPos(Window(kKindMixer), 0, 200, 200, 300, 300, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(tracks, 0, 100, 100, 300, 300, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT outer{};
  GetWindowRect(tracks, &outer);
  // A plug-in list: a child of the frame without a port, answered for by
  // the Plug-Ins window it belongs to.
  WindowRecord* plugins = &records_.emplace_back();
  plugins->window = CreateWindowEx(0, kWindowClass, "", kFloatingStyle, 0, 0, 10, 10, frame_, 0, 0, nullptr);
  TbPortCreateForWindow(plugins->window, nullptr, 0);
  plugins->port = TbPortFromHwnd(plugins->window);
  plugins->control1 = CreateWindowEx(0, kWindowClass, "", WS_CHILD | WS_VISIBLE, 900, 500, 60, 60, frame_, 0, 0,
                                     nullptr);
  gPluginsWindow = plugins;
  POINT list{900, 500};
  ClientToScreen(frame_, &list);

  struct Case {
    const char* what;
    POINT at;
    int16_t result;
    TbPort* port;
  };
  const Case cases[] = {
      {"inside", {outer.left + 150, outer.top + 150}, 3, GetWindowByKind(kKindTracks)->port},
      {"on its left border", {outer.left, outer.top + 150}, 5, GetWindowByKind(kKindTracks)->port},
      {"on its bottom border", {outer.left + 150, outer.bottom - 1}, 5, GetWindowByKind(kKindTracks)->port},
      {"on the Mixer below it", {outer.right + 50, outer.bottom + 50}, 3, GetWindowByKind(kKindMixer)->port},
      {"on the plug-in list", {list.x + 5, list.y + 5}, 0, plugins->port},
      {"on no child", {outer.left - 90, outer.top - 20}, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts as a value no real port has, so the case on no child passes only if the function
    // itself writes null.
    TbPort* port = reinterpret_cast<TbPort*>(1);
    EXPECT_EQ(HitTestFrameChild(c.at, &port), c.result);
    EXPECT_EQ(port, c.port);
  }
  // Disabled or hidden, the Tracks window lets the hit through.
  for (const bool hide : {false, true}) {
    // The two causes are tried apart: the first round leaves Tracks visible but disabled, the
    // second enables it again and hides it. The point lies 20 pixels inside its lower right
    // corner, where the Mixer is underneath.
    EnableWindow(tracks, hide);
    if (hide) ShowWindow(tracks, SW_HIDE);
    TbPort* port = nullptr;
    EXPECT_EQ(HitTestFrameChild({outer.right - 20, outer.bottom - 20}, &port), 3);
    EXPECT_EQ(port, GetWindowByKind(kKindMixer)->port);
  }
  gPluginsWindow = nullptr;
}

// The preferences resource file holding the given bytes as the 'Windows'
// record (none for an empty vector), open while the object lives.
class PreferencesHolding {
 public:
  // The serial number gives each object a new file, as a test may make several in a loop. They
  // must not overlap in time, since they all use gPrefsResFile.
  explicit PreferencesHolding(const std::vector<uint8_t>& record) {
    static int serial = 0;
    FileSpec spec = SpecOfPath(MakeTestFolder("windows-preference") + "/prefs" + std::to_string(++serial));
    TbResourceFileCreate(&spec, FourCC("KSle"), FourCC("pref"));
    gPrefsResFile = TbResourceFileOpen(&spec, kResPermReadWrite);
    if (record.empty()) return;
    Handle h = 0;
    TbHandleFromBytes(record.data(), &h, int32_t(record.size()));
    // The record is added to whichever resource file is current, so the preferences file is made
    // current for that one call and the former one is put back.
    const ResFileRef previous = TbResourceFileCurrent();
    TbResourceFileUse(gPrefsResFile);
    TbResourceAdd(h, FourCC("BMID"), kWindowPlacementsId, nullptr);
    TbResourceFileUse(previous);
  }
  // Besides closing the file this sets the reference to -1, the state in which a test finds itself
  // without a preferences file.
  ~PreferencesHolding() {
    TbResourceFileClose(gPrefsResFile);
    gPrefsResFile = -1;
  }
};

// A record with just Tracks and the Mixer visible, the Mixer in front. Rectangles are top, left,
// height, width, so Tracks lies at left 50, top 100 and is 300 wide. Depths not set here stay 0,
// which reads as floating.
std::vector<uint8_t> WindowsRecord(uint16_t rowHeight) {
  WindowsPreferenceRecord record{};
  record.format = 4;
  record.rectCount = kLayoutWindowCount;
  record.visibleBits = (1u << (kKindTracks - 1)) | (1u << (kKindMixer - 1));
  record.depths[kKindTracks - 1] = 2;
  record.depths[kKindMixer - 1] = 1;
  record.frameShow = SW_SHOWNORMAL;
  record.rects[kKindTracks - 1] = {100, 50, 200, 300};
  record.rects[kKindMixer - 1] = {60, 400, 250, 350};
  record.colourScheme = 138;
  record.rowHeight = rowHeight;
  const int16_t frame[4] = {10, 20, 700, 1020};
  std::memcpy(record.frameRect, frame, sizeof(frame));
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  return {bytes, bytes + sizeof(record)};
}

TEST_F(WindowLayout, TheWindowsPreferencePlacesEveryWindowAtStartUp) {
  PreferencesHolding prefs(WindowsRecord(0));
  // Sections is shown beforehand so that the record, in which its bit is clear, has something to
  // hide.
  ShowStacked({kKindSections});
  Rect frame{};
  int16_t show = 0;
  EXPECT_EQ(LoadWindowsPreference(&frame, &show), 138);
  EXPECT_EQ(show, SW_SHOWNORMAL);
  EXPECT_EQ(frame.left, 20);
  EXPECT_EQ(frame.bottom, 700);
  EXPECT_EQ(gWindowVisibleMask, (1u << (kKindTracks - 1)) | (1u << (kKindMixer - 1)));
  const RECT tracks = PlacedRect(Window(kKindTracks));
  EXPECT_EQ(tracks.left, 50);
  EXPECT_EQ(tracks.top, 100);
  EXPECT_EQ(tracks.right - tracks.left, 300);
  // The Mixer, measured docked (depth 1), keeps the frame's client
  // coordinates it was measured in, whatever depths the live record held.
  const RECT mixer = PlacedRect(Window(kKindMixer));
  EXPECT_EQ(mixer.left, 400);
  EXPECT_EQ(mixer.top, 60);
  EXPECT_FALSE(IsWindowVisible(Window(kKindSections))) << "a window the record has hidden is hidden";

  // Loading hands back the frame's rectangle and show state for the caller to pass on here. The
  // stacking is checked after this call: Mixer at depth 1 in front of Tracks at depth 2.
  ApplyWindowLayout(false, &frame, show);
  EXPECT_EQ(VisibleChildren(), (std::vector<HWND>{Window(kKindMixer), Window(kKindTracks)}));
}

// The Tracks window's column edges come back from the record, in order and
// in range whatever it holds.
TEST_F(WindowLayout, TheWindowsPreferenceBringsTheColumnEdgesBack) {
  std::vector<uint8_t> record = WindowsRecord(0);
  // Holds two edges that must be corrected: 250 follows 260 and is raised to 260, and 9000 is cut
  // to kListColumnLimit. The last value, 5, comes back unchanged although it is less than the one
  // before it.
  const int16_t stored[kListColumnCount] = {140, 260, 250, 300, 320, 340, 360, 360, 360, 420, 9000, 5};
  std::memcpy(reinterpret_cast<WindowsPreferenceRecord*>(record.data())->listColumns, stored, sizeof stored);
  PreferencesHolding prefs(record);
  // The column edges are a global the fixture does not reset, so the test keeps a copy and puts it
  // back at the end.
  int16_t saved[kListColumnCount];
  std::memcpy(saved, gListColumnPositions, sizeof saved);
  Rect frame{};
  int16_t show = 0;
  ASSERT_EQ(LoadWindowsPreference(&frame, &show), 138);
  const std::vector<int16_t> expected = {140, 260, 260, 300, 320, 340, 360, 360, 360, 420, kListColumnLimit, 5};
  EXPECT_EQ(std::vector<int16_t>(gListColumnPositions, gListColumnPositions + kListColumnCount), expected);
  std::memcpy(gListColumnPositions, saved, sizeof saved);
}

// A depth of 0 in the record marks a window measured floating.
TEST_F(WindowLayout, TheWindowsPreferenceTellsWhichWindowsFloatedAtQuit) {
  EXPECT_FALSE(WasFloatingAtQuit(kKindTransport)) << "without a preferences file";
  std::vector<uint8_t> record = WindowsRecord(0);
  reinterpret_cast<WindowsPreferenceRecord*>(record.data())->depths[kKindTransport - 1] = 0;
  reinterpret_cast<WindowsPreferenceRecord*>(record.data())->depths[kKindSections - 1] = 3;
  PreferencesHolding prefs(record);
  EXPECT_TRUE(WasFloatingAtQuit(kKindTransport));
  EXPECT_FALSE(WasFloatingAtQuit(kKindMixer));
  EXPECT_FALSE(WasFloatingAtQuit(kKindSections));
  // Kinds start at 1, so kind 0 has no depth in the record and must not be read as floating.
  EXPECT_FALSE(WasFloatingAtQuit(0)) << "no such kind";
}

TEST_F(WindowLayout, AMissingOrShortWindowsPreferencePlacesNothing) {
  std::vector<uint8_t> shortRecord = WindowsRecord(0);
  // Cuts the record off before its end, so it is found in the file but is too short to use.
  shortRecord.resize(600);
  for (const std::vector<uint8_t>& record : {std::vector<uint8_t>{}, shortRecord}) {
    SCOPED_TRACE(record.size());
    PreferencesHolding prefs(record);
    const RECT before = PlacedRect(Window(kKindTracks));
    Rect frame{1, 2, 3, 4};
    // A value the load would not leave by chance: finding 7 again shows that the show state was
    // not written.
    int16_t show = 7;
    EXPECT_EQ(LoadWindowsPreference(&frame, &show), 0);
    EXPECT_TRUE(SameRect(PlacedRect(Window(kKindTracks)), before));
    EXPECT_EQ(show, 7);
  }
  Rect frame{};
  int16_t show = 0;
  EXPECT_EQ(LoadWindowsPreference(&frame, &show), 0) << "without a preferences file";
}

TEST_F(WindowLayout, TheStoredRowHeightIsTakenWithinTheZoomsRangeAndRefusedWithABeepOutsideIt) {
  struct Case {
    uint16_t stored;
    int16_t live;  // the live record's row height afterwards, and the setting's
    bool beeps;
  };
  // Heights from 11 to 150 are taken. 0 means none was stored and passes silently, while 10, 151
  // and 0xFFFF are refused with a beep; in all four cases the 17 set beforehand stays.
  const Case cases[] = {{0, 17, false}, {11, 11, false}, {64, 64, false}, {150, 150, false},
                        {151, 17, true}, {10, 17, true},  {0xFFFF, 17, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    static_cast<WindowLayoutRecord*>(TbHandleDeref(gWindowLayout))->rowHeight = 17;
    gTrackRowHeightSetting = 17;
    PreferencesHolding prefs(WindowsRecord(c.stored));
    // Cleared after the preferences file is set up, so the journal holds beeps from the load
    // alone.
    BeepJournalClear();
    Rect frame{};
    int16_t show = 0;
    LoadWindowsPreference(&frame, &show);
    EXPECT_EQ(static_cast<WindowLayoutRecord*>(TbHandleDeref(gWindowLayout))->rowHeight, c.live);
    EXPECT_EQ(gTrackRowHeightSetting, c.live);
    EXPECT_EQ(TracksRowHeight(), c.live);
    const std::vector<BeepRecord> beeps = BeepJournalRead();
    EXPECT_EQ(!beeps.empty(), c.beeps);
  }
}

// A document's layout brings its row height to the Tracks window only
// within the range the user can set, as the preferences' layout does.
TEST_F(WindowLayout, ADocumentsRowHeightIsTakenOnlyInTheRangeTheUserCanSet) {
  // Static so that the lambda below can use it without a capture. It outlives each round, which is
  // why it is emptied per case.
  static std::vector<int16_t> taken;
  const auto saved = gWindowLayoutHooks.SetTrackRowHeight;
  gWindowLayoutHooks.SetTrackRowHeight = [](int16_t height) { taken.push_back(height); };
  const struct Case {
    int16_t height;
    bool taken;
  } cases[] = {{0, false}, {10, false}, {11, true}, {64, true}, {65, true}, {150, true}, {151, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    taken.clear();
    std::vector<uint8_t> bytes = Measure();
    Of(bytes).rowHeight = c.height;
    EXPECT_EQ(Apply(bytes), noErr);
    // Equality with a one-element vector means the hook was called exactly once and with this
    // height.
    EXPECT_EQ(taken == std::vector<int16_t>{c.height}, c.taken);
    if (!c.taken) EXPECT_TRUE(taken.empty());
  }
  gWindowLayoutHooks.SetTrackRowHeight = saved;
}

// The setting rules the Tracks window's rows once there is one; before, the
// scheme's height, else the layout's default height.
TEST_F(WindowLayout, TheTracksRowHeightIsTheSettingElseTheSchemesElseTheDefault) {
  // The draw flags and the style word are globals beyond the fixture's care, so both are saved
  // here and restored after the cases.
  const uint8_t savedFlags = gDrawFlags;
  const int16_t savedStyled = GetStyleWord(kStyleTrackRowHeight);
  // A value outside 11 to 150 counts as absent at either level. With setting 10 and scheme 151
  // both drop out and the alternative layout's default of 28 is used; with setting 151 and scheme
  // 12 the result is 12.
  const struct Case {
    int16_t setting, styled;
    bool altLayout;
    int16_t height;
  } cases[] = {{20, 30, false, 20}, {0, 30, false, 30}, {0, 0, false, 14}, {0, 0, true, 28},
               {10, 151, true, 28}, {151, 12, false, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.setting << " " << c.styled << " " << c.altLayout);
    gTrackRowHeightSetting = c.setting;
    StoreField<int16_t>(gStyle, kStyleTrackRowHeight, c.styled);
    gDrawFlags = c.altLayout ? kDrawFlagAltLayout : 0;
    EXPECT_EQ(TracksRowHeight(), c.height);
  }
  StoreField<int16_t>(gStyle, kStyleTrackRowHeight, savedStyled);
  gDrawFlags = savedFlags;
}

TEST_F(WindowLayout, ResettingThePositionsGivesTheTracksRowsTheirDefaultHeight) {
  const uint8_t savedFlags = gDrawFlags;
  for (const bool altLayout : {false, true}) {
    SCOPED_TRACE(altLayout);
    // 40 is within the range and differs from both defaults, 14 and 28, so the reset has to
    // replace a height that would otherwise be used.
    gTrackRowHeightSetting = 40;
    gDrawFlags = altLayout ? kDrawFlagAltLayout : 0;
    ResetWindowPositions();
    EXPECT_EQ(gTrackRowHeightSetting, altLayout ? 28 : 14);
  }
  gDrawFlags = savedFlags;
}

// A document's layout within the range brings its row height to the
// setting; the same height again changes nothing.
TEST_F(WindowLayout, ADocumentsRowHeightBecomesTheSetting) {
  gTrackRowHeightSetting = 14;
  std::vector<uint8_t> bytes = Measure();
  Of(bytes).rowHeight = 22;
  EXPECT_EQ(Apply(bytes), noErr);
  EXPECT_EQ(gTrackRowHeightSetting, 22);
  // One above the upper limit: the layout as a whole is still applied without error, but the
  // setting stays at the 22 taken just before.
  Of(bytes).rowHeight = 151;
  EXPECT_EQ(Apply(bytes), noErr);
  EXPECT_EQ(gTrackRowHeightSetting, 22);
}

}  // namespace
