// The MIDI click: started on the first clock of each beat (the bar click on
// beat 0, accents by beat number) and ended once its duration in clocks has
// passed, or at the latest one clock before the next beat. A call with the
// clock-in-beat counter at its "not on a beat" value ends a sounding click.
#include "midi/playback/metronome_click.h"

#include <algorithm>

#include "midi/clock/midi_packet.h"
#include "midi/clock/tick_scheduler.h"
#include "model/device_types.h"

namespace {

constexpr uint8_t kClickSounds = 0x01;

}  // namespace

ClickSettings FactoryClickSettings() {
  ClickSettings s{};
  s.deviceType = kDeviceTypeSoftSynth;
  s.port = kMetronomePluginPort;
  s.bar = {0x90, 75, 40, 127};
  s.beat = {0x90, 85, 40, 40};
  for (ClickAccent& accent : s.accents) accent = {kClickAccentOff, 127};
  return s;
}

ClickSettings gClickSettings = FactoryClickSettings();
std::atomic<MidiSendRoutine> gClickSend{nullptr};
std::atomic<uint8_t> gClickPort{0};
std::atomic<uint8_t> gClickState{0};
uint8_t gClickNote = 0;
uint8_t gClickStatus = 0;
int16_t gClickEndClock = 0;

void SetFactoryClickSettings() { gClickSettings = FactoryClickSettings(); }

void SendClickMessage(uint8_t status, uint8_t note, uint8_t velocity) {
  MidiSendRoutine send = gClickSend.load(std::memory_order_relaxed);
  if (send == nullptr) return;
  MidiPacket packet = {kPacketFromProgram, kMidiPacketHeaderSize + 3, 0, {status, note, velocity}};
  send(&packet, gClickPort.load(std::memory_order_relaxed));
}

void PlayMidiClick() {
  const int16_t clock = gClockInBeat.load(std::memory_order_relaxed);
  const uint8_t state = gClickState.load(std::memory_order_relaxed);
  if (clock == 0) {
    const int32_t beat = gBeatInBar.load(std::memory_order_relaxed);
    const ClickNote& click = beat == 0 ? gClickSettings.bar : gClickSettings.beat;
    uint8_t velocity = click.velocity;
    for (const ClickAccent& accent : gClickSettings.accents) {
      if ((accent.beat & kClickAccentOff) == 0 && accent.beat == beat) velocity = accent.velocity;
    }
    if (state & kClickSounds) return;
    const int32_t last = gClocksPerBeat.load(std::memory_order_relaxed) - 1;
    gClickEndClock = int16_t(std::min<int32_t>(click.duration, std::max(last, 0)));
    gClickStatus = click.status;
    gClickNote = click.note;
    gClickState.store(uint8_t(state | kClickSounds));
    SendClickMessage(click.status, click.note, velocity);
    return;
  }
  if ((state & kClickSounds) && clock >= gClickEndClock) {
    gClickState.store(uint8_t(state & ~kClickSounds));
    SendClickMessage(gClickStatus, gClickNote, 0);
  }
}
