// The test plug-ins (tp_*.so and tp_clap*.clap in the build folder) and
// packaged plug-ins as the host loads them: an entry of the plug-in list for
// a library file, the library's log read through dlopen(RTLD_NOLOAD), the
// parameter property file of tp_params, and environment settings that hold
// for one scope.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/program_folders.h"
#include "docs/file_layer.h"
#include "platform/status.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "tests/support/test_env.h"
#include "tests/test_plugins/tp_clap_interface.h"
#include "tests/test_plugins/tp_interface.h"

inline std::string TestPluginPath(const std::string& name) {
  return std::filesystem::absolute(TestBinaryDir() + "/" + name + ".so").lexically_normal().string();
}

// tp_clap.clap, or tp_clap_nogui.clap without the gui extension.
inline std::string TestClapPluginPath(bool withGui = true) {
  return std::filesystem::absolute(TestBinaryDir() + "/" + (withGui ? kTpClapFile : kTpClapNoGuiFile))
      .lexically_normal()
      .string();
}

// Where the host keeps the parameter properties of tp_params.
inline std::string TpParamsPropertyFilePath() {
  FileSpec spec = {};
  EXPECT_EQ(GetCompanyFolderSpec(&spec, "tp_params.PPP", kCsidlCommonAppData), noErr);
  return SpecPath(&spec);
}

// A new list entry for the library; its index.
inline int32_t AddPluginEntry(const std::string& path, uint8_t kind = kPluginKindVst, uint32_t memberId = 0) {
  EXPECT_EQ(AddPluginFile(nullptr, 0, -1, kind, 0, nullptr, path.c_str(), memberId, 0), noErr) << path;
  return gPluginCount - 1;
}

// Releases every instance of the chains a test made; each head is left
// null.
inline void ReleasePluginChains(std::vector<PluginInstance*>* heads) {
  for (PluginInstance*& head : *heads) {
    while (head != nullptr) {
      PluginInstance* next = head->next;
      head->next = nullptr;
      ReleasePluginInstance(head);
      head = next;
    }
  }
}

// The log of a loaded test plug-in library ("" when it is not loaded).
inline std::string TestPluginLog(const std::string& path) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (module == nullptr) return {};
  std::string text;
  if (auto log = reinterpret_cast<TpLogProc>(dlsym(module, kTpLogSymbol)); log != nullptr) {
    text.resize(log(nullptr, 0) + 1);
    text.resize(log(text.data(), text.size()));
  }
  dlclose(module);
  return text;
}
inline void ClearTestPluginLog(const std::string& path) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (module == nullptr) return;
  if (auto clear = reinterpret_cast<TpLogClearProc>(dlsym(module, kTpLogClearSymbol)); clear != nullptr) clear();
  dlclose(module);
}
inline bool LibraryLoaded(const std::string& path) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (module != nullptr) dlclose(module);
  return module != nullptr;
}

// An environment variable set (or, with std::nullopt, removed) for one
// scope; the value it had before comes back after it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* before = getenv(name); before != nullptr) before_ = before;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (before_) setenv(name_, before_->c_str(), 1);
    else unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> before_;
};

// Keeps a library loaded for one scope, so that its log outlives the host's
// release of it.
class LibraryHold {
 public:
  explicit LibraryHold(const std::string& path) : module_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    EXPECT_NE(module_, nullptr) << path;
  }
  ~LibraryHold() {
    if (module_ != nullptr) dlclose(module_);
  }
  LibraryHold(const LibraryHold&) = delete;
  LibraryHold& operator=(const LibraryHold&) = delete;

 private:
  void* module_;
};
