// The range choice's input side: a key-down stores its pitch as the end the
// mode names, its release advances the mode. Only the current
// arpeggiator's keys count, as the choice's start named it.
#include "midi/arpeggiator/arpeggiator_range_pick.h"

std::atomic<uint8_t> gArpRangeMode{kArpRangeNone};
std::atomic<int32_t> gArpRangeArpeggiator{0};

namespace {

// An end not noted since the user-interface thread last took them.
constexpr int32_t kNoRangeEnd = -1;
std::atomic<int32_t> gPickedEnds[kArpRangeEnds] = {kNoRangeEnd, kNoRangeEnd, kNoRangeEnd, kNoRangeEnd};
// The key whose release moves the choice on.
std::atomic<int32_t> gPickedKey{kNoRangeEnd};

}  // namespace

void StartArpRangeChoice(int32_t arp, uint8_t mode) {
  gPickedKey.store(kNoRangeEnd, std::memory_order_relaxed);
  gArpRangeArpeggiator.store(arp, std::memory_order_relaxed);
  gArpRangeMode.store(mode, std::memory_order_release);
}

void NoteArpRangeKey(uint8_t stream, uint8_t pitch, bool down) {
  const uint8_t mode = gArpRangeMode.load(std::memory_order_acquire);
  if (int32_t(stream) != gArpRangeArpeggiator.load(std::memory_order_relaxed)) return;
  const bool choosingLow = mode == kArpRangeInLow || mode == kArpRangeOutLow;
  const bool choosingHigh = mode == kArpRangeInHigh || mode == kArpRangeOutHigh;
  if (!choosingLow && !choosingHigh) return;
  if (down) {
    if (gPickedKey.load(std::memory_order_relaxed) != kNoRangeEnd) return;  // one key per end
    gPickedKey.store(pitch, std::memory_order_relaxed);
    const bool output = mode == kArpRangeOutLow || mode == kArpRangeOutHigh;
    const int32_t end = output ? (choosingLow ? kArpEndOutLow : kArpEndOutHigh) : (choosingLow ? kArpEndInLow : kArpEndInHigh);
    gPickedEnds[end].store(pitch, std::memory_order_release);
    return;
  }
  if (gPickedKey.load(std::memory_order_relaxed) != pitch) return;
  gPickedKey.store(kNoRangeEnd, std::memory_order_relaxed);
  uint8_t next = kArpRangeNone;
  if (mode == kArpRangeInLow) next = kArpRangeInHigh;
  if (mode == kArpRangeInHigh) next = kArpRangeInSet;
  if (mode == kArpRangeOutLow) next = kArpRangeOutHigh;
  gArpRangeMode.store(next, std::memory_order_release);
}

bool TakeArpRangeEnds(int32_t ends[kArpRangeEnds]) {
  bool any = false;
  for (int32_t end = 0; end < kArpRangeEnds; ++end) {
    ends[end] = gPickedEnds[end].exchange(kNoRangeEnd, std::memory_order_acq_rel);
    any = any || ends[end] != kNoRangeEnd;
  }
  return any;
}
