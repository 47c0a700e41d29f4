// What the transport asks of the generator, the arpeggiator streams and the
// remote control when play starts and stops.
#pragma once
#include <atomic>
#include <cstdint>

// Set while arpeggiator input streams run; the clock steps them, and their
// clock keeps the timer on.
extern std::atomic<uint8_t> gInputStreamsActive;
// Set while the generator runs an operation (the song chain waits).
extern uint8_t gGeneratorBusy;

void GeneratorPlayStarts();
void GeneratorPlayEnds();
void StopInputStreams();
void RemoteControlStopHook();
