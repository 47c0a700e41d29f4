// The sync output's start sequence: where the first MIDI clock falls (on
// the next sixteenth with song position pointers, else on the next whole
// note) and Start or Continue when play begins.
#include "midi/sync_out.h"

#include "midi/midi_clock.h"
#include "midi/midi_packet.h"
#include "model/resolution.h"

uint8_t gSendSongPosition = 0;
int32_t gSppValue = 0;

namespace {

constexpr int32_t kClockHeldUntilPlay = 127;

void SendSync(uint8_t length, uint8_t b0, uint8_t b1, uint8_t b2) {
  MidiPacket packet = {0x80, length, 0, {b0, b1, b2}};
  gSyncSend.load()(&packet, 0);
}

}  // namespace

void SetSongPositionForStart(int32_t sixteenths, int32_t ticksPast) {
  const int32_t perSixteenth = gClocksPerSixteenth;
  if (!gSendSongPosition) {
    gMidiClockStartCountdown.store(sixteenths == 0 && ticksPast == 0 ? 0 : (16 - sixteenths % 16) * perSixteenth - ticksPast);
    gSppValue = 0;
  } else {
    if (ticksPast != 0) {
      sixteenths += 1;
      gMidiClockStartCountdown.store(perSixteenth - ticksPast);
    } else {
      gMidiClockStartCountdown.store(0);
    }
    gSppValue = sixteenths;
    if (sixteenths != 0) SendSync(9, 0xF2, uint8_t(sixteenths & 0x7F), uint8_t((sixteenths >> 7) & 0x7F));
  }
  gMidiClockCountdown.store(kClockHeldUntilPlay);
}

void SendStartOrContinue() {
  SendSync(7, gSppValue == 0 ? 0xFA : 0xFB, 0, 0);
  gMidiClockCountdown.store(gMidiClockStartCountdown.load());
}
