// The thru paths of the input destinations hold no notes in this build (live
// input is only queued), so there is nothing to release.
#include "midi/held_notes.h"

void ReleaseAllHeldNotes() {}
