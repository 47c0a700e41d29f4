// The editor is brought to the event from the lists: the pane of the
// current track (or the conductor's pane) becomes current, switched to the
// lane that draws the event, and the view starts at the event's bar.
#include "editors/lane_events.h"

#include <algorithm>

#include "editors/editor_follow.h"
#include "editors/editor_pane_layout.h"
#include "editors/editor_panes.h"
#include "editors/lane_kind_switching.h"
#include "editors/lane_kinds.h"
#include "editors/lane_parameters.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/midi_bytes.h"
#include "model/section.h"
#include "model/track_event.h"
#include "ui/editor_slot_state.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"

namespace {

constexpr int16_t kNoParameter = -1;

// The lane that draws the event, and the parameter the lane needs to show
// it (a poly after touch's key, a controller's number). Notes and the
// kinds without a lane of their own go to the track's note view: its drum
// view when it shows one, its regions on an audio track. Without an event
// the lane asked for is the one.
uint8_t LaneForEvent(const TrackEvent* event, int16_t laneKind, int16_t* parameter) {
  *parameter = kNoParameter;
  if (event == nullptr) return uint8_t(std::clamp<int16_t>(laneKind, 0, kLaneKindCount - 1));
  const auto* data = reinterpret_cast<const ShortEvent*>(event);
  switch (event->status & kStatusKindMask) {
    case kEventKindPolyPressure: *parameter = data->data1 & kMidiDataMask; return kLanePolyAfterTouch;
    case kEventKindController: *parameter = data->data1 & kMidiDataMask; return kLaneController;
    case kEventKindProgram: return kLaneProgramChange;
    case kEventKindChannelPressure: return kLaneAfterTouch;
    case kEventKindPitchBend: return kLanePitchBend;
    default: break;
  }
  if (laneKind >= kLaneAudioVolume && laneKind <= kLaneSendPan) return uint8_t(laneKind);
  const Track* track = HasCurrentTrack() ? gCurrentTrack : nullptr;
  if (track != nullptr && track->audioData != 0) return kLaneAudio;
  if (track != nullptr && IsDrumLaneKind(track->laneKind)) return track->laneKind;
  return kLaneNotes;
}

// The pane of that slot kind (the tempo's or the master's), or -1.
int16_t FindPaneOfSlotKind(uint8_t slotKind) {
  for (int16_t pane = 0; pane < EditorPaneCount(); ++pane)
    if (EditorSlotEntry(pane).slotKind == slotKind) return pane;
  return -1;
}

}  // namespace

void OpenGraphicEditorAtEvent(const TrackEvent* event, int16_t laneKind, int32_t tick) {
  if (gGraphicEditorWindow == nullptr || gCurrentSection == nullptr) return;
  int16_t parameter = kNoParameter;
  const uint8_t kind = LaneForEvent(event, laneKind, &parameter);
  ShowAndActivateWindow(gGraphicEditorWindow);
  if (kind == kLaneTempo || kind == kLaneMasterVolume) {
    // The conductor's lanes belong to their own panes: the editor goes to
    // one when it has it, and otherwise only to the time.
    const int16_t pane = FindPaneOfSlotKind(kind == kLaneTempo ? kSlotTempo : kSlotMaster);
    if (pane >= 0) SelectEditorLane(pane);
  } else if (HasCurrentTrack()) {
    OpenEditorOnTrack(int16_t(gCurrentTrackNumber));
    ChooseCurrentPaneLaneKind(kind);
    if (parameter != kNoParameter) SetLaneParameter(gCurrentEditorTrackSlot, parameter);
  }
  int32_t bar = 0, beat = 0, clock = 0;
  TicksToBarBeatClock(std::max(tick, 1), &bar, &beat, &clock);
  TurnEditorPageTo(BarToTicks(bar));
}
