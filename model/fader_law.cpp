// The fader law's inverse and the channel volume that goes through it.
#include "model/fader_law.h"

#include "model/output_channel.h"

int16_t GainToFaderPosition(uint16_t gain) {
  if (gain == 0) return 0;
  return int16_t(std::lower_bound(gFaderLawTable.begin(), gFaderLawTable.end(), gain) - gFaderLawTable.begin());
}

void SetChannelVolume(OutputChannel* channel, int32_t volume) {
  SetOutputVolume(channel, int16_t(volume));
  channel->gain = gFaderLawTable[size_t(std::clamp(volume, 0, 127))];
}
