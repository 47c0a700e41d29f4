// kestel_asio_test.so: a driver library of the tests, loaded by the host as
// any driver library is. A control file (named by KESTEL_ASIO_TEST_CONTROL,
// read when the driver object is made) sets what the driver reports and
// which operations fail; one line per setting:
//   name <text>                     the driver's name (the rest of the line)
//   channels <inputs> <outputs>
//   type in|out <channel> <type>    a channel's sample type (default 18)
//   buffer <min> <max> <preferred> <granularity>
//   rates <rate> ...                the accepted rates; the first is current
//   clock <name>                    a clock source (repeat for more)
//   latency <input> <output>
//   fail init|createBuffers|start
//   noOutputReady                   outputReady answers "not supported"
//   timed                           start runs a clock_nanosleep thread
//   pattern                         each switch feeds the inputs the pattern
//   dump <folder>                   each switch appends every output half to
//                                   <folder>/out_<channel>.raw
// In step mode the test calls KestelAsioTestStep itself, from any thread.
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/asio.h"

namespace {

// Plays the driver's side of the ASIO interface through a table of functions working on one state
// object, which a global pointer also opens to the exported test functions. Creating the driver
// reads its settings, and creating buffers keeps the host's callbacks and buffer records. After
// that KestelAsioTestStep can deliver buffer switches, called by the test itself or by the thread
// that start launches in timed mode. Stopping joins that thread before any buffer is freed, and
// release disposes the buffers before it deletes the state.
constexpr int32_t kMaxChannels = 32;
constexpr int32_t kMaxTimes = 4096;

struct TestDriverState;
// The object the host holds: the driver record, then the way back to the state.
struct TestDriverObject {
  // Must stay the first member: StateOf casts the host's AsioDriver pointer straight to the whole
  // object.
  AsioDriver base;
  TestDriverState* state;
};

// Lives from KestelAsioCreateDriver to DriverRelease. The object the host holds is embedded here,
// so its pointer dies with the state.
struct TestDriverState {
  TestDriverObject object{};
  std::string name = "Kestel Test Driver";
  int32_t inputs = 2;
  int32_t outputs = 2;
  // Neither type array has an initializer; ReadControlFile fills both before the driver is handed
  // out.
  int32_t inputTypes[kMaxChannels];
  int32_t outputTypes[kMaxChannels];
  // DriverCreateBuffers enforces only the minimum and maximum; the preferred size and the
  // granularity are merely reported.
  int32_t minimum = 64, maximum = 2048, preferred = 256, granularity = -1;
  std::vector<double> rates{44100.0, 48000.0};
  double rate = 44100.0;
  std::vector<std::string> clocks{"Internal"};
  int32_t clockIndex = 0;
  int32_t inputLatency = 0, outputLatency = 0;
  bool failInit = false, failCreate = false, failStart = false;
  bool outputReady = true;
  bool timed = false;
  bool pattern = false;
  std::string dumpFolder;

  // Buffers.
  const AsioCallbacks* callbacks = nullptr;
  // The host's own array, not a copy, so it must outlive the buffers. Non-null is the mark that
  // buffers exist.
  AsioBufferInfo* infos = nullptr;
  int32_t infoCount = 0;
  int32_t frames = 0;
  // Half h of record i lies at i * 2 + h, so record 3's second half is entry 7. The host holds
  // pointers into these vectors, which therefore must not be resized while buffers exist.
  std::vector<std::vector<uint8_t>> storage;
  // Parallel to the buffer records; null for inputs, without a dump folder, or where the file
  // could not be opened.
  std::vector<FILE*> dumps;
  // Reset when buffers are created, not by start, so the pattern runs on across a stop and a new
  // start.
  std::atomic<int64_t> framesFed{0};

  std::atomic<bool> running{false};
  pthread_t thread{};
  // Says whether `thread` may be joined; in step mode the driver runs without one.
  bool threadStarted = false;
  // Advanced by the timed thread alone; steps made by the test do not count here.
  std::atomic<int64_t> switches{0};
  int64_t times[kMaxTimes];
};

// The exported test functions take no driver argument and find the state here. It also holds the
// limit of one driver object.
TestDriverState* gState = nullptr;

// The sample types are filled before the file is looked for, so they hold without one. Unknown
// words are skipped, and settings not mentioned keep their defaults.
void ReadControlFile(TestDriverState* s) {
  for (int32_t i = 0; i < kMaxChannels; ++i) s->inputTypes[i] = s->outputTypes[i] = kAsioInt32Lsb;
  const char* path = getenv("KESTEL_ASIO_TEST_CONTROL");
  if (path == nullptr) return;
  FILE* file = fopen(path, "r");
  if (file == nullptr) return;
  char line[512];
  bool clocksGiven = false;
  while (fgets(line, sizeof line, file) != nullptr) {
    // Names and folders take the rest of the line as it stands, so the line end must go first.
    line[strcspn(line, "\r\n")] = 0;
    char word[32] = {0};
    int used = 0;
    // %n gives the offset behind the word and the blanks after it: for "name My Driver" it is 5,
    // and the rest is "My Driver". A blank line yields no word and is skipped.
    if (sscanf(line, "%31s %n", word, &used) < 1) continue;
    const char* rest = line + used;
    const std::string key = word;
    if (key == "name") {
      s->name = rest;
    } else if (key == "channels") {
      sscanf(rest, "%d %d", &s->inputs, &s->outputs);
    } else if (key == "type") {
      char side[8] = {0};
      int channel = 0, type = 0;
      // Incomplete lines and channels outside the fixed arrays are ignored. Any side other than
      // "in" means an output.
      if (sscanf(rest, "%7s %d %d", side, &channel, &type) == 3 && channel >= 0 && channel < kMaxChannels)
        (strcmp(side, "in") == 0 ? s->inputTypes : s->outputTypes)[channel] = type;
    } else if (key == "buffer") {
      sscanf(rest, "%d %d %d %d", &s->minimum, &s->maximum, &s->preferred, &s->granularity);
    } else if (key == "rates") {
      s->rates.clear();
      char* end = nullptr;
      // strtod leaves `end` at its start when no number follows, which ends the list.
      for (double r = strtod(rest, &end); end != rest; r = strtod(rest, &end)) {
        s->rates.push_back(r);
        rest = end;
      }
    } else if (key == "clock") {
      // Only the first clock line drops the default "Internal"; later ones add to the list.
      if (!clocksGiven) s->clocks.clear();
      clocksGiven = true;
      s->clocks.push_back(rest);
    } else if (key == "latency") {
      sscanf(rest, "%d %d", &s->inputLatency, &s->outputLatency);
    } else if (key == "fail") {
      const std::string what = rest;
      // The whole rest of the line is compared, so each line names one operation; the |= lets
      // several lines add up.
      s->failInit |= what == "init";
      s->failCreate |= what == "createBuffers";
      s->failStart |= what == "start";
    } else if (key == "noOutputReady") {
      s->outputReady = false;
    } else if (key == "timed") {
      s->timed = true;
    } else if (key == "pattern") {
      s->pattern = true;
    } else if (key == "dump") {
      s->dumpFolder = rest;
    }
  }
  fclose(file);
  if (!s->rates.empty()) s->rate = s->rates[0];
}

TestDriverState* StateOf(AsioDriver* self) { return reinterpret_cast<TestDriverObject*>(self)->state; }

}  // namespace

extern "C" {

// The byte of the input pattern at a channel's frame (counted from the
// driver's start) and byte position within the sample.
uint8_t KestelAsioTestPatternByte(int32_t channel, int64_t frame, int32_t byte) {
  // The sum wraps at 256: channel 0, frame 40, byte 0 gives 281, stored as 25. Since 7 is odd, a
  // channel's bytes repeat only after 256 frames.
  return uint8_t(frame * 7 + channel * 31 + byte * 3 + 1);
}

// The pointer leads into the driver's own storage and is valid until the buffers are disposed.
// `isInput` must equal the value in the host's record exactly.
void* KestelAsioTestBuffer(int32_t isInput, int32_t channel, int32_t half) {
  TestDriverState* s = gState;
  if (s == nullptr || s->infos == nullptr || half < 0 || half > 1) return nullptr;
  for (int32_t i = 0; i < s->infoCount; ++i)
    if (s->infos[i].isInput == isInput && s->infos[i].channelNum == channel) return s->infos[i].buffers[half];
  return nullptr;
}

// One buffer switch of the given half on the calling thread; -1 without
// buffers.
int32_t KestelAsioTestStep(int32_t index) {
  TestDriverState* s = gState;
  if (s == nullptr || s->callbacks == nullptr || s->infos == nullptr) return -1;
  // Inputs are filled before the callback so the host reads this switch's frames. Without the
  // pattern they keep their contents, zeros from creation.
  if (s->pattern) {
    for (int32_t i = 0; i < s->infoCount; ++i) {
      if (!s->infos[i].isInput) continue;
      const int32_t channel = s->infos[i].channelNum;
      const int32_t bytes = AsioSampleBytes(s->inputTypes[channel]);
      auto* out = static_cast<uint8_t*>(s->infos[i].buffers[index]);
      for (int32_t f = 0; f < s->frames; ++f)
        for (int32_t b = 0; b < bytes; ++b)
          out[f * bytes + b] = KestelAsioTestPatternByte(channel, s->framesFed.load() + f, b);
    }
  }
  // Counted after the fill and before the callback: with 256 frames the second switch starts its
  // pattern at frame 256.
  s->framesFed.fetch_add(s->frames);
  AsioTime time{};
  time.sampleRate = s->rate;
  s->callbacks->bufferSwitchTimeInfo(&time, index, 1);
  // Written only once the callback has returned, when the host has filled this half. The flush
  // lets a test read the file while it is still open.
  for (size_t i = 0; i < s->dumps.size(); ++i) {
    if (s->dumps[i] == nullptr) continue;
    fwrite(s->infos[i].buffers[index], 1, size_t(s->frames * AsioSampleBytes(s->outputTypes[s->infos[i].channelNum])),
           s->dumps[i]);
    fflush(s->dumps[i]);
  }
  return 0;
}

// Calls the host's message callback as the driver would.
int32_t KestelAsioTestMessage(int32_t selector, int32_t value) {
  // The callbacks are known only while buffers exist, so before creation and after disposal the
  // answer is -1.
  TestDriverState* s = gState;
  if (s == nullptr || s->callbacks == nullptr) return -1;
  return s->callbacks->asioMessage(selector, value, nullptr, nullptr);
}

// Changes only what DriverLatencies reports when next asked; the host gets no notice from here.
void KestelAsioTestSetLatencies(int32_t input, int32_t output) {
  if (gState == nullptr) return;
  gState->inputLatency = input;
  gState->outputLatency = output;
}

int32_t KestelAsioTestClockIndex() { return gState != nullptr ? gState->clockIndex : -1; }
int32_t KestelAsioTestRunning() { return gState != nullptr && gState->running.load() ? 1 : 0; }
int64_t KestelAsioTestSwitches() { return gState != nullptr ? gState->switches.load() : 0; }

// The timed thread's callback durations in nanoseconds, oldest first (at
// most `capacity`, of the last kMaxTimes switches); the count written.
int32_t KestelAsioTestCallbackTimes(int64_t* out, int32_t capacity) {
  TestDriverState* s = gState;
  // Nothing is given out while the driver runs, because the thread is still writing the ring.
  if (s == nullptr || s->running.load()) return 0;
  const int64_t total = s->switches.load();
  const int64_t kept = total < kMaxTimes ? total : kMaxTimes;
  int32_t n = 0;
  // After 5000 switches this starts at switch 904 and ends with 4999, in slot 903. A small
  // capacity keeps the oldest of them.
  for (int64_t i = total - kept; i < total && n < capacity; ++i) out[n++] = s->times[i % kMaxTimes];
  return n;
}

}  // extern "C"

namespace {

int64_t NowNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void* TimedThread(void* argument) {
  auto* s = static_cast<TestDriverState*>(argument);
  // 256 frames at 44100 Hz make 5804988 ns. The period is fixed here, so a rate set later counts
  // from the next start.
  const int64_t period = int64_t(double(s->frames) * 1e9 / s->rate);
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  int32_t index = 0;
  while (s->running.load()) {
    // Deadlines are absolute and advance by whole periods, so a late wake does not delay the
    // following ones; after an overrun the sleep returns at once until the thread has caught up.
    next.tv_nsec += period;
    // clock_nanosleep refuses a nanosecond part of a full second or more. A loop, since one period
    // may exceed a second.
    while (next.tv_nsec >= 1000000000) {
      next.tv_nsec -= 1000000000;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    // Stop may have come during the sleep; checking again saves a needless switch.
    if (!s->running.load()) break;
    const int64_t begin = NowNanos();
    KestelAsioTestStep(index);
    const int64_t count = s->switches.load();
    // The time covers the whole step, including pattern fill and dump writes. It is stored before
    // the count rises, so the count never includes an unwritten slot.
    s->times[count % kMaxTimes] = NowNanos() - begin;
    s->switches.store(count + 1);
    index ^= 1;
  }
  return nullptr;
}

// Init answers 1 for success and 0 for failure, unlike the operations that return kAsioOk.
int32_t DriverInit(AsioDriver* self, void*) { return StateOf(self)->failInit ? 0 : 1; }
void DriverName(AsioDriver* self, char name[32]) {
  snprintf(name, 32, "%s", StateOf(self)->name.c_str());
}
int32_t DriverVersion(AsioDriver*) { return 3; }
void DriverErrorMessage(AsioDriver* self, char message[124]) {
  snprintf(message, 124, "%s", StateOf(self)->failInit ? "the test driver was told to fail" : "");
}

int32_t DriverStop(AsioDriver* self) {
  TestDriverState* s = StateOf(self);
  // The flag must fall before the join, or the thread would never leave its loop. Stopping a
  // driver that is not running does no harm, which DriverDisposeBuffers relies on.
  s->running.store(false);
  if (s->threadStarted) pthread_join(s->thread, nullptr);
  s->threadStarted = false;
  return kAsioOk;
}

int32_t DriverStart(AsioDriver* self) {
  TestDriverState* s = StateOf(self);
  if (s->failStart) return kAsioHardwareMalfunction;
  if (s->infos == nullptr) return kAsioInvalidMode;
  if (s->running.load()) return kAsioOk;
  // Set before the thread exists, because its loop tests the flag first and would end at once.
  s->running.store(true);
  if (s->timed) s->threadStarted = pthread_create(&s->thread, nullptr, TimedThread, s) == 0;
  return kAsioOk;
}

int32_t DriverChannels(AsioDriver* self, int32_t* inputs, int32_t* outputs) {
  *inputs = StateOf(self)->inputs;
  *outputs = StateOf(self)->outputs;
  return kAsioOk;
}
int32_t DriverLatencies(AsioDriver* self, int32_t* input, int32_t* output) {
  *input = StateOf(self)->inputLatency;
  *output = StateOf(self)->outputLatency;
  return kAsioOk;
}
int32_t DriverBufferSize(AsioDriver* self, int32_t* minimum, int32_t* maximum, int32_t* preferred,
                         int32_t* granularity) {
  TestDriverState* s = StateOf(self);
  *minimum = s->minimum;
  *maximum = s->maximum;
  *preferred = s->preferred;
  *granularity = s->granularity;
  return kAsioOk;
}
int32_t DriverCanRate(AsioDriver* self, double rate) {
  for (double r : StateOf(self)->rates)
    if (r == rate) return kAsioOk;
  return kAsioNoClock;
}
int32_t DriverGetRate(AsioDriver* self, double* rate) {
  *rate = StateOf(self)->rate;
  return kAsioOk;
}
int32_t DriverSetRate(AsioDriver* self, double rate) {
  if (DriverCanRate(self, rate) != kAsioOk) return kAsioNoClock;
  StateOf(self)->rate = rate;
  return kAsioOk;
}
// `count` comes in as the room in `sources` and goes out as the number written: room for one of
// three clocks yields one.
int32_t DriverClockSources(AsioDriver* self, AsioClockSource* sources, int32_t* count) {
  TestDriverState* s = StateOf(self);
  int32_t n = 0;
  for (; n < int32_t(s->clocks.size()) && n < *count; ++n) {
    sources[n] = AsioClockSource{};
    sources[n].index = n;
    sources[n].associatedChannel = -1;
    sources[n].associatedGroup = -1;
    sources[n].isCurrent = n == s->clockIndex;
    snprintf(sources[n].name, sizeof sources[n].name, "%s", s->clocks[size_t(n)].c_str());
  }
  *count = n;
  return kAsioOk;
}
int32_t DriverSetClock(AsioDriver* self, int32_t index) {
  TestDriverState* s = StateOf(self);
  if (index < 0 || index >= int32_t(s->clocks.size())) return kAsioInvalidParameter;
  s->clockIndex = index;
  return kAsioOk;
}
// The host sets `channel` and `isInput` before the call. Channels count from 0 but names from 1,
// so input 0 is "In 1".
int32_t DriverChannelInfo(AsioDriver* self, AsioChannelInfo* info) {
  TestDriverState* s = StateOf(self);
  const int32_t count = info->isInput ? s->inputs : s->outputs;
  if (info->channel < 0 || info->channel >= count || info->channel >= kMaxChannels) return kAsioInvalidParameter;
  info->isActive = 0;
  info->channelGroup = 0;
  info->type = (info->isInput ? s->inputTypes : s->outputTypes)[info->channel];
  snprintf(info->name, sizeof info->name, "%s %d", info->isInput ? "In" : "Out", info->channel + 1);
  return kAsioOk;
}

int32_t DriverDisposeBuffers(AsioDriver* self) {
  TestDriverState* s = StateOf(self);
  // The thread must be gone before the files are closed and the storage freed, as a switch uses
  // both.
  DriverStop(self);
  for (FILE* file : s->dumps)
    if (file != nullptr) fclose(file);
  s->dumps.clear();
  s->storage.clear();
  s->infos = nullptr;
  s->infoCount = 0;
  s->callbacks = nullptr;
  return kAsioOk;
}

int32_t DriverCreateBuffers(AsioDriver* self, AsioBufferInfo* infos, int32_t count, int32_t frames,
                            const AsioCallbacks* callbacks) {
  TestDriverState* s = StateOf(self);
  if (s->failCreate) return kAsioNoMemory;
  // An earlier set is dropped before the checks below, so a refusal there leaves the driver
  // without buffers.
  if (s->infos != nullptr) DriverDisposeBuffers(self);
  if (frames < s->minimum || frames > s->maximum) return kAsioInvalidMode;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t limit = infos[i].isInput ? s->inputs : s->outputs;
    if (infos[i].channelNum < 0 || infos[i].channelNum >= limit) return kAsioInvalidParameter;
  }
  // Sized in full before any data pointer is handed out, so no later growth can move the buffers.
  s->storage.assign(size_t(count) * 2, {});
  s->dumps.assign(size_t(count), nullptr);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t* types = infos[i].isInput ? s->inputTypes : s->outputTypes;
    const size_t bytes = size_t(frames) * size_t(AsioSampleBytes(types[infos[i].channelNum]));
    for (int32_t half = 0; half < 2; ++half) {
      s->storage[size_t(i) * 2 + size_t(half)].assign(bytes, 0);
      infos[i].buffers[half] = s->storage[size_t(i) * 2 + size_t(half)].data();
    }
    if (!infos[i].isInput && !s->dumpFolder.empty()) {
      const std::string path = s->dumpFolder + "/out_" + std::to_string(infos[i].channelNum) + ".raw";
      // Opening for writing empties the file, so each creation of buffers starts the dump anew.
      s->dumps[size_t(i)] = fopen(path.c_str(), "wb");
    }
  }
  s->infos = infos;
  s->infoCount = count;
  s->frames = frames;
  s->framesFed.store(0);
  s->callbacks = callbacks;
  return kAsioOk;
}

// Counted across driver objects: a control panel's reset makes a new one.
std::atomic<int32_t> gControlPanels{0};
int32_t DriverControlPanel(AsioDriver*) {
  gControlPanels.fetch_add(1);
  return kAsioOk;
}
int32_t DriverOutputReady(AsioDriver* self) { return StateOf(self)->outputReady ? kAsioOk : kAsioNotPresent; }

void DriverRelease(AsioDriver* self) {
  TestDriverState* s = StateOf(self);
  // Ends the thread and closes the dumps while the state still exists; clearing gState then allows
  // a new driver.
  DriverDisposeBuffers(self);
  if (gState == s) gState = nullptr;
  delete s;
}

// Filled by position, so the order must match the members of AsioDriverOps.
const AsioDriverOps kTestDriverOps = {
    DriverInit,       DriverName,        DriverVersion,       DriverErrorMessage, DriverStart,
    DriverStop,       DriverChannels,    DriverLatencies,     DriverBufferSize,   DriverCanRate,
    DriverGetRate,    DriverSetRate,     DriverClockSources,  DriverSetClock,     DriverChannelInfo,
    DriverCreateBuffers, DriverDisposeBuffers, DriverControlPanel, DriverOutputReady, DriverRelease,
};

}  // namespace

// The class id is only checked for null, not compared. The control file is read anew for each
// object, so a test can change it between two drivers.
extern "C" AsioDriver* KestelAsioCreateDriver(const char* classId) {
  if (classId == nullptr || gState != nullptr) return nullptr;  // one driver object at a time
  auto* s = new TestDriverState;
  s->object.base.ops = &kTestDriverOps;
  s->object.state = s;
  ReadControlFile(s);
  gState = s;
  return &s->object.base;
}

// How often any driver object's control panel ran.
extern "C" int32_t KestelAsioTestControlPanels() { return gControlPanels.load(); }
