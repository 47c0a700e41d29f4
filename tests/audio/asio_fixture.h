// The ASIO host's tests: the test driver library kestel_asio_test.so of the
// build, registered in the registry store as any driver library is, its
// control file, and the entries it exports for the tests (loaded through a
// handle of the test's own, so that the library's state outlives the host's
// unloading it).
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "audio/devices/asio_driver.h"
#include "audio/devices/driver_record.h"
#include "platform/registry.h"
#include "tests/support/test_env.h"

constexpr const char* kAsioTestKey = "HKEY_LOCAL_MACHINE\\software\\asio\\";
constexpr const char* kAsioTestClassKey = "HKEY_CLASSES_ROOT\\clsid\\";
constexpr const char* kAsioTestClass = "{6B657374-656C-2041-5349-4F2054455354}";
constexpr const char* kAsioTestName = "Kestel Test";

struct AsioTestLibrary {
  void* handle = nullptr;
  int32_t (*step)(int32_t index) = nullptr;
  void* (*buffer)(int32_t isInput, int32_t channel, int32_t half) = nullptr;
  int32_t (*message)(int32_t selector, int32_t value) = nullptr;
  void (*setLatencies)(int32_t input, int32_t output) = nullptr;
  int32_t (*clockIndex)() = nullptr;
  int32_t (*running)() = nullptr;
  int64_t (*switches)() = nullptr;
  int32_t (*callbackTimes)(int64_t* out, int32_t capacity) = nullptr;
  uint8_t (*patternByte)(int32_t channel, int64_t frame, int32_t byte) = nullptr;
  int32_t (*controlPanels)() = nullptr;
};

inline std::string AsioTestLibraryPath() { return TestBinaryDir() + "/kestel_asio_test.so"; }

template <typename T>
inline void BindEntry(void* handle, const char* name, T* out) {
  *out = reinterpret_cast<T>(dlsym(handle, name));
  ASSERT_NE(*out, nullptr) << name;
}

inline void OpenAsioTestLibrary(AsioTestLibrary* library) {
  library->handle = dlopen(AsioTestLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library->handle, nullptr) << dlerror();
  BindEntry(library->handle, "KestelAsioTestStep", &library->step);
  BindEntry(library->handle, "KestelAsioTestBuffer", &library->buffer);
  BindEntry(library->handle, "KestelAsioTestMessage", &library->message);
  BindEntry(library->handle, "KestelAsioTestSetLatencies", &library->setLatencies);
  BindEntry(library->handle, "KestelAsioTestClockIndex", &library->clockIndex);
  BindEntry(library->handle, "KestelAsioTestRunning", &library->running);
  BindEntry(library->handle, "KestelAsioTestSwitches", &library->switches);
  BindEntry(library->handle, "KestelAsioTestCallbackTimes", &library->callbackTimes);
  BindEntry(library->handle, "KestelAsioTestPatternByte", &library->patternByte);
  BindEntry(library->handle, "KestelAsioTestControlPanels", &library->controlPanels);
}

// Registers a driver library under "software\asio\<subkey>"; no
// description when `description` is null.
inline void RegisterAsioLibrary(const std::string& subkey, const std::string& classId, const char* description,
                                const std::string& library) {
  const std::string key = kAsioTestKey + subkey;
  ASSERT_EQ(RegistrySetString(key.c_str(), "clsid", classId.c_str()), noErr);
  if (description != nullptr) ASSERT_EQ(RegistrySetString(key.c_str(), "description", description), noErr);
  const std::string server = kAsioTestClassKey + classId + "\\InprocServer32";
  ASSERT_EQ(RegistrySetString(server.c_str(), "", library.c_str()), noErr);
}

// An entry whose "clsid" is gone is no longer listed.
inline void UnregisterAsioLibrary(const std::string& subkey) {
  const std::string key = kAsioTestKey + subkey;
  RegistryDeleteValue(key.c_str(), "clsid");
  RegistryDeleteValue(key.c_str(), "description");
}

// Writes the control file the next driver object reads.
inline void WriteAsioControl(const std::string& text) {
  static const std::string path = MakeTestFolder("asio_control") + "/control.txt";
  WriteFileBytes(path, text);
  setenv("KESTEL_ASIO_TEST_CONTROL", path.c_str(), 1);
}

// Settings as a fresh start leaves them, with a small block.
inline void ResetAsioHost(int32_t blockFrames) {
  CloseAsioDevice();
  gAsioSettings = AsioSettings{};
  gAsioSettings.blockFrames = blockFrames;
  gAsioSettings.attenuateOutputs = 1;
  gAsioSettings.threadPriority = 1;
  gAsioState.store(kAsioStopped);
  gAsioSwitchHook = nullptr;
}
