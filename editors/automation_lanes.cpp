// The graphic editor's automation lanes.
#include "editors/automation_lanes.h"

// STAND-IN(automation lanes): no lane automates an effect parameter yet, so
// an EFX lane names no effect and no parameter; its heading is "EFX".
StringPtr GetSlotEffectName(int16_t, StringPtr out) {
  out[0] = 0;
  return out;
}
StringPtr GetEffectParameterName(int16_t, StringPtr out) {
  out[0] = 0;
  return out;
}
