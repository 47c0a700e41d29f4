// STAND-IN(bitmaps): the bitmap and counter drawing's defaults for a scheme
// change, until it fills gSchemeBitmaps at start-up. Nothing is cached yet,
// so nothing is released or remade, and an icon's information adds nothing.
#include "ui/colour_hooks.h"

namespace {

void GetIconInfoRecordStandIn(WindowsIconRecord*) {}
void ReleaseCounterDrawingStandIn() {}
void UpdateClassBackgroundBrushStandIn() {}

}  // namespace

SchemeBitmapHooks gSchemeBitmaps = {
    GetIconInfoRecordStandIn,
    ReleaseCounterDrawingStandIn,
    UpdateClassBackgroundBrushStandIn,
};
