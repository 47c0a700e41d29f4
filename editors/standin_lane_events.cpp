// STAND-IN(editors): the Graphic Editor has no lanes to open on yet: a
// double click in the Tracks window's bars area opens nothing.
#include "editors/lane_events.h"

void OpenGraphicEditorAtEvent(const TrackEvent*, int16_t, int32_t) {}
