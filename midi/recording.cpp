// Recording is not built yet: a record request starts no pass.
#include "midi/recording.h"

std::atomic<uint8_t> gRecording{0};

void StartRecordingRoutine() {}
