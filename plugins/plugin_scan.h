// Finding plug-in files: a general folder walk with a callback, a depth
// limit and name filters, the per-file callback that lists plug-ins, the
// walk of the default plug-in folders and a whole scan with its cache.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct FileSpec;
struct PluginListEntry;

// What the walk knows of the current file.
struct ScanFileInfo {
  char fullPath[260];
  char fileName[260];
  OSType type;  // from the name's extension: upper-cased, blank-padded
  uint32_t lastWriteLow;
  uint32_t lastWriteHigh;  // FILETIME
};

struct ScanContext;
using ScanCallback = OSErr (*)(ScanContext* context);

// The record handed to the per-file callback.
struct ScanContext {
  const ScanFileInfo* fileInfo;  // set by the walk before each callback
  const FileSpec* fileSpec;      // set by the walk
  Handle cacheBlock;             // new and updated records go into it
  PluginListEntry* existingEntry;  // only outside a walk: the entry re-listed
  ScanCallback callback;
  int16_t status;        // written by the callback; non-zero ends the walk
  uint8_t kind;          // only outside a walk; 0xFF refuses
  uint8_t fromWalk;      // 1 when the call comes from a folder walk
  uint8_t showProgress;  // announce each file in the progress window
};

// Walk results beside the callbacks' own.
constexpr OSErr kErrScanPathTooLong = -2110;

OSErr WalkFolderTree(const char* path, ScanContext* context, int32_t depth, int32_t depthLimit,
                     const char* const* filters, int32_t filterCount);
OSErr WalkFolderTreeWith(const char* path, ScanCallback callback, ScanContext* context, int32_t depth,
                         int32_t depthLimit, const char* const* filters, int32_t filterCount);
OSErr ScanFileCallback(ScanContext* context);
// Announces one file in the progress window; -128 when the user cancelled.
OSErr ScanProgressStep(const char* fileName);
OSErr ScanDefaultFolders(ScanContext* context, const char* const* filters, int32_t filterCount);
// A whole scan: the cache loaded, the default folders walked, the cache
// written back. The start-up scan passes progress mode 2.
OSErr RescanPlugins(int16_t progressMode, bool refreshList, bool dropMissing);
// The target of a link; false with an empty target when it is none.
bool ResolveShortcut(const char* path, char* target);
