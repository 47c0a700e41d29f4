// The Transport docked in the frame and floating above it: the switch keeps
// its place, client size and visibility; docked it never takes the
// activation from a click, and the frame's other windows coming to the top
// stay behind it.
#include "windows/transport_docking.h"

#include "tests/ui/window_creation_fixture.h"

namespace {

// The window's top-left on the screen and its client size are the ones given.
void ExpectPlace(HWND window, const RECT& place, const RECT& client) {
  // GetClientRect gives a rectangle that starts at 0, 0, so its right and bottom are the client
  // width and height. The outer rectangle is compared by its top-left corner alone, so a frame of
  // another thickness does not count as a move.
  RECT now, nowClient;
  GetWindowRect(window, &now);
  GetClientRect(window, &nowClient);
  EXPECT_EQ(now.left, place.left);
  EXPECT_EQ(now.top, place.top);
  EXPECT_EQ(nowClient.right, client.right);
  EXPECT_EQ(nowClient.bottom, client.bottom);
}

TEST_F(WindowCreation, TheTransportFloatsAndDocksAgainInItsPlaceKeepingItsVisibility) {
  for (bool visible : {true, false}) {
    SCOPED_TRACE(visible);
    WindowRecord& record = *Record();
    ASSERT_EQ(CreateDocumentWindow(&gTransportWindow, 350, &record, kKindTransport, 0), noErr);
    // SW_SHOWNA shows the window without activating it. In the second pass the window is left as
    // it was created, and the checks below expect it to be hidden after both switches.
    if (visible) ShowWindow(record.window, SW_SHOWNA);
    // Measured before the first switch. Both later checks compare with this, so a shift made while
    // floating and kept while docking would still be found.
    RECT docked, client;
    GetWindowRect(record.window, &docked);
    GetClientRect(record.window, &client);
    // The first switch must clear the docked bit and leave 0x0400; the second must set it again
    // beside 0x0400. A switch that stored a whole new word would lose the other bit.
    gWindowOptionWord = kWindowOptionDockedTransport | 0x0400;  // the Mixer's bit stays as it is

    ASSERT_EQ(ToggleFloatingTransport(), noErr);
    EXPECT_EQ(gTransportWindow, &record);
    // WS_POPUP is the top bit of a 32-bit style, so the value is cut to 32 unsigned bits before
    // the test. A child window has no owner, so the frame as owner also tells floating from
    // docked.
    EXPECT_NE(uint32_t(GetWindowLongPtr(record.window, GWL_STYLE)) & WS_POPUP, 0u);
    EXPECT_EQ(GetWindow(record.window, GW_OWNER), frame_);
    EXPECT_EQ(gWindowOptionWord, 0x0400);
    EXPECT_EQ(IsWindowVisible(record.window), visible);
    ExpectPlace(record.window, docked, client);

    ASSERT_EQ(ToggleFloatingTransport(), noErr);
    // The window is read from the record again here, so these checks apply to whatever handle the
    // record holds after docking, with its kind property, its procedure and its port.
    EXPECT_TRUE(IsChild(frame_, record.window));
    EXPECT_EQ(GetWindowKindProp(record.window), kKindTransport);
    EXPECT_EQ(gWindowOptionWord, kWindowOptionDockedTransport | 0x0400);
    EXPECT_EQ(GetWindowLongPtr(record.window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(TransportSubclassProc));
    EXPECT_EQ(IsWindowVisible(record.window), visible);
    ExpectPlace(record.window, docked, client);
    ASSERT_NE(record.port, nullptr);
    EXPECT_EQ(TbHwndFromPort(record.port), record.window);
    EXPECT_EQ(gWindowListHead, &record);  // listed once
    // The handle is taken from the record before the record is unlinked. The next pass creates its
    // Transport through the same global and expects its own record at the head of the list.
    DestroyWindow(record.window);
    UnlinkWindowRecord(&record);
    gTransportWindow = nullptr;
  }
  gTransportWindow = nullptr;
  // With no Transport window the switch must refuse with an error instead of using the null
  // record.
  EXPECT_EQ(ToggleFloatingTransport(), kErrParam);
  gWindowOptionWord = 0;
}

struct ChildMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool takeDefault;
};
std::vector<ChildMessage> gChildMessages;
// No case below expects 99, so a subclass that returned this answer for WM_ACTIVATE, where 0 is
// expected, would fail the test.
LRESULT RecordChildMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool takeDefault) {
  gChildMessages.push_back({window, message, wParam, lParam, takeDefault});
  return 99;
}

TEST_F(WindowCreation, TheDockedTransportNeverTakesTheActivationFromAClick) {
  WindowRecord& record = *Record();
  ASSERT_EQ(CreateDocumentWindow(&gTransportWindow, 350, &record, kKindTransport, 0), noErr);
  ASSERT_EQ(ToggleFloatingTransport(), noErr);
  ASSERT_EQ(ToggleFloatingTransport(), noErr);  // docked, behind the subclass
  // Read after both switches, so that the messages go to the window the record holds once it is
  // docked.
  const HWND window = record.window;
  // The procedure table is global; the entry is put back at the end so that later tests do not
  // reach the recorder.
  const auto saved = gWindowProcedures.ChildWindowMessage;
  gWindowProcedures.ChildWindowMessage = RecordChildMessage;
  // `result` is what SendMessage must return, and `toChildActivate` tells whether the message must
  // reach the recorder. WA_ACTIVE is passed on, while WA_CLICKACTIVE is answered with 0 and goes
  // no further.
  const struct Case {
    UINT message;
    WPARAM wParam;
    LRESULT result;
    bool toChildActivate;
  } cases[] = {
      {WM_MOUSEACTIVATE, 0, MA_NOACTIVATE, false},
      {WM_ACTIVATE, WA_ACTIVE, 0, true},
      {WM_ACTIVATE, WA_CLICKACTIVE, 0, false},
      {WM_ACTIVATE, WA_INACTIVE, 0, false},                      // the kept procedure's
      {WM_GETTEXTLENGTH, 0, LRESULT(std::strlen("Window 350")), false},  // the kept procedure's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.message << " " << c.wParam);
    // Drops what earlier cases recorded, so the size below counts the calls of this message alone.
    gChildMessages.clear();
    EXPECT_EQ(SendMessage(window, c.message, c.wParam, 0x1234), c.result);
    // An assertion rather than an expectation, because the checks below read element 0, which an
    // empty list does not have.
    ASSERT_EQ(gChildMessages.size(), c.toChildActivate ? 1u : 0u);
    if (c.toChildActivate) {
      EXPECT_EQ(gChildMessages[0].window, window);
      // WM_ACTIVATE arrives under another message number, with wParam and lParam unchanged.
      EXPECT_EQ(gChildMessages[0].message, UINT(WM_CHILDACTIVATE));
      EXPECT_EQ(gChildMessages[0].wParam, c.wParam);
      EXPECT_EQ(gChildMessages[0].lParam, 0x1234);
      EXPECT_FALSE(gChildMessages[0].takeDefault);
    }
  }
  gWindowProcedures.ChildWindowMessage = saved;
  gWindowOptionWord = 0;
}

TEST_F(WindowCreation, WindowsComingToTheTopStayBehindTheDockedTransport) {
  WindowRecord& transport = *Record();
  WindowRecord& tracks = *Record();
  ASSERT_EQ(CreateDocumentWindow(&gTransportWindow, 350, &transport, kKindTransport, 0), noErr);
  ASSERT_EQ(CreateDocumentWindow(&gTrackWindow, 353, &tracks, kKindTracks, 0), noErr);
  // Not a real window: the value is merely stored in the WINDOWPOS and compared afterwards.
  const HWND other = HWND(0x4321);
  const struct Case {
    const char* what;
    HWND moving;
    HWND insertAfter;
    UINT flags;
    bool transportShown, floating;
    HWND expected;
  } cases[] = {
      {"to the top, behind the Transport", tracks.window, HWND_TOP, 0, true, false, transport.window},
      {"no change of order asked", tracks.window, HWND_TOP, SWP_NOZORDER, true, false, HWND_TOP},
      {"placed behind another", tracks.window, other, 0, true, false, other},
      {"the Transport itself", transport.window, HWND_TOP, 0, true, false, HWND_TOP},
      {"the Transport hidden", tracks.window, HWND_TOP, 0, false, false, HWND_TOP},
      // Last: floating makes the Transport a window of its own.
      {"the Transport floating", tracks.window, HWND_TOP, 0, true, true, HWND_TOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Switches only when the state differs from the one the case wants, so consecutive docked
    // cases share one docked window.
    if (IsTransportFloating() != c.floating) ASSERT_EQ(ToggleFloatingTransport(), noErr);
    // Set anew in each case, since the hidden case would otherwise leave the Transport hidden for
    // the floating one.
    ShowWindow(transport.window, c.transportShown ? SW_SHOWNA : SW_HIDE);
    WINDOWPOS pos{};
    pos.hwnd = c.moving;
    pos.hwndInsertAfter = c.insertAfter;
    pos.flags = c.flags;
    KeepDockedTransportInFront(c.moving, &pos);
    EXPECT_EQ(pos.hwndInsertAfter, c.expected);
  }
  // A null position must be accepted; a crash here is the failure.
  KeepDockedTransportInFront(tracks.window, nullptr);  // nothing to change
  gTransportWindow = gTrackWindow = nullptr;
  // The last case left the Transport floating, yet without a window the answer must be false.
  EXPECT_FALSE(IsTransportFloating());
  gWindowOptionWord = 0;
}

}  // namespace
