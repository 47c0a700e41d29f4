// The arrow keys turn the current arpeggiator's page on the clock thread's
// key scan while the Keyboard window picks another arpeggiator on the
// user-interface thread (run under ThreadSanitizer, a plain current index
// shows): every press turns the page of the one current at that moment.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "generators/arpeggiator_panel.h"
#include "midi/arpeggiator/arpeggiator_engine.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "ui/toolkit/key_map.h"
#include "windows/keyboard_notes.h"

namespace {

constexpr int32_t kSteps = 5;
constexpr int32_t kArrowWord = kKeyCodeLeftArrow / 32;
constexpr uint32_t kArrowBit = 1u << (kKeyCodeLeftArrow % 32);

// Each step marked with its place, so that the step now first tells how far
// the page was turned left.
void MarkSteps(int32_t arp) {
  Arpeggiator* record = NewArpeggiator(arp);
  ASSERT_NE(record, nullptr);
  EnsurePatternPages(record, 1);
  record->bytes[kArpCurrentPageAt] = 0;
  uint8_t* page = ArpPage(record, 0);
  page[kPageStepCountAt] = kSteps;
  for (int32_t s = 0; s < kSteps; ++s) ArpStep(page, s)[0] = uint8_t(s);
}

int32_t TurnsOf(int32_t arp) { return ArpStep(ArpPage(gArpeggiatorSlots[arp].load(), 0), 0)[0]; }

TEST(KeyboardArrowThreads, EachArrowTurnsThePageOfTheArpeggiatorCurrentThen) {
  ResetKeyboardScan();
  MarkSteps(0);
  MarkSteps(1);
  SelectArpeggiator(0);
  SetRealTimeArpeggiatorOn(1);
  std::atomic<bool> stop{false};
  std::atomic<int32_t> presses{0};
  std::thread clock([&] {
    KeyMap map{};
    // Pressing goes on until the presses are no whole number of turns of a
    // page: the pages' turns then tell that the arrows turned them at all.
    while (!stop.load() || presses.load(std::memory_order_relaxed) % kSteps == 0) {
      map.words[kArrowWord] ^= kArrowBit;
      ScanKeyMap(map, 1);
      if ((map.words[kArrowWord] & kArrowBit) != 0) presses.fetch_add(1, std::memory_order_relaxed);
    }
    // Let go, so that the last press is counted once.
    map.words[kArrowWord] &= ~kArrowBit;
    ScanKeyMap(map, 1);
  });
  // The count is read without ordering: it must not order the two threads
  // for the sanitizer.
  for (int32_t i = 0; i < 2000 || presses.load(std::memory_order_relaxed) < 2000; ++i) SelectArpeggiator(i % 2);
  stop.store(true);
  clock.join();
  const int32_t pressed = presses.load();
  const int32_t turned = TurnsOf(0) + TurnsOf(1);
  SetRealTimeArpeggiatorOn(0);
  ResetArpeggiators();
  ResetKeyboardScan();
  EXPECT_NE(pressed % kSteps, 0);
  EXPECT_EQ(turned % kSteps, pressed % kSteps) << "an arrow turned no page, or another's";
}

}  // namespace
