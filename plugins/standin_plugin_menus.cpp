// STAND-IN(plugins): no plug-in host exists yet: no plug-in menu or editor
// window, an empty Plug-Ins window.
#include "plugins/plugin_menus.h"

// Answers each plug-in menu, editor and list call with a fixed result: the bool functions return
// false, so a caller that tests them carries on as if nothing was handled or found.
bool HandlePluginMenuCommand(UINT) { return false; }
void UpdatePluginMenuStates() {}
void UpdatePluginMenuItems() {}
void ShowPluginWindowForItem(int16_t, int16_t) {}
PluginWindowPlacement* FindPluginWindowPlacement(const TbPort*, void** instance) {
  // Cleared as well, so that a caller reading it after the null result finds no stale instance.
  if (instance != nullptr) *instance = nullptr;
  return nullptr;
}
void DrawPluginEditor(void*) {}
void ClickPluginEditor(void*, Point) {}
void ClosePluginEditor(void*) {}
bool GetPluginListEntryFlags(void*, uint32_t*) { return false; }
void DestroyPluginEditorWindow(PluginWindowPlacement*) {}
bool HandlePluginEditorMessage(HWND, UINT, WPARAM, LPARAM) { return false; }
bool HandlePluginListNotify(const NMHDR*, LRESULT*) { return false; }
void PlacePluginList() {}
void DrawPluginsWindow(int16_t) {}
int16_t ClickPluginsWindow() { return 1; }
void FocusPluginsSearchField() {}
bool GetPluginEditorRect(const TbPort*, Rect*) { return false; }
