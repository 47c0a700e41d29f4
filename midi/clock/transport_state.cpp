// Transport state shared between the user-interface thread, the clock, the
// audio threads and the input side.
#include "midi/clock/transport_state.h"

#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "model/audio_hooks.h"
#include "model/current_state.h"

std::atomic<uint32_t> gTransportRequest{0};
std::atomic<int16_t> gEngineError{0};
std::atomic<int32_t> gPlaybackRate{kNormalPlaybackRate};
std::atomic<uint8_t> gSyncMode{0};
std::atomic<uint8_t> gMachineControl{0};
std::atomic<uint8_t> gRecording{0};
std::atomic<int64_t> gRenderPosition{0};
PositionRecord gSongPosition = {1, 0, 0.0f};
int32_t gPlayEndTick = 0x7FFFFFFF;
PositionRecord gPunchInLocator = {1, 0, 0.0f};
PositionRecord gPunchOutLocator = {1, 0, 0.0f};
int32_t gPunchInTicks = 1;
int32_t gPunchOutTicks = 0x7FFFFFFF;
uint8_t gTransportSettings = 0;
std::atomic<int16_t> gCountInBars{0};
std::atomic<uint8_t> gCountInWait{0};
std::atomic<int32_t> gCountInLength{0};
int64_t gCountInStartMs = 0;
uint8_t gCountOffMode = 0;
int32_t gCountOffBarsBeforePlay = 0;
int32_t gCountOffBarsBeforeRecord = 0;
std::atomic<uint8_t> gArpeggiatorStartFlag{0};
std::atomic<uint8_t> gInputStreamsActive{0};
uint8_t gGeneratorBusy = 0;
uint8_t gProgramOptions = kProgramOptionClockWithPlay;

std::atomic<uint8_t> gOfflineRenderActive{0};

void PostEngineError(OSErr code) {
  int16_t none = 0;
  // With no error pending the code goes in. With one pending the exchange fails, copies the older
  // code into `none` and changes nothing: after -50 and then -108, -50 stays. The code is stored
  // before the stop bit is set, so whoever acts on the bit finds it.
  gEngineError.compare_exchange_strong(none, code);
  SetTransportRequestBits(kTransportStop);
}

// Reading and clearing are one exchange: a code posted between a separate load and store would be
// wiped unseen.
OSErr TakeEngineError() { return gEngineError.exchange(0); }

void StopAudioEngineAndReport(bool flush) {
  // `flush` goes in inverted. Stopping before the code is taken lets an error posted during the
  // stop still be reported.
  gAudioEngine.StopAudioEngine(kAudioStopRelease, !flush);
  const OSErr error = TakeEngineError();
  if (error != 0) {
    gPlaying = 0;
    ReportError(error);
  }
}
