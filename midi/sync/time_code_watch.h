// The watch over incoming time code while the song follows it: the song
// stops when the time code stops arriving for longer than the sync setup's
// drop-out time, and a time code arriving at another frame rate than the
// one the song is set to receive is noticed once per chase. Run from the
// user-interface thread's idle pass; it reads what the sync input's
// handler stores and asks the transport to stop through its request word.
#pragma once
#include <cstdint>

// The sync setup's switches of the watch.
extern uint8_t gTimeCodeWatchOptions;
constexpr uint8_t kTimeCodeWatchOn = 0x01;         // stop when the time code stops
constexpr uint8_t kTimeCodeWarnOfRate = 0x02;      // tell when its rate is not the expected one
// Platform ticks without a new time-code value before the song stops; a
// smaller setting counts as the least.
extern int32_t gSyncDropOutTicks;
constexpr int32_t kLeastSyncDropOutTicks = 15;

// What one pass of the watch found.
enum class TimeCodeWatchEvent : uint8_t {
  kNone,
  kRateMismatch,  // once per chase, every 256th pass, with the warning switch on
  kLost,          // the song was asked to stop
};

// Whether the song follows incoming time code now: the clock follows an
// outside source in time-code sync, runs, and has received time code.
bool ChasingTimeCode();
// One pass at the platform tick `now`. Outside a chase (or with the watch
// off) nothing is watched and the next chase starts afresh. *incomingRate
// receives the rate code (0 24, 1 25, 2 29.97 drop, 3 30) of a mismatch.
TimeCodeWatchEvent WatchIncomingTimeCode(uint32_t now, int16_t* incomingRate);
// Asks the transport to stop and forgets the position received, so that a
// time code arriving later starts a chase of its own.
void StopForLostTimeCode();
