// No generator runs in this build, so no state is attached to a track.
#include "generators/generator_services.h"

void ResetTrackGenerator(Handle) {}
