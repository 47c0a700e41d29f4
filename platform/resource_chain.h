// The open resource files and the resources they hold, for the resource
// services of platform/resources.h. Files form a chain in the order they
// were opened; a search starts at the current file and goes to older ones.
// A file is one or two layers: its own fork and, when the fork may not be
// written (the program's own resources), a writable overlay searched first.
// Callers hold the resource lock (ResourceLock) around every call.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/resources.h"

struct ResourceLayer;

struct ResourceEntry {
  ResourceLayer* layer;
  ResType type;
  int16_t id;
  uint8_t attributes;
  bool named;
  std::string name;
  // File-order data: a span of the layer's image until the resource is
  // written, then its own bytes. An added resource has none until written.
  bool hasData;
  bool ownsBytes;
  uint64_t imageStart;
  uint32_t imageSize;
  std::vector<uint8_t> bytes;
  Handle handle;  // loaded copy in memory order, 0 when not loaded
  bool changed;   // the handle holds data not yet written to the layer
};

struct ResourceFile;

struct ResourceLayer {
  ResourceFile* file;
  std::string diskPath;  // where the layer is written; empty when never written
  bool writable;
  bool dirty;  // the map or a resource's data differs from the disk
  uint16_t mapAttributes;
  std::vector<uint8_t> image;  // the fork as read
  std::vector<std::unique_ptr<ResourceEntry>> entries;
};

struct ResourceFile {
  ResFileRef ref;
  std::string identity;  // the fork's location, so a second open finds the file
  ResourceLayer base;
  std::unique_ptr<ResourceLayer> overlay;
};

// Guards everything below (recursive: a swapper may call the services).
std::recursive_mutex& ResourceLock();

// The error of the last resource call on this thread.
void ResourceErrorSet(OSErr status);
OSErr ResourceErrorGet();

// --- Files ------------------------------------------------------------------
// Opens (or finds) the resource file of `path` and makes it current.
OSErr ResourceFileOpenPath(const std::string& path, int8_t permission, ResFileRef* out);
ResourceFile* ResourceFileFind(ResFileRef ref);
ResourceFile* ResourceFileCurrentGet();
void ResourceFileCurrentSet(ResFileRef ref);
ResFileRef ResourceFileCurrentRef();
// Writes every changed resource and the map of each writable layer; on any
// failure the disk keeps the previous fork and nothing is marked written.
OSErr ResourceFileSave(ResourceFile* file);
// Saves, disposes the file's resource handles and leaves the chain.
OSErr ResourceFileCloseAndForget(ResFileRef ref);

// The files to search: from the current file down, or the current alone.
std::vector<ResourceFile*> ResourceSearchFiles(bool currentOnly);
// Every open file, newest first.
std::vector<ResourceFile*> ResourceAllFiles();

// --- Resources --------------------------------------------------------------
// Resources of `type` that a search reaches, in search order: a resource
// hidden by one of the same id nearer the search start is left out.
std::vector<ResourceEntry*> ResourceVisible(const std::vector<ResourceFile*>& files, ResType type);
// The entry of `type` and `id` in one layer, or null.
ResourceEntry* ResourceFindInLayer(ResourceLayer* layer, ResType type, int16_t id);
ResourceEntry* ResourceFind(const std::vector<ResourceFile*>& files, ResType type, int16_t id);
ResourceEntry* ResourceOfHandle(Handle h);

// The layer that takes new resources of `file`, or null when read-only.
ResourceLayer* ResourceWritableLayer(ResourceFile* file);

ResourceEntry* ResourceEntryAdd(ResourceLayer* layer, ResType type, int16_t id, uint8_t attributes,
                                bool named, const std::string& name);
void ResourceEntryErase(ResourceEntry* entry);  // the handle, if any, stays with the caller
void ResourceHandleLink(ResourceEntry* entry, Handle h);
void ResourceHandleUnlink(ResourceEntry* entry);  // the handle becomes a plain block
// Converts a copy of the entry's handle to file order and takes it as the
// entry's data. The handle keeps its memory-order contents.
OSErr ResourceCommit(ResourceEntry* entry);

// Loads the resource (once; later calls answer the same handle), converted
// to memory order by its type's swapper. 0 with the status on failure.
Handle ResourceLoad(ResourceEntry* entry, OSErr* status);

// One swapper per type; null removes it.
bool ResourceConvertingId(int16_t* id);
void ResourceSwapperSet(ResType type, ResourceSwapper swapper);
bool ResourceSwapperIsSet(ResType type);
