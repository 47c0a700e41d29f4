// STAND-IN(plugins): no plug-in is hosted until the plug-in host fills
// gPluginWindows: the Plug-Ins window stays without its list and no
// instance is ever being released.
#include "ui/window_hooks.h"

namespace {

void CreatePluginListStandIn(HWND) {}
bool IsReleasingPluginInstanceStandIn() { return false; }

}  // namespace

PluginWindowHooks gPluginWindows = {CreatePluginListStandIn, IsReleasingPluginInstanceStandIn};
