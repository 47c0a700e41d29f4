// STAND-IN(audio): the driver record's operations are not built yet: a
// driver tells no block length.
#include "audio/engine_graph.h"

int32_t DriverBlockFrames(AudioDriverOps*) { return 0; }
