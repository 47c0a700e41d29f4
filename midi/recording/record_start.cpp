// The start of a recording: the record track is checked, the range of the
// pass found from the punch settings, the takes prepared, the armed tracks
// cleared over what the pass replaces, play started for the range and a
// record buffer opened on every armed track's input. Any error leaves the
// song as it was and the transport returns to rest through the record
// request's end procedure.
#include <algorithm>

#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_queues.h"
#include "midi/playback/play_procedures.h"
#include "midi/playback/play_views_hooks.h"
#include "midi/playback/playback.h"
#include "midi/ports/midi_settings.h"
#include "midi/recording/recording.h"
#include "midi/recording/recording_hooks.h"
#include "model/audio_hooks.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/event_list_merge.h"
#include "model/locators.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/tempo_table.h"
#include "model/track_records.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"

namespace {

constexpr uint8_t kRecordingAtOnce = kTransportSettingRecordingAtOnce;
constexpr int32_t kLastBarDivisor = 12;
// Windows catch up on what the start of the pass changed (the current
// track, the lifted last bar) before the buffers are opened, without
// keeping the pass waiting on a flood of messages.
constexpr int kMessagesBeforePass = 64;

// The last bar the section had before a pass lifted it out of the way.
uint16_t gSavedLastBarLow = 0;
uint16_t gSavedLastBarHigh = 0;
bool gLastBarLifted = false;

uint8_t RangeSettings() { return gTransportSettings & kTransportSettingRangeModes; }

bool IsArmed(const Track* track) { return (track->stateFlags & kTrackStateArmed) != 0; }

TrackSelection ArmedTrackSelection() {
  TrackSelection selection{};
  selection.first = 0xFF;
  for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
    const Track* track = GetTrackByIndex(i);
    if (track == nullptr || !IsArmed(track) || track->number > kMaxTrackNumber) continue;
    const uint8_t n = track->number;
    selection.bits[n / 8] |= uint8_t(1u << (n % 8));
    selection.first = std::min(selection.first, n);
    selection.last = std::max(selection.last, n);
  }
  if (selection.first == 0xFF) selection.first = 0;
  return selection;
}

// What a pass replaces on the armed tracks: with punch and without overdub
// the punch window; without punch or a range mode the whole track; with only
// a range mode nothing (each pass merges over its range).
void ClearArmedTracksForPass() {
  const bool punchReplaces = IsPunchOn() && !IsOverdub();
  const bool wholeTrack = RangeSettings() == 0;
  if (!punchReplaces && !wholeTrack) return;
  const int32_t current = GetCurrentTrackIndex();
  for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
    const Track* track = GetTrackByIndex(i);
    if (track == nullptr || !IsArmed(track)) continue;
    SetCurrentTrackIndex(i);
    if (punchReplaces) {
      MergeEventsInRange(gPunchInLocator.tick, gPunchOutLocator.tick, 0, true);
    } else {
      MergeEventsInRange(1, kNoEndTick, 0, true);
      gCurrentTrack->endTick = 0;
    }
  }
  if (wholeTrack) {
    SetLocatorTick(&gPunchInLocator, 1);
    SetLocatorTick(&gSongPosition, 1);
  }
  SetCurrentTrackIndex(current);
}

// While recording may run past the song's end, the section's last bar is
// lifted as far as ticks reach; the pass's end puts it back.
void LiftSectionLastBar() {
  if (IsLoopRecording() || gLastBarLifted || gClocksPerQuarter <= 0) return;
  gSavedLastBarLow = gCurrentSection->lastBarLow;
  gSavedLastBarHigh = gCurrentSection->lastBarHigh;
  gLastBarLifted = true;
  const int32_t lastBar = kNoEndTick / (gClocksPerQuarter * kLastBarDivisor);
  gCurrentSection->lastBarLow = uint16_t(lastBar & 0xFFFF);
  gCurrentSection->lastBarHigh = uint16_t(lastBar >> 16);
}

void SetEventFlagOnTrack(Track* track, uint8_t flag, bool on) {
  const EventBlock block = EventBlockOf(track->eventList);
  for (uint8_t* at = block.start; at != nullptr && EventHeadInBlock(reinterpret_cast<TrackEvent*>(at), block.end);) {
    auto* event = reinterpret_cast<TrackEvent*>(at);
    const int32_t length = CheckedEventLength(event, block.end);
    if (event->time == 0 || length == 0) return;
    event->flags = on ? uint8_t(event->flags | flag) : uint8_t(event->flags & ~flag);
    at += length;
  }
}

bool InCueRangeMode() {
  return (gTransportSettings & (kTransportSettingCueRange | kTransportSettingPunchOn)) == kTransportSettingCueRange;
}

void StartPlayForPass(const RecordRange& range) {
  EnterPlayingState();
  gWindows.TracksWindowPlayStarts();
  gPlayViews.EditorTracksPlayStarts();
  const bool waitForNote = IsCountOffMode(2) && gExternalSync.load() == 0;
  if (waitForNote) SetLocatorTick(&gSongPosition, gPunchInLocator.tick);
  PreparePlaybackAt(range.end);
  SetCountIn(gCountOffBarsBeforePlay);
  if (waitForNote) gCountInWait.store(1);
}

}  // namespace

void SilenceTrackEventsForRecording(Track* track) {
  SetEventFlagOnTrack(track, kEventSilencedForRecording, true);
  track->oldVersionValue |= kTrackEventsSilenced;
}

void RestoreSilencedTrackEvents(Track* track) {
  if ((track->oldVersionValue & kTrackEventsSilenced) == 0) return;
  SetEventFlagOnTrack(track, kEventSilencedForRecording, false);
  track->oldVersionValue &= uint16_t(~kTrackEventsSilenced);
}

void RestoreSectionLastBar() {
  if (!gLastBarLifted || gCurrentSection == nullptr) return;
  gCurrentSection->lastBarLow = gSavedLastBarLow;
  gCurrentSection->lastBarHigh = gSavedLastBarHigh;
  gLastBarLifted = false;
}

RecordRange ComputeRecordRange() {
  if (gPunchOutLocator.tick == 0) gPunchOutLocator.tick = kNoEndTick;
  const bool loop = IsLoopRecording();
  // Recording runs until it is stopped unless a range ends it.
  RecordRange range = {gSongPosition.tick, kNoEndTick, false};
  if (loop) {
    range.end = gCurrentSection->sectionLength > 0 ? gCurrentSection->sectionLength : kNoEndTick;
    SetLocatorTick(&gPunchOutLocator, range.end);
  }
  const uint8_t modes = RangeSettings();
  if (modes == 0) {
    SetLocatorTick(&gPunchInLocator, 1);
    SetLocatorTick(&gPunchOutLocator, range.end);
    range.start = 1;
    return range;
  }
  if ((gTransportSettings & (kTransportSettingCueRange | kTransportSettingPunchOn)) == kTransportSettingCueRange) {
    if ((gTransportSettings & kRecordingAtOnce) == 0 && gPunchInLocator.tick != 0) {
      range.start = gPunchInLocator.tick;
    }
    SetLocatorTick(&gSongPosition, range.start);
    SetLocatorTick(&gPunchInLocator, range.start);
    SetLocatorTick(&gPunchOutLocator, loop ? gCueEnd.tick : kNoEndTick);
  } else {
    SetLocatorTick(&gPunchInLocator, std::max(gPunchInTicks, 1));
    // Play starts early enough for the music before the punch-in to lead in.
    SetLocatorTick(&gSongPosition, std::min(gSongPosition.tick, gPunchInLocator.tick));
    range.start = gSongPosition.tick;
    SetLocatorTick(&gPunchOutLocator, gPunchOutTicks);
  }
  if (loop) {
    if (range.start >= gCueEnd.tick) {
      if (gSelectionStartTick > 0 && gSelectionEndTick > gSelectionStartTick) {
        range.start = gSelectionStartTick;
        SetLocatorTick(&gPunchOutLocator, gSelectionEndTick);
        SetCueTick(&gCueEnd, gSelectionEndTick);
      } else {
        range.stop = true;
      }
    }
    range.end = gCueEnd.tick;
  }
  if (IsPunchOn()) {
    if (gTransportSettings & kTransportSettingStopAtPunchOut) {
      range.end = gPunchOutLocator.tick;
    } else if (loop && range.end < gPunchOutTicks) {
      range.end = gPunchOutTicks;
    }
  }
  return range;
}

void SetPunchTimes(int32_t in, int32_t out, bool on) {
  gPunchOutTicks = out;
  gPunchInTicks = in < 2 ? 1 : in;
  if (on) {
    gTransportSettings |= kTransportSettingPunchOn;
  } else {
    gTransportSettings &= uint8_t(~kTransportSettingPunchOn);
  }
}

void StartRecordingRoutine() {
  gRecordingHooks.ProcessEditorInputQueues();
  CountRecordArmedTracks();
  const int32_t previous = GetCurrentTrackIndex();
  const int8_t number = gCurrentSection->recordTrack;
  OSErr status = noErr;
  const int32_t recordIndex = RecordTrackIndex();
  if (number < 0 || number > kMaxTrackNumber || recordIndex < 0) {
    status = kMsgNoRecordTrack;
  } else if (GetTrackByIndex(recordIndex)->playFlags & kTrackNeverAudible) {
    status = kMsgArchivedTrack;
  } else {
    const RecordRange range = ComputeRecordRange();
    if (IsLoopRecording() && (range.end == kNoEndTick || range.stop)) {
      status = kMsgLoopNeedsSelection;
    } else {
      gTickCount.store(range.start);
      status = PrepareRecordTracks();
    }
  }
  if (status != noErr) {
    if (gAudioEngine.AudioEngineMode() >= 0) StopAudioEngineAndReport(false);
    ReportError(status);
    SetCurrentTrackIndex(previous);
    return;
  }
  if (IsLoopRecording()) {
    if (gAudioEngine.AudioEngineMode() >= 0) StopAudioEngineAndReport(false);
    gRecordingHooks.PrepareAudioTakeList();
    gPlayViews.PrepareAudioRecording(number, 1);
  }
  PushPlayProcedure(RecordTakeProcedure);
  BeginRecordPass(recordIndex, previous);
  if (!IsLoopRecording()) gRecordStartLocateTick = gSongPosition.tick;
}

void BeginRecordPass(int32_t recordTrack, int32_t previousTrack) {
  SuspendSourceStreams();
  const bool playing = gPlaying != 0 && IsMidiClockPlaying();
  SetCurrentTrackIndex(recordTrack);
  gRecordTrack = gCurrentTrack;
  const RecordRange range = ComputeRecordRange();
  if (IsLoopRecording() && IsSongBuilding()) gRecordingHooks.ShowRecordLoopWindow();
  SetLocatorTick(&gSongPosition, range.start);
  if (IsLoopRecording()) {
    ClearArmedTracksForPass();
  } else {
    const TrackSelection armed = ArmedTrackSelection();
    SetUndoKindRecord();
    if (!RunUndoableWithSelection(ClearArmedTracksForPass, &armed)) {
      gRecordingHooks.HideRecordLoopWindow();
      gStreamSuspendCount.fetch_sub(1);
      return;
    }
  }
  LiftSectionLastBar();
  gRecording.store(1);
  if (!playing) StartPlayForPass(range);
  if (InCueRangeMode() && !IsOverdub()) {
    for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
      Track* track = GetTrackByIndex(i);
      if (track != nullptr && IsArmed(track)) SilenceTrackEventsForRecording(track);
    }
  }
  SetCurrentTrackIndex(previousTrack);
  gUserFeedback.RunPendingMessages(kMessagesBeforePass);
  StartRecordPasses();
  gStreamSuspendCount.fetch_sub(1);
}

MidiInputQueue* InputDestinationAt(int32_t index) {
  MidiInputQueue* queue = gMidiInputList;
  for (int32_t i = 0; queue != nullptr && i < index; ++i) queue = queue->next;
  return queue;
}

bool RecordPassForInput(Track* track, bool firstUse) {
  MidiInputQueue* queue = InputDestinationAt(track->inputIndex);
  if (queue == nullptr) return true;
  if (queue == gMidiInputList && !firstUse) return true;
  const bool loopOrPunch = (gTransportSettings & kTransportSettingRangeModes) != 0;
  // The armed tracks share the memory free (the section counted them).
  const OSErr status = AllocateRecordBufferFor(queue, loopOrPunch, gCurrentSection->hasRecordTrack);
  if (status != noErr && status != kErrRecordBufferExists) return false;
  OpenRecordBuffer(queue);
  gPlayViews.DrainAllMidiInputs();
  // What arrived before the pass belongs to no pass.
  for (MidiInputQueue* q = gMidiInputList; q != nullptr; q = q->next) {
    while (ReadInputQueue(q) != nullptr) {
    }
  }
  return true;
}

void StartRecordPasses() {
  // Recording against time code counts as following an external clock from
  // its first pass on.
  if (gEngineFlags.load() & kEngineFlagFollowsTimeCode) {
    gEngineFlags2.fetch_or(kEngineFlag2RecordsOnTimeCode);
    gExternalSync.store(1);
  }
  if ((gTransportSettings & kRecordingAtOnce) == 0) AllocateLoopSnapshot();
  SetSysExRecording(1);
  bool firstUse = true;
  bool allocated = true;
  for (int32_t i = 0; i < gCurrentSection->trackCount && allocated; ++i) {
    Track* track = GetTrackByIndex(i);
    if (track == nullptr || !IsArmed(track)) continue;
    const bool usesFirst = InputDestinationAt(track->inputIndex) == gMidiInputList;
    allocated = RecordPassForInput(track, firstUse || !usesFirst);
    if (usesFirst) firstUse = false;
  }
  if (!allocated) {
    for (MidiInputQueue* q = gMidiInputList; q != nullptr; q = q->next) {
      CloseRecordBuffer(q);
      DisposeRecordBuffer(q);
    }
    SetSysExRecording(3);
    gRecording.store(0);
    RestoreSectionLastBar();
    FinishPlayback(true);
    return;
  }
  if (IsOverdub() || (IsLoopRecording() && IsSongBuilding())) {
    gRecordCriteria.fetch_or(kRecordTempoOnly);
  } else {
    gRecordCriteria.fetch_and(~kRecordTempoOnly);
  }
  InstallClickHooks();
  gRecordCriteria.fetch_and(~kRecordMuted);
  PushPlayProcedure(RecordRunningProcedure);
  if ((gTransportSettings & kRecordingAtOnce) == 0) StartSync(gSongPosition.tick);
}
