// Puts the MIDI engine behind the record through which the song model and
// the document layer reach it (gPlayEngine, model/midi_hooks.h). The program
// calls it at start-up, before any thread of the engine runs; so do the
// tests and benchmarks that drive the real engine.
#pragma once

void InstallPlayEngineHooks();
