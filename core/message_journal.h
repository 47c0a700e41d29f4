// The journal of the messages given to the Error dialog and the alerts,
// kept even when the dialog was answered before it drew; tests and scripted
// runs read it. Only the most recent entries are kept.
// User-interface thread only. Beeps have a journal of their own in the
// window layer (platform/win/backend/beep.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

enum class JournalEntryKind : uint8_t { kMessage = 1 };

struct JournalEntry {
  JournalEntryKind kind;
  std::string text;  // the message's bytes
};

void MessageJournalAddText(ConstStringPtr text);  // length-prefixed
std::vector<JournalEntry> MessageJournalEntries();  // oldest first
void MessageJournalClear();
// How many entries were ever added (clearing does not count back): a reader
// that keeps the figure knows which entries are new to it.
uint64_t MessageJournalAdded();
