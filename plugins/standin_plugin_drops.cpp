// STAND-IN(plugins): with no plug-in host a dropped plug-in is not inserted.
#include "plugins/plugin_service.h"

void DropPluginData(int16_t, int16_t, const uint8_t*, int32_t) {}
