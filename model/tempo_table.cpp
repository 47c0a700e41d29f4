// The tempo table, the exact (floating-point) rate it approximates, and the
// tempo scale that every tempo lookup uses.
#include "model/tempo_table.h"

#include <algorithm>
#include <atomic>

#include "model/current_state.h"
#include "model/section.h"
#include "model/time_code.h"
#include "model/windows_hooks.h"

// Turns a stored tempo into an effective one, and that into a rate: a 16.16 table entry or an
// unrounded double. ScaleTempo comes first, as the lookups expect a tempo already scaled. Cached
// tempo maps copy table entries, so a refill must be followed by NoteTempoTableChanged.
int32_t gTempoTickTable[kTempoTableSize];
const double gFixedOne = 65536.0;
int32_t gClocksPerQuarter = 384;
std::atomic<uint16_t> gTempoScale{kTempoScaleUnity};

namespace {
std::atomic<uint32_t> gTableGeneration{1};
}

void SetTempoScale(int32_t scale) {
  if (scale <= 0 || scale > UINT16_MAX) return;
  gTempoScale.store(uint16_t(scale));
  if (gCurrentSection != nullptr) gCurrentSection->tempoScale = uint16_t(scale);
}

void ApplyTempoFromControl(int32_t scale) {
  SetTempoScale(scale);
  gWindows.UpdateTempoSlider();
}

int32_t ScaleTempo(int32_t tempo, int32_t factor) {
  if (factor == 0) factor = gTempoScale;
  // Adding half of 2048 rounds to nearest: 1201 at factor 1024 is 600.5 and gives 601.
  int64_t scaled = (int64_t(tempo) * factor + 1024) >> 11;
  return int32_t(std::clamp<int64_t>(scaled, kMinTempo, kMaxTempo));
}

int32_t TempoTableEntry(int32_t effectiveTempo) {
  int32_t index = effectiveTempo - 120;
  if (index < 0) index = 0;
  if (index >= kTempoTableSize) index = kTempoTableSize - 1;
  return gTempoTickTable[index];
}

double SecondsPerTickAtTempo(int32_t effectiveTempo) {
  double clocksPerMinute = double(effectiveTempo) * double(gClocksPerQuarter);
  if (clocksPerMinute <= 0.0) return 0.0;
  // 600 rather than 60 because tempos are tenths of BPM: 1200 at 384 clocks gives about 1.302 ms.
  return 600.0 / clocksPerMinute;
}

double TicksToSubframesAtTempo(int32_t effectiveTempo, int32_t ticks) {
  if (ticks == 0 || gSecondsPerSubframe <= 0.0) return 0.0;
  // 384 ticks at 1200 and 384 clocks last 0.5 s, 1200 subframes at format 3.
  return double(ticks) * SecondsPerTickAtTempo(effectiveTempo) / gSecondsPerSubframe;
}

void NoteTempoTableChanged() { gTableGeneration.fetch_add(1, std::memory_order_relaxed); }

uint32_t TempoTableGeneration() { return gTableGeneration.load(std::memory_order_relaxed); }
