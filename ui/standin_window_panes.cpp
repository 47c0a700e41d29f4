// STAND-IN(ui): the Mixer has no columns laid out yet, so there is no
// height to fit it to and it keeps its size. The main windows have no panes
// of their own yet either: there is nothing to place or lay out, and the
// Graphic Editor and the Mixer take the limits every window has (up to the
// screen; the Mixer at least the common minimum).
#include "ui/screen_display.h"
#include "ui/window_panes.h"

namespace {

constexpr int16_t kCommonMinimumWidth = 63;

}  // namespace

void FitMixerWindowHeight() {}

void LayoutWindowControls() {}

void UpdateScrollRanges(WindowRecord*) {}

void LayoutWindowByKind(WindowRecord*) {}

int16_t GraphicEditorFullHeight() { return gScreenRect.bottom; }

int16_t MixerMinWidth() { return kCommonMinimumWidth; }

int16_t MixerMaxWidth() { return int16_t(gScreenRect.right - gScreenRect.left); }
