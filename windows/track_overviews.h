// What the bars area of the Tracks window shows of each track's content:
// the summary view (a span per event, coloured by kind) for rows below 15
// pixels, the miniature notes above, and the regions of audio tracks. Each
// draws the current track's row. The summaries themselves are built through
// gWindows.BuildTrackEventSummary. User-interface thread only.
#pragma once
#include <cstdint>

void DrawTrackOverviewSummary();
void DrawTrackOverviewNotes();
void DrawAudioRegions();
