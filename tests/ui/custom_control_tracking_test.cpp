// A press held on a custom-drawn scroll bar, on the virtual clock: the arrow
// repeats with an accelerating rhythm, the thumb drag springs back when the
// mouse strays from the track and resumes when it comes back, and every
// press ends with SB_ENDSCROLL. The press loop waits one tick per pass; a
// driver thread moves the clock on by one tick each time it waits.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/time.h"
#include "tests/ui/custom_control_fixture.h"

namespace {

// The first microsecond of the tick after the one under way.
uint64_t NextTickStart(uint64_t now) { return ((now * 60 / 1000000 + 1) * 1000000 + 59) / 60; }

// Moves the virtual clock on to the next tick for every sleep the thread
// under test begins on it, which ends that sleep: the thread sleeps only
// until the tick counter moves on.
class TickDriver {
 public:
  TickDriver()
      : thread_([this] {
          uint64_t served = 0;
          while (!stop_) {
            const uint64_t begun = TimeVirtualSleepsBegun();
            if (begun == served || TimeVirtualSleepers() == 0) {
              std::this_thread::yield();
              continue;
            }
            served = begun;
            const uint64_t now = TimeMicroseconds();
            TimeAdvanceVirtual(NextTickStart(now) - now);
          }
        }) {}
  ~TickDriver() {
    stop_ = true;
    thread_.join();
  }
  TickDriver(const TickDriver&) = delete;
  TickDriver& operator=(const TickDriver&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Scroll {
  uint16_t action;
  uint16_t position;
  uint32_t tick;
  int32_t barPosition;
  int32_t barState;
  LPARAM control;
};

class CustomBarPress : public CustomControlTest {
 protected:
  void SetUp() override {
    CustomControlTest::SetUp();
    scrolls_.clear();
    TestHandler() = [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
      if (window == parent_ && (message == WM_VSCROLL || message == WM_HSCROLL)) {
        const HWND bar = HWND(lParam);
        scrolls_.push_back({LOWORD(wParam), HIWORD(wParam), TbTicks(), GetScrollPos(bar, SB_CTL),
                            GetScrollBarState(bar), lParam});
        if (onScroll_) onScroll_();
      }
      return false;
    };
  }
  void TearDown() override {
    onScroll_ = nullptr;
    CustomControlTest::TearDown();
  }

  // Presses at the client point and follows the press to its end.
  bool PressAt(HWND bar, bool horizontal, int32_t x, int32_t y) {
    MoveTo(x, y);
    WinScriptButton(TimeMilliseconds(), WinButton::kLeft, true);
    Drain();
    CustomControlContext context{&record_, SB_CTL, kChildScrollBar, false};
    bool handled = false;
    {
      TickDriver driver;
      handled = HandleCustomControlClick(bar, horizontal, &context);
    }
    Drain();
    return handled;
  }
  // The mouse rests at the client point: two moves, one for each look the
  // press loop takes at the mouse in a pass.
  void RestAt(uint32_t ms, int32_t x, int32_t y) {
    WinScriptMouseMove(ms, origin_.x + x, origin_.y + y);
    WinScriptMouseMove(ms + 1, origin_.x + x, origin_.y + y);
  }

  std::vector<Scroll> scrolls_;
  std::function<void()> onScroll_;
};

TEST_F(CustomBarPress, AHeldArrowRepeatsFasterAndFaster) {
  const HWND bar = Bar(false, 370, 10, 15, 200, 1099, 100, 500);
  onScroll_ = [this] {
    if (scrolls_.size() == 8) WinScriptButton(TimeMilliseconds(), WinButton::kLeft, false);
  };
  EXPECT_TRUE(PressAt(bar, false, 377, 202));  // the second arrow
  ASSERT_EQ(scrolls_.size(), 9u);
  std::vector<uint32_t> after;
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(scrolls_[i].action, SB_LINEDOWN) << i;
    EXPECT_EQ(scrolls_[i].barState, kStateSecondPressed) << i;
    EXPECT_EQ(scrolls_[i].control, LPARAM(bar));
    after.push_back(scrolls_[i].tick - scrolls_[0].tick);
  }
  EXPECT_EQ(after, (std::vector<uint32_t>{0, 20, 30, 35, 37, 38, 39, 40}));
  EXPECT_EQ(scrolls_[8].action, SB_ENDSCROLL);
  EXPECT_EQ(scrolls_[8].barState, kStateNormal);
  EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(CustomBarPress, AThumbDraggedAwayFromTheTrackSpringsBackAndResumes) {
  // Track 25..195 across (170 pixels), thumb 24..41 at position 0; nMax
  // 1099 makes 39 pixels 252 positions.
  const HWND bar = Bar(true, 10, 20, 200, 15, 1099, 100, 0);
  const uint32_t now = TimeMilliseconds();
  // The press looks at the mouse once before its loop.
  WinScriptMouseMove(now + 500, origin_.x + 30, origin_.y + 27);
  RestAt(now + 1000, 70, 27);
  RestAt(now + 2000, 70, 80);  // 45 pixels below the bar: more than 25 off the track
  RestAt(now + 3000, 70, 27);
  RestAt(now + 3500, 70, 27);
  WinScriptButton(now + 4000, WinButton::kLeft, false);
  EXPECT_TRUE(PressAt(bar, true, 30, 27));

  struct Want {
    uint16_t action, position;
    int32_t barPosition, barState;
  };
  const std::vector<Want> wants = {
      {SB_THUMBTRACK, 0, 0, kStateThumbDragged},     {SB_THUMBTRACK, 252, 252, kStateThumbDragged},
      {SB_THUMBTRACK, 0, 0, kStateNormal},           {SB_THUMBTRACK, 252, 252, kStateThumbDragged},
      {SB_ENDSCROLL, 0, 252, kStateNormal},
  };
  ASSERT_EQ(scrolls_.size(), wants.size());
  for (size_t i = 0; i < wants.size(); ++i) {
    EXPECT_EQ(scrolls_[i].action, wants[i].action) << i;
    EXPECT_EQ(scrolls_[i].position, wants[i].position) << i;
    EXPECT_EQ(scrolls_[i].barPosition, wants[i].barPosition) << i;
    EXPECT_EQ(scrolls_[i].barState, wants[i].barState) << i;
  }
}

}  // namespace
