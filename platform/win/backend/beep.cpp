// Any thread may beep, so the journal has a lock of its own, held only to
// add or copy a few records. A backend with sound (SDL2) also plays it.
#include "platform/win/backend/beep.h"

#include <deque>
#include <mutex>

#include "platform/win/backend/backend.h"

namespace {

constexpr uint32_t kLowestFrequency = 37;
constexpr uint32_t kHighestFrequency = 32767;

std::mutex gJournalMutex;
std::deque<BeepRecord> gJournal;

}  // namespace

bool Beep(uint32_t frequency, uint32_t milliseconds) {
  if (frequency < kLowestFrequency || frequency > kHighestFrequency) return false;
  {
    std::lock_guard<std::mutex> lock(gJournalMutex);
    if (gJournal.size() == kBeepJournalSize) gJournal.pop_front();
    gJournal.push_back({frequency, milliseconds});
  }
  WinBackendBeep(milliseconds);
  return true;
}

std::vector<BeepRecord> BeepJournalRead() {
  std::lock_guard<std::mutex> lock(gJournalMutex);
  return {gJournal.begin(), gJournal.end()};
}

void BeepJournalClear() {
  std::lock_guard<std::mutex> lock(gJournalMutex);
  gJournal.clear();
}
