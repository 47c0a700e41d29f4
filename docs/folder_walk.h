// Walking a folder tree: every file below a folder, down to a depth limit,
// whose name holds one of a few filters, is handed to a routine of the
// caller with its path, name, type and FileSpec. Symbolic links
// are followed as the files and folders they name. User-interface thread
// only (the walk polls the Escape key and the quit request).
#pragma once
#include <cstdint>

#include "platform/status.h"
#include "platform/types.h"

constexpr int32_t kWalkPathSize = 260;

// What the walk knows of the current file.
struct ScanFileInfo {
  char path[kWalkPathSize];  // NUL-terminated
  char name[256];            // NUL-terminated
  OSType type;               // from the name's extension
  int64_t modified;          // seconds since 1970
};

struct ScanContext;
// Called once per accepted file; its status (also left in context->status)
// ends the walk when it is not noErr.
using ScanCallback = OSErr (*)(ScanContext* context);

// The record handed to the routine for every file.
struct ScanContext {
  const ScanFileInfo* fileInfo;  // set by the walk before each call
  const FileSpec* fileSpec;      // set by the walk before each call
  ScanCallback callback;
  OSErr status;                  // written by the callback
  int16_t stored;                // what the callback kept, counted by the callback
  uint8_t fromWalk;              // 1 while the call comes from a walk
};

// Walks `path` (depth counts from 0; folders below depthLimit are entered,
// a folder at the limit is offered like a file). A name passes when one of
// the filters occurs in it, ignoring case; no filters pass every name.
// Names beginning with '.' are passed over, and so are folders named
// "Windows" or holding "Disable". Returns noErr, kErrUserCanceled (Escape
// or a quit request), kErrPathTooLong (a folder path too long), the
// callback's status, or the status of a folder that cannot be listed.
OSErr WalkFolderTree(const char* path, ScanContext* context, int16_t depth, int16_t depthLimit,
                     const char* const* filters, int16_t filterCount);
// Stores the callback in the context and walks.
OSErr WalkFolderTreeWith(const char* path, ScanCallback callback, ScanContext* context, int16_t depth,
                         int16_t depthLimit, const char* const* filters, int16_t filterCount);
