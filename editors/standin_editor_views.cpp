// STAND-IN(editors): the editors have no contents yet: they draw their
// background, presses and keys change nothing, no view follows playback or
// has an idle step (the Graphic Editor has no tool chosen). The pitch-bend display is a
// plain switch until the editor shows it. The track rows are redrawn with
// the track views.
#include "editors/editor_views.h"

#include "model/editors_hooks.h"
#include "ui/colour_resources.h"

namespace {
bool gPitchBendShown = false;
}

uint8_t gFollowViewBits = 0x80;
// No front item to step and no transport key to act on yet.
void StepFrontWindowItem(int16_t) {}
void HandleTransportKey(uint8_t) {}

// No lane caches drawing objects, and no editor lays out text rows yet.
void ReleaseLaneDrawingCaches() {}
void UpdateEditorTextSizes() {}

void DrawGraphicEditor() { DrawEmptyWindow(); }
void ClickGraphicEditor(EventRecord*) {}
void DrawEventEditor() { DrawEmptyWindow(); }
void ClickEventEditor() {}
void DrawSectionEventEditor() { DrawEmptyWindow(); }
void ClickSectionEventEditor() {}
void ChooseFollowView() {}
void RefreshEditingViews(int16_t) {}
void RedrawEditorReadout() {}
void ZoomFrontView(int16_t, int16_t, int16_t) {}
void TogglePitchBendDisplay() { gPitchBendShown = !gPitchBendShown; }
bool IsPitchBendShown() { return gPitchBendShown; }
void HandleKeyEvent(uint16_t, EventRecord*) {}
int16_t GraphicEditorToolMode() { return 0; }
void GraphicEditorIdle() {}
bool EventEditorIdle() { return false; }

void InvalidateTrackRows() { gEditors.RedrawTrackViews(false); }
