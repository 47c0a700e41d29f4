/*
 * Converts clip events, automation points and tempos to a common 14-bit scale and writes such
 * values into a lane as the lane's own kind of data. PasteClipIntoLane reduces the clip to one
 * value per tick and hands the list to PasteValuesIntoLane, which clears the span if asked, writes
 * each value through WriteLaneValue and then tidies up. MIDI lanes append to the current track's
 * list and need a sort afterwards, while tempo and master volume are written between
 * BeginConductorEdit and EndConductorEdit. The target lane, track, section and start tick all come
 * from shared state.
 */
#include "commands/lane_paste.h"

#include <algorithm>

#include "commands/edit_focus_hooks.h"
#include "commands/event_walk.h"
#include "core/arithmetic.h"
#include "docs/automation_list.h"
#include "midi/playback/edit_while_playing.h"
#include "model/conductor_edits.h"
#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/event_list_sort.h"
#include "model/fader_law.h"
#include "model/markers.h"
#include "model/midi_bytes.h"
#include "model/section.h"
#include "model/selection_range.h"
#include "model/tempo_table.h"
#include "model/track_end.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {

// The tempo at the tempo lane's top, in tenths of BPM.
constexpr int32_t kTempoLaneTop = 2400;
// Ticks count from 1; a tempo at or before this tick is the section's starting tempo rather than a
// conductor event.
constexpr int32_t kFirstTick = 1;
// A second data byte above 127 marks an event that sends one data byte.
constexpr uint8_t kOneDataByte = uint8_t(kMidiDataRange);

// Keeps the upper seven of the 14 bits: 8192 gives 64, and 16383 gives 127.
uint8_t SevenBits(int32_t value) { return uint8_t(std::clamp(value, 0, kLaneValueScale - 1) >> kMidiDataBits); }

// Value 8192 gives 8192 x 2400 / 16384 = 1200 tenths, or 120 BPM. The clamp comes after scaling
// because value 0 would otherwise give a tempo of 0.
OSErr WriteTempoValue(int32_t time, int32_t value) {
  const int32_t tempo = std::clamp(MulDivRounded(value, kTempoLaneTop, kLaneValueScale), kMinTempo, kMaxTempo);
  if (time > kFirstTick) return SetTempoAt(time, tempo);
  gCurrentSection->defaultTempo = uint16_t(tempo);
  // No conductor event is written on this path, so the change has to be announced by hand.
  NoteConductorListChanged();
  return noErr;
}

// The section's conductor events of [start, end) of the lane's type.
void ClearConductorLaneSpan(int16_t lane, int32_t start, int32_t end) {
  DeleteConductorTypeInSpan(lane == kLaneIndexTempo ? kConductorTempo : kConductorMasterVolume, start, end);
}

// The lane's MIDI events of the current track: what IsLaneEvent accepts
// (which on the velocity lane are notes, not taken here).
void ClearMidiLaneSpan(int32_t start, int32_t end) { RemoveEventsWhere(start, end, IsLaneEvent); }

}  // namespace

bool IsConductorLaneIndex(int16_t lane) { return lane == kLaneIndexTempo || lane == kLaneIndexMasterVolume; }

bool LaneTakesPastedValues(int16_t lane) {
  switch (lane) {
    case kLaneIndexPitchBend:
    case kLaneIndexController:
    case kLaneIndexChannelPressure:
    case kLaneIndexProgram:
    case kLaneIndexPolyAftertouch:
    case kLaneIndexTempo:
    case kLaneIndexEffect:
    case kLaneIndexMasterVolume: return true;
    default: return false;
  }
}

// The channel in the status byte's low half is masked off first. A note of velocity 100 gives 100
// x 128 = 12800.
int32_t LaneValueOfEvent(const TrackEvent* event) {
  const auto* e = reinterpret_cast<const ShortEvent*>(event);
  switch (event->status & 0xF0) {
    case kEventKindNote:
    case kEventKindPolyPressure:
    case kEventKindController: return (e->data2 & kMidiDataMask) << kMidiDataBits;
    case kEventKindProgram:
    case kEventKindChannelPressure: return (e->data1 & kMidiDataMask) << kMidiDataBits;
    // Unsigned, centre 8192, so that a bend pasted into the bend lane keeps
    // its value and lands on the other lanes' scale (a centred bend reads
    // as 64 there, as a controller at 64 reads as a centred bend).
    case kEventKindPitchBend: return ((e->data2 & kMidiDataMask) << kMidiDataBits) | (e->data1 & kMidiDataMask);
    default: return -1;
  }
}

int32_t LaneValueOfAutomation(const AutomationEvent& point) {
  double share = 0.0;
  switch (point.kind) {
    case kAutomationEffect: share = double(point.value); break;
    case kAutomationTerminatorKind:
    case kAutomationVolume:
    case kAutomationSendVolume: share = double(point.volume) / double(kUnityGain); break;
    case kAutomationPan:
    case kAutomationSendPan: share = double(point.pan) / double(kMidiDataMask); break;
    default: return -1;
  }
  // The step first, then its 14-bit value: a lane of 7-bit data reads back
  // the step itself.
  const int32_t step = int32_t(std::clamp(share, 0.0, 1.0) * double(kMidiDataMask));
  // An effect at 0.5 gives 63.5, cut to step 63, and so 63 x 128 = 8064.
  return step << kMidiDataBits;
}

int32_t LaneValueOfTempo(int32_t tenths) {
  // 2400 tenths would scale to 16384, one past the scale, so it is held at 16383; WriteTempoValue
  // rounds that back to 2400.
  return std::clamp(MulDivRounded(tenths, kLaneValueScale, kTempoLaneTop), 0, kLaneValueScale - 1);
}

OSErr WriteLaneValue(int16_t lane, int32_t time, int32_t value) {
  value = std::clamp(value, 0, kLaneValueScale - 1);
  // The conductor lanes can be written without a current track, so the channel falls back to 0
  // instead of reading through null.
  const uint8_t channel = gCurrentTrack != nullptr ? uint8_t(gCurrentTrack->channel & 0x0F) : 0;
  switch (lane) {
    case kLaneIndexPitchBend:
      // The low seven bits go first, as MIDI sends them: 10000 becomes data bytes 16 and 78, since
      // 78 x 128 + 16 = 10000.
      return AppendShortEvent(time, kEventKindPitchBend, channel, uint8_t(value & kMidiDataMask), SevenBits(value));
    case kLaneIndexController:
      return AppendShortEvent(time, kEventKindController, channel, uint8_t(gLaneController & kMidiDataMask),
                              SevenBits(value));
    case kLaneIndexChannelPressure:
      return AppendShortEvent(time, kEventKindChannelPressure, channel, SevenBits(value), kOneDataByte);
    case kLaneIndexProgram: return AppendShortEvent(time, kEventKindProgram, channel, SevenBits(value), kOneDataByte);
    case kLaneIndexPolyAftertouch:
      return AppendShortEvent(time, kEventKindPolyPressure, channel, gLanePolyNote, SevenBits(value));
    case kLaneIndexTempo: return WriteTempoValue(time, value);
    case kLaneIndexMasterVolume: return SetMasterVolumeAt(SevenBits(value), time);
    // The divisor is the scale's length, not its last value, so the highest value 16383 stays just
    // below 1.0.
    case kLaneIndexEffect: return gEditFocusHooks.WriteEffectLaneValue(time, float(value) / float(kLaneValueScale));
    default: return noErr;
  }
}

void ClearLaneSpan(int16_t lane, int32_t start, int32_t end, bool everyParameter) {
  if (end <= start) return;
  if (IsConductorLaneIndex(lane)) {
    ClearConductorLaneSpan(lane, start, end);
  } else if (lane >= kLaneIndexPitchBend && lane <= kLaneIndexPolyAftertouch) {
    // The velocity lane can fall within this index range, but clearing its data would mean
    // deleting notes.
    if (lane != kLaneIndexVelocity) ClearMidiLaneSpan(start, end);
  } else {
    gEditFocusHooks.CutLaneAutomationTicks(start, end, everyParameter);
  }
}

OSErr PasteValuesIntoLane(const std::vector<LaneValueAt>& values, int32_t clipLength, bool replace) {
  const int16_t lane = gEditFocusHooks.LaneValueIndex();
  if (!LaneTakesPastedValues(lane) || gCurrentSection == nullptr) return noErr;
  const int32_t start = gSelectionStartTick;
  const bool conductor = IsConductorLaneIndex(lane);
  const bool midi = !conductor && lane != kLaneIndexEffect;
  if (midi) {
    // The list must exist before anything is appended, and the sort below reads it even when there
    // are no values to write.
    if (const OSErr status = CreateTrackEventList(); status != noErr) return status;
  }
  if (conductor) BeginConductorEdit();
  // Clearing has to come before writing, or it would take away the values just pasted.
  if (replace) ClearLaneSpan(lane, start, start + clipLength, false);
  OSErr status = noErr;
  for (const LaneValueAt& v : values) {
    status = WriteLaneValue(lane, start + v.offset, v.value);
    if (status != noErr) break;
  }
  if (midi) {
    // Appended events stand out of time order, so the sort also runs after a failed write. The
    // first error is the one returned.
    const OSErr sorted = SortTrackEvents(gCurrentTrack->eventList);
    if (status == noErr) status = sorted;
    ExtendTrackEnd(GetEventsEndTick(gCurrentTrack->eventList, 0));
  }
  // This closes the edit opened above, also after a failure. Marker times are refreshed for the
  // tempo lane alone, as master volume does not move them.
  if (conductor) {
    UpdateSectionEndFromConductor(start + clipLength);
    EndConductorEdit(start);
    if (lane == kLaneIndexTempo) UpdateMarkerTimes(true);
  }
  return status;
}

OSErr PasteClipIntoLane(Handle clipEvents, int32_t clipStart, int32_t clipLength, bool replace) {
  if (clipEvents == 0) return noErr;
  std::vector<LaneValueAt> values;
  // Ticks start at 1, so 0 matches no event yet. Comparing with just the last tick taken relies on
  // the clip's events being in time order.
  int32_t lastTick = 0;
  const EventBlock block = EventBlockOf(clipEvents);
  for (uint8_t* at = block.start;;) {
    const TrackEvent* e = StepBlockEvent(block, &at);
    if (e == nullptr) break;
    // The clip's events keep the times they were copied from.
    if (e->time < clipStart || e->time >= clipStart + std::max(clipLength, 1)) continue;
    const int32_t value = LaneValueOfEvent(e);
    // A chord, or a controller beside a note, gives the lane one value.
    if (value < 0 || e->time == lastTick) continue;
    // Set only for events that gave a value, so a SysEx at a tick does not keep a note at the same
    // tick from counting.
    lastTick = e->time;
    values.push_back({e->time - clipStart, value});
  }
  // Called even with no values: with replace, an empty clip still clears its span.
  return PasteValuesIntoLane(values, clipLength, replace);
}
