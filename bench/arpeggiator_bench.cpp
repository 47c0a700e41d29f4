// Eight arpeggiators at 960 clocks per quarter and 300 BPM: what one clock
// tick of all eight costs, each holding a four-note chord over two octaves
// on a page of 64th notes (half of them with diatonic step pitches and
// filled tone masks), against the tick's budget (60 s / (300 x 960))
// and beside the same clock tick without arpeggiators (the note-offs'
// step and the walk of the input destinations) measured in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/engine_lock.h"
#include "midi/arpeggiator/arpeggiator_block.h"
#include "midi/arpeggiator/arpeggiator_engine.h"
#include "midi/arpeggiator/arpeggiator_notes.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/midi_packet.h"
#include "midi/clock/timed_events.h"
#include "midi/input/input_queues.h"
#include "model/resolution.h"
#include "platform/bytes.h"

namespace {

constexpr int32_t kBenchClocksPerQuarter = 960;
constexpr double kBenchTempo = 300.0;
constexpr int32_t kSixtyFourthSync = 17;
constexpr uint8_t kBenchChord[] = {48, 55, 60, 64};
constexpr int32_t kRingSlotsPerInput = 16;
constexpr int32_t kBenchDegrees = 5;
// Tones 1 and 3, and two past the eight held ones.
constexpr int16_t kBenchToneMask = 0x0305;

// Sent notes go nowhere: the cost measured is the engine's.
void DropPacket(const MidiPacket*, uint8_t) {}

struct EightInputs {
  std::vector<MidiInputQueue> queues = std::vector<MidiInputQueue>(kArpeggiatorCount);
  std::vector<InputRingSlot> slots = std::vector<InputRingSlot>(size_t(kArpeggiatorCount * kRingSlotsPerInput));

  EightInputs() {
    gDocClocksPerQuarter = kBenchClocksPerQuarter;
    InitTimedEvents();
    ReadArpeggiatorBlock(0);
    for (int32_t arp = 0; arp < kArpeggiatorCount; ++arp) {
      MidiInputQueue& queue = queues[size_t(arp)];
      InputRingInit(&queue.ring, &slots[size_t(arp * kRingSlotsPerInput)], kRingSlotsPerInput);
      queue.thru.send = DropPacket;
      queue.thru.forcedChannel = uint8_t(arp);
      queue.thru.stream = uint8_t(arp);
      queue.next = arp + 1 < kArpeggiatorCount ? &queues[size_t(arp + 1)] : nullptr;
      Arpeggiator* record = NewArpeggiator(arp);
      {
        EngineEditScope edit;
        uint8_t* page = ArpPage(record, 0);
        page[kPageSyncAt] = kSixtyFourthSync;
        page[kPageOctavesAt] = 1;
        page[kPageMethodAt] = uint8_t(arp % (kArpMethodDown + 1));
        // Half of them count their step pitches diatonically and fill a
        // tone mask past the held tones by a walk up and down.
        if (arp % 2 == 1) {
          page[kPageFlagsAt] = kPageFlagDiatonic;
          page[kPageToneOptionsAt] = uint8_t(kToneOrderUpDown << kPageToneOrderShift);
          for (int32_t s = 0; s < kArpStepCount; ++s) {
            uint8_t* step = ArpStep(page, s);
            SetStepWord(step, kStepPitchAt, int16_t(s % kBenchDegrees));
            if (s % 2 == 1) {
              step[kStepSelectionAt] = kToneMask;
              SetStepWord(step, kStepTonesAt, kBenchToneMask);
            }
          }
        }
      }
      RecomputeStepLengths(record, kBenchClocksPerQuarter);
    }
    gMidiInputList = &queues[0];
    SetRealTimeArpeggiatorOn(1);
    for (int32_t arp = 0; arp < kArpeggiatorCount; ++arp)
      for (uint8_t pitch : kBenchChord) StreamNoteOn(uint8_t(arp), &queues[size_t(arp)].thru, pitch, 100);
  }
  ~EightInputs() {
    StopInputStreams();
    SetRealTimeArpeggiatorOn(0);
    gMidiInputList = nullptr;
    FlushTimedEventsLocked();
  }
};

double TickBudgetNanos() { return 60.0e9 / (kBenchTempo * kBenchClocksPerQuarter); }

// An iteration is one tick: its time is the tick's cost, shown beside the
// budget.
void Report(benchmark::State& state) { state.counters["tick_budget_ns"] = TickBudgetNanos(); }

// The clock tick with the eight arpeggiators.
void BM_EightArpeggiatorsPerTick(benchmark::State& state) {
  EightInputs inputs;
  for (auto _ : state) {
    gTickCount.fetch_add(1, std::memory_order_relaxed);
    IdleTimedEventsStep();
    ArpeggiatorTick();
  }
  Report(state);
}
BENCHMARK(BM_EightArpeggiatorsPerTick);

// The same tick without them: the note-offs' step and the walk over the
// same input destinations.
void BM_BareTickBeside(benchmark::State& state) {
  EightInputs inputs;
  for (auto _ : state) {
    gTickCount.fetch_add(1, std::memory_order_relaxed);
    IdleTimedEventsStep();
    uint32_t streams = 0;
    for (MidiInputQueue* queue = gMidiInputList; queue != nullptr; queue = queue->next) streams |= 1u << queue->thru.stream;
    benchmark::DoNotOptimize(streams);
  }
  Report(state);
}
BENCHMARK(BM_BareTickBeside);

}  // namespace
