// Relocatable blocks (handles) and plain blocks. A handle is a 32-bit id; its
// address is fetched with TbHandleLock (stable until unlock or resize) or
// TbHandleDeref (valid until the next call that may move blocks). Blocks keep
// spare capacity so most growth happens in place, but any resize may move.
// Thread-safe: the table is guarded, so engine threads may dereference
// blocks that the user-interface thread keeps locked.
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
// KESTEL_MEMORY_LIMIT minus what the program's blocks hold when that is set.
int64_t TbMemoryFreeBytes();
