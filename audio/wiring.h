// Fills the engine's hook record of the song model with the engine's
// routines; called once at start-up.
#pragma once

void WireAudioEngine();
