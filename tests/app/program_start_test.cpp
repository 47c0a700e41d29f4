// The built kestel program starts, finds its appended resources and, told
// to quit, ends quietly; without them, or with them damaged, it reports one line on stderr
// and exits with status 1 instead of crashing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/bytes.h"
#include "platform/resource_file_format.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

// A sanitizer report must not pass for the expected exit status 1.
constexpr int kSanitizerExit = 86;

struct RunResult {
  int exitCode;  // -1 when ended by a signal
  std::string out;
  std::string err;
};

RunResult RunProgram(const std::string& program, const std::string& arguments) {
  const std::string folder = MakeTestFolder("program-run");
  const std::string out = folder + "/out.txt";
  const std::string err = folder + "/err.txt";
  const std::string sanitizers = "ASAN_OPTIONS=exitcode=" + std::to_string(kSanitizerExit) +
                                 " UBSAN_OPTIONS=exitcode=" + std::to_string(kSanitizerExit) +
                                 ":halt_on_error=1";
  // The leak report names the suppressions it used unless told not to.
  const char* leaks = std::getenv("LSAN_OPTIONS");
  const std::string leakOptions = " LSAN_OPTIONS=" + std::string(leaks != nullptr ? leaks : "") + ":print_suppressions=0";
  const std::string command = "env -u KESTEL_DEBUG " + sanitizers + leakOptions + " '" + program + "' " +
                              arguments + " > '" + out + "' 2> '" + err + "' < /dev/null";
  int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFileBytes(out), ReadFileBytes(err)};
}

std::string Program() { return TestBinaryDir() + "/kestel"; }

// A copy of the program, which `edit` then changes in place through its
// path. The system copies the file (some 80 MB under the sanitizers): read
// whole into the test's memory and written out again, each copy cost more
// CPU than the run it was made for.
std::string EditedCopy(const std::string& name, void (*edit)(const std::string& path)) {
  const std::string path = MakeTestFolder("program-" + name) + "/kestel";
  fs::copy_file(Program(), path);
  fs::permissions(path, fs::perms::owner_all);
  edit(path);
  return path;
}

// Where the appended fork of the program at `path` starts, or 0 when it
// has none: its trailer, the file's last bytes, says.
uint64_t ForkStart(const std::string& path) {
  const uint64_t size = fs::file_size(path);
  if (size < kAppendedForkTrailerSize) return 0;
  uint8_t trailer[kAppendedForkTrailerSize] = {};
  std::ifstream file(path, std::ios::binary);
  file.seekg(std::streamoff(size - kAppendedForkTrailerSize));
  if (!file.read(reinterpret_cast<char*>(trailer), kAppendedForkTrailerSize)) return 0;
  uint64_t start = 0, length = 0;
  return AppendedForkTrailerParse(trailer, size, &start, &length) ? start : 0;
}

// The big-endian 32-bit field at `at` of the file set to `value`.
void StoreBE32At(const std::string& path, uint64_t at, uint32_t value) {
  uint8_t field[4];
  WriteBE32(field, value);
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(std::streamoff(at));
  file.write(reinterpret_cast<const char*>(field), sizeof field);
  ASSERT_TRUE(file.good()) << path;
}

TEST(ProgramStart, StartsHeadlessAndEndsQuietly) {
  ASSERT_NE(ForkStart(Program()), 0u) << "the build appends the resources";
  const std::string script = MakeTestFolder("program-quit") + "/quit.ks";
  std::ofstream(script) << "wait passes 2\nquit\n";
  const std::string arguments = "--headless --script " + script;
  RunResult r = RunProgram(Program(), arguments);
  EXPECT_EQ(r.exitCode, 0) << arguments << "\n" << r.err;
  EXPECT_EQ(r.out, "") << arguments;
  EXPECT_EQ(r.err, "") << arguments;
}

TEST(ProgramStart, MissingOrDamagedResourcesEndWithStatusOne) {
  struct Case {
    const char* name;
    void (*edit)(const std::string& path);
  };
  const Case cases[] = {
      // The fork and its trailer cut off: a plain executable.
      {"cut", [](const std::string& p) { fs::resize_file(p, ForkStart(p)); }},
      // Only the trailer cut off: the fork bytes are just trailing data.
      {"no-trailer", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) - kAppendedForkTrailerSize); }},
      // The fork's header points its map past the end of the file.
      {"bad-map", [](const std::string& p) { StoreBE32At(p, ForkStart(p) + kHeaderMapOffset, 0x7FFFFFF0u); }},
      // The trailer points past the end of the file.
      {"bad-trailer", [](const std::string& p) { StoreBE32At(p, fs::file_size(p) - 4, 0xFFFFFFF0u); }},
  };
  // A run with something to do, so that it gets as far as the resources.
  const std::string script = MakeTestFolder("program-resources") + "/quit.ks";
  std::ofstream(script) << "quit\n";
  for (const Case& c : cases) {
    const std::string copy = EditedCopy(c.name, c.edit);
    RunResult r = RunProgram(copy, "--headless --script " + script);
    EXPECT_EQ(r.exitCode, 1) << c.name << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.name;
    ASSERT_FALSE(r.err.empty()) << c.name;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.name << ": one line, got\n" << r.err;
    EXPECT_EQ(r.err.rfind("kestel: ", 0), 0u) << r.err;
  }
}

}  // namespace
