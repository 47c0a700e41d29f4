// The engine's sample buffers and the per-core scratch rows built from them.
// Every engine buffer is 16-byte aligned for SIMD loads, zero-filled, and
// locked in physical memory so that the audio threads never fault on it; a
// lock the system refuses (RLIMIT_MEMLOCK) is ignored, the buffer still
// serves. Buffers and rows are made and freed on the user-interface thread
// while no block runs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

// The largest block length any driver reported since start-up; scratch
// buffers are sized from it.
extern int32_t gMaxBlockFrames;

// Null when the allocation fails (a zero size included).
void* AllocEngineBuffer(size_t bytes);
// Unlocks the block over its size and frees it; null is ignored.
void FreeEngineBuffer(void* buffer);
// The size asked for when the block was made; 0 for null.
size_t EngineBufferSize(const void* buffer);
// kErrMemFull in *status when the allocation failed, else 0.
void* AllocEngineBufferChecked(size_t bytes, OSErr* status);

// A run's buffers outlive it. A new buffer costs its allocation, its lock
// and a page fault on every page it zero-fills, most of what a start costs;
// a song started again asks for the same sizes. So a stopped run hands its
// buffers back to be kept, still locked, and the next start takes those of
// the sizes it asks for. The start then frees what it found no use for
// (fewer tracks, another block or half size), so that no more is kept than
// the last run used; the song or the device going away frees them all.
// Only the user-interface thread keeps and takes them: the audio threads
// never see the kept ones.
//
// A kept buffer of exactly `bytes`, zero-filled as a new one is, else a
// new one; null when a new one cannot be made.
void* TakeEngineBuffer(size_t bytes);
// kErrMemFull in *status when no buffer could be had, else 0.
void* TakeEngineBufferChecked(size_t bytes, OSErr* status);
// Keeps the buffer for a later start; null is ignored.
void KeepEngineBuffer(void* buffer);
// Unlocks and frees every kept buffer.
void FreeKeptEngineBuffers();
// The buffers kept now.
int32_t KeptEngineBufferCount();
// The buffers made new (not taken from the kept ones) since start-up.
uint64_t EngineBuffersMade();

// One core's scratch row: its input buffers, then its output buffers. The
// pointers follow the header in the same block, hence its alignment.
struct alignas(void*) ScratchRow {
  uint16_t inputCount;
  uint16_t outputCount;
  // The most blocks any caller asked of the outputs: a rebuild keeps them,
  // since a node that asked earlier still renders into this row.
  int32_t largestBlocks;
  float** Inputs() { return reinterpret_cast<float**>(this + 1); }
  float** Outputs() { return Inputs() + inputCount; }
};

// One row pointer per core index, row 0 first; rows are made on demand.
struct alignas(void*) ScratchTable {
  int32_t rowCount;
  ScratchRow** Rows() { return reinterpret_cast<ScratchRow**>(this + 1); }
};

// Null until the first EnsureScratchBuffers; one row per mixing core plus
// the row of core 0.
extern ScratchTable* gScratchRows;

// Odd counts above 1 are rounded up to even. A row with fewer inputs or
// outputs is rebuilt with the larger counts; output buffers grow to blocks
// × (gMaxBlockFrames + 1024) floats. kErrParam for a core beyond the table
// or a negative count; the first allocation failure is returned and the
// partly filled row is completed by the next call.
OSErr EnsureScratchBuffers(int32_t inputs, int32_t outputs, int32_t blocks, int32_t core);
// Frees the row of `core`, or every row when core is -1.
void FreeScratchBuffers(int32_t core);
// Output buffer `index` of the row, or null when the row is missing or has
// fewer outputs.
float* ScratchOutputBuffer(ScratchRow* row, int32_t index);
