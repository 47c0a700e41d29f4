// Pitch-bend LFOs, stepped by the clock under the engine lock. A value is
// sent only when it changed, so a steady LFO costs no MIDI bandwidth.
#include "midi/clock/midi_clock_lfo.h"

#include <algorithm>
#include <cmath>

#include "core/engine_lock.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/midi_packet.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_destinations.h"
#include "midi/input/input_queues.h"
#include "model/track_event.h"
#include "platform/memory.h"

// Singly linked through next and walked by StepLfos; LinkVibratoState keeps a state from appearing
// in it twice.
std::atomic<PitchBendLfo*> gLfoList{nullptr};
PitchBendLfo* gKeyboardLfo = nullptr;
Handle gOutputVibratoStates = 0;

namespace {

constexpr int32_t kMaxPitchBend = 0x3FFF;
constexpr int32_t kMaxLfos = 4096;  // bounds a walk of a damaged list
constexpr int32_t kControllerMax = 127;

void SendPitchBend(PitchBendLfo* lfo, uint16_t value) {
  const uint8_t status = uint8_t(kEventKindPitchBend | (lfo->channel & 0x0F));
  // The 14-bit value goes out low seven bits first: 0x2000 becomes 0x00, 0x40.
  const MidiPacket packet{kPacketFromLfo, uint8_t(kMidiPacketHeaderSize + 3), 0,
                          {status, uint8_t(value & 0x7F), uint8_t((value >> 7) & 0x7F)}};
  if (lfo->send != nullptr) lfo->send(&packet, lfo->port);
  // The keyboard's LFO also puts its bend into the input queue, stamped with the current tick.
  if (lfo == gKeyboardLfo) {
    InputEvent event{};
    event.tick = gTickCount.load(std::memory_order_relaxed);
    event.status = status;
    event.data1 = packet.data[1];
    event.data2 = packet.data[2];
    QueueInputEvent(BeginInputListUse(), &event);
    EndInputListUse();
  }
}

}  // namespace

uint16_t VibratoBendAt(double phase, double period, double quarterPeriod, uint16_t depth, uint16_t centre,
                       bool sine) {
  const double p = phase;
  const double w = quarterPeriod;
  double v = depth;
  if (sine) {
    v = period > 0.0 ? std::sin(p * 2.0 * M_PI / period) * depth : 0.0;
  } else if (2.0 * w > 0.0 && period > 0.0) {
    // Shifting by a quarter period makes the triangle start at the centre and rise. With period 96
    // and quarter 24, phase 0 gives x = 24 and offset 0, phase 24 gives +depth, and phase 72 gives
    // x = 0 and -depth. The second fmod brings a negative phase into range.
    const double x = std::fmod(std::fmod(p + w, period) + period, period);
    v = ((2.0 * w <= x ? period - x : x) * 2.0 / (2.0 * w) - 1.0) * depth;
  }
  // Clamped before narrowing, since centre plus or minus depth can leave the 14-bit range.
  return uint16_t(std::clamp<int64_t>(std::llround(v) + centre, 0, kMaxPitchBend));
}

void AdvanceVibratoPhase(float* phase, float* period, float* quarterPeriod, int16_t drift, float step) {
  *phase += step;
  if (*phase < *period) return;
  *phase -= *period;
  // Drift applies only as a cycle wraps, so the length never changes in mid-cycle; a drift that
  // would bring the period to zero or below is ignored.
  if (drift != 0 && *period + float(drift) > 0.0f) {
    *period += float(drift);
    *quarterPeriod = *period / 4.0f;
  }
}

uint16_t LfoValue(const PitchBendLfo* lfo) {
  return VibratoBendAt(lfo->phase, lfo->period, lfo->halfRampWidth, lfo->depth, lfo->centre, lfo->sineShape != 0);
}

PitchBendLfo* OutputVibratoLfo(uint32_t stateIndex) {
  if (stateIndex == 0 || gOutputVibratoStates == 0) return nullptr;
  int32_t size = 0;
  auto* states = static_cast<PitchBendLfo* const*>(TbHandleDerefSized(gOutputVibratoStates, &size));
  // stateIndex counts from 1, and 0 means no LFO.
  if (states == nullptr || stateIndex > uint32_t(size) / sizeof(PitchBendLfo*)) return nullptr;
  return states[stateIndex - 1];
}

bool LfoControllerChange(PitchBendLfo* lfo, uint8_t* message, int32_t value) {
  if (value > 0) {
    // Scales the controller to the range, rounding down: value 64 with range 200 gives depth 100.
    lfo->depth = uint16_t(value * lfo->range / kControllerMax);
    return false;
  }
  lfo->depth = 0;
  lfo->phase = 0.0f;
  // Undoes the drift that AdvanceVibratoPhase has added to the period.
  if (lfo->basePeriod > 0.0f) {
    lfo->period = lfo->basePeriod;
    lfo->halfRampWidth = lfo->basePeriod * 0.25f;
  }
  // StepLfos skips an LFO of zero depth, so the return to centre has to happen here. The caller's
  // message is overwritten with that pitch bend on the same channel, and true reports the rewrite.
  if (lfo->lastSent == lfo->centre) return false;
  message[0] = uint8_t(kEventKindPitchBend | (message[0] & 0x0F));
  message[1] = uint8_t(lfo->centre & 0x7F);
  message[2] = uint8_t((lfo->centre >> 7) & 0x7F);
  lfo->lastSent = lfo->centre;
  return true;
}

void LinkVibratoState(PitchBendLfo* state) {
  PitchBendLfo* head = gLfoList.load(std::memory_order_relaxed);
  // Linking a state twice would make the list circular.
  for (PitchBendLfo* s = head; s != nullptr; s = s->next)
    if (s == state) return;
  state->next = head;
  gLfoList.store(state, std::memory_order_release);
  WakeMidiClock();
}

void UnlinkVibratoState(PitchBendLfo* state) {
  EngineEditScope edit;
  for (PitchBendLfo* previous = nullptr, *s = gLfoList.load(std::memory_order_relaxed); s != nullptr;
       previous = s, s = s->next) {
    if (s != state) continue;
    if (previous == nullptr) {
      gLfoList.store(s->next, std::memory_order_release);
    } else {
      previous->next = s->next;
    }
    state->next = nullptr;
    return;
  }
}

void StepLfos() {
  if (gRenderPosition.load(std::memory_order_relaxed) != 0) return;
  PitchBendLfo* lfo = gLfoList.load(std::memory_order_relaxed);
  for (int32_t n = 0; lfo != nullptr && n < kMaxLfos; ++n, lfo = lfo->next) {
    // A skipped LFO keeps its phase.
    if (lfo->enabled == 0 || lfo->depth == 0) continue;
    const uint16_t value = LfoValue(lfo);
    if (value != lfo->lastSent) {
      lfo->lastSent = value;
      SendPitchBend(lfo, value);
    }
    // Advancing after the send lets phase 0 be output first; a step of 1 makes the period a count
    // of StepLfos calls.
    AdvanceVibratoPhase(&lfo->phase, &lfo->period, &lfo->halfRampWidth, lfo->periodChange, 1.0f);
  }
}
