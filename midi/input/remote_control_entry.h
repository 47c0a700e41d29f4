// A remote-control assignment as a record: the message pattern it matches,
// its value windows, its command and argument. Lists of them are blocks of
// whole 128-byte entries, kept in memory order and swapped to big-endian
// order only on their way to and from files. The owner is an id (an input's
// hash or a plug-in instance's serial), never a pointer.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int32_t kRemoteEntrySize = 128;
// One entry as a value (the fields at the offsets below, in memory order
// while it is in a list): a new entry is built in one, and an edit works on
// a copy that replaces the listed entry only when it is whole.
struct RemoteControlEntry {
  uint8_t bytes[kRemoteEntrySize];
};
static_assert(sizeof(RemoteControlEntry) == kRemoteEntrySize);

constexpr size_t kRemoteStatusAt = 0;
constexpr size_t kRemoteData1At = 1;
constexpr size_t kRemoteData2At = 2;
constexpr size_t kRemoteFlagsAt = 3;
constexpr size_t kRemoteCommandAt = 4;     // u16, swapped
constexpr size_t kRemoteArgumentAt = 6;    // u32, swapped; the number in its high half
constexpr int32_t kRemoteArgumentNumberShift = 16;
constexpr size_t kRemoteOptionBitAt = 12;
// A keystroke entry's key flags; its virtual key is the argument's low byte.
constexpr size_t kRemoteKeyFlagsAt = 13;
constexpr uint8_t kRemoteKeyCtrl = 0x01;
constexpr uint8_t kRemoteKeyShift = 0x02;
constexpr uint8_t kRemoteKeyAlt = 0x08;
constexpr size_t kRemoteFeedbackAAt = 16;  // u32, swapped
constexpr size_t kRemoteFeedbackBAt = 20;  // u32, swapped
constexpr size_t kRemoteInLowAt = 24;      // i32, swapped
constexpr size_t kRemoteInHighAt = 28;
constexpr size_t kRemoteOutLowAt = 32;
constexpr size_t kRemoteOutHighAt = 36;
constexpr size_t kRemoteOwnerAt = 44;      // u32, swapped: input or instance id, 0 any
constexpr size_t kRemoteConditionAt = 50;
constexpr size_t kRemoteKeptAAt = 52;      // u32, swapped
constexpr size_t kRemoteKeptBAt = 96;      // u32, swapped
constexpr size_t kRemoteModeAt = 100;
constexpr size_t kRemoteRunTimeAt = 108;   // 8 bytes never used in memory, zero on disk
constexpr size_t kRemoteRunTimeBytes = 8;

// A feedback entry's port: the index of the MIDI port its messages go to
// (kRemoteNoPort: none).
constexpr size_t kRemoteFeedbackPortAt = 15;
constexpr uint8_t kRemoteNoPort = 255;
// Where a display entry keeps its message (F0 first, its byte count the
// argument's number) and layout.
constexpr size_t kRemoteDisplayMessageAt = 56;
constexpr int32_t kRemoteDisplayMessageMost = 24;
constexpr int32_t kRemoteDisplayMessageLeast = 2;
constexpr size_t kRemoteDisplayCharactersAt = 10;
constexpr size_t kRemoteDisplayLinesAt = 11;
constexpr size_t kRemoteDisplayValueAt = 12;  // 2 bytes, high first: the "VV" byte's place
constexpr int32_t kRemoteDisplayMost = 63;

// Bits of the data bytes and flags.
constexpr uint8_t kRemoteAnyData = 0x80;
constexpr uint8_t kRemoteDisabled = 0x01;
constexpr uint8_t kRemoteMapToOutput = 0x02;
constexpr uint8_t kRemotePassOn = 0x04;
constexpr uint8_t kRemoteRelativeInput = 0x10;
constexpr uint8_t kRemoteToggles = 0x20;
constexpr uint8_t kRemoteMarked = 0x80;
// The condition byte: bit 0 the shift state, bits 1-7 option toggles 1-7.
constexpr uint8_t kRemoteConditionShift = 0x01;
// A pitch bend's centre: the entries see bends as -8192..8191.
constexpr int32_t kRemoteBendCentre = 8192;
// Statuses that are not channel messages.
constexpr uint8_t kRemoteFeedbackFirst = 0x50;
constexpr uint8_t kRemoteFeedbackLast = 0x5F;
constexpr uint8_t kRemoteNoteBlocker = 0x60;
// Channel messages from here on.
constexpr uint8_t kRemoteFirstChannelStatus = 0x80;

int32_t RemoteField32(const uint8_t* entry, size_t at);
void SetRemoteField32(uint8_t* entry, size_t at, int32_t value);
uint16_t RemoteCommand(const uint8_t* entry);
// The number in the argument's high half.
int32_t RemoteArgumentNumber(const uint8_t* entry);

// Converts every whole entry of a list between memory and file order (the
// same call both ways); the run-time bytes are cleared.
void SwapRemoteControlList(uint8_t* entries, int32_t bytes);
// The input value mapped into the output range:
// out low + (x - in low) x (out high - out low) / (in high - in low), rounded.
int32_t MapRemoteValue(const uint8_t* entry, int32_t x);
// Gives an entry whose four range values are all 0 the ranges of its kind.
void SetDefaultRemoteRanges(uint8_t* entry);
// The commands whose value is a step up or down (default output -1..1).
bool IsRelativeRemoteCommand(uint16_t command);

// The three lists in the order they are tried: the program's, the
// document's and the arpeggiators'. Memory order. The input threads read
// them while they hold a share of gRemoteListBusy; the user-interface
// thread changes them only while it is the one holder.
enum RemoteListNumber : int32_t { kRemoteListGlobal = 0, kRemoteListDocument = 1, kRemoteListArpeggiator = 2 };
constexpr int32_t kRemoteListCount = 3;
extern std::vector<uint8_t> gGlobalRemoteList;
extern std::vector<uint8_t> gDocumentRemoteList;
extern std::vector<uint8_t> gArpRemoteList;
// The list of a number (one of RemoteListNumber; any other is the
// program's).
std::vector<uint8_t>& GetRemoteList(int32_t list);
extern std::atomic<int32_t> gRemoteListBusy;
// Takes a share of the lists; with `exclusive` waits (a bounded while) to be
// their only holder. False, holding nothing, when the wait ran out: the
// caller changes nothing then.
bool LockRemoteLists(bool exclusive);
void UnlockRemoteLists();
