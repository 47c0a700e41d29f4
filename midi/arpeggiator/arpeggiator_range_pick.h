// Choosing an arpeggiator's input or output range by playing its ends: the
// Keyboard window's In and Out buttons start a choice, the input threads
// note the keys played into the current arpeggiator, and the user-interface
// thread writes them into the record. Nothing on the input side allocates
// or waits.
#pragma once
#include <atomic>
#include <cstdint>

// The choice under way.
enum ArpRangeMode : uint8_t {
  kArpRangeNone = 0,
  kArpRangeInLow = 1,   // the next key played is the input range's low end
  kArpRangeInHigh = 2,  // ... its high end
  kArpRangeInSet = 3,
  kArpRangeOutLow = 4,
  kArpRangeOutHigh = 5,
};
extern std::atomic<uint8_t> gArpRangeMode;
// The arpeggiator whose keys the choice takes (the current one when it
// began), set before the mode.
extern std::atomic<int32_t> gArpRangeArpeggiator;

// Starts a choice (kArpRangeInLow or kArpRangeOutLow) of the arpeggiator's
// keys, forgetting a key still held from an earlier one. User-interface
// thread.
void StartArpRangeChoice(int32_t arp, uint8_t mode);

// A key played into arpeggiator `stream` (velocity 0 a release), before the
// input range filters it: while a choice runs for the current arpeggiator
// a key-down notes an end and its release moves the choice on.
void NoteArpRangeKey(uint8_t stream, uint8_t pitch, bool down);

// The ends noted since the last call, by the mode that noted them: the
// input range's low and high, the output range's low and high, each -1
// when not noted. False when none was. User-interface thread.
enum ArpRangeEnd : int32_t { kArpEndInLow = 0, kArpEndInHigh, kArpEndOutLow, kArpEndOutHigh, kArpRangeEnds };
bool TakeArpRangeEnds(int32_t ends[kArpRangeEnds]);
