// Start and stop of the Toolbox-style services. Every Tb service called
// before TbLayerInit (or after TbLayerTerm) answers kErrLayerNotStarted.
#pragma once
#include <cstdint>

#include "platform/status.h"

OSErr TbLayerInit(uint32_t flags);
void TbLayerTerm();
bool TbLayerStarted();

