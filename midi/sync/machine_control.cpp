// Machine control out. Every command goes to the machine as
// F0 7F <id> 06 <command> ... F7; the machine's own id is used only where
// the command addresses that machine's settings, the others go to all.
#include "midi/sync/machine_control.h"

#include <algorithm>

#include "midi/clock/midi_clock.h"
#include "midi/clock/time_base_smpte.h"
#include "midi/clock/transport_state.h"
#include "midi/ports/sysex_send.h"
#include "model/current_state.h"
#include "model/tempo_map.h"
#include "model/time_code.h"
#include "platform/time.h"

// Builds machine control messages byte by byte in one shared buffer and sends them as SysEx to the
// chosen port. Each message starts with Begin, grows through MmcAppend and leaves through MmcSend,
// so one must be finished before the next is begun. The transport-level routines are sequences of
// such messages, and remembered flags keep record strobes and resets from being repeated
// needlessly. When machine control is off or there is no current section, messages are built but
// dropped at the send.
uint8_t gMmcDeviceId = kMmcAllDevices;
// Milliseconds between messages; zero or less means no wait.
int32_t gMmcMinimumGap = 0;
int32_t gMmcPreRollFrames = 0;
bool gMmcPunchOption = false;
int32_t gMmcPort = 0;

namespace {

constexpr uint8_t kCommandStop = 0x01;
constexpr uint8_t kCommandDeferredPlay = 0x03;
constexpr uint8_t kCommandRecordStrobe = 0x06;
constexpr uint8_t kCommandRecordExit = 0x07;
constexpr uint8_t kCommandReset = 0x0D;
constexpr uint64_t kPoolWaitMicros = 500000;

uint8_t gBuffer[kMmcBufferSize];
int32_t gCount = 0;
uint32_t gLastSent = 0;  // platform ticks
bool gAnySent = false;
bool gRecordStrobed = false;
bool gResetSent = false;

bool MachineControlActive() { return gMachineControl.load() != 0 && gCurrentSection != nullptr; }

void Begin(uint8_t id) {
  gCount = 0;
  for (uint8_t b : {uint8_t(0xF0), uint8_t(0x7F), id, uint8_t(0x06)}) MmcAppend(b);
}

void Command(uint8_t command) {
  Begin(kMmcAllDevices);
  MmcAppend(command);
  MmcAppend(0xF7);
  MmcSend();
}

void WaitForGap() {
  // Before the first send gLastSent holds no real time, so there is nothing to measure from. Ticks
  // run at 60 a second: for a gap of 100 ms, 5 ticks give 83 and wait on, 6 give 100 and end it.
  if (!gAnySent || gMmcMinimumGap <= 0) return;
  while (int64_t(TbTicks() - gLastSent) * 1000 / 60 < gMmcMinimumGap) TimeSleepMilliseconds(1);
}

void AppendAll(std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) MmcAppend(b);
}

}  // namespace

void MmcAppend(uint8_t byte) {
  if (gCount < kMmcBufferSize) gBuffer[gCount++] = byte;
}

void MmcSend() {
  const int32_t count = gCount;
  // Emptied before the checks, so a dropped message leaves no bytes behind.
  gCount = 0;
  if (count < 2 || !MachineControlActive()) return;
  WaitForGap();
  // Commands follow each other closely (locate, then play): while the
  // previous ones still hold the SysEx headers this one waits its turn
  // rather than being lost, for a bounded time.
  const uint64_t giveUp = TimeMicroseconds() + kPoolWaitMicros;
  // The leading F0 is left out of what is handed over; the closing F7 stays in.
  while (!SendSysexBytes(gBuffer + 1, uint32_t(count - 1), gMmcPort) && TimeMicroseconds() < giveUp) {
    TimeSleepMilliseconds(1);
  }
  gLastSent = TbTicks();
  gAnySent = true;
}

void MmcTimeBytes(bool locate, int32_t tick) {
  int64_t subframes = int64_t(TicksToSubframes(tick)) + gTimecodeOffset;
  // Only a locate is moved back by the pre-roll, at 80 subframes a frame; punch points stay exact.
  // The clamp below keeps a pre-roll longer than the position from going under zero.
  if (locate) subframes -= int64_t(gMmcPreRollFrames) * 80;
  SmpteFields time{};
  SubframesToSmpteByFormat(int32_t(std::clamp<int64_t>(subframes, 0, INT32_MAX)), &time);
  const uint8_t rate = uint8_t(std::min<uint16_t>(gSmpteFormat, 3));
  // The rate sits above the five hour bits: hour 1 with rate 3 gives 0x61.
  AppendAll({uint8_t((time.hours & 0x1F) | rate << 5), uint8_t(time.minutes), uint8_t(time.seconds),
             uint8_t(time.frames), 0});
}

void MmcReset() {
  if (gResetSent) return;
  Command(kCommandReset);
  // Stays false if the command was dropped, so a later call tries again.
  gResetSent = MachineControlActive();
}

void MmcInit() {
  Begin(kMmcAllDevices);
  AppendAll({0x49, 0x01, gMmcDeviceId, 0xF7});
  MmcSend();
  // The remaining messages address one machine's settings and need its own id.
  if (gMmcDeviceId == kMmcAllDevices) return;
  Begin(gMmcDeviceId);
  AppendAll({0x40, 0x04, 0x5F, 0x02, 0x00, 0x01, 0xF7});
  MmcSend();
  Begin(gMmcDeviceId);
  AppendAll({0x4B, 0x01, 0x02, 0xF7});
  MmcSend();
}

void MmcLocate(int32_t tick) {
  Begin(kMmcAllDevices);
  AppendAll({0x44, 0x06, 0x01});
  MmcTimeBytes(true, tick);
  MmcAppend(0xF7);
  MmcSend();
}

void MmcPlay(int32_t tick) {
  MmcLocate(tick);
  if (gMmcPunchOption) {
    if (TransportRequestHas(kTransportPunch)) {
      MmcSetPunch(gPunchInTicks, gPunchOutTicks);
    } else {
      MmcSetPunch(0, 0);
    }
  }
  Command(kCommandDeferredPlay);
}

void MmcSetPunch(int32_t in, int32_t out) {
  Begin(kMmcAllDevices);
  if (in == 0 && out == 0) {
    AppendAll({0x51, 0x02, 0x01, 0x01, 0x51, 0x02, 0x01, 0x02, 0xF7});
  } else {
    // The count 0x0C covers two point numbers and two five-byte times.
    AppendAll({0x40, 0x0C, 0x09});
    MmcTimeBytes(false, in);
    MmcAppend(0x0A);
    MmcTimeBytes(false, out);
    AppendAll({0x51, 0x06, 0x00, 0x01, 0x00, 0x01, 0x09, 0x06, 0x51, 0x06, 0x00, 0x02, 0x00, 0x01, 0x0A, 0x07, 0xF7});
  }
  MmcSend();
}

void MmcRecord(bool on) {
  Command(on ? kCommandRecordStrobe : kCommandRecordExit);
  gRecordStrobed = on;
}

bool MmcRecording() { return gRecordStrobed; }

void MmcStop() {
  if (gRecordStrobed) MmcRecord(false);
  Command(kCommandStop);
  if (gMmcPunchOption) MmcSetPunch(0, 0);
}

void MmcUpdatePunch() {
  if (!TransportRequestHas(kTransportPunch)) {
    if (!gRecordStrobed) MmcRecord(true);
    return;
  }
  const int32_t tick = gTickCount.load();
  // The out point is exclusive: with 960 to 1920, tick 1919 still records and 1920 exits.
  const bool inside = tick >= gPunchInTicks && tick < gPunchOutTicks;
  if (inside && !gRecordStrobed) MmcRecord(true);
  if (!inside && gRecordStrobed) MmcRecord(false);
}
