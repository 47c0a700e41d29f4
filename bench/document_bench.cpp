// Writing and reading a large song document: 8 sections of 32 tracks with
// 50,000 events each (notes, controllers and pitch bends), 500 conductor
// events and 200 markers. The event lists are built by appending sorted
// records, so the benchmark measures the document code, not list inserts.
// Each run reports the file size and the process's peak resident memory.
// The baselines move the same bytes with plain read() and write() calls (one
// read of the whole file, writes of 1 MiB) into or from a buffer kept
// between runs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_state.h"
#include "docs/document_reader.h"
#include "docs/document_writer.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "midi/wiring.h"
#include "midi/clock/time_base.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/markers.h"
#include "model/resolution.h"
#include "model/section_lifecycle.h"
#include "model/section_slots.h"
#include "model/tempo_table.h"
#include "model/track_event.h"
#include "model/track_records.h"
#include "platform/files.h"
#include "platform/layer.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kSections = 8;
constexpr int32_t kTracks = 32;
constexpr int32_t kEventsPerTrack = 50000;
constexpr int32_t kConductorEvents = 500;
constexpr int32_t kMarkers = 200;
constexpr int32_t kTicksBetweenEvents = 24;

// The document the benchmarks share, in a folder removed with the process.
const std::string& DocumentPath() {
  static const ScratchFolder folder("kestel_document_bench");
  static const std::string path = folder.Path() + "/large.bysq";
  return path;
}

// One track's list: sorted records appended one after another, then the end record.
Handle BuildEventList(int32_t seed) {
  std::vector<uint8_t> bytes;
  bytes.reserve(size_t(kEventsPerTrack) * kLongEventSize + kEventEndRecordSize);
  for (int32_t i = 0; i < kEventsPerTrack; ++i) {
    const int32_t time = 1 + i * kTicksBetweenEvents;
    const size_t at = bytes.size();
    switch (i % 3) {
      case 0: {
        NoteEvent e = {time, 0, 0x90, uint8_t(36 + (i + seed) % 48), 100, 64, 0, 0, kEventLongMarker, 20};
        bytes.resize(at + sizeof e);
        std::memcpy(bytes.data() + at, &e, sizeof e);
        break;
      }
      case 1: {
        ShortEvent e = {time, 0, 0xB0, 7, uint8_t(i & 0x7F)};
        bytes.resize(at + sizeof e);
        std::memcpy(bytes.data() + at, &e, sizeof e);
        break;
      }
      default: {
        ShortEvent e = {time, 0, 0xE0, uint8_t(i & 0x7F), 64};
        bytes.resize(at + sizeof e);
        std::memcpy(bytes.data() + at, &e, sizeof e);
        break;
      }
    }
  }
  bytes.resize(bytes.size() + kEventEndRecordSize, 0);
  Handle list = 0;
  TbHandleFromBytes(bytes.data(), &list, int32_t(bytes.size()));
  return list;
}

void BuildSection(int32_t slot) {
  gCurrentSectionIndex = slot;
  CreateSection(kSectionHeaderSize);
  ResetSectionTracks(kTracks);
  for (int32_t i = 0; i < kTracks; ++i) {
    SetCurrentTrackIndex(i);
    gCurrentTrack->eventList = BuildEventList(slot * kTracks + i);
    gCurrentTrack->eventBytes = TbHandleSize(gCurrentTrack->eventList);
    std::memcpy(gCurrentTrack->name, "Bench track", 11);
  }
  if (slot != 0) return;
  for (int32_t i = 1; i <= kConductorEvents; ++i) SetTempoAt(i * 2000, 800 + (i * 37) % 1600);
  Str255 name;
  for (int32_t i = 0; i < kMarkers; ++i) {
    std::snprintf(reinterpret_cast<char*>(name + 1), 250, "Mark %d", i);
    name[0] = uint8_t(std::strlen(reinterpret_cast<char*>(name + 1)));
    AddMarker(name, 1 + i * 4000, kMarkerKindMarker, false, 0);
  }
}

void PrepareSong() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  if (!TbLayerStarted()) TbLayerInit(0x47);
  WireMidi();
  gDocClocksPerQuarter = 384;
  gTempoScale = kTempoScaleUnity;
  gConductorState.tempo = 1200;
  InitTimeBase();
  ResizeSectionArray(32);
  NewDocumentSections();
  gDocHeader.clocksPerQuarter = 384;
  gDocHeader.editorNoteValue = 384.0f;
  for (int32_t slot = 0; slot < kSections; ++slot) BuildSection(slot);
  SelectSectionByIndex(0);
  RelockCurrentSection();
}

OSErr WriteSong() {
  NativeFile file = kNoNativeFile;
  NativeFileOpen(DocumentPath().c_str(), FileAccess::ReadWrite, FileShare::Read, FileDisposition::CreateAlways, &file);
  NativeFileClose(file);
  FileSpec spec = {};
  TbPathToFileSpec(DocumentPath().c_str(), &spec);
  OpenSpecAsCurrentFile(&spec);
  const OSErr status = WriteDocument();
  CloseFile(gCurrentFile);
  gCurrentFile = kNoNativeFile;
  return status;
}

void ReportCounters(benchmark::State& state) {
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
  int64_t size = 0;
  NativeFile file = kNoNativeFile;
  if (NativeFileOpen(DocumentPath().c_str(), FileAccess::Read, FileShare::ReadWrite, FileDisposition::OpenExisting,
                     &file) == noErr) {
    NativeFileSize(file, &size);
    NativeFileClose(file);
  }
  state.counters["file_MB"] = double(size) / (1024.0 * 1024.0);
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void BM_WriteLargeDocument(benchmark::State& state) {
  PrepareSong();
  for (auto _ : state) {
    if (WriteSong() != noErr) state.SkipWithError("the document could not be written");
  }
  ReportCounters(state);
}
BENCHMARK(BM_WriteLargeDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadLargeDocument(benchmark::State& state) {
  PrepareSong();
  const BenchOutputsTable outputs(0);  // the outputs the reads leave go with the benchmark
  if (WriteSong() != noErr) state.SkipWithError("the document could not be written");
  FileSpec spec = {};
  TbPathToFileSpec(DocumentPath().c_str(), &spec);
  for (auto _ : state) {
    ReadDocument(&spec, false, false);
    if (gSectionHandles[kSections - 1] == 0) state.SkipWithError("the document did not read back");
  }
  ReportCounters(state);
}
BENCHMARK(BM_ReadLargeDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

// The written document's bytes, read once and kept (pages touched) for the baselines.
const std::vector<uint8_t>& DocumentBytes() {
  static const std::vector<uint8_t> bytes = [] {
    PrepareSong();
    WriteSong();
    std::vector<uint8_t> read;
    std::FILE* file = std::fopen(DocumentPath().c_str(), "rb");
    if (file == nullptr) return read;
    std::fseek(file, 0, SEEK_END);
    read.resize(size_t(std::ftell(file)));
    std::fseek(file, 0, SEEK_SET);
    if (std::fread(read.data(), 1, read.size(), file) != read.size()) read.clear();
    std::fclose(file);
    return read;
  }();
  return bytes;
}

constexpr size_t kPlainWritePiece = 1 << 20;

void BM_PlainWriteBaseline(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = DocumentBytes();
  for (auto _ : state) {
    // In pieces of 1 MiB: one write of the whole file is slower than the
    // same bytes in pieces, and would flatter the document's writer.
    const int fd = open(DocumentPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (size_t at = 0; fd >= 0 && at < bytes.size(); at += kPlainWritePiece) {
      const size_t piece = std::min(kPlainWritePiece, bytes.size() - at);
      if (write(fd, bytes.data() + at, piece) != ssize_t(piece)) {
        state.SkipWithError("the plain write failed");
        break;
      }
    }
    if (fd < 0) state.SkipWithError("the plain write failed");
    if (fd >= 0) close(fd);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_PlainWriteBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainReadBaseline(benchmark::State& state) {
  std::vector<uint8_t> buffer = DocumentBytes();
  for (auto _ : state) {
    const int fd = open(DocumentPath().c_str(), O_RDONLY);
    if (fd < 0 || read(fd, buffer.data(), buffer.size()) != ssize_t(buffer.size())) {
      state.SkipWithError("the plain read failed");
    }
    if (fd >= 0) close(fd);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}
BENCHMARK(BM_PlainReadBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
