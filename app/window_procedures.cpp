#include "app/window_procedures.h"

#include "app/menu_commands.h"
#include "platform/win/message.h"
#include "ui/window_hooks.h"

TbPort* gLastActivatedPort = nullptr;
uint8_t gForegroundChangePending = 0;
uint8_t gActivationOptions = 0;

LRESULT ChildWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ChildWindowMessage(window, message, wParam, lParam, true);
}
LRESULT ChildWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool takeDefault) {
  return takeDefault ? DefWindowProc(window, message, wParam, lParam) : 0;
}
LRESULT FloatingWindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
void InstallWindowProcedures() {}
OSErr OnWindowActivate(TbPort*) { return kErrNotHandled; }
OSErr OnWindowDeactivate(TbPort*) { return kErrNotHandled; }
int16_t WindowKindOfPort(const TbPort*) { return 0; }
void CloseWindowKind(HWND, bool) {}
bool HasOwnPainting(int16_t) { return false; }
HWND NextPortWindow(HWND) { return 0; }
TbPort* FindNextPortWindow(TbPort*) { return nullptr; }
OSErr FindMenuItemById(HMENU, UINT, HMENU*, int16_t*, int16_t*) { return kErrParam; }
