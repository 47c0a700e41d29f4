// Matching MIDI input against the remote-control lists.
#include "windows/remote_control_matching.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <vector>

#include "midi/clock/midi_clock.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_queues.h"
#include "midi/input/input_ring.h"
#include "midi/input/remote_control_entry.h"
#include "midi/recording/recording.h"
#include "model/midi_bytes.h"
#include "platform/bytes.h"
#include "platform/status.h"

std::atomic<uint8_t> gRemoteShiftState{0};
std::atomic<uint16_t> gRemoteOptionBits{0};
std::atomic<uint16_t> gRemoteMode{0};
std::atomic<bool> gRemoteLearnArmed{false};
RemoteLearn gRemoteLearnRecord = {};

namespace {

constexpr uint8_t kSystemStatus = 0xF0;
constexpr uint8_t kNoteOffKind = 0x80;
constexpr uint8_t kNoteOnKind = 0x90;
constexpr uint8_t kControllerKind = 0xB0;
constexpr uint8_t kProgramKind = 0xC0;
constexpr uint8_t kChannelPressureKind = 0xD0;
constexpr uint8_t kBendKind = 0xE0;
constexpr uint8_t kNoSecondByte = 0xFF;
constexpr int32_t kRelativeHalf = 64;
// The highest 14-bit bend value.
constexpr int32_t kBendTop = 16383;
// The controllers of a registered or non-registered parameter: its number's
// high and low 7 bits, then the data entry and its fine part.
constexpr uint8_t kRpnHighController = 101, kRpnLowController = 100;
constexpr uint8_t kNrpnHighController = 99, kNrpnLowController = 98;
constexpr uint8_t kDataEntryController = 6, kDataEntryFineController = 38;
// A mode the entries do not require while the song plays.
constexpr uint8_t kModeIgnoredWhilePlaying = 17;
constexpr int32_t kOptionConditionBits = 7;

// Room for the records of a burst of controller moves between two frame
// ticks; a record that finds the ring full is dropped and counted.
constexpr int32_t kCommandRingSlots = 512;

struct CommandRing {
  CommandRing() { InputRingInit(&ring, slots, kCommandRingSlots); }
  InputRingSlot slots[kCommandRingSlots] = {};
  InputRing ring = {};
};
CommandRing gCommandRing;

// The commands whose executor takes the value mapped into the output range.
constexpr uint16_t kMappedCommands[] = {33, 66, 76, 77, 78, 79, 81, 82, 83};
// The commands that take the message's own data 2: the jogs and the key.
constexpr uint16_t kRawValueCommands[] = {26, 27, 61};

bool IsOneOf(uint16_t command, const uint16_t* first, const uint16_t* last) {
  return std::find(first, last, command) != last;
}

// A relative command's step: the relative input's own value, the mapped
// value with the map flag, else one up from 64 and one down below it.
int32_t RelativeRemoteStep(const uint8_t* entry, int32_t x) {
  if ((entry[kRemoteFlagsAt] & kRemoteRelativeInput) != 0) return x;
  if ((entry[kRemoteFlagsAt] & kRemoteMapToOutput) != 0) return MapRemoteValue(entry, x);
  return x >= kRelativeHalf ? 1 : -1;
}

// The value the command record carries.
int32_t CommandValue(const uint8_t* entry, uint16_t command, const InputEvent& event, int32_t x) {
  if (IsOneOf(command, std::begin(kRawValueCommands), std::end(kRawValueCommands))) return event.data2;
  if (IsRelativeRemoteCommand(command)) return RelativeRemoteStep(entry, x);
  if ((entry[kRemoteFlagsAt] & kRemoteMapToOutput) != 0 ||
      IsOneOf(command, std::begin(kMappedCommands), std::end(kMappedCommands)))
    return MapRemoteValue(entry, x);
  return x;
}

bool HasSecondByte(uint8_t kind) { return kind != kProgramKind && kind != kChannelPressureKind; }

// The value an entry sees: data 2, the centred bend, or data 1 for a
// message without a second byte; a relative input above 64 counts down.
int32_t EntryValue(const uint8_t* entry, const InputEvent& event) {
  const uint8_t kind = event.status & kStatusKindMask;
  int32_t x = event.data2;
  if (kind == kBendKind) {
    x = (event.data1 | event.data2 << kMidiDataBits) - kRemoteBendCentre;
  } else if (!HasSecondByte(kind) || event.data2 == kNoSecondByte) {
    x = event.data1;
  }
  if ((entry[kRemoteFlagsAt] & kRemoteRelativeInput) != 0 && x > kRelativeHalf) x = kRelativeHalf - x;
  return x;
}

void QueueCommand(const InputEvent& event, uint16_t command, int32_t value, int32_t list, int32_t index) {
  InputEvent record = event;
  record.status = kRemoteMarkerStatus;
  record.data1 = uint8_t(command);
  record.data2 = uint8_t(value);
  record.reserved[kCommandListAt] = uint8_t(list);
  StoreField<uint16_t>(record.reserved, kCommandEntryAt, uint16_t(index));
  InputRingPush(&gCommandRing.ring, record);
}

// The commands that change a switch of the remote control itself, or the
// transport's record request, where they match.
void RunImmediateCommand(const uint8_t* entry, uint16_t command, int32_t x) {
  switch (command) {
    // The record request is its own bit: the stop bit is another.
    case kRemoteRecord: SetTransportRequestBits(kTransportRecordStart); break;
    case kRemoteShiftOn: gRemoteShiftState.store(1, std::memory_order_relaxed); break;
    case kRemoteShiftOff: gRemoteShiftState.store(0, std::memory_order_relaxed); break;
    case kRemoteToggleOption:
      gRemoteOptionBits.fetch_xor(uint16_t(1u << (entry[kRemoteOptionBitAt] & 0x0F)), std::memory_order_relaxed);
      break;
    case kRemoteSetMode: {
      // An argument with a number only shows the mode; otherwise the mode
      // chosen again goes back to none.
      if (uint32_t(RemoteField32(entry, kRemoteArgumentAt)) >> kRemoteArgumentNumberShift != 0) break;
      const uint16_t mode = uint16_t(MapRemoteValue(entry, x));
      gRemoteMode.store(mode == gRemoteMode.load(std::memory_order_relaxed) ? 0 : mode, std::memory_order_relaxed);
      break;
    }
    default: break;
  }
}

// An RPN or NRPN entry: the parameter's number and the value x go out as
// controllers ahead of the message, which becomes the data entry's fine
// part, 0.
void ConvertToParameter(const uint8_t* entry, uint16_t command, int32_t x, InputEvent* event, SentBefore* before) {
  const uint8_t controller = uint8_t(kControllerKind | (event->status & kStatusChannelMask));
  const int32_t number = RemoteArgumentNumber(entry);
  const bool registered = command == kRemoteRpn;
  const uint8_t sent[][2] = {
      {registered ? kRpnHighController : kNrpnHighController, uint8_t((number >> kMidiDataBits) & kMidiDataMask)},
      {registered ? kRpnLowController : kNrpnLowController, uint8_t(number & kMidiDataMask)},
      {kDataEntryController, uint8_t(std::clamp(x, 0, int32_t(kMidiDataMask)))},
  };
  if (before != nullptr) {
    for (const auto& [data1, data2] : sent) {
      if (before->count >= kMostSentBefore) break;
      InputEvent& out = before->events[before->count++];
      out = *event;
      out.status = controller;
      out.data1 = data1;
      out.data2 = data2;
    }
  }
  event->status = controller;
  event->data1 = kDataEntryFineController;
  event->data2 = 0;
}

}  // namespace

bool RemoteEntryConditionsMet(const uint8_t* entry) {
  const uint8_t condition = entry[kRemoteConditionAt];
  if ((condition & kRemoteConditionShift) != gRemoteShiftState.load(std::memory_order_relaxed)) return false;
  const uint8_t mode = entry[kRemoteModeAt];
  if (mode != 0 && !(mode == kModeIgnoredWhilePlaying && IsMidiClockPlaying()) &&
      mode != gRemoteMode.load(std::memory_order_relaxed))
    return false;
  const uint16_t options = gRemoteOptionBits.load(std::memory_order_relaxed);
  for (int32_t n = 1; n <= kOptionConditionBits; ++n)
    if ((condition & (1u << n)) != 0 && (options & (1u << (n - 1))) == 0) return false;
  return true;
}

bool TakeRemoteCommandRecord(InputEvent* out) { return InputRingPop(&gCommandRing.ring, out); }

int32_t MatchRemoteList(const uint8_t* entries, int32_t bytes, int32_t list, MidiInputQueue*, InputEvent* event,
                        SentBefore* before) {
  // A message converted twice goes out twice: what the first conversion
  // made of it is sent before the second is worked out.
  bool converted = false;
  auto convert = [&] {
    if (converted && before != nullptr && before->count < kMostSentBefore) before->events[before->count++] = *event;
    converted = true;
  };
  for (int32_t index = 0; index * kRemoteEntrySize + kRemoteEntrySize <= bytes; ++index) {
    // A note-on of velocity 0 is matched as the channel's note-off; the
    // message itself travels on as it came unless an entry converts it.
    const uint8_t seen = (event->status & kStatusKindMask) == kNoteOnKind && event->data2 == 0
                             ? uint8_t(kNoteOffKind | (event->status & kStatusChannelMask))
                             : event->status;
    const uint8_t* entry = entries + index * kRemoteEntrySize;
    if ((entry[kRemoteFlagsAt] & kRemoteDisabled) != 0) continue;
    const uint16_t command = RemoteCommand(entry);
    const uint8_t status = entry[kRemoteStatusAt];
    const bool feedback = status >= kRemoteFeedbackFirst && status <= kRemoteFeedbackLast;
    const uint32_t owner = uint32_t(RemoteField32(entry, kRemoteOwnerAt));
    if (owner != 0 && owner != event->source) continue;
    const uint8_t kind = seen & kStatusKindMask;
    if (status == kRemoteNoteBlocker) {
      if (kind == kNoteOnKind || kind == kNoteOffKind) return 0;
      continue;
    }
    if (status != seen && (command != kRemoteNote || feedback)) continue;
    if (!RemoteEntryConditionsMet(entry)) continue;
    if ((entry[kRemoteData1At] & kRemoteAnyData) == 0 && entry[kRemoteData1At] != event->data1) continue;
    if ((entry[kRemoteData2At] & kRemoteAnyData) == 0 && entry[kRemoteData2At] != event->data2) continue;
    const int32_t x = EntryValue(entry, *event);
    if (x < RemoteField32(entry, kRemoteInLowAt) || x > RemoteField32(entry, kRemoteInHighAt)) continue;
    if (command >= kRemoteFirstUnknown || command == kRemoteSysex) return 1;
    if (command == kRemoteNote) {
      // A note of the entry's pitch with the mapped velocity in its place;
      // the entries after it see that note.
      if (kind == kNoteOnKind || kind == kNoteOffKind) {
        convert();
        event->data1 = uint8_t(RemoteArgumentNumber(entry) & kMidiDataMask);
        event->data2 = uint8_t(std::clamp(MapRemoteValue(entry, x), 0, int32_t(kMidiDataMask)));
      }
      continue;
    }
    if (command == kRemotePitchBend && (entry[kRemoteFlagsAt] & kRemoteMapToOutput) != 0) {
      const int32_t bend = std::clamp(MapRemoteValue(entry, x) + kRemoteBendCentre, 0, kBendTop);
      convert();
      event->data1 = uint8_t(bend & kMidiDataMask);
      event->data2 = uint8_t(bend >> kMidiDataBits);
      if ((entry[kRemoteFlagsAt] & kRemotePassOn) != 0) continue;
      return 1;
    }
    if (command == kRemoteController) {
      // Converted in place: later entries, and the route, see the controller.
      const uint8_t value = uint8_t(MapRemoteValue(entry, x) & kMidiDataMask);
      convert();
      event->status = uint8_t(kControllerKind | (event->status & kStatusChannelMask));
      event->data1 = uint8_t(RemoteArgumentNumber(entry) & kMidiDataMask);
      event->data2 = value;
      if ((entry[kRemoteFlagsAt] & kRemotePassOn) != 0) continue;
      return 1;
    }
    if (command == kRemoteRpn || command == kRemoteNrpn) {
      convert();
      ConvertToParameter(entry, command, x, event, before);
      return 1;
    }
    RunImmediateCommand(entry, command, x);
    QueueCommand(*event, command, CommandValue(entry, command, *event, x), list, index);
    if ((entry[kRemoteFlagsAt] & kRemotePassOn) == 0) return 0;
  }
  return 1;
}

int32_t MatchRemoteControl(MidiInputQueue* destination, InputEvent* event, SentBefore* before) {
  if (event->status >= kSystemStatus) return 1;
  // The message learned travels on as well: the user hears what was moved.
  if (gRemoteLearnArmed.exchange(false, std::memory_order_acquire)) {
    InputEvent record = *event;
    record.status = kRemoteMarkerStatus;
    record.data1 = kRemoteLearnDone;
    record.reserved[kLearnStatusAt] = event->status;
    record.reserved[kLearnData1At] = event->data1;
    record.reserved[kLearnData2At] = event->data2;
    InputRingPush(&gCommandRing.ring, record);
    return 1;
  }
  int32_t result = 1;
  // Only a sole holder matches: a list an editor holds is not read.
  if (gRemoteListBusy.fetch_add(1, std::memory_order_acquire) == 0) {
    for (int32_t list = 0; list < kRemoteListCount && result != 0; ++list) {
      const std::vector<uint8_t>& entries = GetRemoteList(list);
      result = MatchRemoteList(entries.data(), int32_t(entries.size()), list, destination, event, before);
    }
  }
  UnlockRemoteLists();
  return result;
}

OSErr AddRemoteControlEntry(uint8_t status, uint8_t data1, uint8_t data2, uint16_t command, int32_t argument,
                            int32_t list) {
  if (list < 0 || list >= kRemoteListCount) return kErrParam;
  RemoteControlEntry made{};
  uint8_t* entry = made.bytes;
  entry[kRemoteStatusAt] = status;
  entry[kRemoteData1At] = data1;
  entry[kRemoteData2At] = data2;
  entry[kRemoteFlagsAt] = kRemoteMarked;
  StoreField<uint16_t>(entry, kRemoteCommandAt, command);
  SetRemoteField32(entry, kRemoteArgumentAt, argument);
  SetDefaultRemoteRanges(entry);
  if (!LockRemoteLists(true)) return kErrRunAgain;
  OSErr added = noErr;
  std::vector<uint8_t>& entries = GetRemoteList(list);
  try {
    entries.insert(entries.end(), entry, entry + kRemoteEntrySize);
  } catch (const std::bad_alloc&) {
    added = kErrMemFull;
  }
  UnlockRemoteLists();
  return added;
}

void ArmRemoteLearnFor(const RemoteLearn& learn) {
  gRemoteLearnRecord = learn;
  gRemoteLearnArmed.store(true, std::memory_order_release);
}

void ArmRemoteLearn(uint16_t command, int32_t outLow, int32_t outHigh, int32_t argumentNumber) {
  ArmRemoteLearnFor(RemoteLearn{command, int32_t(uint32_t(argumentNumber) << kRemoteArgumentNumberShift),
                                kRemoteListArpeggiator, outLow, outHigh});
}

OSErr AddLearnedRemoteEntry(const InputEvent& record) {
  const RemoteLearn& learn = gRemoteLearnRecord;
  const uint16_t command = uint16_t(learn.command & ~kRemoteLearnToggles);
  if (const OSErr added = AddRemoteControlEntry(record.reserved[kLearnStatusAt], record.reserved[kLearnData1At],
                                                kRemoteAnyData | kMidiDataMask, command, learn.argument, learn.list);
      added != noErr)
    return added;
  uint8_t* entry = GetRemoteList(learn.list).data() + GetRemoteList(learn.list).size() - kRemoteEntrySize;
  // The list's only writer is this thread; the matchers are kept out while
  // the entry's ranges and flags change.
  if (!LockRemoteLists(true)) return kErrRunAgain;
  SetRemoteField32(entry, kRemoteOutLowAt, learn.outLow);
  SetRemoteField32(entry, kRemoteOutHighAt, learn.outHigh);
  if (command == kRemoteArpPattern) entry[kRemoteFlagsAt] |= kRemotePassOn;
  if ((learn.command & kRemoteLearnToggles) != 0) entry[kRemoteFlagsAt] |= kRemoteToggles;
  UnlockRemoteLists();
  return noErr;
}
