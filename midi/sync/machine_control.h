// MIDI Machine Control: the commands that drive a tape deck or another
// machine that follows the song (sync mode "Machine Control"). Each message
// is built whole in one buffer and sent as one SysEx to the machine-control
// port; messages keep the setup's minimum gap between them. User-interface
// thread only.
#pragma once
#include <cstdint>

constexpr int32_t kMmcBufferSize = 64;
constexpr uint8_t kMmcAllDevices = 127;

// Settings of the sync setup: the machine's device id (0..127, 127 all),
// the minimum gap between messages (ms), the pre-roll of a locate (frames),
// whether play and stop also set the punch points, and the port index of
// the machine-control output.
extern uint8_t gMmcDeviceId;
extern int32_t gMmcMinimumGap;
extern int32_t gMmcPreRollFrames;
extern bool gMmcPunchOption;
extern int32_t gMmcPort;

// The message being built; bytes beyond 64 are ignored.
void MmcAppend(uint8_t byte);
// Sends the message built and starts the next one.
void MmcSend();
// Appends the tick's time code: hours with the rate code, minutes, seconds,
// frames and 0; for a locate less the pre-roll (not below 0).
void MmcTimeBytes(bool locate, int32_t tick);
void MmcReset();
void MmcInit();
void MmcLocate(int32_t tick);
void MmcPlay(int32_t tick);
// Sets the punch-in and punch-out points; both 0 clears them.
void MmcSetPunch(int32_t in, int32_t out);
void MmcRecord(bool on);
void MmcStop();
// While recording: the record strobe follows the punch window.
void MmcUpdatePunch();
// True while the machine records.
bool MmcRecording();
