// Starting the clock for playback and stopping MIDI playback. The clock is
// started last, after the scheduler's handlers and counters are in place, so
// the timer thread never runs a tick of a half-prepared start. A stop sends
// what the outputs need to fall silent: the pending note-offs, sustain off on
// the ports that were played, and Stop to the sync output.
#include <algorithm>

#include "core/engine_lock.h"
#include "midi/clock/clock_start.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/movie_clock_hooks.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/time_base.h"
#include "midi/clock/timed_events.h"
#include "midi/clock/transport_state.h"
#include "midi/ports/midi_devices.h"
#include "midi/ports/port_table.h"
#include "midi/sync/sync_out.h"
#include "midi/sync/time_code_input.h"
#include "model/audio_hooks.h"
#include "model/conductor_event.h"
#include "model/current_state.h"
#include "model/midi_bytes.h"
#include "model/track_event.h"
#include "platform/midi.h"

namespace {


void DoNothing() {}

void InstallPlayHandler() {
  gMidiTimer.tickHandler.store(gSmpteFormat == 2 ? DropFramePlayTickHandler : PlayTickHandler);
}

// The time code where play starts, in milliseconds, for the followers of an
// external position; they measure from the section's default tempo.
void NoteTimecodeStart(int32_t startTick) {
  gFollowTempo.store(gTempoWord.load());
  if (gCurrentSection != nullptr) gConductorState.tempo = int16_t(gCurrentSection->defaultTempo);
  int64_t milliseconds = 0;
  TickToMilliseconds(startTick, &milliseconds);
  gTimecodeStartMs.store(milliseconds);
}

void SendSustainOff() {
  const int32_t capacity = PortTableCapacity();
  for (int32_t channel = 0; channel < 16; ++channel) {
    for (int32_t i = 0; i < capacity; ++i) {
      const MidiPort* port = PortTableEntry(i);
      if (port == nullptr || port->hash == 0) break;
      if (port->outputHandle == kPortClosed || (port->channelMask & (1u << channel)) == 0 ||
          (port->flags & kPortFlagUsed) == 0) {
        continue;
      }
      midiOutShortMsg(HMIDIOUT(port->outputHandle), uint32_t(kEventKindController | channel) | uint32_t(kSustainController) << 8);
    }
  }
}

}  // namespace

int32_t StartMidiClock(int32_t startTick, bool audioClockAvailable, bool startDrivers) {
  gBehindLimit.store(kBehindLimit);
  int32_t mode = gSyncMode.load();
  if (gExternalSync.load() == 0 && mode == kSyncMtc) mode = kSyncInternal;
  // Synced to a movie that is not there, nothing would ever open the gates:
  // the song plays by its own clock.
  if (mode == kSyncQuickTime && !gMovieClock.SyncMovieOpen()) mode = kSyncInternal;

  gPunchOutTick.store(TransportRequestHas(kTransportPunch) ? gPunchOutLocator.tick : 0);
  // The ring is empty after every stop; flushing (rather than forgetting its
  // entries) keeps a note from being left without its end in any case.
  AcquireSpinLock(&gEngineLock, kEngineOwnerEdit, kSpinNoLimit);
  FlushZeroLengthNoteOffs();
  ReleaseSpinLock(&gEngineLock);
  gPlayStartTick = startTick;

  if (mode == kSyncInternal) {
    if (audioClockAvailable && (gEngineFlags.load() & kEngineFlagFollowsTimeCode) == 0) {
      mode = kSyncAudio;
    } else {
      InstallCountIn();
      if (gClockSource == kClockSourceMultimediaTimer) StartMidiTimer(startTick, kClockModeInternalPlay);
      if (startDrivers) gAudioEngine.StartActiveDrivers();
      return 0;
    }
  }

  TickHandler sync = DoNothing;
  switch (mode) {
    case kSyncMtc:
    case kSyncMachineControl:
      if (audioClockAvailable) {
        sync = AudioClockStartHandler;
        NoteTimecodeStart(startTick);
      }
      break;
    case kSyncAudio:
      // The driver opens the gates when its pre-roll ends.
      CloseClockStartGates();
      sync = AudioClockSyncHandler;
      NoteTimecodeStart(startTick);
      break;
    case kSyncAdat:
      NoteTimecodeStart(startTick);
      break;
    case kSyncQuickTime:
      if (gMovieClock.SyncMovieOpen()) {
        sync = MovieSyncHandler;
        // The follower waits for the movie to reach the start: the start of
        // this play, not of an earlier one synced to audio.
        int64_t milliseconds = 0;
        TickToMilliseconds(startTick, &milliseconds);
        gTimecodeStartMs.store(milliseconds);
      }
      break;
    default:  // clock sync and Zire follow no position
      break;
  }
  gMidiTimer.syncTickHandler.store(sync);
  if (gCountInLength.load() == 0 && gCountInWait.load() == 0) {
    InstallPlayHandler();
  } else {
    InstallCountIn();
  }

  const int32_t loop = gConductorLoopLength.load();
  gConductorTick.store(loop > 0 ? (startTick - 1) % loop : startTick - 1);

  int32_t status = -50;
  if (gClockSource == kClockSourceMultimediaTimer) status = StartMidiTimer(startTick, kClockModeSyncedPlay);

  gEngineFlags.fetch_and(uint8_t(~kEngineFlagMeasuring));
  gEngineFlags.fetch_or(kEngineFlagClockPlays);
  gClockPrimed.store(0);
  if ((gEngineFlags.load() & kEngineFlagFollowsTimeCode) != 0) gFollowTempo.store(gTempoWord.load());
  gSyncStepCount.store(0);

  // The movie starts with the song, at the song's place (a movie whose end
  // lies before it stays where it is). Synced to the movie, the song
  // follows its time from the first tick with the gates open; synced to
  // anything else the gates stay with that source (an audio device opens
  // them when its pre-roll ends) and the movie is kept to the song.
  const bool movieStarted = gMovieClock.SyncMovieOpen() && gRecording.load() == 0;
  if (movieStarted && gMovieClock.MovieGoToTick(startTick) == 0) gMovieClock.StartSyncMovie(CountInMilliseconds());

  if (status == 0 && startDrivers) status = gAudioEngine.StartActiveDrivers();
  if (movieStarted && mode == kSyncQuickTime) {
    gClockRunning.store(1);
    gClockPrimed.store(1);
    gMtcJumpToleranceReload = 1;
  }
  return status;
}

void StopMidiClock() { StopMidiTimer(); }

int32_t StopMidiPlayback(bool takeLock) {
  // A stop made inside an edit that holds the lock already must not wait
  // for itself.
  const bool locked =
      takeLock && !EngineLockHeldHere() && AcquireSpinLock(&gEngineLock, kEngineOwnerStop, kSpinNoLimit) == 0;
  if (gMidiTimer.mode.load() > kClockModeIdle) {
    gClockRunning.store(0);
    gRecording.store(0);
    FlushZeroLengthNoteOffs();
    StartMidiTimer(gTickCount.load(), kTimerModeIdle);
    gEngineFlags.fetch_and(uint8_t(~kEngineFlagClockPlays));
    gEngineFlags2.fetch_and(uint8_t(~kEngineFlag2Relocate));
    gTicksBehind.store(0);
    gSyncStepCount.store(0);
    FlushChainNoteOffs();

    SendSustainOff();
    if (SyncOutputFollowsSong()) {
      gMidiClockStartCountdown.store(gMidiClockCountdown.load());
      SendSyncStop();
    }
    if (EngineTickHook hook = gPlayTickHook.load()) {
      const int16_t saved = gClockInBeat.load();
      gClockInBeat.store(kClockNotOnBeat);
      hook();
      gClockInBeat.store(saved);
    }
  }
  if (locked) ReleaseSpinLock(&gEngineLock);
  return gEngineLock.load();
}
