// No tracks window exists in this build: nothing draws from event summaries.
#include "windows/track_summaries.h"

void BuildTrackEventSummary() {}
void RebuildAllTrackSummaries() {}
