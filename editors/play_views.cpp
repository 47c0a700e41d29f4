// No editors, views or audio inputs exist in this build: nothing follows the
// play position and nothing waits to be drained. A relocate still moves the
// song position, and stopping external following still stops the transport.
#include "editors/play_views.h"

#include "midi/engine_counters.h"
#include "midi/midi_clock.h"
#include "midi/song_position.h"
#include "midi/transport.h"
#include "midi/transport_state.h"
#include "model/selection_range.h"

uint8_t gEditorTracksMouse = 0;
uint8_t gPendingLocateChoice = 0;
uint8_t gRelocateResumes = 0;

void RefreshEditingViews(int32_t) {}
bool EditorShowsAudioScrubLane() { return false; }
void ChooseFollowView() {}
void EditorTracksPlayStarts() {}
void ClearEditorTrackPlayValues() {}
void LocateViewsToTime(int32_t, int32_t tick) { LocateSongPosition(tick); }
void LocateForRelocate(int32_t choice) { LocateSongPosition(choice == 0 ? 0 : 1); }
void RunIdleTasks(int32_t) {}
void DrainAllMidiInputs() {}
OSErr PrepareAudioRecording(int32_t, int32_t) { return 0; }
void SetAudioInputsActive(int32_t) {}

OSErr StopExternalFollowing() {
  SetTransportRequestBits(kTransportStop);
  ResetTransportState();
  gEngineFlags.fetch_and(uint8_t(~kEngineFlagMeasuring));
  gEngineFlags2.fetch_and(uint8_t(~kEngineFlag2Relocate));
  gClockRunning.store(0);
  return 0;
}
