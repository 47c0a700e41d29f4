// The scroll-bar and display state that the time ruler drives. With no
// windows yet, the scroll bars are plain values with their ranges.
#include "model/time_ruler_services.h"

#include <algorithm>

namespace {

constexpr double kDefaultPixelsPerClock = 1.0 / 16.0;
constexpr int16_t kDefaultEditorRight = 800;

int32_t gEditorScrollValue = 0;
int32_t gEditorScrollMaximum = 0;
int32_t gTracksScrollValue = 0;
int32_t gTracksScrollMaximum = 0;

}  // namespace

double gEditorPixelsPerClock = kDefaultPixelsPerClock;
int16_t gEditorTimeOrigin = 0;
int32_t gTracksFirstTick = 1;

int16_t GetNoteEditorRight() { return kDefaultEditorRight; }

int32_t GetEditorScrollValue() { return gEditorScrollValue; }

void SetEditorScrollValue(int32_t value) { gEditorScrollValue = std::clamp(value, 0, gEditorScrollMaximum); }

void SetEditorScrollRange(int32_t maximum, int32_t /*page*/) {
  gEditorScrollMaximum = std::max(maximum, 0);
  SetEditorScrollValue(gEditorScrollValue);
}

int32_t GetTracksScrollValue() { return gTracksScrollValue; }

void SetTracksScrollValue(int32_t bars) { gTracksScrollValue = std::clamp(bars, 0, gTracksScrollMaximum); }

void SetTracksScrollRange(int32_t maximumBars) {
  gTracksScrollMaximum = std::max(maximumBars, 0);
  SetTracksScrollValue(gTracksScrollValue);
}

bool ShowsAudioTime() { return false; }

void RefreshFrontScrollBars() {}
