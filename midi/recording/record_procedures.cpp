// The play procedures of a recording. Once play has started the running
// procedure readies the armed tracks and hands over to the pass's end
// procedure, which the service pass polls: it moves what the inputs received
// into the record buffers and, when the pass is over (the clock stopped, a
// buffer filled, or loop recording reached its punch-out), merges every
// buffer into its track and either starts the next pass or ends the
// recording. The take procedure at the bottom tidies up after the last pass.
#include <algorithm>

#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_queues.h"
#include "midi/input/thru.h"
#include "midi/playback/play_procedures.h"
#include "midi/playback/play_views_hooks.h"
#include "midi/playback/playback.h"
#include "midi/playback/transport.h"
#include "midi/ports/midi_settings.h"
#include "midi/recording/recording.h"
#include "midi/recording/recording_hooks.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/track_outputs.h"
#include "model/track_records.h"
#include "model/windows_hooks.h"

namespace {

// The armed tracks that record from an input, with the destination each
// records from. The first destination records for the first armed track
// that uses it only.
template <typename Fn>
void ForEachRecordingInput(Fn fn) {
  bool firstTaken = false;
  for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
    const Track* track = GetTrackByIndex(i);
    if (track == nullptr || (track->stateFlags & kTrackStateArmed) == 0) continue;
    MidiInputQueue* queue = InputDestinationAt(track->inputIndex);
    if (queue == nullptr || queue->record.buffer == 0) continue;
    if (queue == gMidiInputList) {
      if (firstTaken) continue;
      firstTaken = true;
    }
    fn(i, queue);
  }
}

void ReadyArmedTracks() {
  const int32_t current = GetCurrentTrackIndex();
  const bool audible = IsPunchOn() || (gTransportSettings & kTransportSettingRangeModes) == 0;
  for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
    const Track* track = GetTrackByIndex(i);
    if (track == nullptr || (track->stateFlags & kTrackStateArmed) == 0) continue;
    SetCurrentTrackIndex(i);
    AssignTrackOutputs();
    if (audible) gCurrentTrack->playFlags |= kTrackAudible;
  }
  SetCurrentTrackIndex(current);
}

// Drains every recording input once; true when a pass ended on any. A pass
// that reads no MIDI input (an audio recording on a machine without MIDI
// inputs) ends as an empty input's does: once the clock no longer plays.
bool DrainRecordingInputs() {
  bool ended = false;
  bool any = false;
  ForEachRecordingInput([&](int32_t, MidiInputQueue* queue) {
    any = true;
    if (!ended && DrainInputQueueIntoBuffer(queue)) ended = true;
  });
  return any ? ended : !IsMidiClockPlaying();
}

bool RecordingInputsEmpty() {
  bool empty = true;
  ForEachRecordingInput([&](int32_t, MidiInputQueue* queue) {
    if (queue->ring.enqueuePosition.load() != queue->ring.dequeuePosition.load()) empty = false;
  });
  return empty;
}

// Whether the pass that ended ends the recording.
bool RecordingEndsAfterPass() {
  if (!IsLoopRecording() || gClockSource != kClockSourceMultimediaTimer || !IsMidiClockPlaying()) return true;
  if (IsOverdub()) return false;
  const bool lastTake = gTakeList.index + 1 >= gTakeList.count;
  return lastTake && (TransportRequestHas(kTransportPunch) || RecordedBytes(gMidiInputList) > 0);
}

}  // namespace

void UnmuteTrackAndRedraw() {
  if (!HasCurrentTrack()) return;
  gCurrentTrack->playFlags = uint8_t((gCurrentTrack->playFlags | kTrackAudible) & ~kTrackMute);
  gWindows.InvalidateTracksWindow();
}

void RecordRunningProcedure() {
  gPlayViews.ChooseFollowView();
  gRecordCriteria &= ~kRecordFirstEventSetsPunchOut;
  // Building a song, each pass after the first ends where its first event
  // comes: the next take begins there.
  if (IsLoopRecording() && IsSongBuilding()) gRecordCriteria |= kRecordFirstEventSetsPunchOut;
  ReadyArmedTracks();
  gRecordingHooks.UpdateRecordLoopCount();
  PopPlayProcedure();
  PushPlayProcedure(RecordPassEndProcedure);
  gEngineEvents.fetch_and(uint8_t(~kEnginePunchOutReached));
  gRecordCriteria &= ~kRecordInsidePunch;
  gPassTempo = gTempoWord.load();
  gPunchOutHitTick = 0;
}

void RecordPassEndProcedure() {
  const bool loop = IsLoopRecording();
  for (;;) {
    if (DrainRecordingInputs()) {
      if (!loop) gPunchOutHitTick = std::min(gTickCount.load(), gPunchOutLocator.tick);
      break;
    }
    gPlayViews.RunIdleTasks(0);
    if (loop && (gEngineEvents.load() & kEnginePunchOutReached)) break;
    if (RecordingInputsEmpty()) return;
  }

  gRecordCriteria &= ~kRecordInsidePunch;
  RestoreSectionLastBar();
  bool ends = RecordingEndsAfterPass();
  const int32_t current = GetCurrentTrackIndex();
  bool merged = false;
  ForEachRecordingInput([&](int32_t track, MidiInputQueue* queue) {
    const int32_t target = track == gTakeList.tracks[0] ? CurrentTakeTrack() : track;
    merged = RecordedBytes(queue) > 0 || merged;
    if (EndRecordPass(queue, target, ends)) ends = true;
  });
  gEngineEvents.fetch_and(uint8_t(~kEnginePunchOutReached));
  if (ends) {
    gRecording.store(0);
    ReleaseAllHeldNotes();
    FinishPlayback(!loop);
    gRecordingHooks.RefreshAudioTakes();
  } else if (loop && merged) {
    gRecordingHooks.RefreshAudioTakes();
    NextTake();
    ReadyArmedTracks();
  }
  SetCurrentTrackIndex(current);

  if (ends) {
    SetSysExRecording(3);
    gRecordingHooks.HideRecordLoopWindow();
    PopPlayProcedure();
    RunPlayProcedure(false);
  } else {
    SetSysExRecording(1);
    PopPlayProcedure();
    PushPlayProcedure(RecordRunningProcedure);
  }
}

void RecordTakeProcedure() {
  ClearTransportRequestBits(kTransportRecordStart | kTransportCue | kTransportPunch);
  gRecordStartLocate = 1;
  UpdateCycleFlag();
  const int32_t record = RecordTrackIndex();
  // The section keeps the record track by its number.
  gPlayViews.PrepareAudioRecording(gCurrentSection->recordTrack, 0);
  // Takes that stayed empty go; the record track stays whatever it holds.
  for (int32_t i = gTakeList.count - 1; i >= 1; --i) {
    SetCurrentTrackIndex(gTakeList.tracks[i]);
    if (HasCurrentTrack() && IsCurrentTrackEmpty()) InitDefaultTrack(nullptr);
  }
  gTakeList = {};
  RemoveUnusedTracks();
  if (record >= 0) SetCurrentTrackIndex(std::min<int32_t>(record, gCurrentSection->trackCount - 1));
  gRecordTrack = nullptr;
  gWindows.InvalidateTracksWindow();
  gDocumentDirty = 1;
  PopPlayProcedure();
}
