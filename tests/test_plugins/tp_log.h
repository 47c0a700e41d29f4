// The log and environment settings every test plug-in library shares, VST 2
// or CLAP: one line per event, read by the tests through the exported
// tp_log and cleared through tp_log_clear. Each library compiles its own
// copy (its symbols are hidden but for the entries and the log).
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "tests/test_plugins/tp_interface.h"

#define TP_EXPORT extern "C" __attribute__((visibility("default")))

namespace tp {

inline std::mutex& LogLock() {
  static std::mutex lock;
  return lock;
}
inline std::string& LogText() {
  static std::string text;
  return text;
}

inline bool EnvFlag(const char* name) {
  const char* text = getenv(name);
  return text != nullptr && strcmp(text, "1") == 0;
}

// With TP_QUIET=1 (benchmarks) nothing is logged.
inline bool Quiet() {
  static const bool quiet = EnvFlag(kTpQuietEnv);
  return quiet;
}

// Appends one line to the library's log.
__attribute__((format(printf, 1, 2))) inline void Log(const char* format, ...) {
  if (Quiet()) return;
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  std::lock_guard<std::mutex> hold(LogLock());
  LogText() += line;
  LogText() += '\n';
}

inline int32_t EnvInt(const char* name, int32_t fallback) {
  const char* text = getenv(name);
  return text != nullptr && *text != '\0' ? int32_t(strtol(text, nullptr, 10)) : fallback;
}

}  // namespace tp

TP_EXPORT size_t tp_log(char* out, size_t capacity) {
  std::lock_guard<std::mutex> hold(tp::LogLock());
  const std::string& text = tp::LogText();
  if (out != nullptr && capacity > 0) snprintf(out, capacity, "%s", text.c_str());
  return text.size();
}
TP_EXPORT void tp_log_clear() {
  std::lock_guard<std::mutex> hold(tp::LogLock());
  tp::LogText().clear();
}
