// The generator window as the code below it reaches it: the window lives
// above the editors that change what it shows, so they reach it through
// this record, which the window fills at start-up (until then the stand-in
// in generators/standin_windows.cpp answers).
#pragma once
#include <cstdint>

struct GeneratorWindowCalls {
  // Refreshes the generator window's controls from the working settings
  // and the current track.
  void (*UpdateGeneratorControls)();
};
extern GeneratorWindowCalls gGeneratorWindowCalls;

inline void UpdateGeneratorControls() { gGeneratorWindowCalls.UpdateGeneratorControls(); }
