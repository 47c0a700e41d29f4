// No soft-synth ports exist in this build, so none names a track index.
#include "model/plugin_services.h"

void ShiftSynthPortTrackIndexes(int32_t) {}
