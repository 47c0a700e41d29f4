// A bounded journal: a long session that keeps reporting never grows it
// past kJournalLimit entries; the oldest are dropped first.
#include "core/message_journal.h"

#include <deque>

namespace {
constexpr size_t kJournalLimit = 256;
std::deque<JournalEntry> gJournal;
uint64_t gAdded = 0;

void Append(JournalEntry entry) {
  if (gJournal.size() == kJournalLimit) gJournal.pop_front();
  gJournal.push_back(std::move(entry));
  ++gAdded;
}
}  // namespace

void MessageJournalAddText(ConstStringPtr text) {
  Append({JournalEntryKind::kMessage, std::string(reinterpret_cast<const char*>(text + 1), text[0])});
}

std::vector<JournalEntry> MessageJournalEntries() { return {gJournal.begin(), gJournal.end()}; }

void MessageJournalClear() { gJournal.clear(); }

uint64_t MessageJournalAdded() { return gAdded; }
