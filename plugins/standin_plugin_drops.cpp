// STAND-IN(plugins): the Plug-Ins window starts no drag of its rows yet, so
// no plug-in arrives here; what the dropped bytes name is that drag's to
// decide (InsertDroppedPlugin then places the plug-in).
#include "plugins/plugin_service.h"

void DropPluginData(int16_t, int16_t, const uint8_t*, int32_t) {}
