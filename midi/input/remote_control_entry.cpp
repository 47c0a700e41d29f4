// The remote-control entry's fields, byte order and value ranges.
#include "midi/input/remote_control_entry.h"

#include <cstring>
#include <thread>

#include "core/arithmetic.h"
#include "model/midi_bytes.h"
#include "platform/bytes.h"
#include "platform/time.h"

namespace {

// Keeps the three shared lists with their hold count, and reads, converts and fills in the fields
// of single entries. Entries are plain byte blocks, so fields are reached by offset. The offsets
// listed here, with the 16-bit command, are what SwapRemoteControlList turns; other bytes are not
// reordered. SetDefaultRemoteRanges fills the same four range fields that MapRemoteValue reads.
// GetRemoteList takes no hold itself: a caller that needs one calls LockRemoteLists before and
// UnlockRemoteLists after.
constexpr size_t kRemoteSwapped32[] = {kRemoteArgumentAt, kRemoteFeedbackAAt, kRemoteFeedbackBAt, kRemoteInLowAt,
                                       kRemoteInHighAt,   kRemoteOutLowAt,    kRemoteOutHighAt,   kRemoteOwnerAt,
                                       kRemoteKeptAAt,    kRemoteKeptBAt};
constexpr uint8_t kPitchBendKind = 0xE0;
// The commands whose output is a step up or down.
constexpr uint16_t kRelativeCommands[] = {28, 29, 42, 56, 57, 70, 71, 67, 68, 75};
constexpr int32_t kRelativeInputHalf = 64;
// How long an editor waits for the matchers to let go of the lists.
constexpr uint32_t kExclusiveWaitTicks = 120;

}  // namespace

std::vector<uint8_t> gGlobalRemoteList;
std::vector<uint8_t> gDocumentRemoteList;
std::vector<uint8_t> gArpRemoteList;

std::vector<uint8_t>& GetRemoteList(int32_t list) {
  switch (list) {
    case kRemoteListDocument: return gDocumentRemoteList;
    case kRemoteListArpeggiator: return gArpRemoteList;
    default: return gGlobalRemoteList;
  }
}
std::atomic<int32_t> gRemoteListBusy{0};

bool LockRemoteLists(bool exclusive) {
  if (!exclusive) {
    gRemoteListBusy.fetch_add(1, std::memory_order_acquire);
    return true;
  }
  // Only an editor that is the sole holder goes on: one that took its
  // share while a matcher still reads would change a list under it.
  const uint32_t start = TbTicks();
  for (;;) {
    // Set again on every round, because a failed exchange writes the count it saw into expected:
    // left at 1, the next round would match a reader's 1 and take the lists as if they were free.
    int32_t expected = 0;
    if (gRemoteListBusy.compare_exchange_weak(expected, 1, std::memory_order_acquire)) return true;
    if (TbTicks() - start >= kExclusiveWaitTicks) return false;
    std::this_thread::yield();
  }
}

// Serves both kinds of hold, since an exclusive one is also a count of 1. The release order pairs
// with the acquire in LockRemoteLists.
void UnlockRemoteLists() { gRemoteListBusy.fetch_sub(1, std::memory_order_release); }

int32_t RemoteField32(const uint8_t* entry, size_t at) { return LoadField<int32_t>(entry, at); }
void SetRemoteField32(uint8_t* entry, size_t at, int32_t value) { StoreField<int32_t>(entry, at, value); }
uint16_t RemoteCommand(const uint8_t* entry) { return LoadField<uint16_t>(entry, kRemoteCommandAt); }
// Shifted as unsigned so that the result is 0 to 65535: 0x80010000 gives 32769, not a negative
// number.
int32_t RemoteArgumentNumber(const uint8_t* entry) {
  return int32_t(uint32_t(RemoteField32(entry, kRemoteArgumentAt)) >> kRemoteArgumentNumberShift);
}

void SwapRemoteControlList(uint8_t* entries, int32_t bytes) {
  for (int32_t at = 0; at + kRemoteEntrySize <= bytes; at += kRemoteEntrySize) {
    uint8_t* entry = entries + at;
    SwapField16(entry, kRemoteCommandAt);
    for (size_t field : kRemoteSwapped32) SwapField32(entry, field);
    std::memset(entry + kRemoteRunTimeAt, 0, kRemoteRunTimeBytes);
  }
}

// Input 64 with windows 0..127 and 20..100 gives 64 x 80 / 127 = 40.3, rounded to 40, plus 20: 60.
// Nothing is clamped, so an input outside its window lands outside the output window too.
int32_t MapRemoteValue(const uint8_t* entry, int32_t x) {
  const int32_t inLow = RemoteField32(entry, kRemoteInLowAt);
  const int32_t inSpan = RemoteField32(entry, kRemoteInHighAt) - inLow;
  const int32_t outLow = RemoteField32(entry, kRemoteOutLowAt);
  const int32_t outSpan = RemoteField32(entry, kRemoteOutHighAt) - outLow;
  // A window of a single value has span 0; dividing by 1 instead maps that value to the low
  // output.
  return outLow + MulDivRounded(x - inLow, outSpan, inSpan != 0 ? inSpan : 1);
}

bool IsRelativeRemoteCommand(uint16_t command) {
  for (uint16_t relative : kRelativeCommands)
    if (command == relative) return true;
  return false;
}

void SetDefaultRemoteRanges(uint8_t* entry) {
  for (size_t at : {kRemoteInLowAt, kRemoteInHighAt, kRemoteOutLowAt, kRemoteOutHighAt})
    if (RemoteField32(entry, at) != 0) return;
  const bool relativeInput = (entry[kRemoteFlagsAt] & kRemoteRelativeInput) != 0;
  // Tested before the relative flag, so a bend keeps its full input range even with the flag set;
  // its output range then still becomes -1..1.
  if ((entry[kRemoteStatusAt] & kStatusKindMask) == kPitchBendKind) {
    SetRemoteField32(entry, kRemoteInLowAt, -kRemoteBendCentre);
    SetRemoteField32(entry, kRemoteInHighAt, kRemoteBendCentre - 1);
  } else if (relativeInput) {
    SetRemoteField32(entry, kRemoteInLowAt, -kRelativeInputHalf);
    SetRemoteField32(entry, kRemoteInHighAt, kRelativeInputHalf - 1);
  } else {
    SetRemoteField32(entry, kRemoteInHighAt, kMidiDataMask);
  }
  const bool relativeCommand = relativeInput || IsRelativeRemoteCommand(RemoteCommand(entry));
  SetRemoteField32(entry, kRemoteOutLowAt, relativeCommand ? -1 : 0);
  SetRemoteField32(entry, kRemoteOutHighAt, relativeCommand ? 1 : kMidiDataMask);
}
