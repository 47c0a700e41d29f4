// What the song model asks of the tracks window: event summaries and redraw.
#pragma once

// Builds the current track's event summary into its summary handle.
void BuildTrackEventSummary();
// Clears and rebuilds every track's event summary.
void RebuildAllTrackSummaries();
// Marks the tracks window for redraw.
void InvalidateTracksWindow();
