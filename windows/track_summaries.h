// The tracks window's event summaries: what it draws of each track's events.
// No tracks window exists in this build, so nothing draws from a summary and
// none is built.
#pragma once

// Builds the current track's event summary into its summary handle.
void BuildTrackEventSummary();
// Clears and rebuilds every track's event summary.
void RebuildAllTrackSummaries();
