// Walking a folder tree: every file below a folder, down to a depth limit,
// whose name holds one of a few filters, is handed to a routine of the
// caller with its path, name, type, last-write time and FileSpec. A
// symbolic link is a shortcut: it stands for what it names, which is
// walked or offered under its own path and name. User-interface thread
// only (the walk polls the Escape key and the quit request).
#pragma once
#include <cstdint>

#include "platform/status.h"
#include "platform/types.h"

struct PluginListEntry;

// The longest path a walk handles is one less, as the system's own limit.
constexpr int32_t kWalkPathSize = 260;

// What the walk knows of the current file.
struct ScanFileInfo {
  char path[kWalkPathSize];  // NUL-terminated
  char name[256];            // NUL-terminated
  OSType type;               // from the name's extension: upper-cased, blank-padded
  uint32_t lastWriteLow;     // FILETIME of the last write
  uint32_t lastWriteHigh;
};

struct ScanContext;
// Called once per accepted file; its status (also left in context->status)
// ends the walk when it is not noErr.
using ScanCallback = OSErr (*)(ScanContext* context);

// The record handed to the routine for every file. The plug-in scan also
// calls its routine outside a walk, for an entry and kind it names.
struct ScanContext {
  const ScanFileInfo* fileInfo;    // set by the walk before each call
  const FileSpec* fileSpec;        // set by the walk before each call
  Handle cacheBlock;               // plug-in scan: new and updated cache records go into it
  PluginListEntry* existingEntry;  // plug-in scan outside a walk: the entry re-listed
  ScanCallback callback;
  OSErr status;                    // written by the callback
  int16_t stored;                  // what the callback kept, counted by the callback
  uint8_t kind;                    // plug-in scan outside a walk: the kind to list; 0xFF refuses
  uint8_t fromWalk;                // 1 while the call comes from a walk
  uint8_t showProgress;            // plug-in scan: announce each file in the progress window
};

// Walks `path` (depth counts from 0; folders below depthLimit are entered,
// a folder at the limit is offered like a file). Names are taken in byte
// order. A name passes when one of the filters occurs in it, ignoring case;
// no filters pass every name. Names beginning with '.' are passed over, and
// so are folders named "Windows" or holding "Disable". A file whose path
// would be 260 characters or more is passed over. Returns noErr,
// kErrUserCanceled (Escape or a quit request after a file), kErrPathTooLong
// (a folder path too long), the callback's status, kErrParam for no path,
// or the system result of a folder that cannot be listed
// (kWin32PathNotFound for a missing one).
OSErr WalkFolderTree(const char* path, ScanContext* context, int16_t depth, int16_t depthLimit,
                     const char* const* filters, int16_t filterCount);
// Stores the callback in the context and walks.
OSErr WalkFolderTreeWith(const char* path, ScanCallback callback, ScanContext* context, int16_t depth,
                         int16_t depthLimit, const char* const* filters, int16_t filterCount);
// The full path a symbolic link finally names, into target (kWalkPathSize
// bytes); false with an empty target when the path is no link or names
// nothing.
bool ResolveShortcut(const char* path, char* target);
// The system result of an errno, as a folder walk reports it.
OSErr WalkResultFromErrno(int error);
