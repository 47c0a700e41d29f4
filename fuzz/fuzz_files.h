// What the fuzz targets that read files share: a folder of their own under
// /tmp for the inputs they write, and writing an input to a file.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

// A new folder "/tmp/<prefix>XXXXXX" (plain /tmp when it cannot be made).
inline std::string MakeFuzzFolder(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
  const char* made = mkdtemp(pattern.data());
  return made != nullptr ? pattern : std::string("/tmp");
}

inline void PutFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}
