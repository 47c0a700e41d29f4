// STAND-IN(plugins): editor windows have no program window record of their
// own. No category is kept out of arming its
// track when its instrument is inserted.
#include "windows/plugins/plugin_menus.h"

uint32_t GetPluginCategoryBits() { return 0; }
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
