// Applying transport requests on the user-interface thread. Other threads
// only ever set bits (one atomic or); here each step reads the word again,
// since the procedures it runs may change it, and every change is an atomic
// or/and of the bits concerned, so a stop that the clock or an audio thread
// sets meanwhile survives.
#include "midi/playback/transport.h"

#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/play_views_hooks.h"
#include "midi/playback/playback.h"
#include "midi/recording/recording.h"
#include "midi/sync/machine_control.h"
#include "midi/sync/sync_input.h"
#include "model/audio_hooks.h"
#include "model/current_state.h"
#include "model/generators_hooks.h"
#include "model/locators.h"
#include "model/section_stack.h"
#include "model/track_numbers.h"
#include "model/track_outputs.h"
#include "model/windows_hooks.h"

uint8_t gTransportState = 0;
uint8_t gResumeStatusCountdown = 0;
uint8_t gAudioPrimeRequested = 0;
uint8_t gCycleOn = 0;
uint8_t gPendingLocateChoice = 0;
uint8_t gRelocateResumes = 0;

namespace {

constexpr uint32_t kKeptByStop = kTransportRelocate | kTransportFixedTempo | kTransportFromParent;

uint32_t Request() { return gTransportRequest.load(); }

// Sets bits of the request; true when any of them was clear.
bool SetRequestBits(uint32_t bits) {
  const bool changed = (gTransportRequest.fetch_or(bits) & bits) != bits;
  CutClockSleep();
  return changed;
}
// Clears bits of the request; true when any of them was set.
bool ClearRequestBits(uint32_t bits) { return (gTransportRequest.fetch_and(~bits) & bits) != 0; }

bool LoopRecordingOn() { return (gEngineEvents.load() & kEngineLoopRecording) != 0; }

// The record start shared by a record request and recording at once from
// the current position while playing. A record request may come with no
// song open (a remote control's record key, the transport's button, a time
// code that resumes recording): it is refused as a song without a record
// track, before anything reads the section.
void StartRecordPass() {
  if (gCurrentSection == nullptr) {
    ClearRequestBits(kTransportRecordStart | kTransportPunch);
    ReportAppMessage(kMsgNoRecordTrack);
    return;
  }
  if (LoopRecordingOn() && SetRequestBits(kTransportCue)) gWindows.UpdateTransportStatus();
  PushPlayProcedure(RecordEndedProcedure);
  RunTransportRoutine(StartRecordingRoutine);
}

// Play, or record from the current position at once. True when a record
// pass was started here (ApplyRecordOrCue then does not run).
bool ApplyPlay() {
  const uint32_t request = Request();
  if ((request & kTransportRecordStart) != 0 && (gTransportState & kTransportRecordStart) == 0) {
    // Punch records by itself once the punch-in is reached: play on.
    if ((request & kTransportPunch) != 0) {
      ClearRequestBits(kTransportRecordStart);
    } else if (gCurrentSection == nullptr || uint8_t(gCurrentSection->recordTrack) > kHighestRecordTrack) {
      ClearRequestBits(kTransportRecordStart | kTransportPunch);
      ReportAppMessage(kMsgNoRecordTrack);
      return false;
    } else {
      gTransportSettings |= kTransportSettingRecordingAtOnce;
      RunPlayProcedure(true);
      SetPlayPosition(kNoEndTick);
      SetLocatorTick(&gSongPosition, gTickCount.load());
      gPunchOutTicks = kNoEndTick;
      StartRecordPass();
      return true;
    }
  }
  RunPlayProcedures();
  if (SetRequestBits(kTransportPlay)) gWindows.UpdateTransportStatus();
  PushPlayProcedure(PlayEndedProcedure);
  StartPlayback();
  return false;
}

void ApplyRecordOrCue() {
  const uint32_t request = Request();
  if ((request & kTransportRecordStart) != 0) {
    RunPlayProcedures();
    if (TransportRequestHas(kTransportRecordStart)) StartRecordPass();
  } else if ((request & kTransportCue) != 0) {
    RunPlayProcedures();
    const bool set = SetRequestBits(kTransportCue);
    const bool cleared = ClearRequestBits(kTransportPlay);
    if (set || cleared) gWindows.UpdateTransportStatus();
    PushPlayProcedure(CueEndedProcedure);
    if (gCueStart.tick == gCueEnd.tick) {
      ReportAppMessage(kMsgNoCue);
    } else {
      RunTransportRoutine(StartCueRoutine);
    }
  }
}

}  // namespace

void ProcessTransportRequests() {
  if (Request() == uint32_t(gTransportState & ~kTransportStop)) {
    if (gResumeStatusCountdown != 0 && --gResumeStatusCountdown == 0) gWindows.UpdateTransportStatus();
    if (gAudioPrimeRequested != 0 && gModalActive == 0) {
      PrimeAudioAtPosition();
      gAudioPrimeRequested = 0;
    }
    return;
  }
  gWindows.UpdateTransportStatus();

  if (TransportRequestHas(kTransportStop)) {
    gGenerators.RemoteControlStopHook();
    if (gInputStreamsActive != 0) gGenerators.StopInputStreams();
    RunPlayProcedures();
    const uint32_t before = gTransportRequest.fetch_and(kKeptByStop);
    if ((before & ~kKeptByStop) != 0) gResumeStatusCountdown = kResumeStatusPasses;
  }

  if (TransportRequestHas(kTransportRelocate)) {
    gGenerators.RemoteControlStopHook();
    RunPlayProcedures();
    gPlayViews.LocateForRelocate(gPendingLocateChoice);
    ClearRequestBits(kTransportRelocate);
    if (gRelocateResumes != 0) SetRequestBits(kTransportPlay);
    gResumeStatusCountdown = kResumeStatusPasses;
  }

  bool recordStarted = false;
  if (TransportRequestHas(kTransportPlay) && !TransportRequestHas(kTransportCue)) recordStarted = ApplyPlay();

  if ((Request() & (kTransportPunch | kTransportFromParent)) == (kTransportPunch | kTransportFromParent)) {
    SetRequestBits(kTransportRecordStart);
  }

  if (!recordStarted) ApplyRecordOrCue();

  if (TransportRequestHas(kTransportFixedTempo)) ResetPlaybackRate();

  gTransportState = uint8_t(Request());
}

void UpdateCycleFlag() {
  const uint32_t request = Request();
  const uint8_t events = gEngineEvents.load();
  const bool cue = (request & kTransportCue) != 0 && (events & kEngineCueCycling) != 0;
  const bool loop = (request & kTransportRecordStart) != 0 && (events & kEngineLoopRecording) != 0;
  gCycleOn = (cue || loop) ? 1 : 0;
}

void RunTransportRoutine(void (*routine)()) {
  UpdateCycleFlag();
  PushCurrentSection();
  const bool fromParent = TransportRequestHas(kTransportFromParent);
  // Play from the parent: the slot section that holds the open subsection
  // becomes current for the start routine.
  if (fromParent && gCurrentSubsectionRef >= 0 && gCurrentSubsectionRef < 64 && gSectionHandles != nullptr) {
    const int32_t track = GetCurrentTrackIndex();
    SelectSectionByIndex(gCurrentSectionIndex);
    RebuildTrackNumberMap();
    SetCurrentTrackIndex(track);
  }
  routine();
  PopCurrentSection();
  RefreshCurrentTrack();
  if (fromParent) ClearRequestBits(kTransportFromParent);
}

void StopWithMessage(OSErr code) {
  ReportAppMessage(code);
  ResetTransportState();
}

void PlayEndedProcedure() {
  PopPlayProcedure();
  if ((gSyncFlags.load() & kPlayOptionEndClears) != 0) return;
  gTransportState &= uint8_t(~kTransportPlay);
  if (ClearRequestBits(kTransportPlay)) gWindows.UpdateTransportStatus();
}

void CueEndedProcedure() {
  PopPlayProcedure();
  const uint32_t before = gTransportRequest.fetch_and(~kTransportPlay);
  if ((before & (kTransportPlay | kTransportCue)) == (kTransportPlay | kTransportCue)) {
    gTransportState = 0;
    ClearRequestBits(kTransportStop);
  } else if ((gSyncFlags.load() & kPlayOptionEndClears) == 0) {
    ClearRequestBits(kTransportCue);
    gTransportState &= uint8_t(~(kTransportPlay | kTransportCue));
    gWindows.UpdateTransportStatus();
  }
}

void RecordEndedProcedure() {
  PopPlayProcedure();
  gTransportSettings &= uint8_t(~kTransportSettingRecordingAtOnce);
  if ((gSyncFlags.load() & kPlayOptionEndClears) != 0) return;
  ClearRequestBits(kTransportRecordStart | kTransportCue | kTransportPunch);
  gWindows.UpdateTransportStatus();
  gTransportState = uint8_t(Request() & ~kTransportRelocate);
}

void SetSyncMode(int32_t mode) {
  if (mode < kSyncInternal || mode > kSyncAdat) mode = kSyncInternal;
  if (mode == kSyncAdat) {
    // The driver in use clocks the song; one that cannot is still the audio
    // clock, and without a driver there is nothing to follow.
    const AudioDriverOps* driver = FindOutputDriver(gAudioEngine.AudioDriverTypeInUse());
    if (driver == nullptr) {
      mode = kSyncInternal;
    } else if (!gAudioEngine.AudioDriverHasSync(driver)) {
      mode = kSyncAudio;
    }
  }
  const bool changed = gSyncMode.load() != mode;
  gSyncMode.store(uint8_t(mode));
  gExternalSync.store(0);
  gEngineFlags.fetch_and(uint8_t(~kEngineFlagFollowsTimeCode));
  gMachineControl.store(0);
  const bool clockedFromOutside = gClockSource == kClockSourceExternal;
  if (mode == kSyncMachineControl) {
    gMachineControl.store(1);
    gExternalSync.store(1);
    if (!clockedFromOutside) {
      MmcReset();
      MmcInit();
    }
  }
  if (mode == kSyncMtc || mode == kSyncMachineControl) {
    gEngineFlags.fetch_or(kEngineFlagFollowsTimeCode);
    gClockRunning.store(0);
    // An outside clock source then drives the engine as a MIDI clock would.
    if (clockedFromOutside) gExternalSync.store(1);
  }
  if (mode == kSyncClock || mode == kSyncAdat) gExternalSync.store(1);
  // Who reads the sync input, and whether clock goes out, follow the mode.
  ChooseSyncInputHandler();
  if (changed) gWindows.RedrawTransportSyncField();
}

void SetPlayPosition(int32_t tick) { gMidiTimer.endTick.store(tick); }

void UpdatePlayEndAndPosition() {
  ComputePlayEndTick();
  SetPlayPosition(gPlayEndTick);
}

void ResetPlaybackRate() {
  ClearTransportRequestBits(kTransportFixedTempo);
  gTransportState &= uint8_t(~kTransportFixedTempo);
  if (gPlaybackRate.load() == kNormalPlaybackRate) return;
  SetPlaybackRate(kNormalPlaybackRate);
  const uint8_t mode = gSyncMode.load();
  if (mode != kSyncQuickTime && mode != kSyncAudio) SetEngineTempo(gTempoWord.load());
  gWindows.UpdateTransportStatus();
}

void SetPlaybackRate(int32_t rate) { gPlaybackRate.store(rate); }

void PrimeAudioAtPosition() {
  if (gAudioEngine.AudioChannelNodesExist() || !gAudioEngine.AudioPrimingAllowed()) return;
  PositionRecord end = gCueEnd;
  if (gAudioEngine.StartAudioEngine(&gSongPosition, &end, 0, nullptr, kAudioPrimeMode) == 0 &&
      gAudioEngine.StartActiveDrivers() == 0) {
    StopAudioEngineAndReport(false);
  }
}

void ResetTransportState() {
  if ((gSyncFlags.load() & kPlayOptionEndClears) != 0) gExternalSync.store(0);
  if (TransportRequestHas(kTransportFixedTempo)) ResetPlaybackRate();
  StopMidiPlayback(true);
}
