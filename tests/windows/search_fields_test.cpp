// The search fields over the program's real bitmaps: made hidden at their
// place, placed by their window's width, their button recoloured by hover
// and showing the magnifier or the clear mark by the field's content, a
// click on it emptying the field; the placeholder; and the Note Pad's edit
// fitted and streamed through memory blocks.
#include "windows/search_fields.h"

#include <functional>
#include <string>
#include <vector>

#include "core/standin_app.h"
#include "platform/draw/surface.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/richedit.h"
#include "tests/platform/win/win_fixture.h"
#include "tests/support/test_env.h"
#include "ui/window_creation.h"
#include "ui/window_hooks.h"
#include "ui/window_records.h"
#include "windows/note_pad_edit.h"

namespace {

// Checks the search fields from outside: places through window rectangles, colours through surface
// pixels and notifications through the message log. SetUp opens the resources, then makes the
// frame that holds the fields and the plug-ins window that placement is measured against. Pointer
// and clock are scripted, so hovers and clicks take effect only once time is advanced and the
// queue drained. kFace is the button's background at rest, kHover the one under the pointer.
constexpr uint32_t kFace = 0xFFF0F0F0, kHover = 0xFFD0EEFE;
// Inside the button (32 x 26, the 16 x 16 image centred at 8, 5): a pixel
// dark in the magnifier only, and one dark in the clear mark only.
constexpr POINT kMagnifierProbe{14, 7}, kClearProbe{15, 12};

std::vector<Logged> gChildMessages;

// Takes the place of the child window hook. It has no fixture to write to, so it fills a vector
// shared by the whole file, which a test clears before use.
LRESULT RecordChildMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool) {
  gChildMessages.push_back({window, message, wParam, lParam});
  return 0;
}

class SearchFieldTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    OpenProgramResources(&resources_, "search-fields");
    TbResourceFileUse(resources_);
    gAppInstance = 1;
    frame_ = Frame(0, 0, 1000, 700, "Frame");
    SetStandInFrameWindow(frame_);
    plugins_.window = Child(frame_, 20, 40, 600, 300, 364);
    gPluginsWindow = &plugins_;
    Drain();
    // Drops the messages caused by making the windows, so a later check for received commands sees
    // only what the test caused.
    MessageLog().clear();
  }

  void TearDown() override {
    // These point into the fixture or at a record on a test's stack, and both are gone once the
    // test ends.
    gPluginsWindow = gNotePadWindow = nullptr;
    gNotePadEdit = 0;
    SetStandInFrameWindow(0);
    gAppInstance = 0;
    WinTest::TearDown();
  }

  static void TearDownTestSuite() { CloseProgramResources(&resources_); }

  // The button is a child of its field and its id is the field's id plus a fixed offset, so it is
  // found from the field alone.
  static HWND Button(HWND field) { return GetDlgItemOf(field, GetWindowLongPtr(field, GWLP_ID) + kSearchButtonIdOffset); }

  // Looks at direct children only, in stacking order, and gives 0 when none has the id.
  static HWND GetDlgItemOf(HWND parent, LONG_PTR id) {
    for (HWND child = GetWindow(parent, GW_CHILD); child != 0; child = GetWindow(child, GW_HWNDNEXT))
      if (GetWindowLongPtr(child, GWLP_ID) == id) return child;
    return 0;
  }

  // Despite the parameter's name, any window can be the reference: the tests also measure against
  // a field and the plug-ins window. Right and bottom stay exclusive, so differences give sizes.
  static RECT RectInFrame(HWND window, HWND frame) {
    RECT rect;
    GetWindowRect(window, &rect);
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    for (POINT& corner : corners) ScreenToClient(frame, &corner);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }

  static uint32_t Pixel(HWND window, POINT at) {
    // Pending paints must run first, or the surface would still show the previous state.
    Drain();
    return DrawSurfacePixel(WinGetSurface(window), at.x, at.y);
  }

  // Moves the pointer to a point of the window (none: stays) and lets the
  // hover wait run out.
  static void MoveTo(HWND window, POINT at) {
    if (window != 0) {
      ClientToScreen(window, &at);
      WinScriptMouseMove(TimeMilliseconds(), at.x, at.y);
    }
    // Two rounds are needed: the first delivers the move, the second what follows once the pointer
    // has rested.
    AdvanceMs(2);
    Drain();
    AdvanceMs(5);
    Drain();
  }

  static std::string Text(HWND window) {
    char text[256] = {};
    GetWindowText(window, text, sizeof text);
    return text;
  }

  static int16_t resources_;
  HWND frame_ = 0;
  WindowRecord plugins_;
};

int16_t SearchFieldTest::resources_ = -1;

TEST_F(SearchFieldTest, AFieldIsMadeHiddenAtItsPlaceShowingItsPlaceholderWithItsButton) {
  const HWND field = CreateSearchField(kPluginSearchFieldId);
  ASSERT_NE(field, 0u);
  EXPECT_FALSE(IsWindowVisible(field));
  EXPECT_EQ(GetParent(field), frame_);
  const RECT place = RectInFrame(field, frame_);
  EXPECT_EQ(place.left, 400);
  EXPECT_EQ(place.top, 6);
  EXPECT_EQ(place.right - place.left, 195);
  EXPECT_EQ(place.bottom - place.top, 26);
  EXPECT_NE(GetWindowLongPtr(field, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
  EXPECT_EQ(SendMessage(field, EM_GETEVENTMASK, 0, 0), LRESULT(ENM_CHANGE | ENM_KEYEVENTS | ENM_MOUSEEVENTS));
  EXPECT_EQ(Text(field), "Search 0 Plugins");
  EXPECT_TRUE(ShowsPlaceholder(field));
  // SCF_SELECTION reads the format of the selected text, so the placeholder has to be selected
  // first.
  SelectAllText(field);
  CHARFORMAT format{};
  format.cbSize = sizeof format;
  SendMessage(field, EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&format));
  EXPECT_EQ(format.crTextColor, kPlaceholderColour);
  EXPECT_TRUE(Received(frame_, WM_COMMAND).empty()) << "the placeholder is set without telling the frame";

  const HWND button = Button(field);
  ASSERT_NE(button, 0u);
  const RECT buttonPlace = RectInFrame(button, field);
  // The button sits flush with the field's right end: 195 wide less 32 for the button is 163.
  EXPECT_EQ(buttonPlace.left, 163);
  EXPECT_EQ(buttonPlace.right - buttonPlace.left, 32);
  EXPECT_EQ(buttonPlace.bottom - buttonPlace.top, 26);
  // The mask keeps the type bits and the notify bit. The button is a static control drawn by its
  // owner, and it reports clicks only with SS_NOTIFY.
  EXPECT_EQ(uint32_t(GetWindowLongPtr(button, GWL_STYLE)) & (SS_TYPEMASK | SS_NOTIFY), SS_OWNERDRAW | SS_NOTIFY);

  // The result is a length byte followed by the characters. A placeholder reads as length 0, so it
  // is not taken for a search.
  EXPECT_EQ(GetEditTextUnlessPlaceholder(field)[0], 0);
  SetWindowText(field, "drums");
  // Skips the length byte: "drums" is stored as 5 and then its five letters.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(GetEditTextUnlessPlaceholder(field)) + 1, 5), "drums");
  EXPECT_EQ(GetEditTextUnlessPlaceholder(field)[0], 5);
  SetWindowText(field, "");
  RestorePlaceholderIfEmpty(field);
  EXPECT_TRUE(ShowsPlaceholder(field));
}

TEST_F(SearchFieldTest, PlacingShowsTheFieldOverItsWindowOnlyWhileTheWindowIsWideEnough) {
  gPluginSearchField = CreateSearchField(kPluginSearchFieldId);
  // The shown cases fit x = the smaller of 320 and the client width less 205: 400 gives 195 and
  // 321 gives 116, while 600 stops at 320. A width of 320 is already too narrow. The height is 22,
  // or the client height when that is less, as with 12.
  struct Case {
    int32_t clientWidth, clientHeight;
    bool visible;
    bool shown;
    int32_t x, width, height;  // in the owner's client coordinates
  } cases[] = {
      {600, 300, true, true, 320, 195, 22},
      {400, 300, true, true, 195, 195, 22},
      {321, 300, true, true, 116, 195, 22},
      {320, 300, true, false, 0, 0, 0},
      {600, 12, true, true, 320, 195, 12},
      {600, 300, false, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clientWidth);
    SetWindowPos(plugins_.window, 0, 0, 0, c.clientWidth, c.clientHeight, SWP_NOMOVE | SWP_NOZORDER);
    RECT client;
    GetClientRect(plugins_.window, &client);
    ASSERT_EQ(client.right, c.clientWidth) << "the test window has no frame";
    // The last case is wide enough but hidden, so it shows that the field follows its window's
    // visibility as well as its width.
    ShowWindow(plugins_.window, c.visible ? SW_SHOW : SW_HIDE);
    PlacePluginSearchField(0);
    EXPECT_EQ(IsWindowVisible(gPluginSearchField), c.shown);
    if (!c.shown) continue;
    const RECT place = RectInFrame(gPluginSearchField, plugins_.window);
    EXPECT_EQ(place.left, c.x);
    EXPECT_EQ(place.top, 6);
    EXPECT_EQ(place.right - place.left, c.width);
    EXPECT_EQ(place.bottom - place.top, c.height);
    // Field and window are siblings in the frame, so the field must be higher in the stacking
    // order to be seen over the window.
    EXPECT_EQ(GetWindow(gPluginSearchField, GW_HWNDNEXT), plugins_.window) << "directly above its window";
  }
  // Destroying the field must also clear the global, since later placing calls test it and would
  // otherwise use a dead handle.
  DestroyWindow(gPluginSearchField);
  EXPECT_EQ(gPluginSearchField, 0u);
  PlacePluginSearchField(0);  // without a field, nothing
}

TEST_F(SearchFieldTest, TheButtonShowsHoverAndTheImageOfTheFieldsContentAndAClickEmptiesTheField) {
  const HWND field = CreateSearchField(kJukeboxSearchFieldId);
  // The field is made hidden, and a hidden window paints nothing to read.
  ShowWindow(field, SW_SHOW);
  const HWND button = Button(field);
  ASSERT_NE(button, 0u);
  // The point (1, 1) lies outside the image, which starts at (8, 5), so it shows the background
  // alone.
  EXPECT_EQ(Pixel(button, {1, 1}), kFace);
  EXPECT_NE(Pixel(button, kMagnifierProbe), kFace) << "the placeholder shows the magnifier";
  EXPECT_EQ(Pixel(button, kClearProbe), kFace);

  MoveTo(button, {2, 2});
  EXPECT_EQ(Pixel(button, {1, 1}), kHover);
  MoveTo(frame_, {900, 600});
  EXPECT_EQ(Pixel(button, {1, 1}), kFace);

  SetWindowText(field, "piano");
  EXPECT_EQ(Pixel(button, kMagnifierProbe), kFace);
  EXPECT_NE(Pixel(button, kClearProbe), kFace) << "a search shows the clear mark";
  // Comparing with the hover colour too proves that the dark pixel belongs to the image and is not
  // a background left over from hovering.
  EXPECT_NE(Pixel(button, kClearProbe), kHover);

  // A press dragged off the button, then a release brought over it from a
  // press elsewhere: no click.
  POINT at{16, 13}, away{900, 600};
  // Scripted events take screen coordinates. The point (16, 13) is the middle of the 32 x 26
  // button.
  ClientToScreen(button, &at);
  ClientToScreen(frame_, &away);
  // Each step is taken before the next comes, as a hand would.
  const auto step = [](const std::function<void(uint32_t)>& event) {
    // The event is stamped with the current time, then 7 ms pass (2 and 5) with the pointer left
    // where it is.
    event(TimeMilliseconds());
    MoveTo(0, {0, 0});
  };
  step([&](uint32_t t) { WinScriptMouseMove(t, at.x, at.y); });
  step([](uint32_t t) { WinScriptButton(t, WinButton::kLeft, true); });
  step([&](uint32_t t) { WinScriptMouseMove(t, away.x, away.y); });
  step([](uint32_t t) { WinScriptButton(t, WinButton::kLeft, false); });
  step([](uint32_t t) { WinScriptButton(t, WinButton::kLeft, true); });
  step([&](uint32_t t) { WinScriptMouseMove(t, at.x, at.y); });
  step([](uint32_t t) { WinScriptButton(t, WinButton::kLeft, false); });
  EXPECT_EQ(Text(field), "piano");

  // Setting "piano" above may have logged a change of its own, so the log is emptied to leave only
  // what the click causes.
  MessageLog().clear();
  WinScriptClick(TimeMilliseconds(), at.x, at.y);
  AdvanceMs(10);
  Drain();
  // The field is left empty and focused, without its placeholder, ready for typing.
  EXPECT_EQ(Text(field), "");
  EXPECT_EQ(GetFocus(), field);
  bool changed = false;
  // The frame can receive other commands as well, so the one wanted is picked by the field's id in
  // the low word and EN_CHANGE in the high word.
  for (const Logged& entry : Received(frame_, WM_COMMAND))
    changed |= LOWORD(entry.wParam) == kJukeboxSearchFieldId && HIWORD(entry.wParam) == EN_CHANGE;
  EXPECT_TRUE(changed);
  // The magnifier returns for an empty field too, not just for one showing the placeholder.
  EXPECT_NE(Pixel(button, kMagnifierProbe), kFace);
}

TEST_F(SearchFieldTest, WheelTurnsOverTheFieldAlsoReachThePluginsWindow) {
  const auto saved = gWindowProcedures.ChildWindowMessage;
  gWindowProcedures.ChildWindowMessage = RecordChildMessage;
  gChildMessages.clear();
  const HWND field = CreateSearchField(kPluginSearchFieldId);
  // The wheel distance travels in the high word; this is one notch towards the user.
  SendMessage(field, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
  // The hook is restored before the assertion, which leaves the test on failure and would
  // otherwise keep the recorder installed for later tests.
  gWindowProcedures.ChildWindowMessage = saved;
  ASSERT_EQ(gChildMessages.size(), 1u);
  EXPECT_EQ(gChildMessages[0].window, plugins_.window);
  EXPECT_EQ(gChildMessages[0].message, WM_MOUSEWHEEL);
}

TEST_F(SearchFieldTest, ProgramBitmapsLoadFromTheResources) {
  for (int16_t id : {kMagnifierBitmap, kClearBitmap}) {
    const HBITMAP bitmap = LoadAppBitmap(id);
    ASSERT_NE(bitmap, 0u) << id;
    BITMAP size{};
    GetObject(bitmap, sizeof size, &size);
    EXPECT_EQ(size.bmWidth, 16);
    EXPECT_EQ(size.bmHeight, 16);
    // The caller owns each loaded bitmap and has to delete it.
    DeleteObject(bitmap);
  }
  EXPECT_EQ(LoadAppBitmap(999), 0u);
  // The id exists as a bitmap, but asking for it as an icon finds nothing: type and id must both
  // match.
  EXPECT_EQ(LoadImage(gAppInstance, kMagnifierBitmap, IMAGE_ICON, 0, 0, 0), 0u);
  // A requested size stretches each side on its own, so the 16 x 16 image becomes 32 x 8 without
  // keeping its proportions.
  const auto scaled = HBITMAP(LoadImage(gAppInstance, kMagnifierBitmap, IMAGE_BITMAP, 32, 8, LR_DEFAULTCOLOR));
  BITMAP size{};
  GetObject(scaled, sizeof size, &size);
  EXPECT_EQ(size.bmWidth, 32);
  EXPECT_EQ(size.bmHeight, 8);
  DeleteObject(scaled);
}

TEST_F(SearchFieldTest, TheNotePadsEditIsFittedAndStreamsRtfThroughBlocks) {
  WindowRecord notePad;
  notePad.window = Child(frame_, 100, 100, 300, 200, 358);
  gNotePadWindow = &notePad;
  gNotePadEdit = CreateWindowEx(0, WC_RICHEDIT, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 5, 5, 20, 20,
                                notePad.window, kNotePadEditId, gAppInstance, nullptr);
  // The edit starts at (5, 5) with 20 x 20 and must grow to the whole 300 x 200 client area of its
  // parent.
  FitNotePadEdit();
  RECT edit;
  GetWindowRect(gNotePadEdit, &edit);
  EXPECT_EQ(edit.right - edit.left, 300);
  EXPECT_EQ(edit.bottom - edit.top, 200);

  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Intro {\\b loud}\\par bridge}";
  Handle in = 0;
  ASSERT_EQ(TbHandleFromBytes(rtf.data(), &in, int32_t(rtf.size())), noErr);
  EXPECT_EQ(StreamRtfIntoEdit(in), noErr);
  // The paragraph mark reads back as a single line feed and the formatting words leave no text
  // behind.
  EXPECT_EQ(Text(gNotePadEdit), "Intro loud\nbridge");
  // The block already holds text, which shows that streaming out appends to it instead of
  // replacing it.
  const std::string prefix = "kept:";
  Handle out = 0;
  ASSERT_EQ(TbHandleFromBytes(prefix.data(), &out, int32_t(prefix.size())), noErr);
  EXPECT_EQ(StreamRtfOutOfEdit(out), noErr);
  // The block has no terminating zero, so its length comes from the handle's size. The RTF returns
  // byte for byte after the prefix.
  EXPECT_EQ(std::string(static_cast<const char*>(TbHandleDeref(out)), size_t(TbHandleSize(out))), prefix + rtf);
  TbHandleDispose(in);
  TbHandleDispose(out);
  // A null block is refused even though the edit exists.
  EXPECT_EQ(StreamRtfIntoEdit(0), kErrNilHandle);
  gNotePadEdit = 0;
  EXPECT_EQ(StreamRtfOutOfEdit(out), kErrNilHandle);
}

}  // namespace
