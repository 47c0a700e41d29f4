// Recording as the transport sees it: whether a recording pass runs and the
// routine that starts one. Recording itself comes later; until then a record
// request starts nothing and its end procedure returns the transport to
// rest.
#pragma once
#include <atomic>
#include <cstdint>

// Set while a recording pass runs; the clock clears it when play stops.
extern std::atomic<uint8_t> gRecording;

// The transport's start routine of a record request.
void StartRecordingRoutine();
