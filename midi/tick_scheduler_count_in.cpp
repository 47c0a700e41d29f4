// The count-in: the timer runs CountInTickHandler until the bars of count-in
// are through (held while recording waits for its first note), then play
// begins with the first tick scheduled at once. No MIDI clock goes out
// meanwhile: each count-in tick gives back the countdown step the timer took.
#include "midi/tick_scheduler_count_in.h"

#include "midi/midi_clock.h"
#include "midi/sync_out.h"
#include "midi/tick_scheduler.h"
#include "midi/time_base.h"
#include "midi/transport_state.h"
#include "model/audio_hooks.h"

int32_t gPlayStartTick = 1;

namespace {

constexpr int16_t kCountInHeldBars = 2;
constexpr uint16_t kDropFrameFormat = 2;

uint16_t gSavedBeatInBar = 0;
int16_t gSavedClockInBeat = 0;

void CallCountInHook() {
  if (EngineTickHook hook = gCountInTickHook.load(std::memory_order_relaxed)) hook();
}

void BeginPlay() {
  gArpeggiatorStartFlag.store(1);
  BeginPlayAfterCountIn();
}

}  // namespace

void InstallCountIn() {
  gMidiTimer.tickHandler.store(CountInTickHandler);
  gArpeggiatorStartFlag.store(0);
  gTicksBehind.store(0);
  gSavedBeatInBar = gBeatInBar.load();
  gSavedClockInBeat = gClockInBeat.load();
  gBeatInBar.store(0);
  gClockInBeat.store(-1);
}

void CountInTickHandler() {
  gMidiClockCountdown.fetch_add(1, std::memory_order_relaxed);
  if (gCountInWait.load(std::memory_order_relaxed) != 0) gCountInBars.store(kCountInHeldBars);
  if (gCountInBars.load(std::memory_order_relaxed) <= 0) {
    BeginPlay();
    gAudioEngine.ResyncSourceStreams(gTickCount.load(std::memory_order_relaxed));
    return;
  }
  int32_t clock = gClockInBeat.load(std::memory_order_relaxed) + 1;
  if (clock >= gClocksPerBeat.load(std::memory_order_relaxed)) {
    clock = 0;
    int32_t beat = gBeatInBar.load(std::memory_order_relaxed) + 1;
    if (beat >= gBeatsPerBar.load(std::memory_order_relaxed)) {
      beat = 0;
      if (gCountInBars.fetch_sub(1) - 1 <= 0) {
        BeginPlay();
        return;
      }
    }
    gBeatInBar.store(uint16_t(beat), std::memory_order_relaxed);
  }
  gClockInBeat.store(int16_t(clock), std::memory_order_relaxed);
  CallCountInHook();
  if (gInputStreamsActive) gAudioEngine.StepSourceStreams();
}

void BeginPlayAfterCountIn() {
  gClockInBeat.store(kClockNotOnBeat);
  CallCountInHook();
  SendStartOrContinue();
  gMidiTimer.tickHandler.store(gSmpteFormat == kDropFrameFormat ? DropFramePlayTickHandler : PlayTickHandler);
  gBeatInBar.store(gSavedBeatInBar);
  gClockInBeat.store(gSavedClockInBeat);
  gTickCount.store(gPlayStartTick);
  ScheduleTick();
}
