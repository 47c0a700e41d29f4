// STAND-IN(plugins): editor windows have no program window record of their
// own.
#include "windows/plugins/plugin_menus.h"

PluginWindowPlacement* FindPluginWindowPlacement(const TbPort*, void** instance) {
  if (instance != nullptr) *instance = nullptr;
  return nullptr;
}
int16_t GetPluginEditorIndex(const TbPort*) { return -1; }
void DrawPluginEditor(void*) {}
void ClickPluginEditor(void*, Point) {}
void DestroyPluginEditorWindow(PluginWindowPlacement*) {}
bool HandlePluginEditorMessage(HWND, UINT, WPARAM, LPARAM) { return false; }
bool GetPluginEditorRect(const TbPort*, Rect*) { return false; }
