// The stand-ins in editors/ for the routines and slots editors/ will own; each
// part says what it answers until then.
#include "editors/editor_rows.h"
#include "editors/editor_views.h"
#include "model/editors_hooks.h"
#include "ui/colour_resources.h"

// STAND-IN(editors): the editors have no contents yet: they draw their
// background, keys change nothing and no editor view follows playback.
// The track rows are redrawn with the track views.
uint8_t gFollowViewBits = 0x80;
// No front item to step yet.
void StepFrontWindowItem(int16_t) {}

// No lane caches drawing objects yet.
void ReleaseLaneDrawingCaches() {}

void InvalidateTrackRows() { gEditors.RedrawTrackViews(false); }

