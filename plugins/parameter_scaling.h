// The arithmetic and text handling every format's parameter operations
// share: a normalised value mapped into a range and back, and a text a
// plug-in wrote bounded for the caller.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstring>

#include "plugins/plugin_parameters.h"

inline double ScaleIntoRange(double minimum, double maximum, double normalised) {
  if (!std::isfinite(minimum) || !std::isfinite(maximum)) return normalised;
  return (maximum - minimum) * normalised + minimum;
}

inline double NormaliseInRange(double minimum, double maximum, double plain) {
  const double width = maximum - minimum;
  if (!std::isfinite(width) || width == 0.0) return 0.0;
  return (plain - minimum) / width;
}

// The plug-in writes into a scratch buffer larger than the interface
// allows, as real plug-ins overrun it, and the caller gets it bounded to
// kParameterTextSize bytes.
inline void CopyPluginText(char* out, const char* scratch, size_t scratchSize) {
  const size_t length = strnlen(scratch, scratchSize - 1);
  const size_t kept = length < kParameterTextSize ? length : kParameterTextSize - 1;
  std::memcpy(out, scratch, kept);
  out[kept] = '\0';
}
