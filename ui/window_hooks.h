// What window creation needs of subsystems that come after it: the window
// procedures of document and floating windows, drop targets and the plug-in
// host. Their owners fill these records at start-up; until then the
// defaults answer (ui/standin_app.cpp,
// ui/standin_windows.cpp, ui/standin_plugins.cpp).
#pragma once
#include <cstdint>
#include <string>

#include "platform/draw/port.h"
#include "platform/win/manager/win_types.h"

// A floating window's procedure: non-zero when it handled the message.
using FloatingDialogProc = LRESULT (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

struct WindowProcedureHooks {
  // The procedure of the document window class (gChildClassName).
  WNDPROC DocumentWindowProc;
  // The procedure of every floating window; its WM_INITDIALOG receives the
  // FloatingCreationData (ui/window_creation.h) in lParam.
  FloatingDialogProc FloatingWindowProc;
  // The message handling of the document windows, which the frame and the
  // floating windows share for keys, wheels, extra buttons and activation;
  // with takeDefault false a message it does not handle answers 0 instead
  // of going to DefWindowProc.
  LRESULT (*ChildWindowMessage)(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool takeDefault);
  // True while a window of the kind redraws itself as it scrolls with
  // playback, so that its drawing is not flushed after each step.
  bool (*IsSmoothScrollingEditor)(int16_t kind);
};
extern WindowProcedureHooks gWindowProcedures;

struct DropTargetHooks {
  // Registers a drop target for the window; null when none was registered.
  void* (*RegisterDropTarget)(HWND window);
  // True while a drag is over one of the program's windows.
  bool (*IsDragOverProgram)();
};
extern DropTargetHooks gDropTargets;

struct PluginWindowHooks {
  // Makes the plug-in list control inside the Plug-Ins window.
  void (*CreatePluginList)(HWND window);
  // True while a plug-in instance is being released.
  bool (*IsReleasingPluginInstance)();
  // The placeholder the Plug-Ins window's search field shows while empty.
  std::string (*PluginSearchPlaceholder)();
};
extern PluginWindowHooks gPluginWindows;
