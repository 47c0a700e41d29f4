// Start-up and shutdown of the program. So far: the quit routine that every
// orderly end passes through.
#pragma once
#include <cstdint>

// Once set, the main loop ends and the frame ignores most work.
extern uint8_t gQuitRequested;

// Stops and saves everything; with endProcess set it ends the process with
// exit code 1.
void QuitProgram(uint8_t endProcess);

// The routine that ends the process (std::exit by default). Tests replace it
// so that the fatal paths run without ending the test process.
using ProcessExitRoutine = void (*)(int exitCode);
void SetProcessExitRoutine(ProcessExitRoutine routine);
