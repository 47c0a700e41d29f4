/*
 * One forward walk over the track's event block turns its pitch-bend events into a value per pixel
 * column for each channel, every bend filling from its own column to the lane's right end so that
 * the channel's next bend overwrites the tail.
 */
#include "editors/pitch_bend_curves.h"

#include <algorithm>

#include "editors/editor_time_axis.h"
#include "model/event_list.h"
#include "model/section.h"
#include "model/time_ruler.h"

void CollectPitchBendCurves(const Track* track, int16_t left, int16_t right, PitchBendCurves* curves) {
  curves->left = left;
  for (std::vector<uint16_t>& channel : curves->columns) channel.clear();
  if (track == nullptr || track->eventList == 0 || right <= left) return;
  const EventBlock block = EventBlockOf(track->eventList);
  if (block.start == nullptr) return;
  const size_t width = size_t(right - left);
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  while (EventHeadInBlock(e, block.end) && e->time != 0) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) break;
    if ((e->status & 0xF0) == kEventKindPitchBend) {
      const auto* bend = reinterpret_cast<const ShortEvent*>(e);
      const int32_t x = ClocksToEditorX(e->time, gViewStartTick);
      if (x >= right) break;  // later bends lie further right still
      std::vector<uint16_t>& columns = curves->columns[e->status & 0x0F];
      if (columns.empty()) columns.assign(width, kPitchBendCentre14);
      // A bend left of the lane clamps to column 0, so the last of these sets the value the lane
      // opens with. At left 100, a bend at x 40 fills from column 0, one at 130 from column 30.
      const auto from = size_t(std::clamp(x - left, 0, int32_t(width)));
      std::fill(columns.begin() + std::ptrdiff_t(from), columns.end(),
                uint16_t((bend->data1 & 0x7F) | (bend->data2 & 0x7F) << 7));
    }
    e = EventAfter(e, length);
  }
}
