// STAND-IN(app): the program shell's defaults until start-up fills gProgram.
// Nothing is running yet that QuitProgram would have to stop or save, so it
// only asks the main loop to end and, with its flag, ends the process. No
// frame window exists yet (tests may name one), and without its
// accelerators, floating windows and dialogs a message is only translated
// and dispatched, and a key meets no shortcut. Without the program's opener
// no file is opened.
#include "core/standin_app.h"

#include <cstdlib>

#include "core/hook_slots.h"
#include "core/ui_hooks.h"
#include "platform/win/manager/message.h"

namespace {

void ExitProcess(int exitCode) { std::exit(exitCode); }
ProcessExitRoutine gExitRoutine = ExitProcess;

void QuitProgramStandIn(uint8_t endProcess) {
  gQuitRequested = 1;
  if (endProcess) gExitRoutine(1);
}

HWND gStandInFrame = 0;

HWND GetFrameWindowStandIn() { return gStandInFrame; }

void TranslateAndDispatchMessageStandIn(MSG* message) {
  TranslateMessage(message);
  DispatchMessage(message);
}

FileOpenResult OpenOrDeferFileStandIn(const FileSpec*, int32_t, int32_t) { return FileOpenResult::kNotOpened; }

// Before start-up there are no input destinations to size.
void ReallocateMidiInputBufferStandIn() {}

// Without the shell there is no File menu whose command could run.
void DoFileMenuCommandStandIn(int16_t) {}

// Without the menu bar no shortcut exists.
HACCEL GetMainAcceleratorsStandIn() { return 0; }

constexpr auto kProgramSlots = [](auto&& slot) {
  slot("QuitProgram", &ProgramHooks::QuitProgram, QuitProgramStandIn);
  slot("GetFrameWindow", &ProgramHooks::GetFrameWindow, GetFrameWindowStandIn);
  slot("TranslateAndDispatchMessage", &ProgramHooks::TranslateAndDispatchMessage, TranslateAndDispatchMessageStandIn);
  slot("OpenOrDeferFile", &ProgramHooks::OpenOrDeferFile, OpenOrDeferFileStandIn);
  slot("ReallocateMidiInputBuffer", &ProgramHooks::ReallocateMidiInputBuffer, ReallocateMidiInputBufferStandIn);
  slot("DoFileMenuCommand", &ProgramHooks::DoFileMenuCommand, DoFileMenuCommandStandIn);
  slot("GetMainAccelerators", &ProgramHooks::GetMainAccelerators, GetMainAcceleratorsStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(ProgramHooks, gProgram, kProgramSlots);

void SetProcessExitRoutine(ProcessExitRoutine routine) { gExitRoutine = routine ? routine : ExitProcess; }

void SetStandInFrameWindow(HWND frame) { gStandInFrame = frame; }
