// STAND-IN(windows, the track overviews): rows show no content along the
// bars yet; the bars area stays its background colour.
#include "windows/track_overviews.h"

void DrawTrackOverviewSummary() {}
void DrawTrackOverviewNotes() {}
void DrawAudioRegions() {}
