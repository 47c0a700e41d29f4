// Following an outside MIDI clock. Twelve clocks make an eighth note: the
// clock countdown counts them down, the song position pointer advances at
// the 7th and at the last, and the last one closes the tempo measurement.
// The owed-tick count is computed afresh from the expected tick at every
// clock and kept within what the timer can owe, so a device that floods
// clocks makes the engine owe a bounded count instead of wrapping it into
// "ahead" (which would stall the song) or making the timer run catch-up
// passes without end while the user-interface thread waits for the engine
// lock.
#include "midi/sync/sync_input.h"

#include <algorithm>

#include "midi/clock/midi_clock.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_queues.h"
#include "midi/playback/playback.h"
#include "midi/playback/playback_external.h"
#include "midi/ports/midi_settings.h"
#include "midi/recording/recording.h"
#include "midi/sync/sync_out.h"
#include "model/conductor_event.h"
#include "model/midi_bytes.h"
#include "model/resolution.h"
#include "model/tempo_table.h"

std::atomic<int32_t> gExpectedTick{1};
std::atomic<uint8_t> gSyncInputSuppress{0};
uint8_t gMidiPreferenceBits = 0;

namespace {

constexpr int32_t kClocksPerEighth = 12;
constexpr int32_t kSixteenthMark = 7;  // the countdown value whose clock ends the first sixteenth
constexpr int32_t kMaxSongPosition = 0x3FFF;  // 14 bits
// The song position pointer being collected: 0 none, 1 waiting for the low
// 7 bits, 2 for the high 7 bits. Only the dispatcher thread touches it.
uint16_t gSppCollect = 0;
uint8_t gSppLow = 0;

int16_t ClampBehind(int64_t behind) {
  return int16_t(std::clamp<int64_t>(behind, -INT16_MAX, gBehindLimit.load(std::memory_order_relaxed)));
}

void SetTicksBehind() {
  gTicksBehind.store(ClampBehind(int64_t(gExpectedTick.load()) - gTickCount.load()));
}

void AddSixteenth() {
  const int32_t value = gSppValue.load();
  if (value < kMaxSongPosition) gSppValue.store(value + 1);
}

void MeasurementTail() {
  if ((gEngineFlags.load() & kEngineFlagClockPlays) != 0) {
    gEngineFlags.fetch_or(kEngineFlagMeasuring);
  } else {
    gEngineFlags.fetch_and(uint8_t(~kEngineFlagMeasuring));
  }
  gSyncStepCount.store(0);
}

// An eighth note of clocks ended: the timer steps it took at the present
// tempo give the device's tempo.
void MeasureEighth() {
  if ((gMidiPreferenceBits & kMidiPrefNoTempoMeasure) != 0) return;
  if ((gEngineFlags.load() & kEngineFlagMeasuring) == 0) return;
  const int32_t steps = gSyncStepCount.load();
  const int32_t perEighth = gClocksPerQuarter / 2;
  if (steps <= 0 || steps == perEighth) return;
  const int64_t present = gTempoWord.load();
  const int64_t tempo = std::clamp<int64_t>((perEighth * present + steps / 2) / steps, kMinTempo, kMaxTempo);
  gFollowTempo.store(uint16_t(tempo));
  if (tempo != present && gClockRunning.load() != 0 && (gRecordCriteria & kRecordTempo) != 0) {
    RecordTempoChange(gExpectedTick.load(), uint16_t(tempo));
  }
}

bool OnClock() {
  const int64_t expected = int64_t(gExpectedTick.load()) + gTicksPerMidiClock;
  gExpectedTick.store(int32_t(std::min<int64_t>(expected, kLastTick)));
  SetTicksBehind();
  const int32_t previous = gMidiClockCountdown.fetch_sub(1);
  if (previous - 1 < 0) {
    // The first clock after Start or Continue: the song starts here.
    gTicksBehind.store(0);
    gExpectedTick.store(SppToTicks(gReceivedSongPosition.load()));
    gMidiClockCountdown.store(std::clamp(gMidiClockStartCountdown.load(), 1, kClocksPerEighth));
    gClockRunning.store(1);
    MeasurementTail();
    return false;
  }
  const bool running = gClockRunning.load() != 0;
  if (previous == kSixteenthMark) {
    if (running) AddSixteenth();
    return false;
  }
  if (previous == 1) {
    if (running) AddSixteenth();
    MeasureEighth();
    gMidiClockCountdown.store(kClocksPerEighth);
    MeasurementTail();
  }
  return false;
}

bool OnStartOrContinue(uint8_t byte) {
  int32_t position = gSppValue.load();
  if (byte == kStartByte) {
    gMidiClockStartCountdown.store(kClocksPerEighth);
    gSppValue.store(0);
    position = 0;
  }
  gMidiClockCountdown.store(0);
  gEngineFlags2.fetch_or(kEngineFlag2Relocate);
  gReceivedSongPosition.store(position);
  if (!TransportRequestHas(kTransportRecordStart)) SetTransportRequestBits(kTransportPlay);
  MeasurementTail();
  return false;
}

bool OnStop() {
  gEngineFlags.fetch_and(uint8_t(~kEngineFlagMeasuring));
  gClockRunning.store(0);
  const int32_t countdown = gMidiClockCountdown.load();
  if (countdown == 1 || countdown == kSixteenthMark) {
    gMidiClockStartCountdown.store(kClocksPerEighth);
    AddSixteenth();
  } else {
    gMidiClockStartCountdown.store(std::clamp(countdown - 1, 1, kClocksPerEighth));
  }
  SetTransportRequestBits(kTransportStop);
  return false;
}

void OnSongPositionComplete(uint8_t high) {
  const int32_t position = gSppLow | (int32_t(high) << 7);
  gMidiClockStartCountdown.store(kClocksPerEighth);
  gSppValue.store(position);
  gReceivedSongPosition.store(position);
  if ((gEngineFlags2.load() & kEngineFlag2Relocate) == 0) {
    const int32_t tick = SppToTicks(position);
    gExpectedTick.store(tick);
    gTickCount.store(tick);
  }
}

}  // namespace

bool SyncInputFilter(uint8_t byte) {
  if (byte < 0x80) {
    if (gSppCollect == 1) {
      gSppLow = byte;
      gSppCollect = 2;
      return false;
    }
    if (gSppCollect == 2) {
      gSppCollect = 0;
      OnSongPositionComplete(byte);
      return false;
    }
    return true;
  }
  if (byte == kSongPositionByte) {
    gSppCollect = 1;
    return false;
  }
  if (byte < kMidiClockByte) {
    gSppCollect = 0;  // another message cut the position short
    return true;
  }
  if (gSyncInputSuppress.exchange(0) != 0) return false;
  switch (byte) {
    case kMidiClockByte: return OnClock();
    case kStartByte:
    case kContinueByte: return OnStartOrContinue(byte);
    case kStopByte: return OnStop();
    default: return false;
  }
}

bool MidiClockSyncInput(const MidiPacket* packet) {
  const uint8_t count = MidiPacketByteCount(packet);
  if (count == 0) return false;
  const bool pass = SyncInputFilter(packet->data[0]);
  for (uint8_t i = 1; i < count; ++i) SyncInputFilter(packet->data[i]);
  return pass;
}

bool AcceptSyncInput(const MidiPacket* packet) {
  return MidiPacketByteCount(packet) > 0 && packet->data[0] < kMidiClockByte;
}

void ApplyConductorTempo() {
  gConductorState.effectiveTempo = int16_t(ScaleTempo(gConductorState.tempo, 0));
  ApplyTempoToClock(ScaleTempo(gConductorState.tempo, 0));
}
