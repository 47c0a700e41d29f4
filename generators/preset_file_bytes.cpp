/*
 * Loads a whole file into memory, setting the status for each step before trying it so that an
 * early return carries the matching code.
 */
#include "generators/preset_file_bytes.h"

#include <filesystem>
#include <fstream>

#include "platform/status.h"

const char* ReadPresetFileBytes(const std::string& path, uint64_t limit, std::vector<uint8_t>* bytes,
                                OSErr* status) {
  std::error_code error;
  const uint64_t size = std::filesystem::file_size(path, error);
  *status = kErrFileNotFound;
  if (error) return "it cannot be found";
  *status = kErrRecordBadSize;
  // Checked before the buffer is sized, so an oversized file costs no allocation.
  if (size > limit) return "it is larger than any preset";
  bytes->assign(static_cast<size_t>(size), 0);
  std::ifstream file(path, std::ios::binary);
  *status = kErrIo;
  if (!file.read(reinterpret_cast<char*>(bytes->data()), std::streamsize(size))) return "reading failed";
  *status = noErr;
  return nullptr;
}
