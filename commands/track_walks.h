// The walk the range commands of the Options menu share: a command's step
// runs on each selected track that has events, then on the tracks of the
// sections that the track's subsection events play inside the edit range
// (with the range in that section's own ticks). gWalkAbort stops it.
#pragma once

using TrackStep = void (*)(void* data);

void ForEachSelectedTrackDeep(TrackStep step, void* data);
