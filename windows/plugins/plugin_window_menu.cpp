// The Windows menu's list of plug-in editor windows, rebuilt from the
// editor windows' own list whenever a window is made or goes.
#include <string>

#include "core/pascal_strings.h"
#include "platform/status.h"
#include "platform/win/manager/menu.h"
#include "plugins/plugin_editor_windows.h"
#include "ui/toolkit/menu_helpers.h"
#include "windows/plugins/plugin_menus.h"

void RebuildPluginWindowMenuItems(HMENU windowsMenu) {
  if (windowsMenu == 0 || !TakePluginWindowsChanged()) return;
  DeleteMenuItemsFrom(windowsMenu, int16_t(kFirstEditorWindowItem - 1));
  for (int32_t index = 0; index < PluginEditorWindowCount(); ++index) {
    const std::string title = PluginEditorName(PluginEditorWindowAt(index)->instance);
    // An id of 0 takes the next free command id.
    AppendMenuPString(windowsMenu, CStringToPascal(title.c_str()), 0);
  }
}

OSErr SelectPluginWindowMenuItem(int16_t item, const PluginWindowPlacement** record) {
  if (record != nullptr) *record = nullptr;
  const PluginWindowPlacement* placement = PluginEditorWindowAt(item - kFirstEditorWindowItem);
  if (placement == nullptr) return kErrParam;
  if (record != nullptr) *record = placement;
  return ShowPluginEditor(placement->instance);
}

void ShowPluginWindowForItem(int16_t item, int16_t) { SelectPluginWindowMenuItem(item, nullptr); }
