// Engine buffers and the scratch rows.
#include "audio/graph/engine_buffers.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "audio/graph/worker_threads.h"
#include "platform/status.h"

int32_t gMaxBlockFrames = 1024;
ScratchTable* gScratchRows = nullptr;

namespace {
// The size travels in front of the block: the allocator cannot tell it, and
// the unlock needs it. The header keeps the block's 16-byte alignment.
constexpr size_t kBufferAlignment = 16;
constexpr size_t kBufferHeader = 16;
constexpr int32_t kScratchSpareFrames = 1024;

size_t* HeaderOf(const void* buffer) {
  return reinterpret_cast<size_t*>(static_cast<uint8_t*>(const_cast<void*>(buffer)) - kBufferHeader);
}

// The kept buffers form a list through the header's second word, so that
// keeping one never allocates. The list ends at a mark of its own: a link
// that is not null tells a kept buffer, which is never kept twice.
uint8_t gKeptListEnd;
void* const kKeptListEnd = &gKeptListEnd;
void* gKeptBuffers = kKeptListEnd;
int32_t gKeptCount = 0;
uint64_t gBuffersMade = 0;

void*& NextKept(void* buffer) { return *reinterpret_cast<void**>(HeaderOf(buffer) + 1); }
static_assert(kBufferHeader >= sizeof(size_t) + sizeof(void*), "the header holds the size and the kept list's link");

// The whole block behind a buffer of `bytes`: the header, then the bytes,
// rounded up to the alignment.
size_t BlockBytes(size_t bytes) {
  return (bytes + kBufferHeader + kBufferAlignment - 1) / kBufferAlignment * kBufferAlignment;
}

int32_t RoundedCount(int32_t count) { return count > 1 && (count & 1) != 0 ? count + 1 : count; }

size_t InputBufferBytes() { return size_t(gMaxBlockFrames + kScratchSpareFrames) * sizeof(float); }

size_t OutputBufferBytes(int32_t blocks) { return size_t(blocks) * InputBufferBytes(); }

ScratchRow* NewRow(int32_t inputs, int32_t outputs) {
  void* block = std::calloc(1, sizeof(ScratchRow) + sizeof(float*) * size_t(inputs + outputs));
  if (block == nullptr) return nullptr;
  auto* row = static_cast<ScratchRow*>(block);
  row->inputCount = uint16_t(inputs);
  row->outputCount = uint16_t(outputs);
  return row;
}

// The row's buffers are kept for the next run's rows.
void FreeRow(ScratchRow* row) {
  if (row == nullptr) return;
  float** buffers = row->Inputs();
  for (int32_t index = 0; index < row->inputCount + row->outputCount; ++index) KeepEngineBuffer(buffers[index]);
  std::free(row);
}

// One row for the final pass and one per mixing core. The core count may
// have grown since the table was made (a render that uses the cores after
// one that did not): the table grows, keeping its rows. Runs while no
// engine renders, as every set-up of the scratch rows does.
OSErr EnsureTable() {
  const int32_t rows = int32_t(gMixCoreCount) + 1;
  if (gScratchRows != nullptr && gScratchRows->rowCount >= rows) return noErr;
  void* block = std::calloc(1, sizeof(ScratchTable) + sizeof(ScratchRow*) * size_t(rows));
  if (block == nullptr) return kErrMemFull;
  auto* table = static_cast<ScratchTable*>(block);
  table->rowCount = rows;
  if (ScratchTable* old = gScratchRows; old != nullptr) {
    for (int32_t index = 0; index < old->rowCount; ++index) table->Rows()[index] = old->Rows()[index];
    std::free(old);
  }
  gScratchRows = table;
  return noErr;
}
}  // namespace

void* AllocEngineBuffer(size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - 2 * kBufferHeader) return nullptr;
  const size_t total = BlockBytes(bytes);
  void* block = std::aligned_alloc(kBufferAlignment, total);
  if (block == nullptr) return nullptr;
  std::memset(block, 0, total);
  // Past RLIMIT_MEMLOCK the block is simply not locked: it still serves,
  // at the cost of a possible page fault.
  mlock(block, total);
  *static_cast<size_t*>(block) = bytes;
  ++gBuffersMade;
  return static_cast<uint8_t*>(block) + kBufferHeader;
}

size_t EngineBufferSize(const void* buffer) { return buffer != nullptr ? *HeaderOf(buffer) : 0; }

void FreeEngineBuffer(void* buffer) {
  if (buffer == nullptr) return;
  size_t* block = HeaderOf(buffer);
  munlock(block, BlockBytes(*block));
  std::free(block);
}

void* AllocEngineBufferChecked(size_t bytes, OSErr* status) {
  void* buffer = AllocEngineBuffer(bytes);
  *status = buffer != nullptr ? noErr : kErrMemFull;
  return buffer;
}

void* TakeEngineBuffer(size_t bytes) {
  for (void** link = &gKeptBuffers; *link != kKeptListEnd; link = &NextKept(*link)) {
    void* buffer = *link;
    if (EngineBufferSize(buffer) != bytes) continue;
    *link = NextKept(buffer);
    NextKept(buffer) = nullptr;
    --gKeptCount;
    // Its pages are resident and locked: the fill faults nothing in.
    std::memset(buffer, 0, bytes);
    return buffer;
  }
  return AllocEngineBuffer(bytes);
}

void* TakeEngineBufferChecked(size_t bytes, OSErr* status) {
  void* buffer = TakeEngineBuffer(bytes);
  *status = buffer != nullptr ? noErr : kErrMemFull;
  return buffer;
}

void KeepEngineBuffer(void* buffer) {
  if (buffer == nullptr || NextKept(buffer) != nullptr) return;
  NextKept(buffer) = gKeptBuffers;
  gKeptBuffers = buffer;
  ++gKeptCount;
}

void FreeKeptEngineBuffers() {
  while (gKeptBuffers != kKeptListEnd) {
    void* buffer = gKeptBuffers;
    gKeptBuffers = NextKept(buffer);
    FreeEngineBuffer(buffer);
  }
  gKeptCount = 0;
}

int32_t KeptEngineBufferCount() { return gKeptCount; }

uint64_t EngineBuffersMade() { return gBuffersMade; }

OSErr EnsureScratchBuffers(int32_t inputs, int32_t outputs, int32_t blocks, int32_t core) {
  if (inputs < 0 || outputs < 0 || core < 0) return kErrParam;
  blocks = std::max(blocks, 1);
  inputs = RoundedCount(inputs);
  outputs = RoundedCount(outputs);
  if (inputs > UINT16_MAX || outputs > UINT16_MAX) return kErrParam;
  OSErr status = EnsureTable();
  if (status != noErr) return status;
  if (core >= gScratchRows->rowCount) return kErrParam;

  ScratchRow*& row = gScratchRows->Rows()[core];
  if (row != nullptr && (row->inputCount < inputs || row->outputCount < outputs)) {
    inputs = std::max<int32_t>(inputs, row->inputCount);
    outputs = std::max<int32_t>(outputs, row->outputCount);
    blocks = std::max(blocks, row->largestBlocks);
    FreeScratchBuffers(core);
  }
  if (row == nullptr) {
    row = NewRow(inputs, outputs);
    if (row == nullptr) return kErrMemFull;
  }
  float** inputBuffers = row->Inputs();
  // An input made before a driver reported a longer block is too short for
  // it: made again, like a missing one.
  for (int32_t index = 0; index < row->inputCount; ++index) {
    if (inputBuffers[index] != nullptr && EngineBufferSize(inputBuffers[index]) >= InputBufferBytes()) continue;
    FreeEngineBuffer(inputBuffers[index]);
    inputBuffers[index] = static_cast<float*>(TakeEngineBufferChecked(InputBufferBytes(), &status));
    if (status != noErr) return status;
  }
  row->largestBlocks = std::max(row->largestBlocks, blocks);
  const size_t outputBytes = OutputBufferBytes(row->largestBlocks);
  float** outputBuffers = row->Outputs();
  for (int32_t index = 0; index < row->outputCount; ++index) {
    if (outputBuffers[index] != nullptr && EngineBufferSize(outputBuffers[index]) >= outputBytes) continue;
    FreeEngineBuffer(outputBuffers[index]);
    outputBuffers[index] = static_cast<float*>(TakeEngineBufferChecked(outputBytes, &status));
    if (status != noErr) return status;
  }
  return noErr;
}

void FreeScratchBuffers(int32_t core) {
  if (gScratchRows == nullptr) return;
  for (int32_t index = 0; index < gScratchRows->rowCount; ++index) {
    if (core != -1 && index != core) continue;
    FreeRow(gScratchRows->Rows()[index]);
    gScratchRows->Rows()[index] = nullptr;
  }
}

float* ScratchOutputBuffer(ScratchRow* row, int32_t index) {
  if (row == nullptr || index < 0 || index >= row->outputCount) return nullptr;
  return row->Outputs()[index];
}
