// No input stream exists in this build: stepping and priming find nothing
// to act on.
#include "audio/input_streams.h"

void StepSourceStreams() {}
void ResyncSourceStreams(int32_t) {}
