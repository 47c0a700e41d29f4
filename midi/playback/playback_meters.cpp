// The track activity meters: what each visible track plays, as a level.
// Reading a playing track's position needs the engine lock; when the clock
// holds it the meters simply wait for the next pass.
#include "midi/playback/playback_meters.h"

#include <array>
#include <cstddef>
#include <utility>

#include "core/engine_lock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/tick_scheduler_fields.h"
#include "midi/playback/playback.h"
#include "midi/ports/outputs_table.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/iterators.h"
#include "model/output_channel.h"
#include "model/section.h"
#include "model/tempo_table.h"
#include "model/windows_hooks.h"

namespace {

constexpr int32_t kMaxLevel = 127;

int32_t ClampLevel(int32_t v) { return v < 0 ? 0 : (v > kMaxLevel ? kMaxLevel : v); }

// The levels of one pass, in the order the walk meets the tracks: room
// for a section's every track, so that a pass allocates nothing.
struct MeterPass {
  std::array<std::pair<int32_t, int32_t>, kMaxTracksPerSection> levels;
  size_t read = 0;
  size_t drawn = 0;
};

void ReadOneMeter(void* data) {
  auto* pass = static_cast<MeterPass*>(data);
  if (pass->read >= pass->levels.size()) return;
  int32_t left = 0;
  int32_t right = 0;
  TrackMeterLevel(&left, &right);
  pass->levels[pass->read++] = {left, right};
}

void DrawOneMeter(void* data) {
  auto* pass = static_cast<MeterPass*>(data);
  if (pass->drawn >= pass->read) return;
  const auto [left, right] = pass->levels[pass->drawn++];
  gWindows.DrawTrackMeterLevels(left, right);
}

}  // namespace

void DrawTrackMeters() {
  if (!gWindows.TrackMetersShown() || gCurrentSection == nullptr) return;
  // The engine waits on this lock every block: it is held only while the
  // positions are read, never while the meters are drawn.
  MeterPass pass;
  if (AcquireSpinLock(&gEngineLock, kEngineOwnerViews, 1) != 0) return;
  ForEachTrack(ReadOneMeter, &pass);
  ReleaseSpinLock(&gEngineLock);
  gWindows.StartTrackMeterPass();
  ForEachTrack(DrawOneMeter, &pass);
  gWindows.EndTrackMeterPass();
}

void TrackMeterLevel(int32_t* left, int32_t* right) {
  *left = *right = 0;
  const Track* t = gCurrentTrack;
  if ((t->playFlags & kTrackNeverAudible) != 0) return;  // archived
  if (!IsSectionInPlayChain() || (t->playFlags & kTrackAudible) == 0 || t->kind != 0) return;
  int32_t level = LastNoteVelocity();
  if ((t->playFlags & kTrackMultiOutput) != 0) {
    if (const OutputChannel* output = GetOutputRecord(t->outputs[0] >> 8)) {
      level = (level * OutputVolume(output) + 63) / kMaxLevel;
      level = ScaleByMasterVolume(level, output->slotType[0]);
    }
  }
  *left = *right = ClampLevel(level);
}

int32_t LastNoteVelocity() {
  const Track* t = gCurrentTrack;
  if (t->eventList == 0) return 0;
  const EventBlock block = EventBlockOf(t->eventList);
  auto* position = static_cast<uint8_t*>(LoadRunTimePointer(t->playPointer));
  if (block.start == nullptr || position == nullptr || position < block.start || position > block.end) return 0;
  const int32_t sixteenth = gClocksPerQuarter / 4;
  for (TrackEvent* e = PreviousEventStart(block.start, position); e != nullptr;
       e = PreviousEventStart(block.start, reinterpret_cast<uint8_t*>(e))) {
    if ((e->status & 0xF0) != kEventKindNote) continue;
    const auto* note = reinterpret_cast<const NoteEvent*>(e);
    if (note->time + note->duration + sixteenth < t->playStartTick) return 0;
    return ClampLevel(note->velocity + TrackVelocityOffset(t));
  }
  return 0;
}
