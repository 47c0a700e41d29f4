// The engine thread's rendering context, read by plug-in callbacks.
#include "plugins/plugin_chain.h"

thread_local AudioChannelNode* gEngineContext = nullptr;
thread_local const EngineBlockContext* gEngineBlock = nullptr;
