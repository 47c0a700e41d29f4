// Routine ids for 32-bit slots. The table only grows: an id, once handed
// out, names its routine for the life of the program, so a reader on another
// thread never sees an id change meaning.
#include "model/send_routines.h"

#include <atomic>

namespace {
constexpr uint32_t kMaxRoutines = 64;
std::atomic<MidiSendRoutine> gRoutines[kMaxRoutines];
std::atomic<uint32_t> gRoutineCount{0};
}  // namespace

void SendNothing(const MidiPacket*, uint8_t) {}

uint32_t SendRoutineId(MidiSendRoutine routine) {
  if (routine == nullptr) return 0;
  const uint32_t count = gRoutineCount.load(std::memory_order_acquire);
  for (uint32_t i = 0; i < count; ++i) {
    if (gRoutines[i].load(std::memory_order_relaxed) == routine) return i + 1;
  }
  if (count == kMaxRoutines) return 0;
  gRoutines[count].store(routine, std::memory_order_relaxed);
  gRoutineCount.store(count + 1, std::memory_order_release);
  return count + 1;
}

MidiSendRoutine SendRoutineFromId(uint32_t id) {
  if (id == 0 || id > gRoutineCount.load(std::memory_order_acquire)) return nullptr;
  return gRoutines[id - 1].load(std::memory_order_relaxed);
}
