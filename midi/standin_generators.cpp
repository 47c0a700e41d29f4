// STAND-IN(generators): no scale table is loaded yet: every run counts the
// twelve semitones.
#include <cstring>

#include "core/hook_slots.h"
#include "midi/arpeggiator/arpeggiator_runs.h"

namespace {

void ChromaticScaleIntervals(uint8_t, uint8_t* intervals) { std::memset(intervals, 0, kRunScaleBytes); }

constexpr auto kArpeggiatorScalesSlots = [](auto&& slot) {
  slot("LoadScaleIntervals", &ArpeggiatorScaleHooks::LoadScaleIntervals, ChromaticScaleIntervals);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(ArpeggiatorScaleHooks, gArpeggiatorScales, kArpeggiatorScalesSlots);
