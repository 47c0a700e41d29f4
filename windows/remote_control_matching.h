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
struct SentBefore;
struct MidiInputQueue;

// A command record is an event of the status kRemoteMarkerStatus
// (midi/recording/recording.h): data 1 the command, data 2 the value
// (a step as a signed byte), reserved byte 0 the list and bytes 1-2 the
// entry's index. The records wait in a ring of their own, which the
// user-interface thread empties on every frame tick whether or not
// anything reads the inputs' queues.
constexpr size_t kCommandListAt = 0;
constexpr size_t kCommandEntryAt = 1;

// Command records that are not an entry's command (data 1): a learned
// message waiting for its entry (reserved bytes 0-2 the message's status,
// data 1 and data 2).
constexpr uint8_t kRemoteLearnDone = 0xFE;
constexpr size_t kLearnStatusAt = 0;
constexpr size_t kLearnData1At = 1;
constexpr size_t kLearnData2At = 2;
// An armed command with this bit makes an entry whose output toggles.
constexpr uint16_t kRemoteLearnToggles = 0x80;

// What the next message learned becomes: an entry of `command` (bit 7 the
// toggle) with the argument, in the list, with its output range.
struct RemoteLearn {
  uint16_t command;
  int32_t argument;
  int32_t list;
  int32_t outLow;
  int32_t outHigh;
};
// Set by the user-interface thread after it wrote gRemoteLearnRecord; the
// first input thread that takes a message clears it.
extern std::atomic<bool> gRemoteLearnArmed;
extern RemoteLearn gRemoteLearnRecord;
// Arms learning for the arpeggiators' list with the argument number (the
// high half of the entry's argument); ArmRemoteLearnFor for any list.
void ArmRemoteLearn(uint16_t command, int32_t outLow, int32_t outHigh, int32_t argumentNumber);
void ArmRemoteLearnFor(const RemoteLearn& learn);
// The learned message waiting in a record becomes the armed entry: 0, or the
// status of the append.
OSErr AddLearnedRemoteEntry(const InputEvent& record);

// The remote-control states the entries' conditions test.
extern std::atomic<uint8_t> gRemoteShiftState;
extern std::atomic<uint16_t> gRemoteOptionBits;
extern std::atomic<uint16_t> gRemoteMode;

// Whether an entry's conditions hold now: its shift bit equals the shift
// state, its mode (unless 0, or the one ignored while playing) is the
// current mode, and its option bits 1-7 are on among the option toggles.
bool RemoteEntryConditionsMet(const uint8_t* entry);

// The commands handled where they match.
enum RemoteCommandNumber : uint16_t {
  kRemoteRecord = 5,
  kRemoteController = 20,
  kRemoteRpn = 21,
  kRemoteNrpn = 22,
  kRemoteNote = 24,
  kRemoteShiftOn = 39,
  kRemoteShiftOff = 40,
  kRemoteSysex = 48,
  kRemotePitchBend = 60,
  kRemoteKeystroke = 61,
  kRemoteToggleOption = 53,
  kRemoteSetMode = 66,
  kRemoteArpPattern = 81,
  kRemoteFirstUnknown = 84,
};

// The ring's one reader (the user-interface thread): the oldest command
// record waiting; false when there is none.
bool TakeRemoteCommandRecord(InputEvent* out);

// 1 when the message travels on, 0 when an entry consumed it. The event
// may be rewritten by a conversion; command records go to `destination`.
// The messages an RPN or NRPN conversion sends ahead of the event are
// added to `before` (dropped without it).
int32_t MatchRemoteControl(MidiInputQueue* destination, InputEvent* event, SentBefore* before = nullptr);
// One list, `bytes` long, in memory order.
int32_t MatchRemoteList(const uint8_t* entries, int32_t bytes, int32_t list, MidiInputQueue* destination,
                        InputEvent* event, SentBefore* before = nullptr);
// Appends a marked entry with its kind's default ranges to a list: 0, or
// kErrMemFull, or kErrRunAgain when the lists stayed in use.
OSErr AddRemoteControlEntry(uint8_t status, uint8_t data1, uint8_t data2, uint16_t command, int32_t argument,
                            int32_t list);
