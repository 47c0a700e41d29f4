// Emptying the document before another is read or made.
#pragma once

// Waits for the audio engine, disposes every section (slot 0 is left with
// one default track), frees every output channel's blocks and the header's
// remote-control, opaque B, missing-file and soft-synth port blocks, turns
// the real-time arpeggiator off and purges the audio file table.
void ClearDocument();
