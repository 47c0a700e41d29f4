// The stand-ins for what a pane header shows from parts not built yet.
#include "editors/pane_header_sources.h"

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

// STAND-IN(mixer): the mixer keeps no mute or solo flag of its channels
// yet; a channel's pane shows both off.
void GetMixerChannelToggles(const OutputChannel*, bool* mute, bool* solo) {
  *mute = false;
  *solo = false;
}
