// Windows: creation and its messages, geometry of frames and clients,
// destruction order, the tree and z-order, window words, subclassing,
// properties, activation, focus, capture and hit testing.
#include <cstring>

#include "tests/platform/win/win_fixture.h"

namespace {

using WindowTest = WinTest;

// The tests drive the window layer through its Win32-style calls and compare what comes back with
// the messages that the recording procedure logged. Each message is logged first, then offered to
// the test's handler, and goes to DefWindowProc if the handler declines it. The fixture gives each
// test an empty log and destroys the top-level windows left at its end. Within a test the log is
// cleared just before the step under study, so counts and first entries belong to that step alone.
TEST_F(WindowTest, CreationSendsItsMessagesAndPlacesFrameAndClient) {
  int marker = 0;
  std::vector<void*> params;
  // The CREATESTRUCT is valid just during the call, so the pointer is copied out at once.
  // Answering false lets DefWindowProc handle the message, and creation goes on.
  TestHandler() = [&](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT*) {
    if (message == WM_CREATE) params.push_back(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams);
    return false;
  };
  // The class was registered as "KestelTestWindow"; the lower-case spelling checks that class
  // lookup ignores case.
  const HWND frame = CreateWindowEx(0, "kesteltestwindow", "Title", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 300,
                                    200, 0, 0, 0, &marker);
  ASSERT_NE(frame, 0u);
  EXPECT_EQ(params, std::vector<void*>{&marker});
  // Sequence drops other kinds of message, so this checks the relative order of the four and
  // allows others between them.
  EXPECT_EQ(Sequence(frame, {WM_GETMINMAXINFO, WM_NCCREATE, WM_CREATE, WM_SIZE}),
            (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_CREATE, WM_SIZE}));
  RECT rect;
  ASSERT_TRUE(GetWindowRect(frame, &rect));
  EXPECT_EQ(rect.left, 100);
  EXPECT_EQ(rect.bottom, 250);
  RECT client;
  ASSERT_TRUE(GetClientRect(frame, &client));
  // A client rectangle starts at 0,0, so right and bottom are its width and height. With the
  // 4-pixel border and 22-pixel caption expected below, that makes 292 by 170.
  EXPECT_EQ(client.right, 300 - 2 * GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(client.bottom, 200 - 2 * GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYCAPTION));
  RECT adjusted = client;
  AdjustWindowRectEx(&adjusted, WS_OVERLAPPEDWINDOW, false, 0);
  // Adjusting reverses the step from window to client. It moves left and top outwards too, so the
  // check compares the differences and not the corners.
  EXPECT_EQ(adjusted.right - adjusted.left, 300);
  EXPECT_EQ(adjusted.bottom - adjusted.top, 200);

  POINT origin{0, 0};
  ClientToScreen(frame, &origin);
  EXPECT_EQ(origin.x, 104);
  EXPECT_EQ(origin.y, 50 + 4 + 22);
  const HWND child = Child(frame, 10, 20, 50, 40, 77);
  GetWindowRect(child, &rect);
  // Children are placed in the parent's client coordinates but reported in screen coordinates: 104
  // + 10 = 114 across and 76 + 20 = 96 down.
  EXPECT_EQ(rect.left, origin.x + 10);
  EXPECT_EQ(rect.top, origin.y + 20);
  POINT back{rect.left, rect.top};
  ScreenToClient(frame, &back);
  EXPECT_EQ(back.x, 10);
  EXPECT_EQ(back.y, 20);
  EXPECT_EQ(GetWindowLongPtr(child, GWLP_ID), 77);
  char title[16];
  EXPECT_EQ(GetWindowText(frame, title, sizeof title), 5);
  EXPECT_STREQ(title, "Title");
  char name[32];
  GetClassName(child, name, sizeof name);
  EXPECT_STREQ(name, kClickClass);
}

TEST_F(WindowTest, CreationFailsForAnUnknownClassOrARefusedCreate) {
  EXPECT_EQ(Frame(0, 0, 100, 100, "x", WS_OVERLAPPED, 0, "NoSuchClass"), 0u);
  TestHandler() = [](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
    if (message != WM_CREATE) return false;
    *result = -1;
    return true;
  };
  EXPECT_EQ(Frame(0, 0, 100, 100), 0u);
  EXPECT_EQ(GetTopWindow(0), 0u);
  // The fixture has already registered this name in another case, so the second registration is
  // refused with 0.
  WNDCLASS again{0, RecordingProc, 0, 0, 0, 0, 0, 0, nullptr, "KESTELTESTWINDOW"};
  EXPECT_EQ(RegisterClass(&again), 0);
}

TEST_F(WindowTest, DestroyGoesOwnedFirstThenParentBeforeChildrenAndNcDestroyLast) {
  const HWND parent = Frame(10, 10, 400, 300);
  const HWND child = Child(parent, 0, 0, 100, 100);
  const HWND grandchild = Child(child, 0, 0, 50, 50);
  const HWND popup = Frame(50, 50, 100, 100, "Popup", WS_POPUP | WS_VISIBLE, parent);
  // Focus and capture are put inside the tree so that destroying it has to give up both.
  SetFocus(grandchild);
  SetCapture(child);
  MessageLog().clear();
  ASSERT_TRUE(DestroyWindow(parent));
  std::vector<std::pair<HWND, UINT>> order;
  for (const Logged& entry : MessageLog())
    if (entry.message == WM_DESTROY || entry.message == WM_NCDESTROY) order.emplace_back(entry.window, entry.message);
  // The owned popup is finished completely before its owner hears anything. Then WM_DESTROY runs
  // down the tree from the parent, and WM_NCDESTROY comes back up from the innermost child.
  const std::vector<std::pair<HWND, UINT>> expected{
      {popup, WM_DESTROY},      {popup, WM_NCDESTROY},     {parent, WM_DESTROY}, {child, WM_DESTROY},
      {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  for (HWND gone : {parent, child, grandchild, popup}) EXPECT_FALSE(IsWindow(gone));
  EXPECT_EQ(GetFocus(), 0u);
  EXPECT_EQ(GetCapture(), 0u);
  EXPECT_EQ(GetActiveWindow(), 0u);
  EXPECT_FALSE(DestroyWindow(parent));
}

TEST_F(WindowTest, ZOrderKeepsOwnedPopupsAboveTheirOwnerAndTopmostWindowsInFront) {
  const HWND a = Frame(0, 0, 100, 100, "A");
  const HWND b = Frame(0, 0, 100, 100, "B");
  const HWND c = Frame(0, 0, 100, 100, "C");
  // Walks the top-level windows from the front to the back.
  auto order = [] {
    std::vector<HWND> list;
    for (HWND at = GetTopWindow(0); at != 0; at = GetWindow(at, GW_HWNDNEXT)) list.push_back(at);
    return list;
  };
  EXPECT_EQ(order(), (std::vector<HWND>{c, b, a}));
  EXPECT_EQ(GetWindow(b, GW_HWNDPREV), c);
  EXPECT_EQ(GetWindow(c, GW_HWNDLAST), a);
  BringWindowToTop(a);
  EXPECT_EQ(order(), (std::vector<HWND>{a, c, b}));
  const HWND popup = Frame(0, 0, 50, 50, "P", WS_POPUP | WS_VISIBLE, b);
  EXPECT_EQ(GetParent(popup), b);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), b);
  BringWindowToTop(b);
  // Raising the owner takes its popup along and keeps it in front: popup, a, c, b becomes popup,
  // b, a, c.
  EXPECT_EQ(order(), (std::vector<HWND>{popup, b, a, c}));
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(order().back(), a);
  // A topmost window stays ahead of ordinary ones, so raising b afterwards gets it and its popup
  // no further than just behind c.
  SetWindowPos(c, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  BringWindowToTop(b);
  EXPECT_EQ(order(), (std::vector<HWND>{c, popup, b, a}));
}

// The procedure that Subclass passes messages on to. It must keep its value after the test body
// ends, because the window is still subclassed when the fixture destroys it.
LRESULT gOriginal = 0;
// Answers one message itself without passing it on, so that message stays out of the log; the rest
// go on to the recording procedure.
LRESULT Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 1) return 42;
  return CallWindowProc(reinterpret_cast<WNDPROC>(gOriginal), window, message, wParam, lParam);
}

TEST_F(WindowTest, WindowWordsSubclassingAndProperties) {
  const HWND window = Frame(0, 0, 100, 100);
  int data = 0;
  EXPECT_EQ(SetWindowLongPtr(window, GWLP_USERDATA, LONG_PTR(&data)), 0);
  EXPECT_EQ(GetWindowLongPtr(window, GWLP_USERDATA), LONG_PTR(&data));
  // With an 8-byte LONG_PTR, offset 8 fills bytes 8 to 15, the last slot that fits, while offset
  // 12 would need 20 bytes.
  SetWindowLongPtr(window, 8, LONG_PTR(&data));  // the class gives 16 extra bytes
  EXPECT_EQ(GetWindowLongPtr(window, 8), LONG_PTR(&data));
  EXPECT_EQ(GetWindowLongPtr(window, 12), 0);  // would run past the extra bytes
  EXPECT_NE(GetWindowLongPtr(window, GWL_STYLE) & WS_VISIBLE, 0);

  gOriginal = SetWindowLongPtr(window, GWLP_WNDPROC, LONG_PTR(&Subclass));
  EXPECT_EQ(gOriginal, LONG_PTR(&RecordingProc));
  MessageLog().clear();
  EXPECT_EQ(SendMessage(window, WM_USER + 1, 0, 0), 42);
  EXPECT_TRUE(MessageLog().empty());
  SendMessage(window, WM_USER + 2, 5, 6);
  ASSERT_EQ(Received(window, WM_USER + 2).size(), 1u);

  EXPECT_TRUE(SetProp(window, "MWID", 25));
  EXPECT_TRUE(SetProp(window, "KSBID", uintptr_t(&data)));
  // Property names are matched without regard to case.
  EXPECT_EQ(GetProp(window, "mwid"), 25u);
  EXPECT_EQ(RemoveProp(window, "KSBID"), uintptr_t(&data));
  EXPECT_EQ(GetProp(window, "KSBID"), 0u);
}

TEST_F(WindowTest, ActivationMovesCaptionsActivationAndFocus) {
  const HWND a = Frame(0, 0, 200, 200, "A");
  const HWND b = Frame(300, 0, 200, 200, "B");
  const HWND field = Child(b, 10, 10, 50, 20);
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetFocus(), b);
  MessageLog().clear();
  EXPECT_EQ(SetActiveWindow(a), b);
  const std::vector<UINT> kinds{WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS};
  // The window losing activation hears about its caption, then its activation, then its focus; the
  // one gaining it hears the same order with WM_SETFOCUS last.
  EXPECT_EQ(Sequence(b, kinds), (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS}));
  EXPECT_EQ(Sequence(a, kinds), (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS}));
  EXPECT_EQ(Received(b, WM_ACTIVATE)[0].wParam, WA_INACTIVE);
  EXPECT_EQ(Received(a, WM_ACTIVATE)[0].wParam, WA_ACTIVE);
  EXPECT_EQ(Received(a, WM_NCACTIVATE)[0].wParam, 1u);
  EXPECT_EQ(GetTopWindow(0), a);

  MessageLog().clear();
  SetFocus(field);  // in an inactive window: activates it
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetFocus(), field);
  // Activating b on the way must not give the field a second focus message.
  ASSERT_EQ(Received(field, WM_SETFOCUS).size(), 1u);
  EXPECT_EQ(Received(a, WM_KILLFOCUS).size(), 1u);

  // Hiding the active window hands activation to the other frame and takes the focus out of the
  // hidden tree.
  ShowWindow(b, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_NE(GetFocus(), field);
  // The field was not hidden itself; it counts as invisible because its parent is.
  EXPECT_FALSE(IsWindowVisible(field));

  EnableWindow(a, false);
  EXPECT_FALSE(IsWindowEnabled(a));
  EXPECT_EQ(Received(a, WM_ENABLE).back().wParam, 0u);
  EnableWindow(a, true);

  MessageLog().clear();
  SetCapture(a);
  SetCapture(b);
  ASSERT_EQ(Received(a, WM_CAPTURECHANGED).size(), 1u);
  // The message to the old holder carries the new holder in lParam.
  EXPECT_EQ(HWND(Received(a, WM_CAPTURECHANGED)[0].lParam), b);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), 0u);
  EXPECT_EQ(Received(b, WM_CAPTURECHANGED).size(), 1u);
}

// Enumeration callback: data points to the caller's vector, and returning true asks for the next
// window.
bool Collect(HWND window, LPARAM data) {
  reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
  return true;
}

TEST_F(WindowTest, FindAndEnumerate) {
  const HWND plain = Frame(0, 0, 100, 100, "Plain", WS_OVERLAPPED, 0, kPlainClass);
  const HWND frame = Frame(0, 0, 300, 300, "Main");
  const HWND first = Child(frame, 0, 0, 10, 10, 1);
  const HWND inner = Child(first, 0, 0, 5, 5, 2);
  const HWND second = Child(frame, 20, 0, 10, 10, 3);
  EXPECT_EQ(FindWindow("KESTELPLAINWINDOW", nullptr), plain);
  EXPECT_EQ(FindWindow(kClickClass, "Main"), frame);
  EXPECT_EQ(FindWindow(kClickClass, "None"), 0u);
  std::vector<HWND> all;
  EnumChildWindows(frame, Collect, LPARAM(&all));
  // Siblings come front to back, the newest first, and each child is followed by its own
  // descendants.
  EXPECT_EQ(all, (std::vector<HWND>{second, first, inner}));
  EXPECT_TRUE(IsChild(frame, inner));
  EXPECT_FALSE(IsChild(first, second));
  EXPECT_EQ(GetParent(inner), first);
  EXPECT_EQ(GetWindow(frame, GW_CHILD), second);
  EXPECT_EQ(GetAncestor(inner, GA_ROOT), frame);
}

TEST_F(WindowTest, ChildrenMoveWithTheirParentAndAreClippedToIt) {
  const HWND frame = Frame(100, 100, 200, 150, "F", WS_POPUP | WS_VISIBLE);
  const HWND child = Child(frame, 150, 10, 100, 50);  // reaches past the parent's right edge
  // The popup has no border, so the child covers 250 to 350 across on screen while the parent ends
  // at 300. The point at 320 is inside the child's rectangle but clipped away.
  EXPECT_EQ(WindowFromPoint(POINT{260, 120}), child);
  EXPECT_EQ(WindowFromPoint(POINT{320, 120}), 0u);  // outside the parent: not the child
  EXPECT_EQ(WindowFromPoint(POINT{110, 200}), frame);
  MoveWindow(frame, 0, 0, 200, 150, true);
  RECT rect;
  GetWindowRect(child, &rect);
  EXPECT_EQ(rect.left, 150);
  EXPECT_EQ(rect.top, 10);
  EXPECT_EQ(Received(frame, WM_SIZE).size(), 2u);  // creation and the move (which sends both)
  EXPECT_EQ(Received(frame, WM_MOVE).size(), 2u);
}

TEST_F(WindowTest, HitTestingOfTheFrame) {
  const HWND frame = Frame(100, 100, 300, 200);
  struct Case {
    int32_t x, y;
    LRESULT hit;
  };
  // The frame spans 100 to 400 across and 100 to 300 down. Corners win over edges, and they reach
  // further than the border is thick: 101,290 is ten pixels above the bottom yet counts as the
  // bottom-left corner.
  const Case cases[] = {
      {50, 50, HTNOWHERE},     {200, 110, HTCAPTION},  {390, 112, HTCLOSE},  {101, 200, HTLEFT},
      {398, 200, HTRIGHT},     {250, 101, HTTOP},      {250, 298, HTBOTTOM}, {101, 101, HTTOPLEFT},
      {398, 298, HTBOTTOMRIGHT}, {101, 290, HTBOTTOMLEFT}, {250, 200, HTCLIENT}};
  for (const Case& c : cases)
    EXPECT_EQ(SendMessage(frame, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit) << c.x << "," << c.y;
}

TEST_F(WindowTest, MaximiseAndRestoreKeepTheNormalPlacement) {
  const HWND frame = Frame(100, 80, 400, 300);
  const HWND document = CreateWindowEx(0, kClickClass, "Doc", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, 10, 20,
                                       200, 150, frame, 1, 0, nullptr);
  ShowWindow(document, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(document));
  RECT rect, client;
  GetWindowRect(document, &rect);
  GetClientRect(frame, &client);
  // A maximised child fills its parent's client area, not the screen.
  EXPECT_EQ(rect.right - rect.left, client.right);
  EXPECT_EQ(Received(document, WM_SIZE).back().wParam, SIZE_MAXIMIZED);
  WINDOWPLACEMENT placement{};
  ASSERT_TRUE(GetWindowPlacement(document, &placement));
  EXPECT_EQ(placement.showCmd, UINT(SW_SHOWMAXIMIZED));
  EXPECT_EQ(placement.rcNormalPosition.left, 10);
  // The normal rectangle survives maximising, in the parent's coordinates: 20 + 150 = 170.
  EXPECT_EQ(placement.rcNormalPosition.bottom, 170);
  SendMessage(document, WM_SYSCOMMAND, SC_RESTORE, 0);
  GetWindowPlacement(document, &placement);
  EXPECT_EQ(placement.showCmd, UINT(SW_SHOWNORMAL));
  EXPECT_EQ(placement.rcNormalPosition.right, 210);
  GetWindowRect(document, &rect);
  EXPECT_EQ(rect.right - rect.left, 200);

  // The new rectangle is stored while the frame is minimised and takes effect when it is restored,
  // which is why 600,405 hits nothing before and the frame after.
  placement.rcNormalPosition = {500, 400, 700, 600};
  placement.showCmd = SW_SHOWMINIMIZED;
  ASSERT_TRUE(SetWindowPlacement(frame, &placement));
  EXPECT_TRUE(IsIconic(frame));
  EXPECT_TRUE(IsWindowVisible(frame));
  EXPECT_EQ(WindowFromPoint(POINT{600, 405}), 0u);  // minimised: neither drawn nor hit
  GetWindowPlacement(frame, &placement);
  EXPECT_EQ(placement.showCmd, UINT(SW_SHOWMINIMIZED));
  EXPECT_EQ(placement.rcNormalPosition.left, 500);
  ShowWindow(frame, SW_RESTORE);
  EXPECT_FALSE(IsIconic(frame));
  EXPECT_EQ(WindowFromPoint(POINT{600, 405}), frame);
  GetWindowRect(frame, &rect);
  EXPECT_EQ(rect.top, 400);
}

TEST_F(WindowTest, ReparentingMappingPointsAndClasses) {
  const HWND frame = Frame(100, 100, 400, 300, "F", WS_POPUP | WS_VISIBLE);
  const HWND floating = Frame(600, 200, 100, 80, "T", WS_POPUP | WS_VISIBLE);
  // The result is the previous parent, 0 for a top-level window. Screen position 600,200 becomes
  // 500,100 in the frame's client area.
  EXPECT_EQ(SetParent(floating, frame), 0u);  // docked: keeps its screen place inside the frame
  EXPECT_EQ(GetParent(floating), frame);
  EXPECT_NE(GetWindowLongPtr(floating, GWL_STYLE) & WS_CHILD, 0);
  POINT inside{10, 10};
  EXPECT_EQ(ChildWindowFromPoint(frame, inside), frame);
  POINT onChild{510, 110};
  // The child lies beyond the frame's 400-pixel width and is still found, so this lookup does not
  // clip to the parent.
  EXPECT_EQ(ChildWindowFromPoint(frame, onChild), floating);
  POINT points[2] = {{0, 0}, {5, 5}};
  MapWindowPoints(floating, frame, points, 2);
  EXPECT_EQ(points[0].x, 500);
  EXPECT_EQ(points[1].y, 105);
  EXPECT_EQ(SetParent(floating, 0), frame);  // floating again
  EXPECT_EQ(GetParent(floating), 0u);
  RECT rect;
  GetWindowRect(floating, &rect);
  EXPECT_EQ(rect.left, 600);
  EXPECT_EQ(rect.top, 200);
  EXPECT_FALSE(UnregisterClass(kClickClass, 0));  // still in use
  WNDCLASS spare{0, RecordingProc, 0, 0, 0, 0, 0, 0, nullptr, "Spare"};
  ASSERT_NE(RegisterClass(&spare), 0);
  EXPECT_TRUE(UnregisterClass("spare", 0));
  // The same record serves as the output here; the lookup must fail because the class was removed,
  // though under another spelling.
  EXPECT_FALSE(GetClassInfo(0, "Spare", &spare));
}

}  // namespace
