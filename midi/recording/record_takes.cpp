// Loop recording's takes: the record track and the tracks made for the
// passes after it, each pass merged into its take. A note still held when a
// pass ends is kept in its take, marked, until the next pass hears its
// note-off.
#include <algorithm>
#include <cstring>

#include "core/engine_lock.h"
#include "core/pascal_strings.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_queues.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/playback/playback.h"
#include "midi/recording/recording.h"
#include "model/commands_hooks.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/track_end.h"
#include "model/track_names.h"
#include "model/track_numbers.h"
#include "model/track_records.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"

TakeList gTakeList = {};
int32_t gMaxTakeTracks = 4;

namespace {

constexpr int16_t kMiscTakeWord = 50;  // "Take"
constexpr int32_t kMaxTracks = 32;
constexpr uint8_t kTakePlayFlagsCleared = kTrackSolo | kTrackAudible | kTrackSettingBit3;

// The takes play to the end of the loop at least.
void ExtendToPunchOut() {
  const int32_t punchOut = gPunchOutLocator.tick;
  if (punchOut > 1 && punchOut < kNoEndTick) ExtendTrackEnd(punchOut - 1);
}

// The snapshot of every track is the undo point; the takes are made after it.
void KeepTracks() {}

// A new take after the record track: its settings copied, muted, named.
OSErr AppendTake(const Track& record) {
  if (!FindFreeTrackNumber() || !AppendEmptyTrack()) return kMsgNoRecordMemory;
  RegisterTrackNumber(nullptr);
  Track* take = gCurrentTrack;
  take->kind = record.kind;
  take->deviceType = record.deviceType;
  take->outputPort = record.outputPort;
  take->channel = record.channel;
  take->outputCount = record.outputCount;
  std::memcpy(take->outputs, record.outputs, sizeof record.outputs);
  take->playFlags = uint8_t((record.playFlags & ~kTakePlayFlagsCleared) | kTrackMute);
  Str255 name;
  GetMiscString(kMiscTakeWord, name);
  SetTrackName(take, name);
  take->endTick = record.endTick;
  ExtendToPunchOut();
  gTakeList.tracks[gTakeList.count++] = uint8_t(gCurrentSection->currentTrackIndex);
  return noErr;
}

// Notes held over from the pass before that no later note-off can end any
// more: they keep the duration to the punch-out.
void ReleaseHeldOverNotes(MidiInputQueue* queue) {
  RecordPart& part = queue->record;
  if (part.heldOverNotes == 0 || part.takeTrack < 0 || part.takeTrack >= gCurrentSection->trackCount) return;
  const int32_t current = gCurrentSection->currentTrackIndex;
  SetCurrentTrackIndex(part.takeTrack);
  const EventBlock block = CurrentTrackEventBlock();
  AcquireSpinLock(&gEngineLock, kEngineOwnerEdit, kSpinNoLimit);  // the take may be playing
  for (uint8_t* at = block.start; at != nullptr && EventHeadInBlock(reinterpret_cast<TrackEvent*>(at), block.end);) {
    auto* e = reinterpret_cast<TrackEvent*>(at);
    const int32_t length = e->time == 0 ? 0 : CheckedEventLength(e, block.end);
    if (length == 0) break;
    if (e->flags == kHeldOverFlags) e->flags = 0;
    at += length;
  }
  ReleaseSpinLock(&gEngineLock);
  part.heldOverNotes = 0;
  SetCurrentTrackIndex(current);
}

}  // namespace

int32_t RecordTrackIndex() {
  const int8_t number = gCurrentSection->recordTrack;
  if (number < 0 || number >= kMaxTracks) return -1;
  const uint8_t index = gTrackNumberMap[number];
  return index < gCurrentSection->trackCount ? index : -1;
}

bool IsLoopRecording() { return (gEngineEvents.load() & kEngineLoopRecording) != 0; }
bool IsSongBuilding() { return (gEngineEvents.load() & kEngineSongBuilding) != 0; }
bool IsOverdub() { return (gRecordOptions & kRecordOverdub) != 0; }
bool IsPunchOn() { return (gTransportSettings & kTransportSettingPunchOn) != 0; }

OSErr PrepareRecordTracks() {
  gTakeList = {};
  const int32_t record = RecordTrackIndex();
  if (record < 0) return kMsgNoRecordTrack;
  gTakeList.tracks[gTakeList.count++] = uint8_t(record);
  if (!IsLoopRecording()) return noErr;
  SetCurrentTrackIndex(record);
  SetUndoKindRecord();
  if (IsOverdub()) {
    if (!RunUndoableCurrentTrack(ExtendToPunchOut)) return kMsgNoRecordMemory;
    return noErr;
  }
  if (RunUndoableAllTracks(KeepTracks) != noErr) return kMsgNoRecordMemory;
  const bool ranged = (gTransportSettings & kTransportSettingRangeModes) != 0;
  if (ranged) ExtendToPunchOut();
  const int32_t wanted = ranged ? gMaxTakeTracks - 1 : gMaxTakeTracks;
  const int32_t limit = std::min(wanted, kMaxTracks - gCurrentSection->trackCount + 1);
  const Track recordTrack = *GetTrackByIndex(record);
  while (gTakeList.count < limit) {
    const OSErr status = AppendTake(recordTrack);
    if (status != noErr) return status;
  }
  SetCurrentTrackIndex(record);
  gWindows.InvalidateTracksWindow();
  return noErr;
}

int32_t CurrentTakeTrack() { return gTakeList.count > 0 ? gTakeList.tracks[gTakeList.index] : -1; }

void NextTake() {
  if (gTakeList.count == 0) return;
  if (!IsOverdub() && !IsSongBuilding()) {
    Track* done = GetTrackByIndex(CurrentTakeTrack());
    done->playFlags |= kTrackMute;
  }
  gTakeList.index = (gTakeList.index + 1) % gTakeList.count;
}

OSErr MergeIntoTrack(MidiInputQueue* queue, int32_t trackIndex) {
  ReleaseHeldOverNotes(queue);
  SetCurrentTrackIndex(trackIndex);
  queue->record.takeTrack = trackIndex;
  // A loop recording merges while the song plays: the clock thread must not
  // walk the list while it changes.
  BeginTrackEdit();
  const OSErr status =
      MergeRecordBuffer(queue, gPunchInLocator.tick, gPunchOutLocator.tick, IsOverdub());
  // Input quantize moves what this pass merged, and nothing outside it.
  if (status == noErr && (gInputQuantizeOptions & kInputQuantizeOn) != 0)
    gCommands.QuantizeRecordedRange(gPunchInLocator.tick, gPunchOutLocator.tick);
  EndTrackEdit();
  if (status == noErr) {
    UnlockTrackEnd();
    const int32_t end = std::max(gCurrentTrack->endTick, GetEventsEndTick(gCurrentTrack->eventList, 0));
    // The clock reads the end as it plays the track.
    const EngineEditScope clockKeptOut;
    gCurrentTrack->endTick = end;
  }
  return status;
}

bool EndRecordPass(MidiInputQueue* queue, int32_t trackIndex, bool recordingEnds) {
  const bool hasEvents = RecordedBytes(queue) > 0;
  const bool overflow = CloseRecordBuffer(queue);
  const bool ranged = (gTransportSettings & kTransportSettingRangeModes) != 0;
  const bool punch = (gTransportSettings & kTransportSettingPunchOn) != 0;
  if (hasEvents || punch || (ranged && !IsLoopRecording())) {
    SetSysExRecording(2);
    MergeIntoTrack(queue, trackIndex);
  }
  DisposeRecordBuffer(queue);
  if (recordingEnds || overflow) {
    ReleaseHeldOverNotes(queue);
    return overflow;
  }
  if (AllocateRecordBufferFor(queue, ranged, gCurrentSection->hasRecordTrack) != noErr) return true;
  OpenRecordBuffer(queue);
  return false;
}
