// The chain of open resource files, their layers and the resource handles
// handed out. The invariant that matters most: a handle always holds memory
// order and a layer's committed bytes always hold file order; conversions run
// on copies, so a swapper that fails leaves both as they were.
#include "platform/resource_chain.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <unordered_set>

#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resource_file_format.h"
#include "platform/resource_fork_io.h"

namespace {

// Turns resources between three forms: fork bytes on disk, committed bytes held by a layer, and
// loaded handles. Opening a file parses its fork into the base layer and settles whether changes
// go to that fork or to an overlay. A search yields entries, ResourceLoad makes a handle from an
// entry's committed bytes, and gResourceHandles leads from the handle back to the entry. Changed
// handles return through FileOrderBytes, into the entry by ResourceCommit or to disk by LayerSave.
// Entries are reached by raw pointers, so the handle index must drop an entry before it is freed.
std::vector<std::unique_ptr<ResourceFile>> gResourceFiles;  // oldest first
// -1 means no file is current. Unlike the error below, this is shared by all threads.
ResFileRef gCurrentResFile = -1;
// Reverse index of loaded resources. It can still hold a handle whose holder disposed it, until
// ForgetDisposedHandles runs on that layer, so look handles up through ResourceOfHandle.
std::unordered_map<Handle, ResourceEntry*> gResourceHandles;
std::unordered_map<ResType, ResourceSwapper> gResourceSwappers;
thread_local OSErr tResourceError = noErr;

// The id of the resource a swapper is converting, for the swappers whose
// layout depends on it; several changed resources of one type may be
// written in one pass, so the last id a caller fetched is not enough.
thread_local bool gConverting = false;
thread_local int16_t gConvertingId = 0;

// Publishes the entry's id for ResourceConvertingId while the swapper runs. Direction 1 converts
// to file order, as in FileOrderBytes, and 0 to memory order, as in ResourceLoad.
OSErr RunSwapper(ResourceSwapper swapper, const ResourceEntry* entry, Handle h, uint8_t direction) {
  gConverting = true;
  gConvertingId = entry->id;
  OSErr status = swapper(h, direction);
  gConverting = false;
  return status;
}

// Null means the type has no swapper, and callers then take the bytes unconverted.
ResourceSwapper SwapperOf(ResType type) {
  auto found = gResourceSwappers.find(type);
  return found == gResourceSwappers.end() ? nullptr : found->second;
}

// Once an entry owns bytes, they take precedence over its span in the layer's image. An added
// entry without data gives a size of 0, so it loads and saves as an empty resource. The pointer
// lasts only until the entry's bytes or the image are replaced.
const uint8_t* CommittedBytes(const ResourceEntry* entry) {
  return entry->ownsBytes ? entry->bytes.data() : entry->layer->image.data() + entry->imageStart;
}

uint32_t CommittedSize(const ResourceEntry* entry) {
  return entry->ownsBytes ? uint32_t(entry->bytes.size()) : entry->imageSize;
}

// Entries keep offsets into the image instead of copies of their data, so the image must stay
// unchanged for as long as an entry does not own its bytes. The caller sets writable and diskPath.
void LayerFill(ResourceLayer* layer, ResourceFile* file, std::vector<uint8_t> image,
               const ResourceForkMap& map) {
  layer->file = file;
  layer->dirty = false;
  layer->mapAttributes = map.attributes;
  layer->image = std::move(image);
  for (const ResourceMapEntry& m : map.entries) {
    ResourceEntry* entry = ResourceEntryAdd(layer, m.type, m.id, m.attributes, m.named, m.name);
    entry->hasData = true;
    entry->imageStart = m.dataStart;
    entry->imageSize = m.dataSize;
  }
  // ResourceEntryAdd marks the layer dirty for each entry; without this reset, a freshly read file
  // would be rewritten at its first save.
  layer->dirty = false;
}

// The overlay of the file at `path`, as it stands on disk (empty when it was
// never written).
OSErr OverlayOpen(const std::string& path, ResourceFile* file) {
  auto overlay = std::make_unique<ResourceLayer>();
  if (OSErr status = ResourceOverlayPath(path, &overlay->diskPath); status != noErr) return status;
  struct stat info;
  if (stat(overlay->diskPath.c_str(), &info) == 0) {
    std::vector<uint8_t> image;
    ResourceForkMap map;
    ResourceForkLocation where{overlay->diskPath, 0, uint64_t(info.st_size), false};
    if (OSErr status = ResourceForkRead(where, &image); status != noErr) return status;
    // Returning here drops the local layer, so file->overlay stays null and ResourceWritableLayer
    // finds nowhere to put changes.
    if (OSErr status = ResourceForkParse(image.data(), image.size(), &map); status != noErr)
      return status;
    LayerFill(overlay.get(), file, std::move(image), map);
  } else if (errno != ENOENT) {
    // Only a missing overlay counts as empty. Another stat error may hide an existing one, which a
    // later save would then replace.
    return StatusFromErrno(errno);
  } else {
    overlay->file = file;
    overlay->dirty = false;
    overlay->mapAttributes = 0;
  }
  overlay->writable = true;
  file->overlay = std::move(overlay);
  return noErr;
}

// References run from 1 to 0x7FFF and then start again at 1, passing over those still open. After
// 0x7FFF, with file 1 still open, the next answer is 2.
ResFileRef NextRef() {
  static ResFileRef next = 0;
  for (;;) {
    next = ResFileRef(next >= 0x7FFF ? 1 : next + 1);
    if (ResourceFileFind(next) == nullptr) return next;
  }
}

// A handle disposed by its holder instead of released: the resource forgets
// it; a resource that never had data of its own goes with it.
void ForgetDisposedHandles(ResourceLayer* layer) {
  // Runs backwards because ResourceEntryErase removes element i, which shifts only the entries
  // already visited.
  for (size_t i = layer->entries.size(); i-- > 0;) {
    ResourceEntry* entry = layer->entries[i].get();
    if (entry->handle == 0 || TbHandleIsValid(entry->handle)) continue;
    gResourceHandles.erase(entry->handle);
    entry->handle = 0;
    // The unsaved contents went with the handle, so the committed bytes are the resource's data
    // again.
    entry->changed = false;
    // This frees the entry, so a caller holding a pointer to it must not use it afterwards unless
    // it knows hasData was true. The handle is already 0 here, which keeps the erase from
    // unlinking it a second time.
    if (!entry->hasData) ResourceEntryErase(entry);
  }
}

// The handle's contents in file order, converted on a copy.
OSErr FileOrderBytes(const ResourceEntry* entry, std::vector<uint8_t>* out) {
  // The entry must have a loaded handle. The swapper works in place, so it is given a duplicate
  // while the holder's handle stays in memory order.
  Handle copy = 0;
  if (OSErr status = TbHandleDuplicate(entry->handle, &copy); status != noErr) return status;
  OSErr status = noErr;
  if (ResourceSwapper swapper = SwapperOf(entry->type)) status = RunSwapper(swapper, entry, copy, 1);
  if (status == noErr) {
    const auto* data = static_cast<const uint8_t*>(TbHandleDeref(copy));
    int32_t size = TbHandleSize(copy);
    out->assign(data, data + (data != nullptr ? size : 0));
  }
  // Reached whether or not the swapper succeeded, so the copy does not leak.
  TbHandleDispose(copy);
  return status;
}

// Works in stages: convert every changed handle, build the fork, write it, and only then update
// the entries. A failure at any earlier stage leaves the changed flags and the dirty mark set, so
// a later save tries again.
OSErr LayerSave(ResourceLayer* layer) {
  ForgetDisposedHandles(layer);
  std::vector<std::pair<ResourceEntry*, std::vector<uint8_t>>> staged;
  for (auto& entry : layer->entries) {
    if (!entry->changed) continue;
    staged.emplace_back(entry.get(), std::vector<uint8_t>());
    if (OSErr status = FileOrderBytes(entry.get(), &staged.back().second); status != noErr)
      return status;
  }
  // Tested after ForgetDisposedHandles, which can erase entries and so make the layer dirty. A
  // layer with nothing to write does not touch the disk.
  if (!layer->dirty && staged.empty()) return noErr;

  std::vector<ResourceForkItem> items;
  items.reserve(layer->entries.size());
  size_t next = 0;
  for (auto& entry : layer->entries) {
    ResourceForkItem item{entry->type,
                          entry->id,
                          entry->attributes,
                          entry->named,
                          entry->name,
                          CommittedBytes(entry.get()),
                          CommittedSize(entry.get())};
    // staged follows the order of layer->entries, so one cursor is enough. With entries A, B, C
    // and only B and C changed, A keeps its committed bytes, B matches staged[0] and C matches
    // staged[1]. The item pointers hold because staged no longer grows.
    if (next < staged.size() && staged[next].first == entry.get()) {
      item.data = staged[next].second.data();
      item.size = uint32_t(staged[next].second.size());
      ++next;
    }
    items.push_back(std::move(item));
  }
  std::vector<uint8_t> fork;
  if (OSErr status = ResourceForkBuild(layer->mapAttributes, items, &fork); status != noErr)
    return status;
  if (OSErr status = ResourceForkWriteAtomic(layer->diskPath, fork, false); status != noErr)
    return status;
  // The disk now has these bytes, so they become the committed data without being converted again.
  for (auto& [entry, bytes] : staged) {
    entry->bytes = std::move(bytes);
    entry->ownsBytes = true;
    entry->hasData = true;
    entry->changed = false;
  }
  layer->dirty = false;
  return noErr;
}

}  // namespace

std::recursive_mutex& ResourceLock() {
  static std::recursive_mutex lock;
  return lock;
}

void ResourceErrorSet(OSErr status) { tResourceError = status; }
OSErr ResourceErrorGet() { return tResourceError; }

// --- Files ------------------------------------------------------------------

OSErr ResourceFileOpenPath(const std::string& path, int8_t permission, ResFileRef* out) {
  *out = -1;
  ResourceForkLocation where;
  if (OSErr status = ResourceForkLocate(path, &where); status != noErr) return status;
  // The start offset is part of the identity, so two forks at different offsets of one file count
  // as different files.
  std::string identity = where.path + "@" + std::to_string(where.start);
  for (auto& open : gResourceFiles) {
    if (open->identity != identity) continue;
    // A second open makes the file current again and returns the same reference; its layers and
    // their writability stay as the first open set them.
    gCurrentResFile = *out = open->ref;
    return noErr;
  }
  std::vector<uint8_t> image;
  ResourceForkMap map;
  if (OSErr status = ResourceForkRead(where, &image); status != noErr) return status;
  if (OSErr status = ResourceForkParse(image.data(), image.size(), &map); status != noErr)
    return status;

  auto file = std::make_unique<ResourceFile>();
  file->identity = identity;
  LayerFill(&file->base, file.get(), std::move(image), map);
  // With any permission other than read-write, no layer becomes writable and ResourceWritableLayer
  // answers null.
  file->base.writable = false;
  OSErr status = noErr;
  if (permission == kResPermReadWrite) {
    // The program's own resources, and any fork we may not replace, are never
    // written: their changes go to an overlay. A damaged or unreachable
    // overlay leaves the file readable and the overlay untouched on disk.
    if (!where.appended && (map.attributes & kMapAttrReadOnly) == 0 &&
        ResourceForkReplaceable(where.path)) {
      file->base.writable = true;
      file->base.diskPath = where.path;
    } else {
      // A failed overlay does not stop the open: the file still joins the chain and becomes
      // current, so the caller can get an error together with a valid reference.
      status = OverlayOpen(path, file.get());
    }
  }
  file->ref = NextRef();
  gCurrentResFile = *out = file->ref;
  // The chain owns files through unique_ptr, so growing the vector does not move them and the
  // layer and file pointers inside stay valid.
  gResourceFiles.push_back(std::move(file));
  return status;
}

ResourceFile* ResourceFileFind(ResFileRef ref) {
  for (auto& file : gResourceFiles)
    if (file->ref == ref) return file.get();
  return nullptr;
}

ResourceFile* ResourceFileCurrentGet() { return ResourceFileFind(gCurrentResFile); }
// The reference is not checked. With one that is not open, ResourceFileCurrentGet answers null and
// ResourceSearchFiles an empty list.
void ResourceFileCurrentSet(ResFileRef ref) { gCurrentResFile = ref; }
ResFileRef ResourceFileCurrentRef() { return gCurrentResFile; }

// Opening gives a file either an overlay or a writable base, so at most one layer is written. A
// file with neither reports noErr.
OSErr ResourceFileSave(ResourceFile* file) {
  if (file->overlay)
    if (OSErr status = LayerSave(file->overlay.get()); status != noErr) return status;
  return file->base.writable ? LayerSave(&file->base) : noErr;
}

OSErr ResourceFileCloseAndForget(ResFileRef ref) {
  auto at = std::find_if(gResourceFiles.begin(), gResourceFiles.end(),
                         [ref](const auto& file) { return file->ref == ref; });
  if (at == gResourceFiles.end()) return kErrResFileNotFound;
  ResourceFile* file = at->get();
  // The file is closed even when this save fails; the status only tells the caller that changes
  // were lost.
  OSErr status = ResourceFileSave(file);
  for (ResourceLayer* layer : {file->overlay.get(), &file->base}) {
    if (layer == nullptr) continue;
    for (auto& entry : layer->entries) {
      Handle h = entry->handle;
      if (h == 0) continue;
      // Unlinking zeroes entry->handle, hence the copy in h. It has to come before the dispose,
      // while the handle's state can still be changed.
      ResourceHandleUnlink(entry.get());
      TbHandleDispose(h);
    }
  }
  // Closing the current file makes the next older one current.
  if (gCurrentResFile == ref) {
    // The oldest file has no older neighbour, so the newest takes over. With files 1, 2, 3 open,
    // closing current file 2 selects 1, while closing current file 1 selects 3. This must be
    // settled before the erase invalidates the iterator.
    if (at != gResourceFiles.begin())
      gCurrentResFile = (*(at - 1))->ref;
    else
      gCurrentResFile = gResourceFiles.size() > 1 ? gResourceFiles.back()->ref : -1;
  }
  gResourceFiles.erase(at);
  return status;
}

std::vector<ResourceFile*> ResourceSearchFiles(bool currentOnly) {
  std::vector<ResourceFile*> files;
  for (size_t i = gResourceFiles.size(); i-- > 0;) {
    // Skips files newer than the current one; once the list has an element the test no longer
    // applies. With 1, 2, 3 open and 2 current, the result is 2, 1.
    if (files.empty() && gResourceFiles[i]->ref != gCurrentResFile) continue;
    files.push_back(gResourceFiles[i].get());
    if (currentOnly) break;
  }
  return files;
}

std::vector<ResourceFile*> ResourceAllFiles() {
  std::vector<ResourceFile*> files;
  for (size_t i = gResourceFiles.size(); i-- > 0;) files.push_back(gResourceFiles[i].get());
  return files;
}

// --- Resources --------------------------------------------------------------

std::vector<ResourceEntry*> ResourceVisible(const std::vector<ResourceFile*>& files, ResType type) {
  // The overlay is walked before the base, and the first entry with an id wins, so an overlay's
  // resource hides the base's.
  std::vector<ResourceEntry*> visible;
  std::unordered_set<int16_t> seen;
  for (ResourceFile* file : files)
    for (ResourceLayer* layer : {file->overlay.get(), &file->base}) {
      if (layer == nullptr) continue;
      for (auto& entry : layer->entries)
        if (entry->type == type && seen.insert(entry->id).second) visible.push_back(entry.get());
    }
  return visible;
}

ResourceEntry* ResourceFindInLayer(ResourceLayer* layer, ResType type, int16_t id) {
  for (auto& entry : layer->entries)
    if (entry->type == type && entry->id == id) return entry.get();
  return nullptr;
}

ResourceEntry* ResourceFind(const std::vector<ResourceFile*>& files, ResType type, int16_t id) {
  for (ResourceFile* file : files)
    for (ResourceLayer* layer : {file->overlay.get(), &file->base}) {
      if (layer == nullptr) continue;
      if (ResourceEntry* entry = ResourceFindInLayer(layer, type, id)) return entry;
    }
  return nullptr;
}

ResourceEntry* ResourceOfHandle(Handle h) {
  auto found = gResourceHandles.find(h);
  if (found == gResourceHandles.end()) return nullptr;
  ResourceEntry* entry = found->second;
  // A disposed handle may still be in the index. Cleaning the whole layer here keeps a stale entry
  // from being returned.
  if (!TbHandleIsValid(h)) {
    ForgetDisposedHandles(entry->layer);
    return nullptr;
  }
  return entry;
}

ResourceLayer* ResourceWritableLayer(ResourceFile* file) {
  if (file->overlay) return file->overlay.get();
  return file->base.writable ? &file->base : nullptr;
}

ResourceEntry* ResourceEntryAdd(ResourceLayer* layer, ResType type, int16_t id, uint8_t attributes,
                                bool named, const std::string& name) {
  auto entry = std::make_unique<ResourceEntry>();
  entry->layer = layer;
  entry->type = type;
  entry->id = id;
  entry->attributes = attributes;
  entry->named = named;
  entry->name = name;
  entry->hasData = false;
  entry->ownsBytes = false;
  entry->imageStart = 0;
  entry->imageSize = 0;
  entry->handle = 0;
  entry->changed = false;
  layer->entries.push_back(std::move(entry));
  // An added resource changes the map even before it has data, so the next save must write the
  // layer.
  layer->dirty = true;
  return layer->entries.back().get();
}

void ResourceEntryErase(ResourceEntry* entry) {
  // Removes the index entry first; otherwise gResourceHandles would keep a pointer to freed
  // memory.
  if (entry->handle != 0) ResourceHandleUnlink(entry);
  ResourceLayer* layer = entry->layer;
  auto& entries = layer->entries;
  entries.erase(std::find_if(entries.begin(), entries.end(),
                             [entry](const auto& held) { return held.get() == entry; }));
  layer->dirty = true;
}

void ResourceHandleLink(ResourceEntry* entry, Handle h) {
  entry->handle = h;
  gResourceHandles[h] = entry;
  // Adds the resource bit and keeps the handle's other state bits.
  TbHandleStateSet(h, uint8_t(TbHandleStateGet(h) | kHandleResource));
}

void ResourceHandleUnlink(ResourceEntry* entry) {
  Handle h = entry->handle;
  gResourceHandles.erase(h);
  entry->handle = 0;
  // Contents not yet committed are no longer tied to the resource, so a later save will not write
  // them.
  entry->changed = false;
  if (TbHandleIsValid(h)) TbHandleStateSet(h, uint8_t(TbHandleStateGet(h) & ~kHandleResource));
}

// Changes memory only. Marking the layer dirty makes the next LayerSave write the bytes, and
// clearing changed keeps that save from converting the handle again. If the conversion fails, the
// entry is untouched.
OSErr ResourceCommit(ResourceEntry* entry) {
  std::vector<uint8_t> bytes;
  if (OSErr status = FileOrderBytes(entry, &bytes); status != noErr) return status;
  entry->bytes = std::move(bytes);
  entry->ownsBytes = true;
  entry->hasData = true;
  entry->changed = false;
  entry->layer->dirty = true;
  return noErr;
}

Handle ResourceLoad(ResourceEntry* entry, OSErr* status) {
  if (entry->handle != 0) {
    *status = noErr;
    if (TbHandleIsValid(entry->handle)) return entry->handle;
    // Its holder disposed the handle; a resource that never had data of its
    // own is gone with it.
    bool gone = !entry->hasData;
    // This may free the entry, which is why hasData was read beforehand. An entry that survives
    // has handle 0 and is loaded afresh below.
    ForgetDisposedHandles(entry->layer);
    if (gone) {
      *status = kErrResNotFound;
      return 0;
    }
  }
  Handle h = 0;
  *status = TbHandleFromBytes(CommittedBytes(entry), &h, int32_t(CommittedSize(entry)));
  if (*status != noErr) return 0;
  if (ResourceSwapper swapper = SwapperOf(entry->type)) {
    if ((*status = RunSwapper(swapper, entry, h, 0)) != noErr) {
      // The handle is not linked yet, so disposing it leaves the entry unloaded and a later call
      // can try again.
      TbHandleDispose(h);
      return 0;
    }
  }
  ResourceHandleLink(entry, h);
  return h;
}

bool ResourceConvertingId(int16_t* id) {
  // Outside a conversion *id is left as it was, so callers must check the result before using it.
  if (gConverting) *id = gConvertingId;
  return gConverting;
}

bool ResourceSwapperIsSet(ResType type) { return gResourceSwappers.count(type) != 0; }

void ResourceSwapperSet(ResType type, ResourceSwapper swapper) {
  if (swapper == nullptr)
    gResourceSwappers.erase(type);
  else
    gResourceSwappers[type] = swapper;
}
