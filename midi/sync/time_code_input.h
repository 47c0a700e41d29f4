// Chasing an outside time code: MIDI time code (quarter frames and full
// frames) read from the sync input, and the positions that other leading
// sources report (an audio device's samples, a movie's time), turned into
// the owed or early ticks that the synced timer mode consumes. The filter
// runs on the input dispatcher thread and the followers on the timer
// thread; what they share is each a single atomic store.
#pragma once
#include <atomic>
#include <cstdint>

#include "midi/clock/midi_packet.h"
#include "midi/clock/time_base_smpte.h"

// MTC flags.
constexpr uint8_t kMtcExpectQuarterFrame = 0x01;
constexpr uint8_t kMtcInSysex = 0x02;
constexpr uint8_t kMtcLockLost = 0x04;
constexpr uint8_t kMtcFullTime = 0x08;

// A chase step further than this from the engine is a jump.
constexpr int32_t kMtcJumpSubframes = 39;

// The state of the time code being received.
extern std::atomic<uint8_t> gMtcFlags;
extern std::atomic<int32_t> gMtcPosition;  // subframes from tick 1; 0 none
extern std::atomic<int32_t> gMtcLastPosition;
extern SmpteTime gMtcReceivedTime;  // the last whole time the quarter frames gave
// Jumps of the time code are believed after this many chase steps in a row;
// the reload value comes from the sync setup.
extern std::atomic<int32_t> gMtcJumpTolerance;
extern int32_t gMtcJumpToleranceReload;
extern std::atomic<int32_t> gMtcJumpCount;

// The sync input's time-code handler: true when bytes remain for the normal
// input path.
bool MtcInputFilter(const MidiPacket* packet);
// Starts following: the tolerance from the setup, the counters cleared, the
// clock running and waiting for the source.
void MtcStartFollowing();
// A position (subframes from tick 1) of the leading source against the
// engine's elapsed time.
void MtcChaseStep(int32_t position);
// A position in milliseconds (32.32) of a leading source that reports time
// rather than time code; window is the follower's tolerance in ms.
void FollowExternalPosition(int64_t position, int32_t window, bool adjustMovie);
// The count-in's length in milliseconds (32.32): a leading source's time
// runs through it before the song's start.
int64_t CountInMilliseconds();
// The follower of a sync movie, installed as the clock's sync tick handler:
// stops play (error 47) when the user-interface thread has not run for 10
// seconds, else follows the movie's time once it is past the start.
void MovieSyncHandler();
// The followers of the audio device's clock (gAudioClock), installed as the
// clock's sync tick handler in audio sync. The start handler holds the
// engine, starts the drivers with a clock and hands over to the sync
// handler, which follows the device's position from the start on (after
// the count-in).
void AudioClockStartHandler();
void AudioClockSyncHandler();
// Forgets everything received (a new start).
void ResetTimeCodeInput();
