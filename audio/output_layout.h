// Whether an output's channel layout fits the audio device it plays to.
#pragma once

#include "model/output_channel.h"

// False when the output's channels do not fit its audio device.
bool OutputLayoutFitsDevice(const OutputChannel* output);
