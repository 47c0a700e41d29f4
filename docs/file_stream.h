// The sequential stream over one current file that the song document, the
// preferences stream and the outputs file are read and written through.
// Invariant: once a step fails, the failure stays visible: gFileError until
// the next step, a disk-full failure in gFileFullError until it is reported,
// so a reader or writer that tests IsFileIoOk between steps stops at the
// first failure and reports it once at the end.
// User-interface thread only; one current file at a time.
#pragma once
#include <cstdint>

#include "docs/file_layer.h"
#include "model/document_header.h"
#include "platform/files.h"
#include "platform/types.h"

constexpr OSType kKestelCreator = FourCC("KSle");
constexpr OSType kPreferencesFileType = FourCC("KPRF");

extern NativeFile gCurrentFile;    // the file the stream reads or writes
extern OSErr gFileError;           // status of the last stream step, 0 when it succeeded
extern OSErr gFileFullError;       // latched -34; cleared by CreateTypedFile, the reader's start, ReportFileIoError
extern uint32_t gFileBytesRead;    // bytes ReadCurrentFile delivered (plus what readers skipped)

// Creates the file (creator 'KSle', the given type); "already exists" counts
// as success. Clears gFileFullError; the status also goes to gFileError.
OSErr CreateTypedFile(int16_t volume, int32_t folder, ConstStringPtr name, OSType type);
// Opens the file for reading and writing as the current file; the open's
// status, or the latched disk-full status when the open succeeded.
OSErr OpenSpecAsCurrentFile(const FileSpec* spec);
// Opens the file (null: the preferences file) as the current file, creating
// it with type 'KPRF' when it cannot be opened. The open's status.
OSErr OpenOrCreatePreferencesFile(const FileSpec* spec);

// One step each: the status goes to gFileError, and -34 also into gFileFullError.
OSErr WriteCurrentFile(const void* buffer, int32_t count);
void ReadCurrentFile(void* buffer, int32_t count);  // adds the bytes delivered to gFileBytesRead

// True while no stream step failed, no disk-full error is pending, no walk
// was stopped and no memory error is pending.
bool IsFileIoOk();
// Shows the pending stream error once (gFileError, else message 13 for a
// pending disk-full) and clears the disk-full latch and the pending memory
// error. The code shown, or 0.
OSErr ReportFileIoError();
// Shows the memory alert once when a memory error is pending.
void ReportPendingMemoryError();

// Blocks: a big-endian u32 byte count, then the bytes. A null handle writes
// nothing; an empty one writes a count of 0. Returns gFileError, else
// gFileFullError.
OSErr WriteHandleBlock(Handle block);
// Reads a block into the slot's first word when the slot says one follows
// (with useFallback, a 0 first word takes the second word's value first, and
// the second word is then cleared). Afterwards the first word is a valid
// handle or 0. A count beyond the end of the file is -39 and allocates
// nothing; a refused allocation sets gMemoryErrorPending and gWalkAbort.
// Returns the step's status (0 also when no block followed).
OSErr ReadHandleBlock(DocumentBlockSlot* slot, bool useFallback);
// Reads the block a presence word announces; its handle, or 0.
Handle ReadPresentBlock(uint32_t presence);
// Bytes between the stream's position and the end of the current file.
uint64_t BytesLeftInCurrentFile();
// Reads `count` bytes into a new block (*out, 0 on failure). A count the
// file cannot deliver is -39 before anything is allocated; a refused
// allocation (or a count past 2 GB) is a pending memory error that stops
// the walk.
OSErr ReadBytesIntoNewBlock(uint32_t count, Handle* out);
// Reads count bytes of the current file into the start of the block (locked
// meanwhile); the file's status. A count beyond the block is refused with
// kErrParam and reads nothing.
OSErr ReadIntoHandle(Handle block, int32_t count);

