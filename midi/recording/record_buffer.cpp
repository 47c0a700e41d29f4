// The record buffer: events are written in the order they arrive, as track
// event records, so that a closed buffer is an event list. A note-on waits in
// the buffer as an open note (kind 0x60) linked into a chain until its
// note-off gives it a duration; the link is a byte offset, since the buffer
// is a block that may move between passes.
#include <algorithm>
#include <cstring>

#include "core/engine_lock.h"
#include "core/memory_helpers.h"
#include "core/user_feedback.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_queues.h"
#include "midi/ports/midi_settings.h"
#include "midi/recording/recording.h"
#include "midi/recording/recording_hooks.h"
#include "midi/sync/sync_out.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/sysex_records.h"
#include "model/track_event.h"
#include "platform/memory.h"

// Collects incoming MIDI as packed event records in one locked block per input queue. The block
// has to be allocated and then opened before events are stored, and closed before it is merged
// into a track; closing ends the list and trims the block. Live events and parsed byte streams
// meet in RecordEvent, which filters them and either writes a record or lets a note-off finish an
// earlier one. Events prepared elsewhere travel through the input ring and are appended with their
// duration already known. The writers share the write pointer and the limit, and return false once
// the buffer can take no more. The byte parser's state is global, so it serves one stream at a
// time.
uint8_t gRecordOptions = 0;
uint8_t gInputQuantizeOptions = 0;
// Decides which of several open notes with the same pitch and channel a note-off ends: the
// earliest written when true, the latest when false.
bool gPairOldestNote = false;
uint16_t gPassTempo = 0;
// Zero means no hit tick is known, and notes still held at the end of a pass then run to the
// punch-out locator instead.
int32_t gPunchOutHitTick = 0;
// Draining the queue uses the larger of this and the running tick count, so it must return to 0
// when a buffer is opened or an old pass would hold the time forward.
int32_t gCountInNow = 0;

namespace {

constexpr int32_t kLargeMemory = 10000000;
constexpr int32_t kLargeMemoryShare = 9967232;
constexpr int32_t kTempoListEntries = 512;
constexpr int32_t kMaxDuration = 0xFFFF;
constexpr int32_t kSppClockCountdown = 12;

#pragma pack(push, 1)
// A note waiting for its note-off: the link where the data will go, the
// pitch and velocity where the duration will go.
struct OpenNote {
  int32_t time;
  uint8_t flags;
  uint8_t status;  // kOpenNoteKind | channel
  // The offset is raised by 1 so that 0 can end the chain: the record at the very start of the
  // buffer has link 1.
  int32_t next;    // offset + 1 of the next open note, 0 none
  uint8_t spare10;
  uint8_t marker;
  uint8_t pitch;
  uint8_t velocity;
};
#pragma pack(pop)
// MakeNote turns an open note into a finished one in place, so both must take the same number of
// bytes or the records after it could no longer be found.
static_assert(sizeof(OpenNote) == kLongEventSize);

OpenNote* NoteAt(RecordPart& part, int32_t link) {
  return reinterpret_cast<OpenNote*>(part.start + link - 1);
}
int32_t LinkOf(const RecordPart& part, const uint8_t* at) { return int32_t(at - part.start) + 1; }

// Note-ons and note-offs both pass through here before their channels are compared; forcing only
// one of them would keep pairs from matching. With a forced channel of 5, status 0x93 becomes
// 0x95.
uint8_t ForcedStatus(const MidiInputQueue* queue, uint8_t status) {
  const uint8_t forced = queue->thru.forcedChannel;
  return forced < kThruChannelKept ? uint8_t((status & 0xF0) | forced) : status;
}

// Walks the records from the start and puts each open note at the head of the chain, which leaves
// the latest one first, the same order that OpenOrCloseNote builds. The walk ends early at a
// record whose length cannot be determined.
void RebuildChain(RecordPart& part) {
  part.openNotes = 0;
  part.rebuildChain = false;
  uint8_t* at = part.start;
  while (at + kShortEventSize <= part.write) {
    auto* e = reinterpret_cast<TrackEvent*>(at);
    const int32_t length = CheckedEventLength(e, part.write);
    if (length == 0) return;
    if ((e->status & 0xF0) == kOpenNoteKind) {
      reinterpret_cast<OpenNote*>(at)->next = part.openNotes;
      part.openNotes = LinkOf(part, at);
    }
    at += length;
  }
}

// A duration that fits the note's 16-bit field: a note longer than that
// sounds for the longest time the field holds rather than for none. A
// duration of 0 with the note-off kept apart would not do: playback sends
// a note of duration 0 as a note-on with its note-off at once, and no kind
// of the event list plays a lone note-off.
uint16_t StoredDuration(int32_t duration) { return uint16_t(std::clamp(duration, 1, kMaxDuration)); }

void MakeNote(OpenNote* open, int32_t duration, uint8_t releaseVelocity) {
  // Pitch and velocity are read out first because the finished note keeps its duration in those
  // two bytes, and its own pitch and velocity go where the link was. The caller must have taken
  // the note out of the chain by then.
  const uint8_t pitch = open->pitch;
  const uint8_t velocity = open->velocity;
  auto* note = reinterpret_cast<NoteEvent*>(open);
  note->status = uint8_t(kEventKindNote | (open->status & 0x0F));
  note->flags = 0;
  note->pitch = pitch;
  note->velocity = velocity;
  note->releaseVelocity = uint8_t(releaseVelocity & 0x7F);
  note->extra9 = 0;
  note->extra10 = 0;
  note->marker = kEventLongMarker;
  note->duration = StoredDuration(duration);
}

int32_t CriteriaBitFor(uint8_t status, uint8_t data1) {
  switch (status & 0xF0) {
    case 0x80:
    case 0x90:
      return kRecordNotes;
    case 0xA0:
      return kRecordPolyPressure;
    case 0xB0:
      // Controller 1 has its own switch, so the modulation wheel can be recorded without the other
      // controllers, or left out alone.
      return data1 == 1 ? kRecordModWheel : kRecordControllers;
    case 0xC0:
      return kRecordPrograms;
    case 0xD0:
      return kRecordChannelPressure;
    case 0xE0:
      return kRecordPitchBend;
    default:
      // System messages have no bit here, which makes RecordEvent pass over them.
      return 0;
  }
}

void StoreSongPosition(uint8_t low, uint8_t high) {
  // Two 7-bit halves make one 14-bit value: low 0x10 and high 0x02 give 2 * 128 + 16 = 272.
  gSppValue = int32_t(high & 0x7F) << 7 | (low & 0x7F);
  gMidiClockCountdown.store(kSppClockCountdown);
}

// The one parser of byte streams: recording's SysEx path and the file
// import.
struct RecordParser {
  // The tick of the last status byte. A SysEx is stored with it, whereas a channel message is
  // recorded at the tick of its final data byte.
  int32_t tick;
  uint8_t status;
  uint8_t data[2];
  int32_t position;  // data bytes collected
  int32_t needed;    // data bytes of the status
  bool sysex;        // a SysEx is being built at the write position
  bool sysexSkipped; // a SysEx arrives that is not recorded
  int32_t sysexLength;
};
RecordParser gParser = {};

int32_t DataBytesOf(uint8_t status) {
  // The mask catches 0xC0 to 0xDF, program change and channel pressure, the channel messages with
  // a single data byte.
  if (status < 0xF0) return (status & 0xE0) == 0xC0 ? 1 : 2;
  if (status == 0xF2) return 2;
  if (status == 0xF1 || status == 0xF3) return 1;
  return 0;
}

}  // namespace

int32_t RecordedBytes(const MidiInputQueue* queue) {
  const RecordPart& part = queue->record;
  return part.start == nullptr ? 0 : int32_t(part.write - part.start);
}

OSErr AllocateRecordBufferOfSize(MidiInputQueue* queue, int32_t bytes) {
  RecordPart& part = queue->record;
  if (part.buffer != 0) return kErrRecordBufferExists;
  // The lower bound leaves space for one long event in front of the reserve, however small the
  // requested size.
  part.buffer = TbHandleNew(std::max(bytes, kRecordBufferReserve + kLongEventSize));
  if (part.buffer == 0) {
    ReportOutOfMemory(kErrMemFull);
    return kErrMemFull;
  }
  part.tempoList = TbHandleNewZeroed(kTempoListEntries * int32_t(sizeof(RecordedTempo)));
  // A failed tempo list does not fail the allocation: the capacity of 0 records that there is no
  // room for tempos, and events can still be recorded.
  part.tempoCapacity = part.tempoList != 0 ? kTempoListEntries : 0;
  part.tempoCount = 0;
  return noErr;
}

OSErr AllocateRecordBuffer(MidiInputQueue* queue, int32_t numerator, int32_t denominator) {
  if (queue->record.buffer != 0) return kErrRecordBufferExists;
  const int64_t largest = TbMemoryFreeBytes();
  if (largest < kMinimumRecordMemory || denominator <= 0) {
    ReportOutOfMemory(kErrMemFull);
    return kErrMemFull;
  }
  // Up to 10,000,000 free bytes the share is what remains above the minimum; beyond that it is a
  // fixed amount. The fraction is then taken from the share, so 3/4 of the fixed amount is
  // 7,475,424 bytes.
  const int64_t share = largest <= kLargeMemory ? largest - kMinimumRecordMemory : kLargeMemoryShare;
  return AllocateRecordBufferOfSize(queue, int32_t(share * numerator / denominator));
}

OSErr AllocateRecordBufferFor(MidiInputQueue* queue, bool loopOrPunch, int32_t inputs) {
  // At least one input is assumed, which keeps the denominator above zero. A loop or punch
  // recording divides half of the share among the inputs, other recordings three quarters.
  inputs = std::max(inputs, 1);
  return loopOrPunch ? AllocateRecordBuffer(queue, 1, 2 * inputs) : AllocateRecordBuffer(queue, 3, 4 * inputs);
}

void OpenRecordBuffer(MidiInputQueue* queue) {
  RecordPart& part = queue->record;
  if (part.buffer == 0) return;
  part.start = static_cast<uint8_t*>(TbHandleLock(part.buffer));
  part.write = part.start;
  part.passStart = part.start;
  // Writers stop at the limit, so the end record of a full buffer falls into the reserve behind
  // it.
  part.limit = part.start + TbHandleSize(part.buffer) - kRecordBufferReserve;
  part.openNotes = 0;
  part.rebuildChain = false;
  part.flags.store(0);
  part.holdingEvent = false;
  gCountInNow = 0;
  queue->flags.fetch_and(uint8_t(~kQueueOverflowed));
  ResetRecordParser();
}

namespace {
// Searches the chain for an open note of the same pitch and channel, unlinks it and gives it its
// duration. Returns false when none matches, and the caller then looks for a note held over from
// an earlier pass.
bool PairNoteOff(const InputEvent& off, int32_t tick, MidiInputQueue* queue) {
  RecordPart& part = queue->record;
  if (part.rebuildChain) RebuildChain(part);
  const uint8_t channel = ForcedStatus(queue, off.status) & 0x0F;
  int32_t previous = 0;
  int32_t found = 0;
  int32_t foundPrevious = 0;
  for (int32_t link = part.openNotes; link != 0; link = NoteAt(part, link)->next) {
    const OpenNote* open = NoteAt(part, link);
    if (open->pitch == off.data1 && (open->status & 0x0F) == channel) {
      found = link;
      foundPrevious = previous;
      // The chain starts with the latest note, so the first match is the newest and going on to
      // the end finds the oldest. With note-ons at 100 and 200 and a note-off at 260, the result
      // is a length of 60 for the second note or 160 for the first.
      if (!gPairOldestNote) break;
    }
    previous = link;
  }
  if (found == 0) return false;
  OpenNote* open = NoteAt(part, found);
  // The link must be read before MakeNote runs, since that writes note data over it. A note
  // without a predecessor is the head of the chain, so the head itself moves on.
  if (foundPrevious == 0) {
    part.openNotes = open->next;
  } else {
    NoteAt(part, foundPrevious)->next = open->next;
  }
  int32_t duration = tick - open->time;
  if (duration < 0) {
    // The note-off came after a cycle jump: the note ran to the punch-out
    // and on from the punch-in.
    duration = gPunchOutLocator.tick - open->time;
    // With a window from 960 to 1920, a note begun at 1800 and released at 1000 gets 120 ticks up
    // to the punch-out plus 40 from the punch-in, 160 in all.
    if (IsLoopRecording()) duration += tick - gPunchInLocator.tick;
  }
  const uint8_t release = off.data2 == 0xFF ? 0 : off.data2;
  // Only a real note-off carries a release velocity; a note-on with velocity 0 gets 64.
  MakeNote(open, duration, (off.status & 0xF0) == 0x80 ? release : 64);
  return true;
}

// A note-off whose note-on a loop recording's previous pass left open: the
// latest such note of its pitch and channel in the take runs on from the
// punch-in to here.
void CloseHeldOverNote(const InputEvent& off, int32_t tick, MidiInputQueue* queue) {
  RecordPart& part = queue->record;
  if (!IsLoopRecording() || part.heldOverNotes <= 0) return;
  Track* take = GetTrackByIndex(part.takeTrack);
  if (take == nullptr || take->eventList == 0) return;
  const int32_t more = tick - gPunchInLocator.tick;
  if (more < 1 || more > kMaxDuration) return;
  const uint8_t channel = ForcedStatus(queue, off.status) & 0x0F;
  const EventBlock block = EventBlockOf(take->eventList);
  NoteEvent* last = nullptr;
  for (uint8_t* at = block.start; at != nullptr && EventHeadInBlock(reinterpret_cast<TrackEvent*>(at), block.end);) {
    auto* e = reinterpret_cast<TrackEvent*>(at);
    // A time of 0 marks the end record, so the walk stops there.
    const int32_t length = e->time == 0 ? 0 : CheckedEventLength(e, block.end);
    if (length == 0) break;
    auto* note = reinterpret_cast<NoteEvent*>(at);
    if (e->flags == kHeldOverFlags && (e->status & 0xF0) == kEventKindNote && note->pitch == off.data1 &&
        (e->status & 0x0F) == channel) {
      last = note;
    }
    at += length;
  }
  if (last == nullptr) return;
  // The take may be playing: the clock thread reads its notes under the lock.
  AcquireSpinLock(&gEngineLock, kEngineOwnerEdit, kSpinNoLimit);
  last->duration = StoredDuration(int32_t(last->duration) + more);
  // Clearing the flags keeps a later note-off from extending the same note again, in step with the
  // count lowered below.
  last->flags = 0;
  ReleaseSpinLock(&gEngineLock);
  --part.heldOverNotes;
}

// Writes at the write position but leaves it where it is; the result tells RecordEvent how far to
// advance. A note-on with velocity 0 counts as a note-off.
int32_t OpenOrCloseNote(const InputEvent& event, int32_t tick, MidiInputQueue* queue) {
  RecordPart& part = queue->record;
  const bool noteOn = (event.status & 0xF0) == 0x90 && event.data2 != 0;
  if (noteOn) {
    auto* open = reinterpret_cast<OpenNote*>(part.write);
    *open = {tick, 0, uint8_t(kOpenNoteKind | (ForcedStatus(queue, event.status) & 0x0F)), part.openNotes, 0,
             kEventLongMarker, event.data1, event.data2};
    part.openNotes = LinkOf(part, part.write);
    return kLongEventSize;
  }
  if (!PairNoteOff(event, tick, queue)) CloseHeldOverNote(event, tick, queue);
  return 0;  // a paired note-off uses no room; an unpaired one is not stored
}
}  // namespace

// Returns true for events that are merely ignored as well as for stored ones; false means the
// buffer is full, which can also happen just after an event was stored. The kRecordEventTaken bit
// tells whether this event was accepted.
bool RecordEvent(int32_t tick, const InputEvent* event, MidiInputQueue* queue, bool pairNotes) {
  RecordPart& part = queue->record;
  gRecordCriteria &= ~kRecordEventTaken;
  if (event->status < 0x80 || part.start == nullptr) return true;
  if (event->status == 0xF2) {
    StoreSongPosition(event->data1, event->data2);
    return true;
  }
  if (event->status == kRemoteMarkerStatus) {
    gRecordingHooks.RemoteControlMouseButton(event);
    return true;
  }
  const int32_t wanted = CriteriaBitFor(event->status, event->data1);
  if (wanted == 0 || (gRecordCriteria & wanted) == 0) return true;
  // Happens once, as the flag is cleared. A first event at tick 480 puts the punch-out at 479,
  // just before it.
  if (gRecordCriteria & kRecordFirstEventSetsPunchOut) {
    gRecordCriteria &= ~(kRecordFirstEventSetsPunchOut | kRecordEventTaken);
    gPunchOutTick.store(tick - 1);
  }
  // Room for the longer record is required before the kind is known, so one test covers both
  // sizes.
  if (part.write + kLongEventSize > part.limit) {
    part.flags.fetch_or(kRecordBufferFull);
    return false;
  }
  const uint8_t kind = event->status & 0xF0;
  int32_t size = kShortEventSize;
  if (kind == 0x80 || kind == 0x90) {
    if (pairNotes) {
      size = OpenOrCloseNote(*event, tick, queue);
    } else {
      // Without pairing, note-ons and note-offs are each stored under their own status with a
      // duration of 0.
      NoteEvent note = {tick, 0, ForcedStatus(queue, event->status), event->data1, event->data2, 0, 0, 0,
                        kEventLongMarker, 0};
      std::memcpy(part.write, &note, sizeof note);
      size = kLongEventSize;
    }
  } else {
    // 0xFF stands for a missing second data byte, as the parser passes it for one-byte messages.
    const uint8_t data2 = event->data2 == 0xFF ? 0 : event->data2;
    const ShortEvent e = {tick, 0, ForcedStatus(queue, event->status), event->data1, data2};
    std::memcpy(part.write, &e, sizeof e);
  }
  gRecordCriteria |= kRecordEventTaken;
  part.write += size;
  return part.write < part.limit;
}

// Queues an event whose duration is already known on the first input queue; it reaches the buffer
// when that queue is drained. False means it was not queued.
bool RecordPreparedEvent(int32_t tick, uint8_t status, uint8_t data1, uint8_t data2, uint16_t duration) {
  MidiInputQueue* first = gMidiInputList;
  if (first == nullptr || first->ring.slots == nullptr || gRecording.load() == 0) return false;
  if (gRecordCriteria & kRecordMuted) return false;
  if (gCountInWait.load() != 0) {
    // While the count-in waits, the event is moved to the punch-in, so the window test would be
    // pointless; otherwise the punch-in tick belongs to the window and the punch-out tick does
    // not.
    tick = gPunchInLocator.tick;
  } else if (tick < gPunchInLocator.tick || tick >= gPunchOutLocator.tick) {
    return false;
  }
  InputEvent event = {};
  event.tick = tick;
  event.status = status;
  event.data1 = data1;
  event.data2 = data2;
  event.spare = kQueuedPrepared;
  // The duration travels in the reserved bytes, and AppendRecordedBytes reads it back from there.
  std::memcpy(event.reserved, &duration, sizeof duration);
  if (InputRingPush(&first->ring, event)) return true;
  first->flags.fetch_or(kQueueOverflowed);
  return false;
}

// Stores a prepared event without the criteria filter or note pairing: a note arrives complete, so
// it does not join the chain. Anything but a channel message is ignored.
bool AppendRecordedBytes(MidiInputQueue* queue, const InputEvent& event) {
  RecordPart& part = queue->record;
  if (part.start == nullptr || event.status < 0x80 || event.status >= 0xF0) return true;
  if (part.write + kLongEventSize > part.limit) {
    part.flags.fetch_or(kRecordBufferFull);
    return false;
  }
  if (gRecordCriteria & kRecordFirstEventSetsPunchOut) {
    gRecordCriteria &= ~(kRecordFirstEventSetsPunchOut | kRecordEventTaken);
    gPunchOutTick.store(event.tick - 1);
  }
  const uint8_t status = ForcedStatus(queue, event.status);
  if ((status & 0xF0) == 0x90) {
    uint16_t duration = 0;
    std::memcpy(&duration, event.reserved, sizeof duration);
    const NoteEvent note = {event.tick, 0, status, event.data1, event.data2, 0, 0, 0, kEventLongMarker,
                            StoredDuration(duration)};
    std::memcpy(part.write, &note, sizeof note);
    part.write += kLongEventSize;
  } else {
    const ShortEvent e = {event.tick, 0, status, event.data1, event.data2 == 0xFF ? uint8_t(0) : event.data2};
    std::memcpy(part.write, &e, sizeof e);
    part.write += kShortEventSize;
  }
  gRecordCriteria |= kRecordEventTaken;
  return part.write < part.limit;
}

bool WriteRecordedSysex(MidiInputQueue* queue, int32_t tick, const uint8_t* message, int32_t count) {
  RecordPart& part = queue->record;
  if (part.start == nullptr || count <= 0) return true;
  if (gRecordCriteria & kRecordFirstEventSetsPunchOut) {
    gRecordCriteria &= ~kRecordFirstEventSetsPunchOut;
    gPunchOutTick.store(tick - 1);
  }
  // The whole record is measured before anything is written, so a message that does not fit leaves
  // the write position and the earlier events as they were.
  const int32_t size = SysexRecordSize(count);
  if (part.write + size > part.limit) {
    part.flags.fetch_or(kRecordBufferFull);
    return false;
  }
  WriteSysexRecord(part.write, tick, message, count);
  part.write += size;
  return true;
}

void ResetRecordParser() { gParser = {}; }
uint8_t RecordParserStatus() { return gParser.status; }
// A status byte alone does not count as a started message, except 0xF0: after 0x90 this is false,
// after 0x90 0x3C true. Running status between two messages is false too.
bool RecordParserInMessage() { return gParser.status != 0 && (gParser.position != 0 || gParser.status == 0xF0); }

// Ends the SysEx in progress and stores it if it was being built; with none in progress it returns
// true and changes nothing that matters to the next message.
bool FinishParsedSysex(MidiInputQueue* queue) {
  RecordPart& part = queue->record;
  const bool building = gParser.sysex;
  gParser.sysex = false;
  gParser.sysexSkipped = false;
  if (gParser.status == 0xF0) gParser.status = 0;
  if (!building) return true;
  uint8_t* message = part.write + sizeof(SysexMessageHead);
  if (message + gParser.sysexLength >= part.limit) {
    part.flags.fetch_or(kRecordBufferFull);
    return false;
  }
  // The parser does not store the closing 0xF7, so it is added here, also when another status byte
  // cut the message short: F0 10 20 90 leaves the three bytes 10 20 F7.
  if (gParser.sysexLength == 0 || message[gParser.sysexLength - 1] != 0xF7) message[gParser.sysexLength++] = 0xF7;
  // The head and tail go round the bytes already in place.
  return WriteRecordedSysex(queue, gParser.tick, message, gParser.sysexLength);
}

bool ParseRecordByte(MidiInputQueue* queue, uint8_t byte, int32_t tick, bool* complete) {
  RecordPart& part = queue->record;
  if (complete != nullptr) *complete = false;
  if (byte >= 0xF8) return true;  // real-time bytes belong to no message
  if (byte & 0x80) {
    // Must be read before FinishParsedSysex, which clears the SysEx status. A lone 0xF7 therefore
    // completes no message.
    const bool inSysex = gParser.status == 0xF0;
    const bool fits = FinishParsedSysex(queue);
    if (byte == 0xF7) {
      if (complete != nullptr) *complete = inSysex;
      gParser.status = 0;
      return fits;
    }
    gParser.status = byte;
    gParser.tick = tick;
    gParser.position = 0;
    gParser.needed = DataBytesOf(byte);
    if (byte == 0xF0) {
      gParser.sysexLength = 0;
      // When SysEx is not wanted or has no room, the status still becomes 0xF0, so the data bytes
      // that follow are swallowed and not taken for channel data.
      gParser.sysex = (gRecordCriteria & kRecordSysex) != 0 && part.start != nullptr &&
                      part.write + int32_t(sizeof(SysexMessageHead)) + 2 < part.limit;
      gParser.sysexSkipped = !gParser.sysex;
    } else if (gParser.needed == 0) {
      gParser.status = 0;
      if (complete != nullptr) *complete = true;
    }
    return fits;
  }
  if (gParser.status == 0xF0) {
    if (!gParser.sysex) return true;
    uint8_t* at = part.write + sizeof(SysexMessageHead) + gParser.sysexLength;
    // The byte is accepted only if the record's tail still fits behind it. Once that fails,
    // building stops and the rest of the message is passed over.
    if (at + 1 + kSysexTailSize >= part.limit) {
      part.flags.fetch_or(kRecordBufferFull);
      gParser.sysex = false;
      return false;
    }
    *at = byte;
    ++gParser.sysexLength;
    return true;
  }
  if (gParser.status == 0) return true;  // a data byte with no status: nothing to add it to
  gParser.data[gParser.position++] = byte;
  if (gParser.position < gParser.needed) return true;
  // Only the position is reset and the status stays, which gives running status: 90 3C 40 3E 40
  // yields two note-ons.
  gParser.position = 0;
  if (complete != nullptr) *complete = true;
  const uint8_t status = gParser.status;
  if (status >= 0xF0) {
    if (status == 0xF2) StoreSongPosition(gParser.data[0], gParser.data[1]);
    gParser.status = 0;  // system common messages set no running status
    return true;
  }
  InputEvent event = {};
  event.status = status;
  event.data1 = gParser.data[0];
  event.data2 = gParser.needed == 1 ? 0xFF : gParser.data[1];
  return RecordEvent(tick, &event, queue, true);
}

bool CloseRecordBuffer(MidiInputQueue* queue) {
  RecordPart& part = queue->record;
  gCountInWait.store(0);
  if (part.buffer == 0 || part.start == nullptr) return false;
  uint8_t* end = part.write;
  const bool reachedLimit = end + kEventEndRecordSize >= part.limit;
  // The zeroed record has time 0, which ends later walks through the list.
  std::memset(end, 0, kEventEndRecordSize);
  const int32_t used = int32_t(end - part.start) + kEventEndRecordSize;
  TbHandleUnlock(part.buffer);
  // The pointers are cleared because the unlocked block may move on resizing; null pointers also
  // make late writes do nothing. The length had to be worked out before this.
  part.start = part.write = part.limit = part.passStart = nullptr;
  TbHandleResize(part.buffer, used);
  part.rebuildChain = true;
  const uint8_t flags = part.flags.load();
  // Overflow also covers a buffer filled exactly to its limit, where RecordEvent returns false
  // without setting the flag.
  const bool overflow = TbMemoryLastError() != noErr || reachedLimit || (flags & kRecordBufferFull) != 0;
  if (overflow) ReportOutOfMemory(kErrMemFull);
  if ((flags & kRecordRingOverflowed) || (queue->flags.load() & kQueueOverflowed)) {
    ReportAppMessage(kMsgInputOverflowed);
  }
  if (flags & kRecordSysexOverflowed) ReportAppMessage(kMsgSysexOverflowed);
  return overflow;
}

// Clears the handles as well, so that a new buffer can be allocated; allocation refuses while the
// old handle is set.
void DisposeRecordBuffer(MidiInputQueue* queue) {
  RecordPart& part = queue->record;
  DisposeHandleAndClear(&part.buffer);
  DisposeHandleAndClear(&part.tempoList);
  part.start = part.write = part.limit = part.passStart = nullptr;
  part.openNotes = 0;
  part.tempoCapacity = part.tempoCount = 0;
}
