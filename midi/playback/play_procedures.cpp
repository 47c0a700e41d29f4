// The play-procedure stack. Only the user-interface thread touches it.
#include "midi/playback/play_procedures.h"

#include "core/ui_activity.h"
#include "midi/clock/midi_clock.h"
#include "midi/playback/playback_meters.h"
#include "midi/playback/transport.h"
#include "model/audiofiles_hooks.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/windows_hooks.h"
#include "platform/time.h"

// Push and pop move one index over a fixed array, and the runners call whatever is on top,
// re-reading it on each pass. A procedure may therefore push or pop while it runs. The running
// mark is kept apart from the stack to detect re-entry.
PlayProcedureStack gPlayProcedures = {{nullptr}, 1};
PlayProcedure gRunningPlayProcedure = nullptr;

OSErr PushPlayProcedure(PlayProcedure procedure) {
  // With seven procedures stored next is 8, so the push is refused before it writes past slots[7].
  if (gPlayProcedures.next < 1 || gPlayProcedures.next > kPlayProcedureSlots) {
    StopWithMessage(kMsgPlayProcedureOverflow);
    return kMsgPlayProcedureOverflow;
  }
  gPlayProcedures.slots[gPlayProcedures.next++] = procedure;
  return 0;
}

void PopPlayProcedure() {
  if (gPlayProcedures.next <= 1 || gPlayProcedures.next > kPlayProcedureSlots + 1) {
    StopWithMessage(kMsgPlayProcedureUnderflow);
    gPlayProcedures.slots[0] = nullptr;
    gPlayProcedures.next = 1;
    return;
  }
  gPlayProcedures.slots[--gPlayProcedures.next] = nullptr;
}

PlayProcedure TopPlayProcedure() { return gPlayProcedures.slots[gPlayProcedures.next - 1]; }

int32_t PlayProcedureCount() { return gPlayProcedures.next - 1; }

int32_t RunPlayProcedure(bool drawMeters) {
  PlayProcedure top = TopPlayProcedure();
  // The null test matters: with nothing running and an empty stack both pointers are null, which
  // must not count as re-entry.
  if (gRunningPlayProcedure != nullptr && gRunningPlayProcedure == top) return 1;
  gMouseTime.store(TbTicks());
  // The mark of an outer procedure comes back afterwards, so a procedure that
  // runs the next one from inside itself stays guarded against re-entry.
  PlayProcedure outer = gRunningPlayProcedure;
  gRunningPlayProcedure = top;
  if (top != nullptr) top();
  gRunningPlayProcedure = outer;
  if (drawMeters && gWindows.TrackMetersShown()) DrawTrackMeters();
  return 0;
}

void RunPlayProcedures() {
  const uint8_t key = gConductorState.key;
  // The body runs at least once, so even an empty stack gets the clock check and jukebox stop. A
  // procedure that never pops itself keeps this looping.
  do {
    if (RunPlayProcedure(false) == 1) break;
    if (IsMidiClockPlaying()) ResetTransportState();
    gAudioFilesHooks.StopJukeboxAndRefresh();
  } while (TopPlayProcedure() != nullptr);
  gConductorState.key = key;
}
