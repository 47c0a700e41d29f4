// The texts of the window layer's message journal, oldest first: what the
// user was shown in message boxes and the Error dialog.
#pragma once
#include <string>
#include <vector>

#include "core/message_journal.h"

inline std::vector<std::string> JournalTexts() {
  std::vector<std::string> texts;
  for (const JournalEntry& entry : MessageJournalEntries()) texts.push_back(entry.text);
  return texts;
}
