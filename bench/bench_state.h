// What a benchmark leaves behind must not reach another one, so that each
// figure is the same run alone or after the whole suite: its files live in a
// folder of its own under /tmp, removed with everything in it when the
// benchmark (or, for a folder the process must keep, the process) ends; an
// environment variable it needs is set for its own run only, and a child
// program gets its settings folder in its own environment; an outputs table
// it needs is its own, and the table in place before comes back.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "model/outputs_table_records.h"
#include "platform/memory.h"

extern char** environ;

class ScratchFolder {
 public:
  // "<parent>/<name>-XXXXXX".
  explicit ScratchFolder(const std::string& name, const std::string& parent = "/tmp") {
    std::string pattern = parent + "/" + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  // Empty when the folder could not be made.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// This process's environment with each name set to its value, for a child.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& settings) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    bool replaced = false;
    for (const auto& [name, value] : settings) {
      const std::string prefix = name + "=";
      replaced = replaced || std::strncmp(*e, prefix.c_str(), prefix.size()) == 0;
    }
    if (!replaced) out.emplace_back(*e);
  }
  for (const auto& [name, value] : settings) out.push_back(name + "=" + value);
  return out;
}

// The baseline of a durable whole-file write: the bytes to a fresh file,
// flushed, renamed over `path`, and the folder entry flushed too, as the
// program's own writes make sure.
inline void WriteFlushedAndRenamed(const std::string& path, const std::string& bytes) {
  const std::string fresh = path + ".fresh";
  int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
  fsync(fd);
  close(fd);
  if (rename(fresh.c_str(), path.c_str()) != 0) std::abort();
  const int folder = open(path.substr(0, path.rfind('/')).c_str(), O_RDONLY | O_DIRECTORY);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
}

// Sets an environment variable of this process for the object's life.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) previous_ = old, hadPrevious_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (hadPrevious_) {
      setenv(name_, previous_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::string previous_;
  bool hadPrevious_ = false;
};

// An outputs table of `main` cleared main outputs and the master for the
// object's life; whatever table is in place when it goes (the benchmark may
// have read another) is freed, and the one found before comes back.
class BenchOutputsTable {
 public:
  explicit BenchOutputsTable(int32_t main) : previous_(gOutputsHandle) {
    gOutputsHandle = TbHandleNewZeroed((main + 1) * kOutputChannelSize);
    TakeOutputsPointer();
  }
  ~BenchOutputsTable() {
    if (gOutputsHandle != 0) {
      for (int32_t i = 0; i < OutputRecordCount(); ++i) FreeChannelHandles(&gOutputs[i]);
      TbHandleDispose(gOutputsHandle);
    }
    gOutputsHandle = previous_;
    TakeOutputsPointer();
  }
  BenchOutputsTable(const BenchOutputsTable&) = delete;
  BenchOutputsTable& operator=(const BenchOutputsTable&) = delete;

 private:
  Handle previous_;
};
