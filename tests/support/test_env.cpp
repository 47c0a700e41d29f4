#include "tests/support/test_env.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/resources.h"

namespace fs = std::filesystem;

const std::string& TestHome() {
  static const std::string home = [] {
    std::string pattern = (fs::temp_directory_path() / "kestel-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    return std::string(made ? made : "/tmp");
  }();
  return home;
}

std::string MakeTestFolder(const std::string& name) {
  fs::path folder = fs::path(TestHome()) / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder.string();
}

std::string TestDataPath(const std::string& name) {
  const char* data = std::getenv("KESTEL_TEST_DATA");
  return (fs::path(data ? data : "tests/data") / name).string();
}

std::string TestBinaryDir() {
  const char* dir = std::getenv("KESTEL_BINARY_DIR");
  return dir ? dir : ".";
}

int16_t OpenProgramResourcesCopy(const std::string& folder) {
  const std::string compiled = TestBinaryDir() + "/kestel.rsrc";
  std::error_code error;
  if (!fs::exists(compiled, error)) return -1;
  const std::string copy = MakeTestFolder(folder) + "/program";
  fs::copy_file(compiled, copy + ".rsrc", fs::copy_options::overwrite_existing, error);
  if (error) return -1;
  FileSpec spec{};
  if (TbPathToFileSpec(copy.c_str(), &spec) != noErr) return -1;
  return TbResourceFileOpen(&spec, kResPermRead);
}
