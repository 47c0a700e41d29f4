// Collecting a track's state before the chase position: each destination of
// the track gets the last program, controller values, pressure, pitch bend
// and SysEx of the events before the tick. The walk never leaves the track's
// event block and stops at a damaged record.
#include "midi/playback/chase.h"

#include "midi/clock/midi_clock.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/note_output.h"
#include "midi/ports/outputs_table.h"
#include "midi/ports/port_table.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/midi_bytes.h"
#include "model/output_channel.h"
#include "model/track_outputs.h"

namespace {

// The output destination being scanned (0 for the first, or without output).
int32_t gScannedDestination = 0;

// A type listed here gets no destination and no scan from CollectChaseEvents; a type not listed is
// chased.
bool IsChasedDestinationType(int32_t type) {
  switch (type) {
    case 11: case 127: case 13: case 14: case 15: case 16: case 17: case 19: case 23: case 24:
      return false;
    default:
      return true;
  }
}

// A controller moves the output's volume, pan and bank words when outputs
// follow MIDI controllers.
void ApplyChasedController(OutputChannel* output, uint8_t controller, uint8_t value) {
  if ((gSyncFlags.load() & kSyncFlagMidiControl) == 0) return;
  // The mixer takes these on the user-interface thread.
  if (controller == output->volumeController) {
    SetOutputVolume(output, value);
    // The value is stored before the option flag and both with release order, so a thread that
    // reads the flag with acquire order also sees the value.
    __atomic_store_n(&output->playedVolume, uint8_t(value | kOutputPlayedPending), __ATOMIC_RELEASE);
    __atomic_fetch_or(&output->options, kOutputVolumeFromController, __ATOMIC_RELEASE);
  } else if (controller == output->panController) {
    __atomic_store_n(&output->panReceived, uint8_t(value | kOutputPlayedPending), __ATOMIC_RELEASE);
  }
  // Called for volume and pan controllers as well.
  UpdateOutputBank(output, controller, value);
}

// The events must belong to the current track, since its block gives the end of the search;
// without a block or events the pointer comes back unchanged.
TrackEvent* FirstAtOrAfter(TrackEvent* events, int32_t tick) {
  const EventBlock block = EventBlockOf(gCurrentTrack->eventList);
  if (block.start == nullptr || events == nullptr) return events;
  return FindEventAtOrAfter(events, block.end, tick);
}

OutputChannel* TrackFirstOutput(const Track* track) {
  if (gMainOutputCount <= 0) return nullptr;
  // The index sits above the low eight bits: 0x0305 means output 3. An index past the table falls
  // back to the last output.
  int32_t index = track->outputs[0] >> 8;
  if (index >= gMainOutputCount) index = gMainOutputCount - 1;
  return GetOutputRecord(index);
}

}  // namespace

bool GetChaseDestination(const Track* track, bool useOutput, int32_t index, int32_t* portOut,
                         int32_t* deviceTypeOut, int32_t* outputIndexOut) {
  *outputIndexOut = -1;
  if (!useOutput) {
    *portOut = track->outputPort;
    *deviceTypeOut = track->deviceType;
    return true;
  }
  const OutputChannel* output = TrackFirstOutput(track);
  // On false the port and type are left unwritten, so the caller must not use them.
  if (output == nullptr || index < 0 || index >= kOutputSlots || (output->slotMask & (1u << index)) == 0) {
    return false;
  }
  *portOut = output->slotPort[index];
  *deviceTypeOut = output->slotType[index];
  *outputIndexOut = int32_t(output - GetOutputRecord(0));
  return true;
}

TrackEvent* ChaseTrack(int32_t tick, TrackEvent* events, int32_t mode) {
  Track* track = gCurrentTrack;
  // Starting to record or punch in overrides even a forced chase, so the options decide again.
  if (TransportRequestHas(kTransportRecordStart | kTransportPunch)) mode = kChaseModePlay;
  bool enabled = mode == kChaseModeForced;
  if (!enabled && (gChaseOptions & kChaseOn) && (track->playFlags & kTrackAudible)) {
    // The choice is made per track: when recording starts, an armed track follows the record
    // option and the other tracks follow the play option.
    const bool recording = (track->stateFlags & kTrackStateArmed) && mode == kChaseModePlay &&
                           TransportRequestHas(kTransportRecordStart | kTransportPunch);
    enabled = (gChaseOptions & (recording ? kChaseOnRecord : kChaseOnPlay)) != 0;
  }
  const bool midiControl = (gSyncFlags.load() & kSyncFlagMidiControl) != 0;
  int32_t port = 0;
  int32_t type = 0;
  int32_t outputIndex = -1;
  if ((track->playFlags & kTrackMultiOutput) == 0) {
    GetChaseDestination(track, false, 0, &port, &type, &outputIndex);
    gScannedDestination = 0;
    return CollectChaseEvents(tick, events, SendRoutineOfDeviceType(type), type, port, nullptr, enabled,
                              midiControl, mode);
  }
  // Serves as the result when the output has no enabled slot. Otherwise every slot scans the same
  // events from the start, and the last scan gives the result.
  TrackEvent* next = FirstAtOrAfter(events, tick);
  for (int32_t j = 0; j < kOutputSlots; ++j) {
    if (!GetChaseDestination(track, true, j, &port, &type, &outputIndex)) continue;
    OutputChannel* output = GetOutputRecord(outputIndex);
    // Must be set before the call: CollectChaseEvents takes the channel from this slot, and the
    // scan shows programs for slot 0 only.
    gScannedDestination = j;
    next = CollectChaseEvents(tick, events, SendRoutineFromId(output->slotRoutine[j]), type, port, output,
                              enabled, midiControl, mode);
  }
  gScannedDestination = 0;
  return next;
}

TrackEvent* CollectChaseEvents(int32_t tick, TrackEvent* events, MidiSendRoutine routine, int32_t deviceType,
                               int32_t port, OutputChannel* output, bool enabled, bool midiControl, int32_t mode) {
  // The destination is made before enabled is tested, so a track with chasing off still gets its
  // entry in the list. In each of these cases the caller still receives the event to start playing
  // from.
  if (!IsChasedDestinationType(deviceType) || ChaseDestinationOf(routine, deviceType, port) == nullptr || !enabled) {
    return FirstAtOrAfter(events, tick);
  }
  // -1 is never put into a status, because the scan uses the channel only when there is an output.
  const int32_t channel = output != nullptr ? output->slotChannel[gScannedDestination] & 0x0F : -1;
  return ScanTrackForChase(deviceType, port, tick, events, output, channel, midiControl, mode);
}

TrackEvent* ScanTrackForChase(int32_t deviceType, int32_t port, int32_t tick, TrackEvent* events,
                              OutputChannel* output, int32_t channel, bool midiControl, int32_t mode) {
  Track* track = gCurrentTrack;
  const EventBlock block = EventBlockOf(track->eventList);
  if (block.start == nullptr || events == nullptr) return events;
  TrackEvent* e = events;
  // An event with time 0 also ends the walk. The tick is compared with the event's own time,
  // without the offset.
  while (EventHeadInBlock(e, block.end) && e->time != 0 && e->time < tick) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) return nullptr;
    // The high four bits also select the option bit: a controller, 0xB0, gives 1 << 11 = 0x0800,
    // which is kChaseControllers.
    const uint8_t kind = e->status & 0xF0;
    // Added in 64 bits so that a late event plus the offset cannot wrap; it is narrowed only after
    // the test against the end tick. An event at 480 with offset 1920 is tested as 2400.
    const int64_t time = int64_t(e->time) + gChaseTimeOffset;
    const bool beforeEnd = time < gChaseEndTick;
    if (kind == kEventKindSysex) {
      if ((gChaseOptions & kChaseSysex) && beforeEnd) AddSysexChaseSlot(deviceType, port, e, track, int32_t(time));
    } else if (kind >= kEventKindPolyPressure && kind <= kEventKindPitchBend &&
               (gChaseOptions & (1u << (kind >> 4)))) {
      // An output's slot channel comes first, then the current channel in a forced chase;
      // otherwise the event keeps its own channel.
      uint8_t status = e->status;
      if (output != nullptr) {
        status = uint8_t(kind | channel);
      } else if (mode == kChaseModeForced) {
        status = uint8_t(kind | (gCurrentChannel & 0x0F));
      }
      const auto* data = reinterpret_cast<const ShortEvent*>(e);
      if (kind == kEventKindProgram) {
        // The track and output fields are updated even for an event past the end tick; only the
        // slot is withheld then.
        track->program = data->data1;
        // Limited to the first slot, so an output with several slots shows each program once.
        if (output != nullptr && gScannedDestination == 0) ShowOutputProgram(output, data->data1);
      } else if (kind == kEventKindController && output != nullptr) {
        ApplyChasedController(output, data->data1, data->data2);
      } else if (kind == kEventKindPitchBend) {
        // Data 1 is the low half and data 2 the high half: 0 and 64 give 8192, the centre.
        track->pitchBend = (data->data1 & 0x7F) | ((data->data2 & 0x7F) << 7);
      }
      if (beforeEnd) {
        // Programs and channel pressure carry one data byte; a pitch bend
        // keeps both, or its high half would be lost. A second byte above
        // 127 is no data byte: it marks an event of one data byte, which
        // playback sends so too; the chase sends it the same way.
        const bool oneByte =
            kind == kEventKindProgram || kind == kEventKindChannelPressure || data->data2 > 127;
        // Program, channel pressure and pitch bend are one state per channel; poly pressure and
        // controllers also need data 1, the note or controller number, to find their slot.
        const ChaseSlotFinder finder = kind >= kEventKindProgram ? FindProgramSlot : FindControllerSlot;
        AddChaseEvent(deviceType, port, e, finder, int32_t(time), status,
                      oneByte ? kChaseNoData2 : int8_t(data->data2), midiControl);
      }
    }
    e = EventAfter(e, length);
  }
  // Null tells the caller that the track has no event left to play from here.
  return EventHeadInBlock(e, block.end) ? e : nullptr;
}
