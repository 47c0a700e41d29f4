// STAND-IN(editors): the editors' defaults until the editors fill gEditors
// at start-up. No editor window exists yet: there is nothing to redraw, no
// row to mark or find and no track slot to store, its port has a fixed width and its scroll bar is a plain value with its range;
// time shows as musical time, no editor takes recording input, no drum row
// can be marked silent, no editor follows playback, and without drum maps
// imported note names have nowhere to go and none are written, and no lane
// shows a plug-in's parameter.
#include "core/hook_slots.h"
#include "core/thread_roles.h"
#include "model/editors_hooks.h"

#include <algorithm>

namespace {

constexpr int16_t kDefaultEditorRight = 800;

int32_t gEditorScrollValue = 0;
int32_t gEditorScrollMaximum = 0;

void InvalidateGraphicEditorStandIn() {}
void MarkEditorSlotsDirtyStandIn() {}
void RedrawTrackViewsStandIn(bool) {}
uint8_t FindRowOfTrackStandIn(int32_t, int32_t*) { return 0; }
void StoreEditorTracksInSectionStandIn() {}

int16_t GetNoteEditorRightStandIn() { return kDefaultEditorRight; }

int32_t GetEditorScrollValueStandIn() { return gEditorScrollValue; }

void SetEditorScrollValueStandIn(int32_t value) { gEditorScrollValue = std::clamp(value, 0, gEditorScrollMaximum); }

void SetEditorScrollRangeStandIn(int32_t maximum, int32_t /*page*/) {
  gEditorScrollMaximum = std::max(maximum, 0);
  SetEditorScrollValueStandIn(gEditorScrollValue);
}

bool ShowsAudioTimeStandIn() { return false; }
void ApplyRecordArmStandIn() {}
bool IsDrumPitchAudibleStandIn(Handle, uint8_t) {
  AssertOnClockThread("IsDrumPitchAudible");
  return true;
}
int32_t MaybeStartPlaybackFollowStandIn(int32_t port, int32_t) { return port; }
OSErr NoteNamesToDrumMapStandIn(const ProgramNameEntry&) { return noErr; }
void WriteDrumMapNoteNamesStandIn(int32_t, int32_t) {}
void ShiftEffectLanesStandIn(Handle, int32_t) {}

constexpr auto kEditorsSlots = [](auto&& slot) {
  slot("InvalidateGraphicEditor", &EditorsHooks::InvalidateGraphicEditor, InvalidateGraphicEditorStandIn);
  slot("MarkEditorSlotsDirty", &EditorsHooks::MarkEditorSlotsDirty, MarkEditorSlotsDirtyStandIn);
  slot("RedrawTrackViews", &EditorsHooks::RedrawTrackViews, RedrawTrackViewsStandIn);
  slot("FindRowOfTrack", &EditorsHooks::FindRowOfTrack, FindRowOfTrackStandIn);
  slot("StoreEditorTracksInSection", &EditorsHooks::StoreEditorTracksInSection, StoreEditorTracksInSectionStandIn);
  slot("GetNoteEditorRight", &EditorsHooks::GetNoteEditorRight, GetNoteEditorRightStandIn);
  slot("GetEditorScrollValue", &EditorsHooks::GetEditorScrollValue, GetEditorScrollValueStandIn);
  slot("SetEditorScrollValue", &EditorsHooks::SetEditorScrollValue, SetEditorScrollValueStandIn);
  slot("SetEditorScrollRange", &EditorsHooks::SetEditorScrollRange, SetEditorScrollRangeStandIn);
  slot("ShowsAudioTime", &EditorsHooks::ShowsAudioTime, ShowsAudioTimeStandIn);
  slot("ApplyRecordArm", &EditorsHooks::ApplyRecordArm, ApplyRecordArmStandIn);
  slot("IsDrumPitchAudible", &EditorsHooks::IsDrumPitchAudible, IsDrumPitchAudibleStandIn);
  slot("MaybeStartPlaybackFollow", &EditorsHooks::MaybeStartPlaybackFollow, MaybeStartPlaybackFollowStandIn);
  slot("NoteNamesToDrumMap", &EditorsHooks::NoteNamesToDrumMap, NoteNamesToDrumMapStandIn);
  slot("WriteDrumMapNoteNames", &EditorsHooks::WriteDrumMapNoteNames, WriteDrumMapNoteNamesStandIn);
  slot("ShiftEffectLanes", &EditorsHooks::ShiftEffectLanes, ShiftEffectLanesStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(EditorsHooks, gEditors, kEditorsSlots);
