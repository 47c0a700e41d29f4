#include "commands/shift_events.h"

#include <algorithm>
#include <cstring>

#include "audiofiles/audio_positions.h"
#include "audiofiles/channel_shift.h"
#include "commands/edit_commands.h"
#include "commands/edit_focus_hooks.h"
#include "commands/lane_paste.h"
#include "commands/event_walk.h"
#include "commands/track_walks.h"
#include "commands/time_commands_hooks.h"
#include "docs/automation_list.h"
#include "midi/playback/edit_while_playing.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/event_list_sort.h"
#include "model/iterators.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/tempo_samples.h"
#include "model/track_end.h"
#include "model/track_event.h"
#include "model/track_outputs_audio.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "model/undo_wrappers.h"
#include "platform/win/manager/toolbox_windows.h"
#include "ui/toolkit/key_map.h"

int32_t gShiftDistance = 0;
uint32_t gNudgeTime = 24;
uint8_t gNudgeVelocity = 1;
int32_t gFirstShiftedTime = 0;

uint8_t GetNudgeVelocity() { return gNudgeVelocity; }

namespace {


// The section whose shift the current undo step holds.
Handle gShiftStepSection = 0;

void SetUndoKindShift() { SetCurrentUndoKind(kUndoKindShift); }

// A shift continues the undo step of the one before it when nothing came
// between and it moves the same tracks of the same section: the step's
// snapshot then still holds everything this one changes. Never after an
// undo: the redo record would no longer fit the song.
bool ContinuesShiftStep() {
  const UndoRecord* record = GetCurrentUndoRecord();
  return record != nullptr && !CanRedo() && record->kind == kUndoKindShift && gShiftStepSection == gCurrentSectionHandle &&
         std::memcmp(&record->selection, &gTrackSelection, sizeof gTrackSelection) == 0;
}

int32_t ShiftedEventEnd(const TrackEvent* e) {
  switch (e->status & 0xF0) {
    case kEventKindNote:
      return e->time + reinterpret_cast<const NoteEvent*>(e)->duration;
    case kEventKindSubsection:
      return e->time + SubsectionEventLength(e);
    default:
      return e->time;
  }
}

void ShiftStep(void* data) { ShiftTrackEvents(*static_cast<const int32_t*>(data)); }

// The frames a shift of the range by `distance` clocks moves audio at the
// rate: the distance measured from the range's start through the tempo
// map; a move past the song's start measures it from there.
int64_t ShiftFrames(int32_t distance, float rate) {
  const int64_t start = gSelectionStartTick;
  if (start + distance <= 0) return -ClocksToMs(int32_t(1 - int64_t(distance)), gCurrentSection, rate);
  return ClocksToMs(int32_t(start + distance), gCurrentSection, rate) -
         ClocksToMs(int32_t(start), gCurrentSection, rate);
}

// The value indexes of a track's automation lanes: volume, pan and an
// effect parameter; then a send's volume and pan.
constexpr int16_t kLaneIndexAudioVolume = 8, kLaneIndexAudioPan = 9, kLaneIndexSendVolume = 11,
                  kLaneIndexSendPan = 12;

// The filter of the lane's points (0 for a lane of no automation): its kind,
// with a send's or a parameter's number equal to gLaneController and an
// effect's points of the key's effect.
uint32_t LaneAutomationMask(int16_t lane, bool everyParameter) {
  auto kind = [](uint8_t k) { return 1u << k; };
  switch (lane) {
    case kLaneIndexAudioVolume: return kind(kAutomationVolume);
    case kLaneIndexAudioPan: return kind(kAutomationPan);
    case kLaneIndexEffect:
      return everyParameter ? kAutomationFilterEffectAllParameters
                            : kAutomationFilterEffectAllParameters | kAutomationFilterLaneController;
    case kLaneIndexSendVolume: return kAutomationFilterLaneController | kind(kAutomationSendVolume);
    case kLaneIndexSendPan: return kAutomationFilterLaneController | kind(kAutomationSendPan);
    default: return 0;
  }
}

}  // namespace

void ShiftRangeAutomation(int32_t distance, Handle channel, int64_t sampleDistance, int16_t laneLow, int16_t laneHigh) {
  const float rate = GetAudioDataSampleRate(channel);
  if (channel == 0 || !(rate > 0.0f)) return;
  const int64_t frames = sampleDistance != 0 ? sampleDistance : ShiftFrames(distance, rate);
  uint32_t mask = kAutomationFilterAllKinds;
  AutomationEvent key{};
  const AutomationEvent* reference = nullptr;
  const int32_t keptController = gLaneController;
  const int16_t lane = gEditFocusHooks.LaneValueIndex();
  if (gEditFocusKind == kFocusDataLane && lane >= laneLow && lane <= laneHigh) {
    if (gEditFocusHooks.LaneAutomationKey(&key) != noErr) return;
    mask = LaneAutomationMask(lane, (gKeyModifiers & kModifierOption) != 0);
    reference = &key;
    gLaneController = key.index;
  }
  int64_t start = 0, end = 0;
  GetSelectionSamplePositions(&start, &end, rate);
  ShiftChannelAudio(gSelectionStartTick, gSelectionEndTick, channel, start, end, distance, frames, mask, reference);
  gLaneController = keptController;
}

int32_t ShiftDistanceFromFields(int32_t bars, int32_t beats, int32_t clocks, bool ahead) {
  const int32_t position = BarBeatClockToTicks(bars, beats, clocks);
  return ahead ? 1 - position : position - 1;
}

void ShiftTrackEvents(int32_t distance) {
  ShiftRangeAutomation(distance, GetTrackAudioHandle(), 0, kLaneIndexAudioVolume, kLaneIndexEffect);
  if (gCurrentTrack->eventList == 0) return;
  // The clock reads a playing track's event times as they fall due: they
  // change, and the list is sorted, with the clock kept off the track.
  BeginTrackEdit();
  bool first = true;
  int32_t latestEnd = 0;
  ForEachEventInRange([&](TrackEvent* e, int32_t time) {
    if (gEventWalkFilter2()) {
      InitEventTemplate(e, int32_t(std::clamp<int64_t>(int64_t(time) + distance, 1, INT32_MAX - 1)));
      if (first) gFirstShiftedTime = e->time;
      first = false;
      latestEnd = std::max(latestEnd, ShiftedEventEnd(e));
    }
  });
  if (gCurrentTrack->eventList != 0) SortTrackEvents(gCurrentTrack->eventList);
  if (first) gFirstShiftedTime = gSelectionStartTick;
  if (latestEnd > 0) ShrinkTrackEndIfPast(latestEnd);
  EndTrackEdit();
}

void MoveSelectionBy(int32_t distance) {
  SetRangeTicks(int32_t(std::max<int64_t>(1, int64_t(gSelectionStartTick) + distance)),
                int32_t(std::max<int64_t>(1, int64_t(gSelectionEndTick) + distance)));
}

void RunShift(int32_t distance) {
  if (!ContinuesShiftStep()) {
    if (RunUndoable(SetUndoKindShift) == 0) return;
    gShiftStepSection = gCurrentSectionHandle;
  }
  gFirstShiftedTime = 0;
  // A track of automation alone moves it too.
  ForEachSelectedTrackWithData(ShiftStep, &distance);
  MoveSelectionBy(distance);
  gDocumentDirty = 1;
  gEditors.RedrawTrackViews(true);
}

int32_t GetNudgeAmount(int32_t direction) {
  const int32_t amount = (gNudgeTime & kNudgeByPixel) != 0 ? std::max(gTimeCommandsHooks.ClocksPerEditorPixel(), 1)
                                                           : int32_t(gNudgeTime & kNudgeClocksMask);
  return direction <= 0 ? -amount : amount;
}

void NudgeSelection(int32_t direction) {
  const int32_t distance = GetNudgeAmount(direction);
  gFirstShiftedTime = 0;
  if (IsSelectionNonEmpty()) {
    RunShift(distance);
  } else {
    MoveSelectionBy(distance);
  }
}
