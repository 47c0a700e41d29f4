// STAND-IN(host callback): the host callback and its time information are
// built beside the instance; until they join it a plug-in's calls to the
// host are not answered and the time information is that of a stopped
// song at its start, in 4/4 at 120 BPM.
#include "plugins/vst2_host.h"

VstTimeInfo gSharedTimeInfo = {};

intptr_t HostCallbackVst2(AEffect*, int32_t, int32_t, intptr_t, void*, float) { return 0; }

const VstTimeInfo* GetPluginTimeInfo(int32_t, PluginInstance*) {
  static const VstTimeInfo stopped = [] {
    VstTimeInfo time{};
    time.tempo = 120.0;
    time.timeSigNumerator = 4;
    time.timeSigDenominator = 4;
    return time;
  }();
  return &stopped;
}
