// Importing a ten-minute file of each compressed format (MP3, FLAC, Ogg
// Vorbis, M4A/AAC) into a file of the program's own kind, beside its
// reference decoder writing a WAVE file of the same file in the same run;
// and exporting a ten-minute WAVE file to FLAC beside `flac -5` of it. The
// goal: an import within 1.5 times its reference decoder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "audiofiles/audio_headers.h"
#include "audiofiles/conversions.h"
#include "bench/bench_state.h"
#include "docs/document_save_state.h"
#include "platform/files.h"
#include "platform/layer.h"
#include "platform/status.h"

namespace {

// In seconds; sox gets it as the length of the tone, so the 16-bit stereo WAVE holds 600 * 44,100
// * 4 = 105,840,000 bytes of samples.
constexpr int kTenMinutes = 600;

// The files, made once per process by sox and the encoders, removed with
// the folder when the process ends.
const std::string& Folder() {
  static const ScratchFolder folder{"kestel-formats-bench"};
  return folder.Path();
}

// Single quotes keep the shell from splitting or expanding the path. The path must hold no single
// quote itself, which is true of the fixed names used here.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Waits for the command and drops both its output streams. True only for exit status 0, so a tool
// that is not installed counts as a failure like any other.
bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

struct Format {
  const char* file;
  const char* encode;     // the tone's path follows, then the file's
  const char* reference;  // the file's path follows, then the WAVE's
  OSType type;
};
// The benchmarks below pick their format by its index here, so a reordered or inserted row must be
// matched there.
constexpr Format kFormats[] = {
    {"long.mp3", "lame --quiet -b 192", "mpg123 -q -w {out} {in}", FourCC("MP3 ")},
    {"long.flac", "flac -s -f -o {out} {in}", "flac -s -f -d -o {out} {in}", FourCC("FLAC")},
    {"long.ogg", "oggenc -Q -o {out} {in}", "oggdec -Q -o {out} {in}", FourCC("OggV")},
    {"long.m4a", "ffmpeg -v error -y -i {in} -c:a aac {out}", "ffmpeg -v error -y -i {in} -c:a pcm_s16le {out}",
     FourCC("WMFT")},
};

// Replaces the first {in} and the first {out}, which may stand in either order. Both must be
// present: replace() throws std::out_of_range when find() returns npos. The command is taken by
// value, so the table's template stays as it is.
std::string Filled(std::string command, const std::string& in, const std::string& out) {
  command.replace(command.find("{in}"), 4, Quoted(in));
  command.replace(command.find("{out}"), 5, Quoted(out));
  return command;
}

std::string Tone() {
  // The initialiser of a static runs once, so every caller shares one tone and sox runs only for
  // the first of them.
  static const std::string path = [] {
    const std::string tone = Folder() + "/tone.wav";
    Shell("sox -n -r 44100 -c 2 -b 16 " + Quoted(tone) + " synth " + std::to_string(kTenMinutes) +
          " sine 440 sine 660 vol 0.5");
    return tone;
  }();
  return path;
}

// The format's ten-minute file, made on first use; empty when a tool is
// missing.
std::string Source(const Format& format) {
  const std::string path = Folder() + "/" + format.file;
  // The import and the reference benchmark of a format share one encoded file; whichever runs
  // first makes it.
  if (access(path.c_str(), F_OK) == 0) return path;
  std::string encode = format.encode;
  // The lame row has no markers, so it becomes "lame --quiet -b 192 {in} {out}" before the paths
  // go in.
  if (encode.find("{in}") == std::string::npos) encode += " {in} {out}";
  return Shell(Filled(encode, Tone(), path)) ? path : "";
}

void ImportInto(benchmark::State& state, const Format& format) {
  if (!TbLayerStarted()) TbLayerInit(0x47);
  const std::string source = Source(format);
  if (source.empty()) {
    state.SkipWithError("an encoder is missing");
    return;
  }
  const std::string media = Folder() + "/media";
  Shell("mkdir -p " + Quoted(media));
  // ConvertAudioFile takes no folder argument; the media folder is this global, which the export
  // benchmark sets to the same scratch folder.
  TbPathToFileSpec(media.c_str(), &gMediaFolderSpec);
  FileSpec spec = {};
  TbPathToFileSpec(source.c_str(), &spec);
  for (auto _ : state) {
    FileSpec made = {};
    if (ConvertAudioFile(&spec, &made, format.type, kImportingAudioMessage, nullptr) != noErr) {
      state.SkipWithError("the import failed");
      return;
    }
    // Deleting the result is kept out of the measured time, and it means no more than one
    // converted file takes up disk space at once.
    state.PauseTiming();
    TbFileDelete(&made);
    state.ResumeTiming();
  }
}

void ReferenceDecoder(benchmark::State& state, const Format& format) {
  const std::string source = Source(format);
  if (source.empty()) {
    state.SkipWithError("an encoder is missing");
    return;
  }
  const std::string wave = Folder() + "/reference.wav";
  for (auto _ : state) {
    // The time includes starting a shell and the decoder. The work is done in a child process, so
    // it shows in the wall-clock time and not in this process's CPU time; compare the wall-clock
    // figures.
    if (!Shell(Filled(format.reference, source, wave))) {
      state.SkipWithError("the reference decoder failed");
      return;
    }
  }
}

void BM_ImportMp3(benchmark::State& state) { ImportInto(state, kFormats[0]); }
void BM_ReferenceMp3(benchmark::State& state) { ReferenceDecoder(state, kFormats[0]); }
void BM_ImportFlac(benchmark::State& state) { ImportInto(state, kFormats[1]); }
void BM_ReferenceFlac(benchmark::State& state) { ReferenceDecoder(state, kFormats[1]); }
void BM_ImportOgg(benchmark::State& state) { ImportInto(state, kFormats[2]); }
void BM_ReferenceOgg(benchmark::State& state) { ReferenceDecoder(state, kFormats[2]); }
void BM_ImportM4a(benchmark::State& state) { ImportInto(state, kFormats[3]); }
void BM_ReferenceM4a(benchmark::State& state) { ReferenceDecoder(state, kFormats[3]); }

void BM_ExportFlac(benchmark::State& state) {
  if (!TbLayerStarted()) TbLayerInit(0x47);
  const std::string media = Folder() + "/media";
  Shell("mkdir -p " + Quoted(media));
  TbPathToFileSpec(media.c_str(), &gMediaFolderSpec);
  FileSpec spec = {};
  TbPathToFileSpec(Tone().c_str(), &spec);
  ExportSettings settings = {};
  // The type passed to ConvertAudioFile is that of the source, here WAVE; the type to be written
  // travels in the settings, which an import leaves null.
  settings.fileType = kFileTypeFlac;
  for (auto _ : state) {
    FileSpec made = {};
    if (ConvertAudioFile(&spec, &made, kFileTypeWave, kPreparingExportMessage, &settings) != noErr) {
      state.SkipWithError("the export failed");
      return;
    }
    state.PauseTiming();
    TbFileDelete(&made);
    state.ResumeTiming();
  }
}

void BM_ReferenceFlacEncoder(benchmark::State& state) {
  // One name serves every pass, since -f lets flac overwrite the file of the pass before.
  const std::string flac = Folder() + "/reference.flac";
  for (auto _ : state) Shell("flac -5 -s -f -o " + Quoted(flac) + " " + Quoted(Tone()));
}

}  // namespace

// The count is fixed because the library otherwise chooses it from this process's CPU time, which
// stays near zero while a child does the work, and would repeat the reference runs far too often.
BENCHMARK(BM_ImportMp3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReferenceMp3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportFlac)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReferenceFlac)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportOgg)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReferenceOgg)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportM4a)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReferenceM4a)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportFlac)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReferenceFlacEncoder)->Unit(benchmark::kMillisecond)->Iterations(3);
