// STAND-IN(editors): the editors have no contents yet: nothing is drawn,
// presses and keys change nothing, no view follows playback. The pitch-bend
// display is a plain switch until the editor shows it.
#include "editors/editor_views.h"

namespace {
bool gPitchBendShown = false;
}

uint8_t gFollowViewBits = 0x80;

void DrawGraphicEditor() {}
void ClickGraphicEditor(EventRecord*) {}
void DrawEventEditor() {}
void ClickEventEditor() {}
void DrawSectionEventEditor() {}
void ClickSectionEventEditor() {}
void ChooseFollowView() {}
void RefreshEditingViews(int16_t) {}
void RedrawEditorReadout() {}
void ZoomFrontView(int16_t, int16_t, int16_t) {}
void TogglePitchBendDisplay() { gPitchBendShown = !gPitchBendShown; }
bool IsPitchBendShown() { return gPitchBendShown; }
void HandleKeyEvent(uint16_t, EventRecord*) {}
