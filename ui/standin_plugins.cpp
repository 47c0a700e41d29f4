// STAND-IN(plugins): no plug-in is hosted until the plug-in host fills
// gPluginWindows: the Plug-Ins window stays without its list and no
// instance is ever being released; the search field's placeholder counts
// no plug-ins.
#include "core/hook_slots.h"
#include "ui/window_hooks.h"

namespace {

void CreatePluginListStandIn(HWND) {}
bool IsReleasingPluginInstanceStandIn() { return false; }
std::string PluginSearchPlaceholderStandIn() { return "Search 0 Plugins"; }

constexpr auto kPluginWindowsSlots = [](auto&& slot) {
  slot("CreatePluginList", &PluginWindowHooks::CreatePluginList, CreatePluginListStandIn);
  slot("IsReleasingPluginInstance", &PluginWindowHooks::IsReleasingPluginInstance, IsReleasingPluginInstanceStandIn);
  slot("PluginSearchPlaceholder", &PluginWindowHooks::PluginSearchPlaceholder, PluginSearchPlaceholderStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(PluginWindowHooks, gPluginWindows, kPluginWindowsSlots);
