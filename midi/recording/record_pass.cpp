// A record pass on the user-interface thread: taking what the destination's
// ring holds into the record buffer through the count-in and the punch
// window, the SysEx messages the input thread hands over, and the merge of
// the closed buffer into the track.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/memory_helpers.h"
#include "core/user_feedback.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_queues.h"
#include "midi/input/midi_devices_input.h"
#include "midi/ports/midi_settings.h"
#include "midi/recording/recording.h"
#include "midi/recording/recording_hooks.h"
#include "model/current_state.h"
#include "model/event_list_merge.h"
#include "model/event_list_sort.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "model/sysex_records.h"
#include "model/track_event.h"
#include "platform/memory.h"

Track* gRecordTrack = nullptr;

namespace {

constexpr uint8_t kAudioInputPassesOn = 0x04;  // a record flag of the audio recording list
constexpr uint8_t kHandedSysex = 0xF0;  // a ring event that stands for a handed-over message
constexpr int32_t kSysexEntryHead = 4;  // the message's byte count before its bytes

bool ClockPlays() {
  const uint32_t mode = gMidiTimer.mode.load();
  return mode == kClockModeInternalPlay || mode == kClockModeSyncedPlay;
}

bool CountInRuns() { return gCountInBars.load() != 0 || gCountInWait.load() != 0; }

// A note-on heard during the count-in counts only in its last sixteenth.
bool InLastSixteenthOfCountIn() {
  const int32_t clocksPerBeat = gClocksPerBeat.load();
  return gCountInBars.load() == 1 && int32_t(gBeatInBar.load()) + 1 >= gBeatsPerBar.load() &&
         gClockInBeat.load() + clocksPerBeat / 4 >= clocksPerBeat;
}

// Inside the punch window the record track is not heard (the player hears
// what he plays instead), and the audio inputs of the audio recording list
// stop passing their input on.
void SetRecordTrackAudible(bool audible) {
  if (gRecordTrack == nullptr || (gRecordCriteria & kRecordTempoOnly)) return;
  if (audible) {
    gRecordTrack->playFlags |= kTrackAudible | kTrackFlushNotes;
  } else {
    gRecordTrack->playFlags = uint8_t((gRecordTrack->playFlags & ~kTrackAudible) | kTrackFlushNotes);
  }
  if (gRecordCriteria & kRecordAudio) {
    gRecordingHooks.SetRecordInputs(audible ? 0xFF : uint8_t(~kAudioInputPassesOn), audible ? kAudioInputPassesOn : 0);
  }
}

void FollowPunchWindow(int32_t now) {
  const int32_t punchIn = gPunchInLocator.tick;
  const int32_t punchOut = gPunchOutLocator.tick;
  if (now < punchOut && now >= punchIn && !(gRecordCriteria & kRecordInsidePunch)) {
    gRecordCriteria |= kRecordInsidePunch;
    gPassTempo = gTempoWord.load();
    SetRecordTrackAudible(false);
  } else if (now >= punchOut && (gRecordCriteria & kRecordInsidePunch)) {
    gRecordCriteria &= ~kRecordInsidePunch;
    SetRecordTrackAudible(true);
  }
}

// The ring uses the largest power of two of the buffer's bytes.
uint32_t SysexRingMask(const MidiInputQueue* queue) {
  uint32_t size = 1;
  while (size <= uint32_t(queue->sysexCapacity) / 2) size *= 2;
  return size - 1;
}

void CopyFromRing(const MidiInputQueue* queue, uint32_t position, uint8_t* out, int32_t count) {
  const uint32_t mask = SysexRingMask(queue);
  for (int32_t i = 0; i < count; ++i) out[i] = queue->sysexBuffer[(position + uint32_t(i)) & mask];
}

void CopyIntoRing(MidiInputQueue* queue, uint32_t position, const uint8_t* bytes, int32_t count) {
  const uint32_t mask = SysexRingMask(queue);
  for (int32_t i = 0; i < count; ++i) queue->sysexBuffer[(position + uint32_t(i)) & mask] = bytes[i];
}

// Takes the handed-over message the ring event points at and writes it into
// the buffer as one SysEx event. False when the buffer is full.
bool TakeHandedSysex(MidiInputQueue* queue, const InputEvent& event, bool keep) {
  RecordPart& part = queue->record;
  if (queue->sysexBuffer == nullptr) return true;
  uint32_t position;
  std::memcpy(&position, event.reserved, sizeof position);
  const uint32_t head = part.sysexHead.load(std::memory_order_acquire);
  if (head - position > SysexRingMask(queue) + 1) return true;  // not a position of this ring
  int32_t count = 0;
  CopyFromRing(queue, position, reinterpret_cast<uint8_t*>(&count), kSysexEntryHead);
  if (count <= 0 || uint32_t(count) > head - position - kSysexEntryHead) return true;
  bool fits = true;
  if (keep) {
    std::vector<uint8_t> message(static_cast<size_t>(count));
    CopyFromRing(queue, position + kSysexEntryHead, message.data(), count);
    fits = WriteRecordedSysex(queue, event.tick, message.data(), int32_t(message.size()));
  }
  part.sysexTail.store(position + kSysexEntryHead + uint32_t(count), std::memory_order_release);
  return fits;
}

// Takes queued events while the count-in runs, until one is kept.
bool TakeCountInEvent(MidiInputQueue* queue, int32_t* now) {
  while (const InputEvent* event = ReadInputQueue(queue)) {
    InputEvent kept = *event;
    if (kept.status < 0x90) continue;
    if (kept.status < 0xA0) {
      if (gCountInWait.load()) {
        *now = gPunchInLocator.tick;
      } else if (InLastSixteenthOfCountIn()) {
        if (!gInputStreamsActive.load()) *now = gPunchInLocator.tick;
      } else {
        continue;
      }
    }
    kept.tick = gPunchInLocator.tick;
    queue->record.heldEvent = kept;
    queue->record.holdingEvent = true;
    return true;
  }
  return false;
}

}  // namespace

bool DrainInputQueueIntoBuffer(MidiInputQueue* queue) {
  RecordPart& part = queue->record;
  // A device that floods its input cannot hold the user-interface thread:
  // one call takes at most a ring's worth of events, the next poll the rest.
  int32_t budget = int32_t(queue->ring.mask) + 1;
  while (budget-- > 0) {
    int32_t now = std::max(gTickCount.load(), gCountInNow);
    if (CountInRuns() && !part.holdingEvent) {
      if (!TakeCountInEvent(queue, &now)) return !ClockPlays();
      gCountInNow = now;
    }
    const uint8_t engine = gEngineEvents.load();
    const bool loopPunchedOut = (engine & kEngineLoopRecording) && (engine & kEnginePunchOutReached);
    if (!part.holdingEvent && !loopPunchedOut) {
      if (const InputEvent* event = ReadInputQueue(queue)) {
        part.heldEvent = *event;
        part.holdingEvent = true;
      }
    }
    FollowPunchWindow(now);
    if (!part.holdingEvent) return !ClockPlays();
    const InputEvent event = part.heldEvent;
    part.holdingEvent = false;
    const bool inside = event.tick >= gPunchInLocator.tick && event.tick < gPunchOutLocator.tick &&
                        !(gRecordCriteria & kRecordMuted);
    bool fits = true;
    if (event.status == kHandedSysex) {
      fits = TakeHandedSysex(queue, event, inside);
    } else if (event.status == kRemoteMarkerStatus) {
      fits = RecordEvent(event.tick, &event, queue, true);
    } else if (event.spare == kQueuedPrepared) {
      if (inside) fits = AppendRecordedBytes(queue, event);
    } else if (!TakeRecordedTempo(queue, event) && inside) {
      fits = RecordEvent(event.tick, &event, queue, true);
    }
    if (!fits) {
      ResetRecordParser();
      return true;
    }
    if (!ClockPlays()) return true;
  }
  return false;
}

bool PollInputForFirstNote(uint8_t* pitch, uint8_t* velocity) {
  MidiInputQueue* first = gMidiInputList;
  if (first == nullptr || !TransportRequestHas(kTransportRecordStart | kTransportPunch)) return false;
  while (const InputEvent* event = ReadInputQueue(first)) {
    if ((event->status & 0xF0) == 0x90 && event->data2 != 0) {
      *pitch = event->data1;
      *velocity = event->data2;
      return true;
    }
    if (gRecordCriteria & kRecordInsidePunch) break;
  }
  return false;
}

void RecordReceivedSysEx(MidiInputQueue* destination, const uint8_t* bytes, int32_t count) {
  if (destination == nullptr || destination->sysexBuffer == nullptr || count <= 0) return;
  RecordPart& part = destination->record;
  const uint32_t head = part.sysexHead.load(std::memory_order_relaxed);
  const uint32_t tail = part.sysexTail.load(std::memory_order_acquire);
  const uint32_t free = SysexRingMask(destination) + 1 - (head - tail);
  if (uint32_t(count) + kSysexEntryHead > free) {
    part.flags.fetch_or(kRecordSysexOverflowed);
    return;
  }
  CopyIntoRing(destination, head, reinterpret_cast<const uint8_t*>(&count), kSysexEntryHead);
  CopyIntoRing(destination, head + kSysexEntryHead, bytes, count);
  part.sysexHead.store(head + kSysexEntryHead + uint32_t(count), std::memory_order_release);
  // The ring event says where the message lies; should the ring refuse it,
  // the bytes are passed over when a later message is taken.
  InputEvent event = {};
  event.tick = destination->sysexStartTick;
  event.status = kHandedSysex;
  std::memcpy(event.reserved, &head, sizeof head);
  QueueInputEvent(destination, &event);
}

namespace {
Handle gSysexRecordBlock = 0;
// The hand-over ring keeps several messages of the setting's size while the
// user-interface thread catches up; a message may also span more device
// buffers than the setting holds, since the devices get theirs back after
// each one.
constexpr int32_t kHandOverMessages = 4;
constexpr int32_t kLargestHandOverRing = 1 << 24;
}  // namespace

int32_t SysexHandOverRingSize(int32_t setting) {
  int32_t size = 16;
  while (size < kLargestHandOverRing && size / kHandOverMessages < setting) size *= 2;
  return size;
}

void SetSysExRecording(int32_t step) {
  MidiInputQueue* first = gMidiInputList;
  if (step == 1) {
    if (!(gRecordCriteria & kRecordSysex) || first == nullptr || gSysexInputBufferSize <= 0) return;
    const int32_t size = SysexHandOverRingSize(gSysexInputBufferSize);
    if (gSysexRecordBlock == 0) gSysexRecordBlock = TbHandleNew(size);
    if (gSysexRecordBlock == 0 || TbHandleSize(gSysexRecordBlock) != size) {
      DisposeHandleAndClear(&gSysexRecordBlock);
      ReportAppMessage(kMsgNoSysexMemory);
      return;
    }
    first->record.sysexHead.store(0);
    first->record.sysexTail.store(0);
    first->sysexCapacity = size;
    first->sysexCount.store(0);
    first->sysexBuffer = static_cast<uint8_t*>(TbHandleLock(gSysexRecordBlock));
    SetSysexInputBuffers(true);
    return;
  }
  if (step != 2 && step != 3) return;
  if (first != nullptr) {
    first->sysexBuffer = nullptr;
    first->sysexCapacity = 0;
  }
  // Between passes the block stays: an input thread that read the buffer
  // just before it was taken away may still be writing into it. Only once
  // the devices have given every SysEx buffer back is it freed.
  if (step == 3) {
    SetSysexInputBuffers(false);
    DisposeHandleAndClear(&gSysexRecordBlock);
  }
}

void EndOpenRecordedNotes(MidiInputQueue* queue) {
  RecordPart& part = queue->record;
  if (part.buffer == 0) return;
  auto* begin = static_cast<uint8_t*>(TbHandleLock(part.buffer));
  const uint8_t* blockEnd = begin + TbHandleSize(part.buffer);
  const int32_t punchOut = gPunchOutHitTick != 0 ? gPunchOutHitTick : gPunchOutLocator.tick;
  for (uint8_t* at = begin; EventHeadInBlock(reinterpret_cast<TrackEvent*>(at), blockEnd);) {
    auto* e = reinterpret_cast<TrackEvent*>(at);
    if (e->time == 0) break;
    const int32_t length = CheckedEventLength(e, blockEnd);
    if (length == 0) break;
    if ((e->status & 0xF0) == kOpenNoteKind) {
      // A note still held when the pass ended sounds to the punch-out; in
      // a loop recording the next pass may still end it.
      auto* note = reinterpret_cast<NoteEvent*>(at);
      const uint8_t pitch = at[12];
      const uint8_t velocity = at[13];
      note->status = uint8_t(kEventKindNote | (e->status & 0x0F));
      note->pitch = pitch;
      note->velocity = velocity;
      note->releaseVelocity = 64;
      note->extra9 = note->extra10 = 0;
      note->marker = kEventLongMarker;
      note->duration = uint16_t(std::clamp(punchOut - e->time, 1, 0xFFFF));
      note->flags = 0;
      if (gEngineEvents.load() & kEngineLoopRecording) {
        note->flags = kHeldOverFlags;
        ++part.heldOverNotes;
      }
    }
    at += length;
  }
  TbHandleUnlock(part.buffer);
}

OSErr MergeRecordBuffer(MidiInputQueue* queue, int32_t start, int32_t end, bool overdub) {
  RecordPart& part = queue->record;
  if (part.buffer == 0) return noErr;
  EndOpenRecordedNotes(queue);
  MergeRecordedTempos(queue);
  OSErr status = SortTrackEvents(part.buffer);
  if (status == noErr) status = MergeEventsInRange(start, end, part.buffer, !overdub);
  return status;
}
