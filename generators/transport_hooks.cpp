// No generator, arpeggiator streams or remote control run in this build:
// play start and stop have nothing to tell them.
#include "generators/transport_hooks.h"

std::atomic<uint8_t> gInputStreamsActive{0};
uint8_t gGeneratorBusy = 0;

void GeneratorPlayStarts() {}
void GeneratorPlayEnds() {}
void StopInputStreams() { gInputStreamsActive.store(0); }
void RemoteControlStopHook() {}
