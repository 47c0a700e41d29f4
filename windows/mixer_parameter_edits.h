// A plug-in parameter moved while the song records lands as new points in
// its owner's automation; the points the parameter held over the time the
// move covered are replaced by them, not left between them. While the move
// goes on, the parameter's points ahead of it are switched off (the flag
// the engine skips), so the old automation does not pull the parameter
// back; when the move ends they are switched on again.
// User-interface thread only.
#pragma once

// Called before each recorded change of the pending edit (its owner, time
// and parameter already in gPendingParameterEdit): the parameter's points
// inside the time recorded so far that were switched off go, and its
// points from the change's time on are switched off. The edit stays
// pending.
void WritePendingAutomationRange();
// The edit ends: what the last change left inside the recorded time goes,
// every point the edit switched off is switched on again, and the edit is
// forgotten.
void FlushParameterEditRecording();
// The edit is dropped without replacing anything: the points it switched
// off are switched on again and the edit is forgotten.
void ResetParameterEditRecording();
