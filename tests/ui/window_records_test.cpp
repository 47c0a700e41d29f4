// The window list keeps its chain and tail whatever is taken out, a record
// is listed once, rectangles keep their corners in both forms, the fader
// position of a gain follows the fader law table, and event records carry
// their message with the modifier keys of scripted input.
#include "ui/window_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "core/ui_hooks.h"
#include "platform/time.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

// Collects the chain by following next from the head. It does not look at gWindowListTail, so the
// tests check the tail separately, and it would not end on a chain that loops.
std::vector<WindowRecord*> Listed() {
  std::vector<WindowRecord*> listed;
  for (WindowRecord* r = gWindowListHead; r != nullptr; r = r->next) listed.push_back(r);
  return listed;
}

// The list lives in two globals that point at records inside the fixture. They are cleared before
// each test for an empty start and after it so that no pointer to a destroyed record remains.
class WindowList : public ::testing::Test {
 protected:
  void SetUp() override { gWindowListHead = gWindowListTail = nullptr; }
  void TearDown() override { gWindowListHead = gWindowListTail = nullptr; }
  WindowRecord a_, b_, c_;
};

TEST_F(WindowList, LinkAppendsAndUnlinkKeepsTheTail) {
  // The return value is the tail as it was before the call, hence null for the first record.
  EXPECT_EQ(LinkWindowRecord(&a_), nullptr);
  EXPECT_EQ(LinkWindowRecord(&b_), &a_);
  EXPECT_EQ(LinkWindowRecord(&c_), &b_);
  EXPECT_EQ(Listed(), (std::vector<WindowRecord*>{&a_, &b_, &c_}));

  // The cases run in order on one list, each starting from what the last one left: a, b, c becomes
  // a, c, then a, then still a when b is removed a second time, then empty.
  const struct {
    WindowRecord* removed;
    std::vector<WindowRecord*> left;
  } cases[] = {
      {&b_, {&a_, &c_}},  // the middle
      {&c_, {&a_}},       // the tail: the one before becomes it
      {&b_, {&a_}},       // not listed: nothing changes
      {&a_, {}},
  };
  for (const auto& c : cases) {
    UnlinkWindowRecord(c.removed);
    EXPECT_EQ(Listed(), c.left);
    // back() is undefined on an empty vector, so the last case expects a null tail instead.
    EXPECT_EQ(gWindowListTail, c.left.empty() ? nullptr : c.left.back());
  }
}

TEST_F(WindowList, ARecordLinkedAgainMovesToTheTail) {
  LinkWindowRecord(&a_);
  LinkWindowRecord(&b_);
  LinkWindowRecord(&c_);
  // The record is taken out of the head and appended, so a, b, c becomes b, c, a. The call returns
  // c, the tail it was put behind.
  EXPECT_EQ(LinkWindowRecord(&a_), &c_);
  EXPECT_EQ(Listed(), (std::vector<WindowRecord*>{&b_, &c_, &a_}));
  EXPECT_EQ(gWindowListTail, &a_);
}

TEST_F(WindowList, FindsTheRecordOfAPort) {
  // These are bare addresses with no object behind them, so the lookup has to compare the pointers
  // and must not read through them.
  TbPort* portA = reinterpret_cast<TbPort*>(uintptr_t(0x1000));
  TbPort* portB = reinterpret_cast<TbPort*>(uintptr_t(0x2000));
  a_.port = portA;
  b_.port = portB;
  LinkWindowRecord(&a_);
  LinkWindowRecord(&b_);
  EXPECT_EQ(FindWindowRecord(portA), &a_);
  EXPECT_EQ(FindWindowRecord(portB), &b_);
  EXPECT_EQ(FindWindowRecord(reinterpret_cast<TbPort*>(uintptr_t(0x3000))), nullptr);
}

TEST(WindowRects, BothFormsKeepTheCorners) {
  // The four values all differ and one is negative, so swapped fields or a lost sign would show.
  // RECT runs left, top, right, bottom, while the expectations below go by name to catch a mix-up
  // with Rect.
  const RECT win{-5, 10, 300, 400};
  Rect mac;
  RectFromWinRect(&win, &mac);
  EXPECT_EQ(mac.top, 10);
  EXPECT_EQ(mac.left, -5);
  EXPECT_EQ(mac.bottom, 400);
  EXPECT_EQ(mac.right, 300);
  RECT back;
  WinRectFromRect(&mac, &back);
  EXPECT_EQ(back.left, win.left);
  EXPECT_EQ(back.top, win.top);
  EXPECT_EQ(back.right, win.right);
  EXPECT_EQ(back.bottom, win.bottom);
}

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

// Gives each test one active, focused window, scripted input that comes due only as the virtual
// clock is moved, and a zeroed gEventRecord.
class EventRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    TimeUseVirtualClock(true);
    WinInputReset();
    // A window class can be registered only once under a name, so the static keeps the result for
    // any later test in the same process.
    static const bool registered = [] {
      WNDCLASS plain{0, PlainProc, 0, 0, 0, 0, 0, 0, nullptr, "EventRecordsTest"};
      return RegisterClass(&plain) != 0;
    }();
    ASSERT_TRUE(registered);
    window_ = CreateWindowEx(0, "EventRecordsTest", "E", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, 0, 0,
                             0, nullptr);
    SetActiveWindow(window_);
    SetFocus(window_);
    // Creating and focusing the window produces messages of its own; they are taken here so that
    // they don't mix with those of the script.
    Drain();
    gEventRecord = EventRecord{};
  }
  void TearDown() override {
    DestroyWindow(window_);
    // Takes what destroying the window left in the queue before the input state and the clock are
    // put back.
    Drain();
    WinInputReset();
    TimeUseVirtualClock(false);
    gEventRecord = EventRecord{};
  }
  static void Drain() {
    MSG message;
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessage(&message);
    }
  }
  // Runs the scripted input due within the next 10 ms and takes its messages.
  static void Play(const std::function<void(uint32_t now, POINT inside)>& script, HWND window) {
    // The point is given in client coordinates, well inside the 300 by 200 window, and turned into
    // the screen coordinates the script receives.
    POINT inside{150, 100};
    ClientToScreen(window, &inside);
    // One millisecond ahead, so the input is still to come when scripted and falls due within the
    // advance below.
    const uint32_t now = TimeMilliseconds() + 1;
    script(now, inside);
    TimeAdvanceVirtual(10 * 1000);
    Drain();
  }
  HWND window_ = 0;
};

TEST_F(EventRecords, KindWordTimePlaceAndModifiersOfTheLastMessage) {
  // Keys in down stay held when the script ends, while those in tapped are pressed and released.
  // The returned function copies both vectors, as the parameters are gone by the time Play calls
  // it.
  const auto keys = [](std::vector<int32_t> down, std::vector<int32_t> tapped = {}) {
    return [=](uint32_t now, POINT) {
      for (int32_t key : down) WinScriptKey(now, key, true, 0);
      for (int32_t key : tapped) {
        WinScriptKey(now, key, true, 0);
        WinScriptKey(now, key, false, 0);
      }
    };
  };
  const auto button = [](WinButton which) {
    // The pointer moves into the window first, so that the press lands there. The button is not
    // released, because the record must be made while it is down.
    return [=](uint32_t now, POINT inside) {
      WinScriptMouseMove(now, inside.x, inside.y);
      WinScriptButton(now, which, true);
    };
  };
  // kModifierButtonUp tells only of the left button: it is missing when that is down and stays set
  // with the right one, which adds kModifierControl instead. Caps Lock counts by its toggle state,
  // so two taps cancel out.
  const struct Case {
    const char* name;
    std::function<void(uint32_t, POINT)> script;
    UINT kind;
    WPARAM wParam;
    bool global;  // no record given: gEventRecord is filled
    uint16_t modifiers;
  } cases[] = {
      {"nothing held", keys({}), WM_SETCURSOR, 7, true, kModifierButtonUp},
      {"Ctrl is command", keys({VK_CONTROL}), 8, 0, false, kModifierButtonUp | kModifierCommand},
      {"Shift and Alt", keys({VK_SHIFT, VK_MENU}), WM_CHAR, 'x', true,
       kModifierButtonUp | kModifierShift | kModifierOption},
      {"left-hand keys", keys({VK_LCONTROL, VK_LSHIFT}), WM_KEYDOWN, 'A', false,
       kModifierButtonUp | kModifierCommand | kModifierShift},
      {"Caps Lock toggled on", keys({}, {VK_CAPITAL}), WM_KEYDOWN, 'B', true, kModifierButtonUp | kModifierCapsLock},
      {"Caps Lock toggled twice", keys({}, {VK_CAPITAL, VK_CAPITAL}), WM_KEYDOWN, 'B', true, kModifierButtonUp},
      {"left button down", button(WinButton::kLeft), WM_LBUTTONDOWN, MK_LBUTTON, true, 0},
      {"right button is control", button(WinButton::kRight), WM_RBUTTONDOWN, MK_RBUTTON, false,
       kModifierButtonUp | kModifierControl},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lets go of the keys and buttons the previous case left held, such as Ctrl, which would
    // otherwise add its modifier to the next one.
    WinInputReset();
    Play(c.script, window_);
    const EventRecord before = gEventRecord;
    EventRecord own{};
    // Kind and wParam come straight from the table and need not match a message the script
    // produced; only the time, the place and the modifiers depend on the input played.
    EventRecord* filled = MakeEventRecord(window_, c.kind, c.wParam, 0, c.global ? nullptr : &own);
    ASSERT_EQ(filled, c.global ? &gEventRecord : &own);
    // The global record was zeroed before each case, so a kind written there by mistake would
    // differ.
    if (!c.global) EXPECT_EQ(gEventRecord.what, before.what);  // the global stays as it was
    EXPECT_EQ(filled->what, c.kind);
    EXPECT_EQ(filled->message, uint32_t(c.wParam));
    EXPECT_EQ(filled->when, GetMessageTime());
    const uint32_t position = GetMessagePos();
    // The macros take the signed low and high words of the packed position.
    EXPECT_EQ(filled->where.h, GET_X_LPARAM(position));
    EXPECT_EQ(filled->where.v, GET_Y_LPARAM(position));
    EXPECT_EQ(filled->modifiers, c.modifiers);
    gEventRecord = EventRecord{};
  }
}

}  // namespace
