// STAND-IN(plugins): plug-in editor windows come later: no editor opens,
// and the Windows menu lists none. No category is kept out of arming its
// track when its instrument is inserted.
#include "windows/plugins/plugin_menus.h"

uint32_t GetPluginCategoryBits() { return 0; }
void RebuildPluginWindowMenuItems() {}
void ShowPluginWindowForItem(int16_t, int16_t) {}
PluginWindowPlacement* FindPluginWindowPlacement(const TbPort*, void** instance) {
  if (instance != nullptr) *instance = nullptr;
  return nullptr;
}
int16_t GetPluginEditorIndex(const TbPort*) { return -1; }
void DrawPluginEditor(void*) {}
void ClickPluginEditor(void*, Point) {}
void OpenPluginEditorWindow(void*) {}
void ShowPluginEditor(void*, bool) {}
void DestroyPluginEditorWindow(PluginWindowPlacement*) {}
bool HandlePluginEditorMessage(HWND, UINT, WPARAM, LPARAM) { return false; }
bool GetPluginEditorRect(const TbPort*, Rect*) { return false; }
