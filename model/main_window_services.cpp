// No tracks window exists in this build: nothing draws from event summaries
// and nothing needs redrawing.
#include "model/main_window_services.h"

void BuildTrackEventSummary() {}
void RebuildAllTrackSummaries() {}
void InvalidateTracksWindow() {}
