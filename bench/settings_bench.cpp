// The settings files against their baselines, each measured in the same
// run: the preferences (stream, outputs file and the resource part with 75
// recent documents, 128 outputs) written and read, against the same bytes
// written (flushed, renamed over) and read with plain POSIX calls; and an
// instrument file of 100 lists imported, against reading its bytes. Each
// benchmark makes its settings and puts back what it found: the settings
// folder is set for its own run only, its outputs table and recent
// documents go when it ends, and the folder goes with the process.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_state.h"
#include "docs/companion_files.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/preferences_resources.h"
#include "docs/recent_files.h"
#include "midi/files/instrument_files.h"
#include "midi/files/outputs_file.h"
#include "midi/ports/outputs_table.h"
#include "midi/wiring.h"
#include "midi/files/preferences_file.h"
#include "midi/files/program_names.h"
#include "model/program_name_lists.h"
#include "platform/layer.h"

namespace {

constexpr int32_t kRecentCount = 75;
constexpr int32_t kOutputs = 128;
constexpr int32_t kInstrumentLists = 100;

// One folder for the process: the preferences file's place is taken once.
const std::string& Home() {
  static const ScratchFolder folder("kestel_settings_bench");
  static const bool started = [] {
    if (!TbLayerStarted()) TbLayerInit(0x47);
    WireMidi();
    return true;
  }();
  (void)started;
  return folder.Path();
}

std::string PathOf(const FileSpec* spec) { return std::string(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]); }

std::string ReadAll(const std::string& path) {
  std::string bytes;
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return bytes;
  char buffer[65536];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(got));
  close(fd);
  return bytes;
}

// The settings of a busy user, 128 outputs and 75 recent documents, for
// one benchmark's life.
class BusyUserSettings {
 public:
  BusyUserSettings() {
    for (int32_t i = 0; i < kRecentCount; ++i) {
      const std::string path = Home() + "/song" + std::to_string(i) + ".bysq";
      WriteFlushedAndRenamed(path, "x");
      FileSpec spec;
      TbPathToFileSpec(path.c_str(), &spec);
      AddRecentFile(kRecentDocuments, &spec, 0);
    }
  }
  ~BusyUserSettings() { ForgetRecentFiles(kRecentDocuments); }
  BusyUserSettings(const BusyUserSettings&) = delete;
  BusyUserSettings& operator=(const BusyUserSettings&) = delete;

 private:
  ScopedEnvironment home_{"KESTEL_HOME", Home()};
  ScopedEnvironment runtime_{"XDG_RUNTIME_DIR", Home()};
  BenchOutputsTable outputs_{kOutputs};
};

void BM_PreferencesWrite(benchmark::State& state) {
  const BusyUserSettings settings;
  for (auto _ : state) {
    if (WritePreferences(0) != noErr) state.SkipWithError("the preferences could not be written");
    SaveRecentFiles(kRecentDocuments);
    state.PauseTiming();
    LoadRecentFiles(kRecentDocuments);  // the entries take their alias records back for the next round
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PreferencesWrite)->Unit(benchmark::kMicrosecond);

void BM_PreferencesWriteBaseline(benchmark::State& state) {
  const BusyUserSettings settings;
  WritePreferences(0);
  SaveRecentFiles(kRecentDocuments);
  FileSpec outputs;
  MakeOutputsFileSpec(&outputs);
  const std::string paths[] = {PathOf(GetPreferencesFileSpec()), PathOf(GetPreferencesFileSpec()) + ".rsrc",
                               PathOf(&outputs)};
  std::vector<std::string> contents;
  for (const std::string& path : paths) contents.push_back(ReadAll(path));
  for (auto _ : state)
    for (size_t i = 0; i < contents.size(); ++i) WriteFlushedAndRenamed(paths[i] + ".baseline", contents[i]);
}
BENCHMARK(BM_PreferencesWriteBaseline)->Unit(benchmark::kMicrosecond);

void BM_PreferencesRead(benchmark::State& state) {
  const BusyUserSettings settings;
  WritePreferences(0);
  SaveRecentFiles(kRecentDocuments);
  for (auto _ : state) {
    ForgetRecentFiles(kRecentDocuments);
    uint16_t version = 0;
    if (ReadPreferences(&version) != noErr) state.SkipWithError("the preferences could not be read");
    LoadRecentFiles(kRecentDocuments);
  }
}
BENCHMARK(BM_PreferencesRead)->Unit(benchmark::kMicrosecond);

void BM_PreferencesReadBaseline(benchmark::State& state) {
  const BusyUserSettings settings;
  const std::string paths[] = {PathOf(GetPreferencesFileSpec()), PathOf(GetPreferencesFileSpec()) + ".rsrc"};
  for (auto _ : state)
    for (const std::string& path : paths) benchmark::DoNotOptimize(ReadAll(path));
}
BENCHMARK(BM_PreferencesReadBaseline)->Unit(benchmark::kMicrosecond);

const std::string& InstrumentFile() {
  static const std::string path = [] {
    std::string text = ".Patch Names\n";
    for (int32_t list = 0; list < kInstrumentLists; ++list) {
      text += "[Bank " + std::to_string(list) + "]\n";
      for (int32_t n = 0; n < 128; ++n) text += std::to_string(n) + "=Program " + std::to_string(n) + "\n";
    }
    text += ".Instrument Definitions\n[Synth]\n";
    for (int32_t list = 0; list < kInstrumentLists; ++list)
      text += "Patch[" + std::to_string(list) + "]=Bank " + std::to_string(list) + "\n";
    const std::string made = Home() + "/bench.ins";
    WriteFlushedAndRenamed(made, text);
    return made;
  }();
  return path;
}

void BM_InstrumentImport(benchmark::State& state) {
  const ScopedEnvironment home("KESTEL_HOME", Home());
  const auto type = gProgramDestinationType;
  const auto port = gProgramDestinationPort;
  FileSpec spec;
  TbPathToFileSpec(InstrumentFile().c_str(), &spec);
  gProgramDestinationType = 21;
  gProgramDestinationPort = 3;
  for (auto _ : state) {
    if (OpenFileSpec(&spec, kOpenRead, &gCurrentFile) != noErr) state.SkipWithError("no file");
    if (ReadInstrumentFile() != noErr) state.SkipWithError("the import failed");
    CloseFile(gCurrentFile);
    gCurrentFile = kNoNativeFile;
    state.PauseTiming();
    FreeProgramNameList(&gProgramNameList, true);
    state.ResumeTiming();
  }
  gProgramDestinationType = type;
  gProgramDestinationPort = port;
}
BENCHMARK(BM_InstrumentImport)->Unit(benchmark::kMicrosecond);

void BM_InstrumentImportBaseline(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadAll(InstrumentFile()));
}
BENCHMARK(BM_InstrumentImportBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
