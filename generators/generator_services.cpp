// No generator runs in this build, so no state is attached to a track and
// no track is generated.
#include "generators/generator_services.h"

void ResetTrackGenerator(Handle) {}
void ConfirmGeneratorTrackChange() {}
