#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <jack/jack.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resources.h"

namespace fs = std::filesystem;

extern char** environ;

// libjack keeps one Berkeley DB environment per user in /dev/shm, which
// every client builds or joins and every JACK server deletes as it stops.
// Tests run side by side with dummy servers of their own: a server stopping
// while another test's client builds the environment leaves a region file
// nobody finishes, and from then on every client open on the machine waits
// 18 s before giving up on it (three for each program start). In a folder
// of its own a test meets only its own servers and programs.
namespace {
// The path of `name` in the folder of this process's executable, or empty
// when there is none.
std::string ProgramBesideThisOne(const char* name) {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::string();
  const fs::path program = self.parent_path() / name;
  return fs::exists(program, error) ? program.string() : std::string();
}
}  // namespace

void UseOwnSharedMemoryFolder() {
  if (unshare(CLONE_NEWNS) != 0)
    return;
  // A mount made while the root is shared would show in the machine's
  // namespace too.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return;
  if (mount("kestel-test-shm", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
    return;
  // The environment is built by the first client open in the folder, here
  // and now: a program a test starts under a file-size limit (the write
  // failure tests) would leave it half-built for the rest of the process.
  // No server runs in a new folder, so the open fails, quietly. Another
  // process opens it: what libjack leaves loaded behind a failed open made
  // LeakSanitizer's exit scan of a test process crash. The small program
  // built beside the test binaries costs a quarter of a fork of this
  // sanitized process (0.04 against 0.16 CPU-s, once per test process); a
  // test binary run away from its build folder forks.
  const std::string setup = ProgramBesideThisOne("kestel_jack_db_setup");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* arguments[] = {const_cast<char*>(setup.c_str()), nullptr};
  pid_t helper = -1;
  const bool spawned =
      !setup.empty() && posix_spawn(&helper, setup.c_str(), &actions, nullptr, arguments, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (spawned) {
    int status = 0;
    waitpid(helper, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
  }
  const pid_t child = fork();
  if (child == 0) {
    jack_set_error_function([](const char*) {});
    jack_status_t status{};
    jack_client_open("kestel-test-setup", JackNoStartServer, &status);
    _exit(0);
  }
  if (child > 0)
    waitpid(child, nullptr, 0);
}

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

std::vector<std::pair<std::string, std::string>> TestPluginFolderVariables(const std::string& home) {
  return {{"VST_PATH", home + "/lib/vst"}, {"LXVST_PATH", home + "/lib/lxvst"}, {"CLAP_PATH", home + "/CommonFiles/clap"}};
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

void OpenProgramResources(int16_t* file, const std::string& folder) {
  if (*file != -1) return;
  *file = OpenProgramResourcesCopy(folder);
  ASSERT_NE(*file, -1) << "the compiled resources (build kestel_resources)";
}

void CloseProgramResources(int16_t* file) {
  if (*file != -1) TbResourceFileClose(*file);
  *file = -1;
}

// Read in one piece where the size is known: a character at a time, the
// program's own executable (tens of megabytes in a sanitizer build) took
// seconds. Files that tell no size (/proc) are read as a stream.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::string();
  const std::streamoff size = in.tellg();
  in.seekg(0);
  if (size <= 0) return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::string bytes(size_t(size), '\0');
  in.read(&bytes[0], size);
  bytes.resize(size_t(in.gcount()));
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

FileSpec SpecOfPath(const std::string& path) {
  FileSpec spec{};
  EXPECT_LE(path.size(), 255u) << path;
  spec.name[0] = uint8_t(std::min<size_t>(path.size(), 255));
  std::memcpy(spec.name + 1, path.data(), spec.name[0]);
  return spec;
}

int64_t IdOfNoProcess() {
  int64_t largest = 4194304;  // the kernel's limit when /proc says nothing
  std::ifstream("/proc/sys/kernel/pid_max") >> largest;
  return largest + 1;
}

int16_t CreateResourceFile(const std::string& path) {
  FileSpec spec = SpecOfPath(path);
  TbResourceFileCreate(&spec, FourCC("KSle"), FourCC("rsrc"));
  return TbResourceFileOpen(&spec, kResPermReadWrite);
}

int16_t OpenCompiledResources(const std::string& folder, const std::string& source) {
  WriteFileBytes(folder + "/compiled.r", source);
  const std::filesystem::path root =
      std::filesystem::path(TestDataPath("rescomp")).parent_path().parent_path().parent_path();
  const std::string command = "python3 '" + (root / "tools/rescomp/rescomp.py").string() + "' compile -o '" + folder +
                              "/compiled.rsrc' '" + folder + "/compiled.r' > '" + folder + "/log' 2>&1";
  const int status = std::system(command.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << ReadFileBytes(folder + "/log");
    return -1;
  }
  FileSpec spec = SpecOfPath(folder + "/compiled");
  const int16_t file = TbResourceFileOpen(&spec, kResPermReadWrite);
  if (file != -1) TbResourceFileUse(file);
  return file;
}

std::vector<uint8_t> StringListBytes(const std::vector<std::string>& entries) {
  std::vector<uint8_t> bytes{uint8_t(entries.size() >> 8), uint8_t(entries.size())};
  for (const std::string& entry : entries) {
    bytes.push_back(uint8_t(entry.size()));
    bytes.insert(bytes.end(), entry.begin(), entry.end());
  }
  return bytes;
}

void AddResource(ResType type, int16_t id, const std::vector<uint8_t>& bytes) {
  Handle data = 0;
  ASSERT_EQ(TbHandleFromBytes(bytes.data(), &data, int32_t(bytes.size())), noErr);
  const uint8_t noName[1] = {0};
  TbResourceAdd(data, type, id, noName);
  ASSERT_EQ(TbResourceLastError(), noErr);
}
