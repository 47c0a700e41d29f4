// STAND-IN(app): what tests use of the program shell's defaults.
#pragma once

// The routine that ends the process (std::exit by default); tests replace it.
using ProcessExitRoutine = void (*)(int exitCode);
void SetProcessExitRoutine(ProcessExitRoutine routine);
