// The file work of a save (fresh file, leftover sweep of the folder, backup
// as a second name, replace, last-save copy) against its baseline: the same
// bytes written, flushed and renamed over a file with plain POSIX calls. The
// folder holds `range(0)` unrelated files, which the leftover sweep reads.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "docs/backups.h"
#include "docs/document_save_file.h"
#include "docs/file_stream.h"
#include "platform/files.h"
#include "platform/layer.h"

namespace {

constexpr size_t kDocumentBytes = 20 * 1024 * 1024;
constexpr size_t kChunk = 64 * 1024;

const std::vector<uint8_t>& Document() {
  static const std::vector<uint8_t> bytes(kDocumentBytes, 0x5A);
  return bytes;
}

// A fresh folder with `others` unrelated files and a previous document.
std::string MakeFolder(int64_t others) {
  char folder[] = "/tmp/kestel_saving_bench_XXXXXX";
  std::string made = mkdtemp(folder) != nullptr ? folder : "/tmp";
  for (int64_t i = 0; i < others; ++i) {
    int fd = open((made + "/take " + std::to_string(i) + ".wav").c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd >= 0) close(fd);
  }
  int fd = open((made + "/Song.bysq").c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd >= 0) {
    if (write(fd, "previous", 8) != 8) std::abort();
    close(fd);
  }
  return made;
}

void BM_SaveFileWork(benchmark::State& state) {
  if (!TbLayerStarted()) TbLayerInit(0x47);
  const std::string folder = MakeFolder(state.range(0));
  FileSpec target;
  if (TbPathToFileSpec((folder + "/Song.bysq").c_str(), &target) != noErr) state.SkipWithError("no target");
  for (auto _ : state) {
    SaveFile file;
    if (BeginSaveFile(&target, &file) != noErr) state.SkipWithError("the save could not begin");
    for (size_t at = 0; at < kDocumentBytes; at += kChunk) WriteCurrentFile(Document().data() + at, int32_t(kChunk));
    bool backupMade = false;
    if (FinishSaveFile(&file, gFileError, true, &backupMade) != noErr) state.SkipWithError("the save failed");
    if (backupMade) KeepBackupAsLastSave(&file.target);
  }
  std::filesystem::remove_all(folder);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDocumentBytes));
}
BENCHMARK(BM_SaveFileWork)->Arg(0)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_PlainWriteAndRename(benchmark::State& state) {
  const std::string folder = MakeFolder(state.range(0));
  const std::string target = folder + "/Song.bysq";
  const std::string fresh = folder + "/fresh.tmp";
  for (auto _ : state) {
    int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    for (size_t at = 0; at < kDocumentBytes; at += kChunk) {
      if (write(fd, Document().data() + at, kChunk) != ssize_t(kChunk)) state.SkipWithError("write failed");
    }
    fsync(fd);
    close(fd);
    if (rename(fresh.c_str(), target.c_str()) != 0) state.SkipWithError("rename failed");
  }
  std::filesystem::remove_all(folder);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDocumentBytes));
}
BENCHMARK(BM_PlainWriteAndRename)->Arg(0)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
