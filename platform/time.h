// Every clock of the program: platform ticks (1/60 s), milliseconds,
// microseconds and sleeps. Tests switch to a virtual clock that only moves
// when they advance it; sleeps on the virtual clock wait until a test (or
// another thread) has advanced it far enough.
#pragma once
#include <cstdint>

uint32_t TbTicks();                            // 1/60 s since start
void TbDelayTicks(uint32_t ticks, uint32_t* endTicks);

uint64_t TimeMicroseconds();                   // monotonic
uint32_t TimeMilliseconds();                   // monotonic, wraps like a Win32 tick count
// The real monotonic clock, never the virtual one, and free of locks: the
// bound of a wait on a real-time thread.
uint64_t TimeRealMicroseconds();
// The performance counter in nanoseconds: monotonic, free of locks (real-
// time threads time their work with it), and on the virtual clock its time.
uint64_t TimePerformanceNanoseconds();
void TimeSleepMilliseconds(uint32_t ms);

void TimeUseVirtualClock(bool on);             // the virtual clock starts at 0
bool TimeVirtualClockActive();
void TimeAdvanceVirtual(uint64_t microseconds);
// How many threads sleep on the virtual clock now: a test waits for its
// sleeper to be parked instead of sleeping itself.
uint32_t TimeVirtualSleepers();
// How many sleeps on the virtual clock have begun so far: a sleeper counted
// now is told apart from one that has woken and begun its next sleep.
uint64_t TimeVirtualSleepsBegun();
