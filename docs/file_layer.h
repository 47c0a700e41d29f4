// The program's file layer: files named by a FileSpec, opened into a native
// file, every call answering a classic status (0 on success); the names and
// paths that file specs hold; and the handle helpers of blocks read from
// files. Reads never
// pass off a short read as success: fewer bytes than asked answer -39 and the
// unread tail of the buffer is zero-filled.
// User-interface thread only, except ReadFileAtLocked, which any thread may
// call on a shared file.
#pragma once
#include <cstdint>

#include "platform/files.h"
#include "platform/types.h"

// Modes of OpenFileSpec. Any mode other than 2 and 3 opens for reading.
constexpr int16_t kOpenRead = 1;       // read access, others may read
constexpr int16_t kOpenWrite = 2;      // write access, no sharing
constexpr int16_t kOpenReadWrite = 3;  // read and write access, others may read

// Modes of SeekFile; only the low three bits count. Any mode other than
// 0, 2 and 3 positions from the start.
constexpr int16_t kSeekFromCurrent = 0;  // offset 0: no move at all
constexpr int16_t kSeekFromStart = 1;
constexpr int16_t kSeekFromEnd = 2;
constexpr int16_t kSeekSkip = 3;  // relative to the current position, like 0

// The status of the system's last error on this thread.
OSErr MapLastWin32Error();

// Opens an existing file. *out is set even on failure (kNoNativeFile).
OSErr OpenFileSpec(const FileSpec* spec, int16_t mode, NativeFile* out);
OSErr SeekFile(NativeFile file, int16_t mode, int64_t offset);
// Renames the spec's file to the whole path `newPath` (length-prefixed); an
// existing file of that name is never replaced (-48).
OSErr RenameFileSpec(const FileSpec* spec, ConstStringPtr newPath);
OSErr CloseFile(NativeFile file);
// *count bytes in, the bytes transferred out. A read that delivers fewer
// bytes than asked answers -39 (or the system's error).
OSErr ReadFileBytes(NativeFile file, int32_t* count, void* buffer);
OSErr WriteFileBytes(NativeFile file, int32_t* count, const void* buffer);
OSErr GetFilePosition64(NativeFile file, uint64_t* out);
OSErr GetFilePosition(NativeFile file, uint32_t* out);  // truncated to 32 bits
OSErr GetFileSize64(NativeFile file, uint64_t* out);
OSErr GetFileSize32(NativeFile file, uint32_t* out);  // truncated to 32 bits
// Truncates or extends the file to `length`, leaving the position there.
OSErr SetFileLength(NativeFile file, int64_t length);
// Reads at an offset from the start without using or moving the file's
// position, so no other reader of the same file, on any thread, can come
// between the position and the read.
OSErr ReadFileAtLocked(NativeFile file, int64_t offset, int32_t* count, void* buffer);

// Fault injection for tests: the `nth` WriteFileBytes from now (1: the next
// one) and every one after it fail with `status`, writing nothing, as a full
// disk does. nth 0 ends the fault.
void InjectFileWriteFault(int32_t nth, OSErr status);

// Names and paths of file specs. Only the last path component of a path is a
// file name: a '.' in a folder's name is never taken for the start of an
// extension.

// The length of the name or path without its extension: the last '.' among
// its final five characters (never before character 2, never in a folder),
// or the whole length when there is none.
int16_t FindExtensionDot(ConstStringPtr name);
// Replaces the file name of the spec's path (everything after its last '/')
// by `name`; -2110 and the spec unchanged when the result exceeds 255 bytes.
OSErr ReplaceFileSpecName(FileSpec* spec, ConstStringPtr name);
// True when both paths are the same bytes (letter case counts). Short-name
// expansion has nothing to expand here: paths are always long.
bool SameFileSpec(const FileSpec* a, const FileSpec* b, bool expandShortNames);
// The file a kept reference names. For a document of the current format
// with `byPath`, the reference's stored path alone decides (no search);
// otherwise it resolves as any alias. There are no drive letters to check
// first: a path on storage that is not there simply is not found (-43).
OSErr LocateFileCheckingDrive(Handle alias, FileSpec* spec, bool* changed, bool byPath);

// Handle helpers of the file layer: growing a block read from a file by
// zeroed bytes, and locking blocks that stay locked for a long time (event
// lists during playback, tables read from a document).

// Inserts `count` zero bytes at `offset`; the memory status (nothing shown).
OSErr InsertZeroedBytes(Handle block, int32_t offset, int32_t count);
// Moves the block out of the way of others' growth and locks it.
void LockHandleHigh(Handle block);
