// The transport window's engine-facing state. No window is drawn in this
// build, so the status redraw has nothing to draw and the rate is always 1.0.
#include "windows/transport_window.h"

#include "midi/engine_counters.h"
#include "midi/midi_clock.h"
#include "model/audio_hooks.h"
#include "model/tempo_scale.h"
#include "midi/transport.h"
#include "midi/transport_state.h"

std::atomic<uint8_t> gSyncMode{0};
std::atomic<uint8_t> gMachineControl{0};

void SetSyncMode(int32_t mode) {
  if (mode < 0 || mode > 7) mode = 0;
  if (mode == 7 && gAudioEngine.AudioDriverTypeInUse() == 0) mode = 0;
  gSyncMode.store(uint8_t(mode));
  gExternalSync.store(0);
  gEngineFlags.fetch_and(uint8_t(~kEngineFlagFollowsTimeCode));
  gMachineControl.store(0);
  if (mode == 4) {
    gMachineControl.store(1);
    gExternalSync.store(1);
  }
  if (mode == 2 || mode == 4) {
    gEngineFlags.fetch_or(kEngineFlagFollowsTimeCode);
    gClockRunning.store(0);
  }
  if (mode == 1 || mode == 7) gExternalSync.store(1);
}

void SetPlayPosition(int32_t tick) { gMidiTimer.endTick.store(tick); }

void ResetPlaybackRate() {
  ClearTransportRequestBits(kTransportFixedTempo);
  gTransportState &= uint8_t(~kTransportFixedTempo);
}

void ApplyTempoFromControl(int32_t scale) { gTempoScale.store(uint16_t(scale)); }

void UpdateTransportStatus() {}

void RedrawTransportLocators(uint8_t) {}
