// The Record Loop window's controls follow the take list: a take with no
// events has nothing to play, mute or clear, so its buttons are greyed.
#include "windows/record_loop_window.h"

#include <algorithm>
#include <string>

#include "core/engine_lock.h"
#include "editors/track_toggles.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/ports/midi_settings.h"
#include "midi/recording/recording.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/event_list.h"
#include "model/section_flags.h"
#include "model/track_event.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/toolbox_windows.h"
#include "platform/win/manager/window_ports.h"
#include "platform/win/manager/window.h"
#include "ui/window_creation.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"
#include "windows/effects_window.h"

namespace {

WindowRecord gRecordLoopRecord{};

// Gives 0 before the window is made and after it has been destroyed; the functions below then do
// nothing or skip their window updates.
HWND RecordLoopDialog() {
  return gRecordLoopWindow != nullptr && gRecordLoopWindow->window != 0 && IsWindow(gRecordLoopWindow->window)
             ? gRecordLoopWindow->window
             : 0;
}

// The take's track, or null without a take list.
Track* TakeTrack(bool next) {
  if (gTakeList.count <= 0) return nullptr;
  // Past the last take it wraps to the first: with 4 takes and index 3, the next is (3 + 1) % 4 =
  // 0.
  const int32_t index = next ? (gTakeList.index + 1) % gTakeList.count : gTakeList.index;
  return GetTrackByIndex(gTakeList.tracks[index]);
}

bool TakeHasEvents(const Track* take) {
  // Even an empty list holds its end record, so only a larger size means there are events.
  return take != nullptr && take->eventList != 0 && TbHandleSize(take->eventList) > kEventEndRecordSize;
}

void RefreshControls(bool next) {
  const HWND dialog = RecordLoopDialog();
  if (dialog == 0) return;
  Track* take = TakeTrack(next);
  const bool hasEvents = TakeHasEvents(take);
  EnableWindow(GetDlgItem(dialog, kRecordLoopMuteTake), hasEvents);
  EnableWindow(GetDlgItem(dialog, kRecordLoopDeleteTake), hasEvents);
  const bool muted = take != nullptr && (take->playFlags & kTrackMute) != 0;
  // The button names what a click will do, not the present state: a muted take offers "Play". The
  // recording button below follows the same rule.
  SetDlgItemText(dialog, kRecordLoopMuteTake, muted ? "Play" : "Mute");
  SetDlgItemText(dialog, kRecordLoopTakeName, take != nullptr ? TrimmedTrackName(take).c_str() : "");
  const bool recordingMuted = (gRecordCriteria.load() & kRecordMuted) != 0;
  SetDlgItemText(dialog, kRecordLoopMuteRecording, recordingMuted ? "Resume Recording" : "Mute Recording");
}

void MuteOrPlayTake() {
  Track* take = TakeTrack(false);
  // Checked again here, because the take may have changed since the buttons were last refreshed.
  if (!TakeHasEvents(take)) return;
  {
    // Keeps the engine out while the flag changes. The scope ends before the silenced tracks are
    // worked out and the window is redrawn.
    const EngineEditScope edit;
    take->playFlags ^= kTrackMute;
  }
  RefreshSilencedTracks();
  gWindows.InvalidateTracksWindow();
}

// The take's events go (the clock is kept out while the list shrinks) and
// the take before it becomes the current one.
void DeleteTake() {
  Track* take = TakeTrack(false);
  if (!TakeHasEvents(take)) return;
  // The editing calls work on the current track, so the take is made current for them and the
  // user's track is put back afterwards. The edit must begin and end around the clearing.
  const int32_t current = GetCurrentTrackIndex();
  SetCurrentTrackIndex(gTakeList.tracks[gTakeList.index]);
  BeginTrackEdit();
  ClearCurrentTrackEvents();
  EndTrackEdit();
  SetCurrentTrackIndex(current);
  // Adding the count keeps the sum from going below zero: with 4 takes, index 0 gives (0 + 4 - 1)
  // % 4 = 3. The count is above 0 here, since TakeTrack found a take.
  gTakeList.index = (gTakeList.index + gTakeList.count - 1) % gTakeList.count;
  gDocumentDirty = 1;
  gWindows.InvalidateTracksWindow();
}

}  // namespace

HWND CreateRecordLoopWindow(OSErr* status) {
  const HWND window =
      CreateFloatingWindow(&gRecordLoopWindow, &gRecordLoopRecord, kRecordLoopTemplate, kKindRecordLoop, status);
  // HideRecordLoopWindow hides the window through its port, so the port is filled in as soon as
  // the window exists.
  if (window != 0) gRecordLoopRecord.port = TbPortFromHwnd(window);
  return window;
}

void UpdateRecordLoopCount() {
  const HWND dialog = RecordLoopDialog();
  if (dialog == 0) return;
  // The pass under way counts as left: 4 takes at index 1 give 3. An index beyond the count shows
  // 0.
  const int32_t left = std::max<int32_t>(gTakeList.count - gTakeList.index, 0);
  SetDlgItemInt(dialog, kRecordLoopPassesLeft, UINT(left), true);
  RefreshControls(false);
}

void ShowRecordLoopWindow() {
  if (RecordLoopDialog() == 0) return;
  // Brought up to date while still hidden, so old values do not appear first.
  UpdateRecordLoopCount();
  ShowAndActivateWindow(gRecordLoopWindow);
}

void HideRecordLoopWindow() {
  if (RecordLoopDialog() != 0 && gRecordLoopWindow->port != nullptr) TbWindowHide(gRecordLoopWindow->port);
}

bool HandleRecordLoopCommand(int32_t item) {
  switch (item) {
    case kRecordLoopMuteTake: MuteOrPlayTake(); break;
    case kRecordLoopDeleteTake: DeleteTake(); break;
    // The flag is flipped in one atomic step, so other bits changed meanwhile by another thread
    // are not lost.
    case kRecordLoopMuteRecording: gRecordCriteria.fetch_xor(kRecordMuted); break;
    default: return false;
  }
  // Each command changes something the window shows. An item that is not the window's own returns
  // before this, without a refresh.
  UpdateRecordLoopCount();
  return true;
}
