// Remote control: every short message an input receives is tried against
// the program's, the document's and the arpeggiators' assignment lists in
// that order. A matching entry converts the message and lets it travel on,
// or turns it into a command record that is queued like an input event for
// the user-interface thread. Runs on the input threads: nothing here
// allocates or waits; a list that an editor holds is skipped.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

struct InputEvent;
struct MidiInputQueue;

// A command record is a queued event of the status kRemoteMarkerStatus
// (midi/recording/recording.h): data 1 the command, data 2 the value,
// reserved byte 0 the list and bytes 1-2 the entry's index.
constexpr size_t kCommandListAt = 0;
constexpr size_t kCommandEntryAt = 1;

// The remote-control states the entries' conditions test.
extern std::atomic<uint8_t> gRemoteShiftState;
extern std::atomic<uint16_t> gRemoteOptionBits;
extern std::atomic<uint16_t> gRemoteMode;

// The commands handled where they match.
enum RemoteCommandNumber : uint16_t {
  kRemoteRecord = 5,
  kRemoteController = 20,
  kRemoteNote = 24,
  kRemoteShiftOn = 39,
  kRemoteShiftOff = 40,
  kRemoteSysex = 48,
  kRemoteToggleOption = 53,
  kRemoteFirstUnknown = 84,
};

// 1 when the message travels on, 0 when an entry consumed it. The event
// may be rewritten by a conversion; command records go to `destination`.
int32_t MatchRemoteControl(MidiInputQueue* destination, InputEvent* event);
// One list, `bytes` long, in memory order.
int32_t MatchRemoteList(const uint8_t* entries, int32_t bytes, int32_t list, MidiInputQueue* destination,
                        InputEvent* event);
// Appends a marked entry with its kind's default ranges to a list: 0, or
// kErrMemFull, or kErrRunAgain when the lists stayed in use.
OSErr AddRemoteControlEntry(uint8_t status, uint8_t data1, uint8_t data2, uint16_t command, int32_t argument,
                            int32_t list);
