// Nothing is running yet that QuitProgram would have to stop or save, so it
// only asks the main loop to end and, with its flag, ends the process.
#include "app/startup.h"

#include <cstdlib>

uint8_t gQuitRequested = 0;

namespace {
void ExitProcess(int exitCode) { std::exit(exitCode); }
ProcessExitRoutine gExitRoutine = ExitProcess;
}  // namespace

void SetProcessExitRoutine(ProcessExitRoutine routine) { gExitRoutine = routine ? routine : ExitProcess; }

void QuitProgram(uint8_t endProcess) {
  gQuitRequested = 1;
  if (endProcess) gExitRoutine(1);
}
