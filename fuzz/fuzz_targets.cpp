// libFuzzer's entry points for the program that holds every fuzz target
// (see fuzz_target.h): the target is chosen once, by the name the program
// was started under, before the first input.
#include <stdio.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "fuzz/fuzz_target.h"

namespace {

struct FuzzTarget {
  const char* name;
  FuzzInputProcedure procedure;
};

// Plain data, zero before any static initializer runs: the targets'
// initializers register into it in whatever order they run.
constexpr int kMaxFuzzTargets = 32;
FuzzTarget gFuzzTargets[kMaxFuzzTargets];
int gFuzzTargetCount = 0;
FuzzInputProcedure gChosenTarget = nullptr;

}  // namespace

bool RegisterFuzzTarget(const char* name, FuzzInputProcedure procedure) {
  if (gFuzzTargetCount == kMaxFuzzTargets) {
    fprintf(stderr, "fuzz target %s: no room for more than %d targets\n", name, kMaxFuzzTargets);
    abort();
  }
  gFuzzTargets[gFuzzTargetCount++] = {name, procedure};
  return true;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* started = *argc > 0 ? (*argv)[0] : "";
  const char* slash = strrchr(started, '/');
  const std::string name = slash != nullptr ? slash + 1 : started;
  for (int i = 0; i < gFuzzTargetCount; ++i) {
    if (name == gFuzzTargets[i].name) gChosenTarget = gFuzzTargets[i].procedure;
  }
  if (gChosenTarget == nullptr) {
    fprintf(stderr, "%s: no fuzz target of that name; run one of the links named after them:", started);
    for (int i = 0; i < gFuzzTargetCount; ++i) fprintf(stderr, " %s", gFuzzTargets[i].name);
    fprintf(stderr, "\n");
    exit(2);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return gChosenTarget(data, size); }
