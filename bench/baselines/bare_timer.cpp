// The least a program that wakes 30 times a second can cost: it sleeps to
// each tick of a 30 Hz schedule and does nothing else, for the number of
// seconds given (4 when none). The idle benchmarks measure the program
// beside it.
#include <time.h>

#include <cstdint>
#include <cstdlib>

int main(int argc, char** argv) {
  const int64_t seconds = argc > 1 ? std::atoll(argv[1]) : 4;
  constexpr int64_t kTickNs = 1000000000 / 30;
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (int64_t tick = 0; tick < seconds * 30; ++tick) {
    next.tv_nsec += kTickNs;
    if (next.tv_nsec >= 1000000000) {
      next.tv_nsec -= 1000000000;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
  return 0;
}
