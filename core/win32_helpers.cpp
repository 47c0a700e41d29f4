// Beeps go to the message journal, where the headless backend and the tests
// find them.
#include "core/win32_helpers.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/message_journal.h"

Rect gScratchRect = {0, 0, 0, 0};

void PlayBeep(int16_t n) { MessageJournalAddBeep(n > 0 ? uint32_t(n) * 16u : 0u); }

double GetFileTimeNow() {
  // File times count 100 ns intervals from 1601; the Unix epoch is
  // 11,644,473,600 seconds later.
  constexpr int64_t kUnixEpochIn100ns = 11644473600LL * 10000000LL;
  auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  int64_t hundreds = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100;
  uint64_t fileTime = uint64_t(hundreds + kUnixEpochIn100ns);
  // High word times 2^32 plus the low word, as the system's double conversion does.
  return double(uint32_t(fileTime >> 32)) * 4294967296.0 + double(uint32_t(fileTime));
}

void DebugBreakWithText(ConstStringPtr text) {
  const char* debug = std::getenv("KESTEL_DEBUG");
  if (debug == nullptr || std::strcmp(debug, "1") != 0) return;
  std::fprintf(stderr, "kestel: %.*s\n", int(text[0]), reinterpret_cast<const char*>(text + 1));
}
