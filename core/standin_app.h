// STAND-IN(app): what tests use of the program shell's defaults.
#pragma once
#include "platform/win/manager/win_types.h"

// The routine that ends the process (std::exit by default); tests replace it.
using ProcessExitRoutine = void (*)(int exitCode);
void SetProcessExitRoutine(ProcessExitRoutine routine);

// The window the stand-in GetFrameWindow answers (0: none, as before the
// frame exists); tests make a frame-like window and point it here.
void SetStandInFrameWindow(HWND frame);
