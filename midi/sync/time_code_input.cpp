// MIDI time code in. Eight quarter frames carry one time code over two
// frames: the position known from the last whole time advances by 20
// subframes (a quarter frame) with each of them, and the engine is steered
// towards it. A time that does not exist in any format (minutes past 59, a
// frame past the rate) is refused and marks the lock as lost instead of
// moving the song; a jump is believed only after the tolerance count of
// chase steps in a row, so a stray message cannot throw the song about.
#include "midi/sync/time_code_input.h"

#include <algorithm>
#include <cstdlib>

#include "core/thread_roles.h"
#include "core/ui_activity.h"
#include "midi/clock/audio_clock.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/movie_clock_hooks.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/time_base.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/playback_external.h"
#include "model/audio_hooks.h"
#include "model/midi_bytes.h"
#include "model/tempo_map.h"
#include "model/time_code.h"
#include "platform/status.h"
#include "platform/time.h"

std::atomic<uint8_t> gMtcFlags{0};
std::atomic<int32_t> gMtcPosition{0};
std::atomic<int32_t> gMtcLastPosition{0};
SmpteTime gMtcReceivedTime = {};
std::atomic<int32_t> gMtcJumpTolerance{4};
int32_t gMtcJumpToleranceReload = 4;
std::atomic<int32_t> gMtcJumpCount{0};

namespace {
constexpr int32_t kQuarterFrameSubframes = 20;
constexpr int32_t kAfterLastPiece = 140;  // seven quarter frames passed since piece 0
constexpr int32_t kRingSize = 16;
constexpr int32_t kFullFrameLength = 9;  // 7F dev 01 01 hh mm ss ff F7
constexpr int32_t kBackStepTolerance = 10;
constexpr uint32_t kTransportBitsRemembered = kTransportPlay | kTransportRecordStart;
constexpr uint32_t kUserInterfaceSilence = 599;  // platform ticks: 10 s
constexpr int32_t kMovieWindow = 250;
constexpr int32_t kAudioClockWindow = 125;
constexpr long double kFixed32 = 4294967296.0L;

// Only the dispatcher thread touches these.
SmpteTime gAssembling = {};
uint8_t gRing[kRingSize] = {};
int32_t gRingIndex = 0;
uint32_t gRememberedTransport = 0;
int64_t gLastFollowed = -1;  // FollowExternalPosition's last position (timer thread)

bool TimeExists(const SmpteTime& time) {
  static constexpr int32_t kFramesByRate[4] = {24, 25, 30, 30};
  const int32_t rate = (time.hours >> 5) & 3;
  return (time.hours & 0x1F) < 24 && time.minutes < 60 && time.seconds < 60 && time.frames < kFramesByRate[rate];
}

int32_t ElapsedSubframes() { return int32_t(gElapsedTime.load() >> 32); }

void Advance() {
  const int32_t position = gMtcPosition.load();
  if (position == 0) return;
  gMtcPosition.store(position + kQuarterFrameSubframes);
  MtcChaseStep(position + kQuarterFrameSubframes);
}

void TakeWholeTime() {
  gMtcFlags.fetch_or(kMtcFullTime);
  gMtcReceivedTime = gAssembling;
  const bool measuring = (gEngineFlags.load() & kEngineFlagMeasuring) != 0 || gMtcPosition.load() == 0;
  if (!measuring) {
    Advance();
    return;
  }
  if (!TimeExists(gAssembling)) {
    gMtcFlags.fetch_or(kMtcLockLost);
    return;
  }
  gEngineFlags.fetch_and(uint8_t(~kEngineFlagMeasuring));
  const int64_t position = int64_t(SmpteToSubframes(&gAssembling, 0)) + kAfterLastPiece - gTimecodeOffset;
  gMtcPosition.store(int32_t(std::clamp<int64_t>(position, 1, INT32_MAX)));
  MtcChaseStep(gMtcPosition.load());
}

void QuarterFrame(int32_t piece, uint8_t value) {
  switch (piece) {
    case 0: gAssembling.frames = uint8_t((gAssembling.frames & 0x10) | value); break;
    case 1: gAssembling.frames = uint8_t((gAssembling.frames & 0x0F) | ((value & 1) << 4)); break;
    case 2: gAssembling.seconds = uint8_t((gAssembling.seconds & 0x30) | value); break;
    case 3: gAssembling.seconds = uint8_t((gAssembling.seconds & 0x0F) | ((value & 3) << 4)); break;
    case 4: gAssembling.minutes = uint8_t((gAssembling.minutes & 0x30) | value); break;
    case 5: gAssembling.minutes = uint8_t((gAssembling.minutes & 0x0F) | ((value & 3) << 4)); break;
    case 6: gAssembling.hours = uint8_t((gAssembling.hours & 0x70) | value); break;
    default:
      gAssembling.hours = uint8_t((gAssembling.hours & 0x0F) | ((value & 1) << 4) | (((value >> 1) & 3) << 5));
      TakeWholeTime();
      return;
  }
  Advance();
}

bool PlayingOrAsked() {
  return (gEngineFlags.load() & kEngineFlagClockPlays) != 0 || TransportRequestHas(kTransportPlay);
}

// A full-frame message (7F dev 01 01 hh mm ss ff) ended: the position jumps
// there, and the song relocates when it is stopped or far from it.
void MtcFullTime() {
  if (gRingIndex != kFullFrameLength || gRing[0] != 0x7F || gRing[2] != 0x01 || gRing[3] != 0x01) return;
  const SmpteTime time = {gRing[4], gRing[5], gRing[6], gRing[7]};
  if (!TimeExists(time)) return;
  const int64_t position = int64_t(SmpteToSubframes(&time, 0)) - gTimecodeOffset;
  const int32_t at = int32_t(std::clamp<int64_t>(position, 1, INT32_MAX));
  gMtcPosition.store(at);
  gMtcFlags.fetch_or(kMtcFullTime);
  const int64_t fromEngine = int64_t(at) - ElapsedSubframes();
  const int64_t perSecond = int64_t(SubframesPerSecond());
  const bool outside = fromEngine < -4 * perSecond || fromEngine > perSecond / 2;
  if (!PlayingOrAsked() || outside) {
    gReceivedTimecode.store(at);
    gEngineFlags2.fetch_or(kEngineFlag2Relocate);
  }
}

void SysexByte(uint8_t byte) {
  if (gRingIndex < kRingSize) gRing[gRingIndex] = byte;
  ++gRingIndex;
  if ((byte & 0x80) == 0) return;
  gMtcFlags.fetch_and(uint8_t(~kMtcInSysex));
  if (byte == kSysexEnd) MtcFullTime();
}

void OnQuarterFrameStatus() {
  if (gExternalSync.load() == 0) {
    gClockRunning.store(0);
    gExternalSync.store(1);
    gMtcPosition.store(0);
    const uint32_t asked = gTransportRequest.load() & kTransportBitsRemembered;
    if (asked != 0) {
      gRememberedTransport = asked;
      SetTransportRequestBits(kTransportStop);
    }
  }
  gMtcFlags.fetch_or(kMtcExpectQuarterFrame);
  if (TransportRequestHas(kTransportStop) || gMachineControl.load() != 0) return;
  if (gMtcPosition.load() == 0 || gClockRunning.load() != 0) return;
  MtcStartFollowing();
  if ((gRememberedTransport & kTransportRecordStart) != 0) {
    SetTransportRequestBits(kTransportRecordStart);
  } else {
    gClockPrimed.store(0);
    SetTransportRequestBits(kTransportPlay);
  }
  gRememberedTransport = 0;
}

}  // namespace

int64_t CountInMilliseconds() {
  return int64_t((long double)(gCountInLength.load()) / SubframesPerMillisecond() * kFixed32);
}

void ResetTimeCodeInput() {
  gMtcFlags.store(0);
  gMtcPosition.store(0);
  gMtcLastPosition.store(0);
  gMtcJumpCount.store(0);
  gMtcJumpTolerance.store(gMtcJumpToleranceReload);
  gAssembling = {};
  gMtcReceivedTime = {};
  gRingIndex = 0;
  gRememberedTransport = 0;
  gLastFollowed = -1;
}

bool MtcInputFilter(const MidiPacket* packet) {
  const uint8_t count = MidiPacketByteCount(packet);
  bool remains = false;
  for (uint8_t i = 0; i < count; ++i) {
    const uint8_t byte = packet->data[i];
    const uint8_t flags = gMtcFlags.load();
    if (byte < 0x80 && (flags & kMtcExpectQuarterFrame) != 0) {
      gMtcFlags.fetch_and(uint8_t(~kMtcExpectQuarterFrame));
      QuarterFrame((byte >> 4) & 7, uint8_t(byte & 0x0F));
    } else if ((flags & kMtcInSysex) != 0) {
      SysexByte(byte);
    } else if (byte == kQuarterFrame) {
      OnQuarterFrameStatus();
    } else if (byte == kSysexStart) {
      gRingIndex = 0;
      gMtcFlags.fetch_or(kMtcInSysex);
    } else {
      if (byte >= 0x80) gMtcFlags.fetch_and(uint8_t(~(kMtcExpectQuarterFrame | kMtcInSysex)));
      if (byte < 0xF8) remains = true;
    }
  }
  return remains;
}

void MtcStartFollowing() {
  gMtcJumpTolerance.store(gMtcJumpToleranceReload);
  gMtcJumpCount.store(0);
  gMtcFlags.fetch_and(uint8_t(~kMtcLockLost));
  gClockRunning.store(1);
  gTicksBehind.store(kWaitForSource);
}

void MtcChaseStep(int32_t position) {
  if (gExternalSync.load() == 0 || (gEngineFlags.load() & kEngineFlagFollowsTimeCode) != 0) {
    gReceivedTimecode.store(position);
    gEngineFlags2.fetch_or(kEngineFlag2Relocate);
  }
  gMtcLastPosition.store(position);
  if (gClockPrimed.load() == 0) {
    gTicksBehind.store(kWaitForSource);
    return;
  }
  const int64_t diff = int64_t(position) - ElapsedSubframes();
  if (diff == 0) {
    gMtcJumpTolerance.store(gMtcJumpToleranceReload);
    gMtcJumpCount.store(0);
    gTicksBehind.store(0);
    return;
  }
  if (std::llabs(diff) > kMtcJumpSubframes) {
    if (gMtcJumpCount.fetch_add(1) + 1 < gMtcJumpTolerance.load()) return;  // not believed yet
    gMtcJumpCount.store(0);
  }
  const int32_t magnitude = int32_t(std::min<int64_t>(std::llabs(diff), INT16_MAX));
  const int32_t perTick = gSubframesPerTick.load();
  const int32_t whole = (perTick >> 16) + ((perTick & 0x8000) != 0 ? 1 : 0);
  const int32_t ticks = (perTick >> 16) < 2 ? magnitude : magnitude / whole;
  gTicksBehind.store(int16_t(diff < 0 ? -ticks : ticks));
}

void FollowExternalPosition(int64_t position, int32_t /*window*/, bool /*adjustMovie*/) {
  if (position == gLastFollowed) return;
  const bool back = position < gLastFollowed;
  gLastFollowed = position;
  if (back) {
    if (TransportRequestHas(kTransportCue | kTransportRecordStart)) gMtcJumpTolerance.store(kBackStepTolerance);
    return;
  }
  gMtcJumpTolerance.store(gMtcJumpToleranceReload);
  const long double ms = (long double)(position) / kFixed32;
  const int64_t subframes = int64_t(ms * SubframesPerMillisecond()) - gTimecodeOffset;
  MtcChaseStep(int32_t(std::clamp<int64_t>(subframes, 0, INT32_MAX)));
}

void MovieSyncHandler() {
  // A movie keeps running while the user-interface thread hangs; the song
  // must not run on with it unattended.
  if (TbTicks() - gMouseTime.load(std::memory_order_relaxed) > kUserInterfaceSilence) {
    PostEngineError(kMsgTooSlowForPlayback);
    return;
  }
  const int64_t movieMs = gMovieClock.SyncMovieTime() << 16;  // 16.16 to 32.32
  const int64_t countIn = CountInMilliseconds();
  if (movieMs < gTimecodeStartMs.load() + countIn) return;
  if (TransportRequestHas(kTransportFixedTempo)) return;
  FollowExternalPosition(movieMs - countIn, kMovieWindow, false);
}

void AudioClockStartHandler() {
  AssertOnClockThread("AudioClockStartHandler");
  gTicksBehind.store(kWaitForSource);
  gAudioEngine.StartActiveDrivers();
  gMidiTimer.syncTickHandler.store(AudioClockSyncHandler);
}

void AudioClockSyncHandler() {
  AssertOnClockThread("AudioClockSyncHandler");
  const float rate = gAudioClock.sampleRate.load(std::memory_order_acquire);
  // No device position yet, or the count-in waits for the first note: the
  // engine waits for its source.
  if (rate <= 0.0f || gCountInWait.load(std::memory_order_relaxed) != 0) {
    gTicksBehind.store(kWaitForSource);
    return;
  }
  // The song follows the last frame the device has been handed, not the
  // end of its blocks: a song starting right where they end belongs to the
  // next block and starts with it. Followed to the end, its first tick left
  // one device block before the block carrying its first frame whenever the
  // latency lead was whole blocks (as it is on JACK).
  const int64_t frames = gAudioClock.samplePosition.load(std::memory_order_acquire) - 1;
  // Through the device's latency lead nothing of the run has been handed
  // over yet: the song waits for its source as before the first block, or
  // a clock that last ran on time would play its first tick at once.
  if (frames < 0) {
    gTicksBehind.store(kWaitForSource);
    return;
  }
  const int64_t position = int64_t((long double)(frames) * 1000.0L / rate * kFixed32) + gTimecodeStartMs.load();
  const int64_t countIn = CountInMilliseconds();
  if (position < gTimecodeStartMs.load() + countIn) return;
  FollowExternalPosition(position - countIn, kAudioClockWindow, true);
}
