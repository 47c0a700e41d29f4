// Notes held by the input destinations' thru paths (sustained by a pedal or
// echoed), which a panic must release.
#pragma once

// Releases the held notes of every input destination.
void ReleaseAllHeldNotes();
