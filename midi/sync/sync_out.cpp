// The sync output's start sequence: the song position, Start or Continue,
// and the first MIDI clock on the grid of the position the slave was sent
// to (the start itself when it lies on a sixteenth, with song position
// pointers; without them the slave starts from its top on the next whole
// note, at once when play starts on one).
#include "midi/sync/sync_out.h"

#include "midi/clock/midi_clock.h"
#include "midi/clock/midi_packet.h"
#include "model/midi_bytes.h"
#include "model/resolution.h"

uint8_t gSendSongPosition = 0;
std::atomic<int32_t> gSppValue{0};

namespace {

constexpr int32_t kClockHeldUntilPlay = 127;
constexpr int32_t kSixteenthsPerWholeNote = 16;


void SendSync(uint8_t length, uint8_t b0, uint8_t b1, uint8_t b2) {
  MidiPacket packet = {kPacketFromProgram, length, 0, {b0, b1, b2}};
  gSyncSend.load()(&packet, 0);
}

void SendSyncByte(uint8_t status) { SendSync(kMidiPacketHeaderSize + 1, status, 0, 0); }

// Only a position other than the top is sent: Start says the top.
void SendSongPosition() {
  if (gSendSongPosition && gSppValue != 0) {
    SendSync(kMidiPacketHeaderSize + 3, kSongPositionByte, uint8_t(gSppValue & 0x7F), uint8_t((gSppValue >> 7) & 0x7F));
  }
}

// Start says the top, Continue the song position sent.
void SendStartOrContinueByte() { SendSyncByte(gSppValue == 0 ? kStartByte : kContinueByte); }

// The timer counts down at the start of a step, before the step's tick
// plays, and play begins in a step that has already played the start tick:
// a clock `ticks` after the start tick is `ticks + 1` countdown steps away.
// So every clock goes out at the start of the step after the tick it marks,
// the first one included, and all keep the same grid.
int32_t CountdownForClockIn(int32_t ticks) { return ticks + 1; }

}  // namespace

void SetSongPositionForStart(int32_t sixteenths, int32_t ticksPast) {
  const int32_t perSixteenth = gClocksPerSixteenth;
  int32_t ticksToClock = 0;
  if (!gSendSongPosition) {
    // The slave starts from its own top: its first clock waits for the next
    // whole note, and comes at once when play starts on one.
    const int32_t intoWholeNote = (sixteenths % kSixteenthsPerWholeNote) * perSixteenth + ticksPast;
    ticksToClock = intoWholeNote == 0 ? 0 : kSixteenthsPerWholeNote * perSixteenth - intoWholeNote;
    gSppValue = 0;
  } else {
    // A song position names a sixteenth: between two, the slave is sent to
    // the next and the clock starts there.
    if (ticksPast != 0) {
      sixteenths += 1;
      ticksToClock = perSixteenth - ticksPast;
    }
    gSppValue = sixteenths;
    SendSongPosition();
  }
  gMidiClockStartCountdown.store(CountdownForClockIn(ticksToClock));
  gMidiClockCountdown.store(kClockHeldUntilPlay);
}

void SendStartOrContinue() {
  SendStartOrContinueByte();
  gMidiClockCountdown.store(gMidiClockStartCountdown.load());
}

bool SyncOutputFollowsSong() {
  return gExternalSync.load() == 0 || (gSyncFlags.load() & kSyncFlagClockFromSong) != 0;
}

void SendSyncStop() { SendSyncByte(kStopByte); }

void SendCycleJumpToSync() {
  if (!SyncOutputFollowsSong()) return;
  // Many slaves act on a song position only while stopped.
  SendSyncStop();
  SendSongPosition();
  SendStartOrContinueByte();
}
