// The graphic editor's automation lanes: what a pane's EFX lane automates,
// named in its header.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The name of the effect whose parameter the pane's EFX lane automates;
// empty when there is none. Returns out.
StringPtr GetSlotEffectName(int16_t slot, StringPtr out);
// The name of the parameter the pane's EFX lane automates; empty when there
// is none. Returns out.
StringPtr GetEffectParameterName(int16_t slot, StringPtr out);
