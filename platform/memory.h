// Relocatable blocks (handles) and plain blocks. A handle is a 32-bit id; its
// address is fetched with TbHandleLock (stable until unlock or resize) or
// TbHandleDeref (valid until the next call that may move blocks). Blocks keep
// spare capacity so most growth happens in place, but any resize may move.
//
// Threads: reading a block's address, size, state or validity takes no lock,
// so the clock and audio threads may call TbHandleDeref, TbHandleDerefSized,
// TbHandleSize, TbHandleStateGet, TbHandleIsValid and TbHandleLock on a block
// that is locked already while the user-interface thread allocates, resizes
// or disposes other blocks. The contract: an engine thread dereferences only
// blocks that the user-interface thread keeps locked (a locked block never
// moves) or that it changes only under the engine lock; an address read from
// any other block may be freed by a move at any moment. The routines that
// change blocks serialize among themselves, but never while block data is
// allocated or copied.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

// Handle state byte, as TbHandleStateGet returns it.
constexpr uint8_t kHandleLocked = 0x80;
constexpr uint8_t kHandlePurgeable = 0x40;
constexpr uint8_t kHandleResource = 0x20;

Handle TbHandleNew(int32_t size);        // contents not cleared; 0 on failure
Handle TbHandleNewZeroed(int32_t size);  // 0 on failure
int32_t TbHandleSize(Handle h);          // 0 for a bad handle (error set)
void TbHandleResize(Handle h, int32_t size);  // status in TbMemoryLastError
void* TbHandleLock(Handle h);            // address, nullptr for a bad handle
void TbHandleUnlock(Handle h);
void* TbHandleDeref(Handle h);           // current address, nullptr for a bad handle
// The address and the size from one reading, so that a move on another thread
// never pairs the old address with the new size (or the reverse); nullptr and
// size 0 for a bad handle.
void* TbHandleDerefSized(Handle h, int32_t* size);
uint8_t TbHandleStateGet(Handle h);
void TbHandleStateSet(Handle h, uint8_t state);
OSErr TbHandleDispose(Handle h);
OSErr TbHandleDuplicate(Handle h, Handle* out);
OSErr TbHandleFromBytes(const void* source, Handle* out, int32_t count);
OSErr TbHandleAppendBytes(const void* source, Handle h, int32_t count);
OSErr TbHandleAppendHandle(Handle source, Handle destination);
void TbHandleMoveHigh(Handle h);
void TbHandlePurgeOn(Handle h);
void TbHandlePurgeOff(Handle h);
bool TbHandleIsValid(Handle h);

void* TbPointerNew(int32_t size);        // contents not cleared; nullptr on failure
void* TbPointerNewZeroed(int32_t size);
void TbPointerDispose(void* p);

void TbMemoryMove(const void* source, void* destination, int32_t count);  // overlap allowed
OSErr TbMemoryLastError();   // status of the last memory operation (0 or negative)
OSErr TbMemoryErrorValue();  // the same figure, under the name some callers use

// Free memory in bytes: MemAvailable (read at most once a second), capped by
// the memory limit minus what the program's blocks hold.
int64_t TbMemoryFreeBytes();

// The memory the process holds, in RAM or swapped out, in bytes (0 when
// the system does not say).
int64_t TbProcessMemoryInUse();

// The cap on what the program's blocks may hold together, so that the
// out-of-memory paths can be exercised. It starts as KESTEL_MEMORY_LIMIT,
// read once by TbLayerInit (never by an allocation); tests change it here.
constexpr int64_t kNoMemoryLimit = INT64_MAX;
void TbMemoryReadLimitSetting();
// Makes the allocator keep the pages of freed blocks for the next ones
// instead of handing them back to the system: a song read after another
// reuses the pages the last one held rather than faulting in fresh ones.
// Called once by TbLayerInit.
void TbMemoryKeepFreedPages();
int64_t TbMemoryLimit();
void TbMemorySetLimit(int64_t bytes);  // kNoMemoryLimit: none
