// The window list keeps its chain and tail whatever is taken out, a record
// is listed once, rectangles keep their corners in both forms, and the
// fader position of a gain follows the fader law table.
#include "ui/window_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<WindowRecord*> Listed() {
  std::vector<WindowRecord*> listed;
  for (WindowRecord* r = gWindowListHead; r != nullptr; r = r->next) listed.push_back(r);
  return listed;
}

class WindowList : public ::testing::Test {
 protected:
  void SetUp() override { gWindowListHead = gWindowListTail = nullptr; }
  void TearDown() override { gWindowListHead = gWindowListTail = nullptr; }
  WindowRecord a_, b_, c_;
};

TEST_F(WindowList, LinkAppendsAndUnlinkKeepsTheTail) {
  EXPECT_EQ(LinkWindowRecord(&a_), nullptr);
  EXPECT_EQ(LinkWindowRecord(&b_), &a_);
  EXPECT_EQ(LinkWindowRecord(&c_), &b_);
  EXPECT_EQ(Listed(), (std::vector<WindowRecord*>{&a_, &b_, &c_}));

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
    EXPECT_EQ(gWindowListTail, c.left.empty() ? nullptr : c.left.back());
  }
}

TEST_F(WindowList, ARecordLinkedAgainMovesToTheTail) {
  LinkWindowRecord(&a_);
  LinkWindowRecord(&b_);
  LinkWindowRecord(&c_);
  EXPECT_EQ(LinkWindowRecord(&a_), &c_);
  EXPECT_EQ(Listed(), (std::vector<WindowRecord*>{&b_, &c_, &a_}));
  EXPECT_EQ(gWindowListTail, &a_);
}

TEST_F(WindowList, FindsTheRecordOfAPort) {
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

TEST(FaderLaw, GainGivesTheFirstPositionNotBelowIt) {
  for (int i = 0; i < 128; ++i) gFaderLawTable[i] = uint16_t(i * 100);
  const struct {
    uint16_t gain;
    int16_t position;
  } cases[] = {
      {0, 0},        // silence is the bottom
      {100, 1},      // equal to an entry: that entry
      {101, 2},      // between entries: the next one up
      {12700, 127},  // the top entry
      {12701, 128},  // above every entry
      {0xFFFF, 128},
  };
  for (const auto& c : cases) EXPECT_EQ(GainToFaderPosition(c.gain), c.position) << c.gain;
}

}  // namespace
