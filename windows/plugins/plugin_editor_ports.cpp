// A plug-in's editor opens into an X11 window of its own (the host's
// placement records), never into one of the program's windows: no program
// port is an editor's, so the window code's questions about a port answer
// "no editor here" and the editor draws and takes presses itself. A
// placement's window is destroyed through the host's own records.
#include "plugins/plugin_editor_windows.h"
#include "windows/plugins/plugin_menus.h"

PluginWindowPlacement* FindPluginWindowPlacement(const TbPort*, void** instance) {
  if (instance != nullptr) *instance = nullptr;
  return nullptr;
}
int16_t GetPluginEditorIndex(const TbPort*) { return -1; }
void DrawPluginEditor(void*) {}
void ClickPluginEditor(void*, Point) {}
void DestroyPluginEditorWindow(PluginWindowPlacement* placement) {
  if (placement != nullptr && placement->instance != nullptr) ClosePluginWindowRecord(placement->instance, false);
}
bool HandlePluginEditorMessage(HWND, UINT, WPARAM, LPARAM) { return false; }
bool GetPluginEditorRect(const TbPort*, Rect*) { return false; }
