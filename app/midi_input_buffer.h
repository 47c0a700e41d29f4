// The program's MIDI input destinations, sized by the preferences' MIDI
// input buffer setting: built once the inputs are open and again whenever
// the inputs or the size change.
#pragma once

// Builds the destinations for the open inputs with the present buffer size
// and passes the preferences' thru options on to them; a failure for want
// of memory is reported and the old destinations stay.
void ReallocateMidiInputBuffer();
