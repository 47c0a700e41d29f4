/*
 * Drains the MIDI input queues into a count per key and names the chord once the keys have
 * settled. The counts persist between calls, so a chord may arrive over several polls; forgetting
 * resets them and discards queued input.
 */
#include "generators/held_chord.h"

#include <array>
#include <vector>

#include "generators/chord_names.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_queues.h"
#include "model/midi_bytes.h"
#include "model/track_event.h"
#include "platform/time.h"

namespace {

constexpr int32_t kHeldKeyCount = 128;

struct HeldChordState {
  std::array<uint8_t, kHeldKeyCount> held{};  // note-ons less note-offs per key
  uint32_t lastInput = 0;                       // platform ticks of the last key change
};
HeldChordState gHeldChord;

void TakeInput(const InputEvent& e) {
  const uint8_t kind = uint8_t(e.status & kStatusKindMask);
  if (kind != kEventKindNote && kind != kNoteOffStatus) return;
  uint8_t& count = gHeldChord.held[size_t(e.data1 % kHeldKeyCount)];
  if (kind == kEventKindNote && e.data2 > 0) {
    // Stopping at 255 and at 0 keeps a count from wrapping, so a stray note-off cannot make a key
    // look held.
    if (count < UINT8_MAX) ++count;
  } else if (count > 0) {
    --count;
  }
  gHeldChord.lastInput = TbTicks();
}

// While a recording pass runs the inputs' events are the recording's: they
// are left in their queues.
bool InputsAreRecorded() { return gRecording.load(std::memory_order_relaxed) != 0; }

}  // namespace

void ForgetHeldChord() {
  gHeldChord = HeldChordState{};
  gHeldChord.lastInput = TbTicks();
  if (InputsAreRecorded()) return;
  for (MidiInputQueue* queue = gMidiInputList; queue != nullptr; queue = queue->next)
    while (ReadInputQueue(queue) != nullptr) {
    }
}

std::string RecogniseHeldChord() {
  if (InputsAreRecorded()) return {};
  for (MidiInputQueue* queue = gMidiInputList; queue != nullptr; queue = queue->next)
    while (const InputEvent* e = ReadInputQueue(queue)) TakeInput(*e);
  // Unsigned subtraction gives the right elapsed time even after the tick counter wraps.
  if (TbTicks() - gHeldChord.lastInput < kHeldChordSettleTicks) return {};
  int32_t lowest = -1;
  std::vector<int32_t> intervals;
  for (int32_t key = 0; key < kHeldKeyCount; ++key) {
    if (gHeldChord.held[size_t(key)] == 0) continue;
    if (lowest < 0) {
      lowest = key;
    } else {
      // Intervals are measured from the lowest key: 60, 64 and 67 give 4 and 7.
      intervals.push_back(key - lowest);
    }
  }
  if (lowest < 0) return {};
  return NameChord(lowest, intervals).text;
}
