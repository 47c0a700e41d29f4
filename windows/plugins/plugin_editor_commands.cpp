// The user's requests to see a plug-in's own editor: from the effects
// window, the insert menu, and the host when a rack takes the instance
// back. The editor windows themselves are the plug-in host's.
#include <cstdio>
#include <string>

#include "platform/status.h"
#include "plugins/plugin_editor_windows.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_screen_hooks.h"
#include "windows/plugins/plugin_menus.h"
#include "windows/plugins/plugin_notices.h"

void OpenPluginEditorWindow(void* instance) { ShowPluginEditor(instance, true); }

void ShowPluginEditor(void* opaque, bool show) {
  auto* instance = static_cast<PluginInstance*>(opaque);
  if (instance == nullptr) return;
  if (!show) return HidePluginEditorWindow(instance);
  // A failed opening already named the plug-in; without a display the
  // user is told that no editor can show rather than seeing nothing.
  if (ShowPluginEditor(instance) != kErrLayerNotStarted) return;
  const std::string name = PluginEditorName(instance);
  char text[200];
  std::snprintf(text, sizeof text, "The editor of \"%s\" cannot open: the program runs without a display.",
                name.c_str());
  ShowPluginWarning(text, PluginWarning::kError);
}
