// Notes as quantizing tests give and read them: a start, a duration and a
// velocity, on the current track's list, with the program's rounding.
#pragma once
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "model/current_state.h"
#include "model/event_list.h"
#include "model/track_event.h"
#include "tests/support/track_lists.h"

namespace quantize_notes {

// Halves away from zero, as the program rounds.
inline int64_t RoundHalfAway(double x) { return int64_t(x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5)); }

struct Note {
  int32_t time;
  int32_t duration;
  int32_t velocity;
};
inline bool operator==(const Note& a, const Note& b) {
  return a.time == b.time && a.duration == b.duration && a.velocity == b.velocity;
}
inline std::ostream& operator<<(std::ostream& out, const Note& n) {
  return out << n.time << "+" << n.duration << " v" << n.velocity;
}

// The track's list made of the notes (false when it could not be made).
inline bool GiveNotes(Track* track, const std::vector<Note>& notes, uint8_t pitch = 60) {
  std::vector<uint8_t> bytes;
  for (const Note& n : notes) {
    const NoteEvent e{n.time, 0, kEventKindNote, pitch, uint8_t(n.velocity), 64, 0, 0, kEventLongMarker,
                      uint16_t(n.duration)};
    const auto* b = reinterpret_cast<const uint8_t*>(&e);
    bytes.insert(bytes.end(), b, b + sizeof e);
  }
  return AttachTrackEvents(track, bytes);
}

// The current track's notes in list order.
inline std::vector<Note> Notes() {
  std::vector<Note> notes;
  const EventBlock block = EventBlockOf(gCurrentTrack->eventList);
  for (auto* e = reinterpret_cast<NoteEvent*>(block.start); e->time != 0; ++e) {
    notes.push_back({e->time, e->duration, e->velocity});
  }
  return notes;
}

}  // namespace quantize_notes
