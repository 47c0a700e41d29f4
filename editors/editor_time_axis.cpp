// The graphic editor's time axis and scroll state that the time ruler
// drives. With no editor window yet, the scroll bar is a plain value with
// its range and the port has a fixed width.
#include "editors/editor_time_axis.h"

#include <algorithm>

namespace {

constexpr double kDefaultPixelsPerClock = 1.0 / 16.0;
constexpr int16_t kDefaultEditorRight = 800;

int32_t gEditorScrollValue = 0;
int32_t gEditorScrollMaximum = 0;

}  // namespace

double gEditorPixelsPerClock = kDefaultPixelsPerClock;
int16_t gEditorTimeOrigin = 0;

int16_t GetNoteEditorRight() { return kDefaultEditorRight; }

int32_t GetEditorScrollValue() { return gEditorScrollValue; }

void SetEditorScrollValue(int32_t value) { gEditorScrollValue = std::clamp(value, 0, gEditorScrollMaximum); }

void SetEditorScrollRange(int32_t maximum, int32_t /*page*/) {
  gEditorScrollMaximum = std::max(maximum, 0);
  SetEditorScrollValue(gEditorScrollValue);
}

bool ShowsAudioTime() { return false; }
