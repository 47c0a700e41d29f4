// The system time and dates, the processors and the debug output.
#include "core/win32_helpers.h"

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/pascal_strings.h"

Rect gScratchRect = {0, 0, 0, 0};

namespace {

// File times count 100 ns intervals from 1601; the Unix epoch is
// 11,644,473,600 seconds later.
constexpr int64_t kUnixEpochIn100ns = 11644473600LL * 10000000LL;
constexpr int16_t kNumericDateWidth = 76;
constexpr int16_t kShortDateWidth = 128;

// The local calendar time of a file time.
bool LocalTimeOf(uint64_t fileTime, std::tm* out) {
  const std::time_t seconds = std::time_t((int64_t(fileTime) - kUnixEpochIn100ns) / 10000000LL);
  return localtime_r(&seconds, out) != nullptr;
}

void StoreText(const char* text, int length, StringPtr out) {
  const int kept = length < 0 ? 0 : length > 255 ? 255 : length;
  out[0] = uint8_t(kept);
  std::memcpy(out + 1, text, size_t(kept));
}

}  // namespace

uint64_t FileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
  return uint64_t(seconds * 10000000LL + kUnixEpochIn100ns + nanoseconds / 100);
}

double GetFileTimeNow() {
  auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const int64_t nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count();
  const uint64_t fileTime = FileTimeFromUnix(nanoseconds / 1000000000LL, nanoseconds % 1000000000LL);
  // High word times 2^32 plus the low word, as the system's double conversion does.
  return double(uint32_t(fileTime >> 32)) * 4294967296.0 + double(uint32_t(fileTime));
}

void FormatFileTimeDate(double fileTime, int16_t width, StringPtr out) {
  out[0] = 0;
  std::tm local;
  if (fileTime <= 0 || !LocalTimeOf(uint64_t(fileTime), &local)) return;
  char text[256];
  int length;
  if (width <= kNumericDateWidth) {
    length = std::snprintf(text, sizeof text, "%d/%d/%d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  } else {
    length = int(std::strftime(text, sizeof text, width <= kShortDateWidth ? "%x" : "%a, %B %d %Y", &local));
  }
  StoreText(text, length, out);
}

StringPtr FormatFileTime(uint64_t fileTime, bool withTime) {
  gPascalScratch[0] = 0;
  std::tm local;
  if (fileTime == 0 || !LocalTimeOf(fileTime, &local)) return gPascalScratch;
  char text[256];
  int length;
  if (withTime) {
    char weekday[64];
    if (std::strftime(weekday, sizeof weekday, "%A", &local) == 0) weekday[0] = '\0';
    length = std::snprintf(text, sizeof text, "%s %d/%d/%d %d:%.2d", weekday, local.tm_mon + 1, local.tm_mday,
                           local.tm_year + 1900, local.tm_hour, local.tm_min);
  } else {
    length = std::snprintf(text, sizeof text, "%02d/%02d/%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  }
  StoreText(text, length, gPascalScratch);
  return gPascalScratch;
}

uint16_t gProcessorCount = 0;

// The processors this process may run on: a container or a taskset that
// grants fewer than the machine has must not get more mixing cores.
int32_t CountProcessors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int32_t count = CPU_COUNT(&allowed);
    if (count > 0) return count;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? int32_t(online) : 0;
}

void UppercasePString(StringPtr text) {
  for (int i = 1; i <= text[0]; ++i) {
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = uint8_t(text[i] - 'a' + 'A');
  }
}

void DebugBreakWithText(ConstStringPtr text) {
  const char* debug = std::getenv("KESTEL_DEBUG");
  if (debug == nullptr || std::strcmp(debug, "1") != 0) return;
  std::fprintf(stderr, "kestel: %.*s\n", int(text[0]), reinterpret_cast<const char*>(text + 1));
}

