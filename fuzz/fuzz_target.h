// The fuzz targets share one program (two: the plug-in's reader links the
// plug-in's own code, not the program's), which runs the target named by
// the name it was started under: build/fuzz/<target> is a link to it. One
// link of the program's libraries instead of one per target, and a tenth of
// the disk.
#pragma once
#include <cstddef>
#include <cstdint>

using FuzzInputProcedure = int (*)(const uint8_t* data, size_t size);

// Registers a target under its name; true, for a static initializer.
bool RegisterFuzzTarget(const char* name, FuzzInputProcedure procedure);

// Defines the target `name`: the body that follows gets each input as
// `data` and `size`, as libFuzzer's entry point would.
#define KESTEL_FUZZ_TARGET(name)                                                                  \
  static int name##_input(const uint8_t* data, size_t size);                                      \
  [[maybe_unused]] static const bool name##_registered = RegisterFuzzTarget(#name, name##_input); \
  static int name##_input(const uint8_t* data, size_t size)
