// STAND-IN(audio): the mixing graph is not built yet: no node is the clock
// node.
#include "audio/engine_graph.h"

AudioChannelNode* gClockNode = nullptr;
