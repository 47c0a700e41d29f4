// Loop recording's takes: the record track and the tracks made for the
// passes after it, each pass merged into its take. A note still held when a
// pass ends is kept in its take, marked, until the next pass hears its
// note-off.
#include <algorithm>
#include <cstring>

#include "core/pascal_strings.h"
#include "midi/input_queues.h"
#include "midi/recording.h"
#include "midi/tick_scheduler.h"
#include "midi/transport_state.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/track_names.h"
#include "model/track_numbers.h"
#include "model/track_records.h"

TakeList gTakeList = {};
int32_t gMaxTakeTracks = 4;

namespace {

constexpr int16_t kMiscTakeWord = 50;  // "Take"
constexpr int32_t kMaxTracks = 32;
// These bits are dropped from the play flags a take copies; kTrackMute is then set whatever the
// record track had.
constexpr uint8_t kTakePlayFlagsCleared = kTrackSolo | kTrackAudible | kTrackSettingBit3;

bool LoopRecording() { return (gEngineEvents.load() & kEngineLoopRecording) != 0; }
bool SongBuilding() { return (gEngineEvents.load() & kEngineSongBuilding) != 0; }
bool Overdub() { return (gRecordOptions & kRecordOverdub) != 0; }

// The section stores a track number, not an index, so it goes through gTrackNumberMap. The result
// is -1 when the number is outside 0 to 31 or maps to no existing track.
int32_t RecordTrackIndex() {
  const int8_t number = gCurrentSection->recordTrack;
  if (number < 0 || number >= kMaxTracks) return -1;
  const uint8_t index = gTrackNumberMap[number];
  return index < gCurrentSection->trackCount ? index : -1;
}

// A new take after the record track: its settings copied, muted, named.
OSErr AppendTake(const Track& record) {
  // Tested before the track is appended, so a lack of numbers leaves no extra track behind.
  if (!FindFreeTrackNumber()) return kMsgNoRecordTrack;
  if (!AppendEmptyTrack()) return kErrMemFull;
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
  // The list keeps track indices, not track numbers; the appended track is the current one here.
  gTakeList.tracks[gTakeList.count++] = uint8_t(gCurrentSection->currentTrackIndex);
  return noErr;
}

// Notes held over from the pass before that no later note-off can end any
// more: they keep the duration to the punch-out.
void ReleaseHeldOverNotes(MidiInputQueue* queue) {
  RecordPart& part = queue->record;
  if (part.heldOverNotes == 0 || part.takeTrack < 0 || part.takeTrack >= gCurrentSection->trackCount) return;
  const int32_t current = gCurrentSection->currentTrackIndex;
  // CurrentTrackEventBlock works on the current track, so the take is made current for the walk
  // and the caller's track is put back at the end.
  SetCurrentTrackIndex(part.takeTrack);
  const EventBlock block = CurrentTrackEventBlock();
  for (uint8_t* at = block.start; at != nullptr && EventHeadInBlock(reinterpret_cast<TrackEvent*>(at), block.end);) {
    auto* e = reinterpret_cast<TrackEvent*>(at);
    const int32_t length = e->time == 0 ? 0 : CheckedEventLength(e, block.end);
    // A zero time or a zero checked length ends the walk; stepping on by 0 would loop forever.
    if (length == 0) break;
    if (e->flags == kHeldOverFlags) e->flags = 0;
    at += length;
  }
  part.heldOverNotes = 0;
  SetCurrentTrackIndex(current);
}

}  // namespace

OSErr PrepareRecordTracks() {
  gTakeList = {};
  const int32_t record = RecordTrackIndex();
  if (record < 0) return kMsgNoRecordTrack;
  gTakeList.tracks[gTakeList.count++] = uint8_t(record);
  if (!LoopRecording() || Overdub() || SongBuilding()) return noErr;
  // The + 1 counts the record track, which is already in both the list and trackCount. With 30
  // tracks the second term is 3: the record track and two new ones, which makes 32.
  const int32_t limit = std::min(gMaxTakeTracks, kMaxTracks - gCurrentSection->trackCount + 1);
  const Track recordTrack = *GetTrackByIndex(record);
  while (gTakeList.count < limit) {
    const OSErr status = AppendTake(recordTrack);
    if (status != noErr) return status;
  }
  // Each AppendTake leaves its new track current.
  SetCurrentTrackIndex(record);
  return noErr;
}

int32_t CurrentTakeTrack() { return gTakeList.count > 0 ? gTakeList.tracks[gTakeList.index] : -1; }

void NextTake() {
  if (gTakeList.count == 0) return;
  if (!Overdub() && !SongBuilding()) {
    Track* done = GetTrackByIndex(CurrentTakeTrack());
    done->playFlags |= kTrackMute;
  }
  // Wraps round: with 4 takes the index runs 0, 1, 2, 3 and then 0 again, the record track.
  gTakeList.index = (gTakeList.index + 1) % gTakeList.count;
}

OSErr MergeIntoTrack(MidiInputQueue* queue, int32_t trackIndex) {
  // Must come before takeTrack changes, because it looks for the marked notes in the track of the
  // previous merge.
  ReleaseHeldOverNotes(queue);
  SetCurrentTrackIndex(trackIndex);
  queue->record.takeTrack = trackIndex;
  const OSErr status =
      MergeRecordBuffer(queue, gPunchInLocator.tick, gPunchOutLocator.tick, Overdub());
  if (status == noErr) {
    // The end only moves later: a track ending at 7680 whose events end at 5760 keeps 7680.
    gCurrentTrack->endTick = std::max(gCurrentTrack->endTick, GetEventsEndTick(gCurrentTrack->eventList, 0));
  }
  return status;
}

bool EndRecordPass(MidiInputQueue* queue, bool recordingEnds) {
  const bool hasEvents = RecordedBytes(queue) > 0;
  const bool overflow = CloseRecordBuffer(queue);
  if (hasEvents) MergeIntoTrack(queue, CurrentTakeTrack());
  DisposeRecordBuffer(queue);
  if (recordingEnds || overflow) {
    // No further pass will end the notes that the merge above may have left marked, so they become
    // ordinary notes now.
    ReleaseHeldOverNotes(queue);
    return overflow;
  }
  // A pass without events keeps its take, so an idle loop uses none up.
  if (hasEvents && LoopRecording()) NextTake();
  // Clears this one bit atomically, leaving the other engine events untouched.
  gEngineEvents.fetch_and(uint8_t(~kEnginePunchOutReached));
  // A failed allocation returns true as an overflow does, since there is no buffer to record the
  // next pass into.
  if (AllocateRecordBufferFor(queue, true, 1) != noErr) return true;
  OpenRecordBuffer(queue);
  return false;
}
