// The journal of what the program showed and sounded: messages of the Error
// dialog and beeps. The headless backend shows it; tests read it. Only the
// most recent entries are kept. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

enum class JournalEntryKind : uint8_t { kMessage = 1, kBeep = 2 };

struct JournalEntry {
  JournalEntryKind kind;
  std::string text;          // kMessage: the message's bytes
  uint32_t milliseconds;     // kBeep: its length
};

void MessageJournalAddText(ConstStringPtr text);  // length-prefixed
void MessageJournalAddBeep(uint32_t milliseconds);
std::vector<JournalEntry> MessageJournalEntries();  // oldest first
void MessageJournalClear();
