// Relocatable blocks with a free-memory floor: these helpers refuse to make
// or grow a block when no more than 32,768 bytes of free memory would be
// left (-108), without asking the platform. A refusal shows nothing by
// itself; callers choose how to report it.
#pragma once
#include <cstdint>

#include "platform/types.h"

constexpr int64_t kFreeMemoryFloor = 32768;  // at least one byte more must stay free

// Status of the last NewHandleChecked (0, or -108); also set by ReportMemoryError.
extern OSErr gAllocStatus;
// Set by ReportOutOfMemory and ShowMemoryAlert; the document reader and writer test and clear it.
extern int16_t gMemoryErrorPending;

// Free memory in bytes (the platform's figure; a negative one reads as none).
int64_t GetFreeMemory();
// A new zero-filled block, or 0; sets gAllocStatus.
Handle NewHandleChecked(int32_t size);
// NewHandleChecked for a caller that fills every byte at once (a read from a
// file): the contents are left as they come, so no page is touched twice.
Handle NewHandleCheckedUncleared(int32_t size);
// Resizes the block; a growth is refused below the floor. Leaves gAllocStatus alone.
OSErr SetHandleSizeChecked(Handle block, int32_t size);
// Duplicates the block into *out (0 on any failure).
OSErr CloneHandleChecked(Handle block, Handle* out);
// Disposes *variable when it is not 0 and clears it; the disposal's status.
OSErr DisposeHandleAndClear(Handle* variable);
// Frees a handle read from a packed record field; the caller stores the
// result (0) back into the field.
Handle Disposed(Handle h);

// Takes the platform's last memory status into gAllocStatus and reports it
// (ReportError); returns 0 so that an allocator can end with it.
Handle ReportMemoryError();
// Sets gMemoryErrorPending and reports the shortage with the code (the user
// sees " Insufficient Memory" with it).
void ReportOutOfMemory(OSErr code);
// Reports the fatal shortage, after which the program ends: with the code,
// or with the platform's last memory status.
void ReportFatalMemoryError(OSErr code);
void ReportFatalMemoryError();
