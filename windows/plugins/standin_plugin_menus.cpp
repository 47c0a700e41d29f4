// STAND-IN(plugins): the plug-in manager comes later: no menu-bar plug-in
// menu or editor window, and an empty Plug-Ins window that draws its
// background.
#include "ui/colour_resources.h"
#include "windows/plugins/plugin_menus.h"

bool HandlePluginMenuCommand(UINT) { return false; }
void HandlePluginMenuChoice(int16_t) {}
uint32_t GetPluginCategoryBits() { return 0; }
void RefreshPluginList() {}
void UpdatePluginMenuStates() {}
void UpdatePluginMenuItems() {}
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
bool HandlePluginListNotify(const NMHDR*, LRESULT*) { return false; }
void PlacePluginList() {}
void DrawPluginsWindow(int16_t) { DrawEmptyWindow(); }
int16_t ClickPluginsWindow() { return 1; }
void FocusPluginsSearchField() {}
bool GetPluginEditorRect(const TbPort*, Rect*) { return false; }
