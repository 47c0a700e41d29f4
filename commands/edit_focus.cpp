// What the Edit and Options commands act on, chosen from the front window
// every time a command runs.
#include "commands/edit_commands.h"
#include "commands/event_walk.h"
#include "core/ui_hooks.h"
#include "model/editors_hooks.h"
#include "ui/window_records.h"

namespace {

// Windows that are not in the table act as the graphic editor does: on its
// current lane.
int32_t FocusOfWindowKind(int16_t kind) {
  switch (kind) {
    case kKindTracks: return kFocusTracks;
    case kKindSections: return kFocusSections;
    case kKindEventEditor: return kFocusEventEditor;
    case kKindNotePad: return kFocusNotePad;
    case kKindSectionEventEditor: return kFocusSectionEventEditor;
    case kKindRemoteControl: return kFocusRemoteControl;
    case kKindMixer: return kFocusMixer;
    case kKindMarkers: return kFocusMarkers;
    case kKindEffects: return kFocusEffects;
    case kKindUnused15: return kFocusKind15Window;
    case kKindUnused16: return kFocusKind16Window;
    case kKindUnused21: return kFocusKind21Window;
    case kKindJukebox: return kFocusJukebox;
    default: return IsNoteLikeLaneKind(gLaneKind) ? kFocusNoteLane : kFocusDataLane;
  }
}

}  // namespace

int16_t GetEditFocusKind(int16_t) {
  gEditFocusKind = FocusOfWindowKind(gUserInterface.GetFrontWindowKind());
  InstallFiltersForEditFocus();
  return int16_t(gEditFocusKind);
}
