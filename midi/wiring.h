// The MIDI layer's wiring: every slot it fills in the records of the layers
// below it.
#pragma once

// Fills the song model's record of the play engine (gPlayEngine) with the
// MIDI layer's routines. Start-up calls it before anything plays; tests and
// benchmarks that play call it in their set-up.
void WireMidi();
