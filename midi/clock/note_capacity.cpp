// Counting the note-offs a song can keep pending: a walk of each track's
// events with the due ticks of the notes still sounding kept in a heap.
// User-interface thread, while playback is prepared.
#include "midi/clock/note_capacity.h"

#include <algorithm>
#include <bitset>
#include <functional>

#include "midi/clock/tick_scheduler_fields.h"
#include "midi/ports/outputs_table.h"
#include "model/event_list.h"
#include "model/midi_bytes.h"
#include "model/track_event.h"

namespace {

constexpr int32_t kMaxTrackOutputs = 8;

// The destinations one note of the track is sent to.
int64_t NoteFanOut(const Track* track) {
  if ((track->playFlags & kTrackMultiOutput) == 0) return 1;
  if (gMainOutputCount <= 0) return 0;
  int64_t total = 0;
  const int32_t count = std::min<int32_t>(track->outputCount, kMaxTrackOutputs);
  for (int32_t slot = 0; slot < count; ++slot) {
    const int32_t index = std::min<int32_t>(track->outputs[slot] >> 8, gMainOutputCount - 1);
    const OutputChannel* output = GetOutputRecord(index);
    if (output == nullptr) break;
    total += int64_t(std::bitset<8>(output->slotMask).count());
  }
  return total;
}

}  // namespace

void NoteOffTally::AddTrack(const Track* track) {
  if (track->kind != 0 || track->eventList == 0) return;
  const EventBlock block = EventBlockOf(track->eventList);
  if (block.start == nullptr) return;
  const int64_t early = std::max<int64_t>(TrackPlaybackQuantum(track), 0);
  ends_.clear();
  size_t most = 0;
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  while (EventHeadInBlock(e, block.end) && e->time != 0) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) break;
    const uint8_t kind = e->status & 0xF0;
    const auto* note = reinterpret_cast<const NoteEvent*>(e);
    // Zero-length notes end through their own ring.
    if (kind >= kNoteOffStatus && kind < kEventKindPolyPressure && note->duration > 0) {
      const int64_t start = int64_t(e->time) - early;
      while (!ends_.empty() && ends_.front() <= start) {
        std::pop_heap(ends_.begin(), ends_.end(), std::greater<int64_t>());
        ends_.pop_back();
      }
      ends_.push_back(int64_t(e->time) + note->duration);
      std::push_heap(ends_.begin(), ends_.end(), std::greater<int64_t>());
      most = std::max(most, ends_.size());
    }
    e = EventAfter(e, length);
  }
  const bool loops = (track->playFlags & kTrackLoops) != 0 || track->loopRecord != 0;
  total_ += int64_t(most) * (loops ? 2 : 1) * NoteFanOut(track);
}
