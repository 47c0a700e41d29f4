// The resource services: argument checks, the classic rules on which
// resource may change how, and the last-error figure. The chain itself
// (files, layers, loading and writing) is platform/resource_chain.cpp.
#include "platform/resources.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_set>

#include "platform/files.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/resource_chain.h"
#include "platform/resource_file_format.h"
#include "platform/resource_fork_io.h"

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Every path that ends here sets the last-error figure, success included, so noErr wipes out an
// earlier error. Handing the status back lets a caller record and return in one statement, as in
// "return Done(kErrParam), 0", where the comma drops the status and yields 0.
OSErr Done(OSErr status) {
  ResourceErrorSet(status);
  return status;
}

// The common end of the three kinds of lookup, by id, index and name. A null entry becomes
// kErrResNotFound; otherwise the load's own status is recorded. The caller must hold the resource
// lock, since the entry pointer came from a search made under it.
Handle Found(ResourceEntry* entry) {
  if (entry == nullptr) return Done(kErrResNotFound), 0;
  OSErr status = noErr;
  Handle h = ResourceLoad(entry, &status);
  Done(status);
  return h;
}

Handle GetById(bool currentOnly, ResType type, int16_t id) {
  if (!TbLayerStarted()) return 0;
  // The lock is recursive because some callers hold it already: TbStringListGet takes it and then
  // calls TbResourceGet.
  Guard guard(ResourceLock());
  return Found(ResourceFind(ResourceSearchFiles(currentOnly), type, id));
}

Handle GetByIndex(bool currentOnly, ResType type, int16_t index) {
  if (!TbLayerStarted()) return 0;
  Guard guard(ResourceLock());
  std::vector<ResourceEntry*> visible = ResourceVisible(ResourceSearchFiles(currentOnly), type);
  // Testing for less than 1 first keeps a negative index from turning into a huge size_t. With
  // three visible resources, 1 to 3 read slots 0 to 2, while 0 and 4 give kErrResNotFound.
  if (index < 1 || size_t(index) > visible.size()) return Done(kErrResNotFound), 0;
  return Found(visible[size_t(index) - 1]);
}

int16_t CountOf(bool currentOnly, ResType type) {
  if (!TbLayerStarted()) return 0;
  Guard guard(ResourceLock());
  size_t count = ResourceVisible(ResourceSearchFiles(currentOnly), type).size();
  Done(noErr);
  // Held at 32767, the highest index an int16_t can ask for. Without the limit a count of 40000
  // would come back as -25536.
  return int16_t(count > 0x7FFF ? 0x7FFF : count);
}

// Resource names compare without regard to ASCII case, as they always have.
bool SameName(const std::string& name, ConstStringPtr wanted) {
  // Equal lengths are settled first, so the loop may index both names by the same i. The wanted
  // name carries its length in byte 0, which is why its characters are read one place further on.
  if (name.size() != wanted[0]) return false;
  // The cast of each stored character matters where char is signed: tolower does not accept
  // negative values other than EOF.
  for (size_t i = 0; i < name.size(); ++i)
    if (std::tolower(uint8_t(name[i])) != std::tolower(wanted[i + 1])) return false;
  return true;
}

// The resource a handle belongs to; kErrResNotFound for a plain block.
ResourceEntry* EntryOf(Handle resource) {
  // Only the failure is recorded here. A caller that gets an entry must still end with its own
  // Done, or the last error would stay that of an earlier call.
  ResourceEntry* entry = ResourceOfHandle(resource);
  if (entry == nullptr) Done(kErrResNotFound);
  return entry;
}

// A null name gives an empty string. The length comes from byte 0, not from a terminator, so a
// zero byte inside the name is kept.
std::string NameOf(ConstStringPtr name) {
  return name == nullptr ? std::string()
                         : std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

}  // namespace

// --- Files ------------------------------------------------------------------

ResFileRef TbResourceFileOpen(const FileSpec* spec, int8_t permission) {
  if (!TbLayerStarted()) return -1;
  Guard guard(ResourceLock());
  if (spec == nullptr || (permission != kResPermRead && permission != kResPermReadWrite))
    return Done(kErrParam), -1;
  char path[kMaxNativePath];
  if (OSErr status = TbFileSpecToPath(spec, path, sizeof path, 0); status != noErr)
    return Done(status), -1;
  // Starts at -1, the value for no file, so a failed open that sets no reference still returns
  // none.
  ResFileRef ref = -1;
  Done(ResourceFileOpenPath(path, permission, &ref));
  return ref;
}

// Makes the file if it is missing, then gives it an empty resource fork in its sidecar. An
// existing file is accepted, but an existing fork ends in kErrDuplicateFile and is left alone. If
// a later step fails, the file made here stays, and a repeated call can go on to the fork.
void TbResourceFileCreate(const FileSpec* spec, OSType creator, OSType type) {
  if (!TbLayerStarted()) return;
  Guard guard(ResourceLock());
  if (spec == nullptr) return void(Done(kErrParam));
  char path[kMaxNativePath];
  if (OSErr status = TbFileSpecToPath(spec, path, sizeof path, 0); status != noErr)
    return void(Done(status));
  // The file itself, like the fork, is created when missing.
  if (OSErr status = TbFileCreate(spec, creator, type);
      status != noErr && status != kErrDuplicateFile)
    return void(Done(status));
  ResourceForkLocation where;
  OSErr located = ResourceForkLocate(path, &where);
  if (located == noErr) return void(Done(kErrDuplicateFile));
  // Only a fork known to be missing may be created. Any other failure to locate it is reported, so
  // that a fork which could not be examined is not written over.
  if (located != kErrFileNotFound) return void(Done(located));
  char sidecar[kMaxNativePath];
  SidecarForkPath(path, sidecar, sizeof sidecar);
  // An empty sidecar path is taken to mean that the name did not fit the buffer.
  if (sidecar[0] == '\0') return void(Done(kErrPathTooLong));
  std::vector<uint8_t> empty;
  if (OSErr status = ResourceForkBuild(0, {}, &empty); status != noErr) return void(Done(status));
  Done(ResourceForkWriteAtomic(sidecar, empty, true));
}

void TbResourceFileClose(ResFileRef file) {
  if (!TbLayerStarted()) return;
  Guard guard(ResourceLock());
  Done(ResourceFileCloseAndForget(file));
}

void TbResourceFileUpdate(ResFileRef file) {
  if (!TbLayerStarted()) return;
  Guard guard(ResourceLock());
  ResourceFile* open = ResourceFileFind(file);
  Done(open == nullptr ? kErrResFileNotFound : ResourceFileSave(open));
}

void TbResourceFileUse(ResFileRef file) {
  if (!TbLayerStarted()) return;
  Guard guard(ResourceLock());
  // Checked before the switch, so an unknown reference leaves the current file as it was.
  // TbResourceAdd puts new resources into whichever file is current.
  if (ResourceFileFind(file) == nullptr) return void(Done(kErrResFileNotFound));
  ResourceFileCurrentSet(file);
  Done(noErr);
}

ResFileRef TbResourceFileCurrent() {
  if (!TbLayerStarted()) return -1;
  Guard guard(ResourceLock());
  return ResourceFileCurrentRef();
}

// --- Getting resources ------------------------------------------------------

Handle TbResourceGet(ResType type, int16_t id) { return GetById(false, type, id); }
Handle TbResourceGetInCurrent(ResType type, int16_t id) { return GetById(true, type, id); }
Handle TbResourceGetIndexed(ResType type, int16_t index) { return GetByIndex(false, type, index); }
Handle TbResourceGetIndexedInCurrent(ResType type, int16_t index) {
  return GetByIndex(true, type, index);
}
int16_t TbResourceCount(ResType type) { return CountOf(false, type); }
int16_t TbResourceCountInCurrent(ResType type) { return CountOf(true, type); }

Handle TbResourceGetNamed(ResType type, ConstStringPtr name) {
  if (!TbLayerStarted()) return 0;
  Guard guard(ResourceLock());
  if (name == nullptr) return Done(kErrParam), 0;
  // The first match in the visible order wins, and only that one is loaded. Unnamed entries are
  // skipped, so an empty wanted name does not pick one of them.
  for (ResourceEntry* entry : ResourceVisible(ResourceSearchFiles(false), type))
    if (entry->named && SameName(entry->name, name)) return Found(entry);
  return Done(kErrResNotFound), 0;
}

void TbResourceInfoGet(Handle resource, int16_t* id, ResType* type, StringPtr name) {
  if (!TbLayerStarted()) return;
  Guard guard(ResourceLock());
  ResourceEntry* entry = EntryOf(resource);
  if (entry == nullptr) return;
  // Each output may be null when it is not wanted. For a handle that is no resource, none of them
  // is written.
  if (id != nullptr) *id = entry->id;
  if (type != nullptr) *type = entry->type;
  if (name != nullptr) {
    name[0] = uint8_t(entry->name.size());
    std::memcpy(name + 1, entry->name.data(), entry->name.size());
  }
  Done(noErr);
}

OSErr TbResourceIndexedInfoGet(ResType type, int16_t index, int16_t* id, StringPtr name) {
  if (!TbLayerStarted()) return kErrLayerNotStarted;
  Guard guard(ResourceLock());
  const std::vector<ResourceEntry*> visible = ResourceVisible(ResourceSearchFiles(false), type);
  if (index < 1 || size_t(index) > visible.size()) return Done(kErrResNotFound);
  const ResourceEntry* entry = visible[size_t(index) - 1];
  if (id != nullptr) *id = entry->id;
  if (name != nullptr) {
    // The length byte holds at most 255. A name of 300 characters is cut to 255; unclamped, its
    // length byte would read 44. The caller's buffer needs room for the length byte as well.
    const size_t length = std::min<size_t>(entry->name.size(), 255);
    name[0] = uint8_t(length);
    std::memcpy(name + 1, entry->name.data(), length);
  }
  return Done(noErr);
}

// Gives the lowest id from 128 up that no visible resource of the type has in any file: with 128
// and 129 taken, 130. Nothing is reserved, so a second call before TbResourceAdd gives the same
// id. When all are taken it returns 0 with kErrAddResFailed.
int16_t TbResourceUniqueId(ResType type) {
  if (!TbLayerStarted()) return 0;
  Guard guard(ResourceLock());
  std::unordered_set<int16_t> used;
  for (ResourceEntry* entry : ResourceVisible(ResourceAllFiles(), type)) used.insert(entry->id);
  // The counter is wider than an id because an int16_t could never pass 0x7FFF to end the loop.
  for (int32_t id = 128; id <= 0x7FFF; ++id)
    if (used.count(int16_t(id)) == 0) return Done(noErr), int16_t(id);
  return Done(kErrAddResFailed), 0;
}

// --- Changing resources -----------------------------------------------------

void TbResourceAdd(Handle data, ResType type, int16_t id, ConstStringPtr name) {
  if (!TbLayerStarted()) return;
  Guard guard(ResourceLock());
  ResourceFile* file = ResourceFileCurrentGet();
  if (file == nullptr) return void(Done(kErrResFileNotFound));
  ResourceLayer* layer = ResourceWritableLayer(file);
  // A handle that already belongs to a resource is refused; it has to be detached first.
  if (layer == nullptr || !TbHandleIsValid(data) || ResourceOfHandle(data) != nullptr)
    return void(Done(kErrAddResFailed));
  // A second resource of the same type and id could never be reached by id.
  if (ResourceFindInLayer(layer, type, id) != nullptr) return void(Done(kErrAddResFailed));
  bool named = name != nullptr && name[0] != 0;
  ResourceEntry* entry = ResourceEntryAdd(layer, type, id, 0, named, NameOf(name));
  // The caller's own handle is linked, so from here on it is a resource handle that EntryOf finds.
  ResourceHandleLink(entry, data);
  // Until it is written, the new resource can be neither detached nor released.
  entry->changed = true;
  Done(noErr);
}

void TbResourceRemove(Handle resource) {
  if (!TbLayerStarted()) return;
  Guard guard(ResourceLock());
  ResourceEntry* entry = EntryOf(resource);
  if (entry == nullptr) return;
  // Unlike a change, a removal is not redirected to an overlay: a resource in a read-only layer
  // cannot be removed.
  if (!entry->layer->writable) return void(Done(kErrRemoveResFailed));
  ResourceEntryErase(entry);
  Done(noErr);
}

void TbResourceMarkChanged(Handle resource) {
  if (!TbLayerStarted()) return;
  Guard guard(ResourceLock());
  ResourceEntry* entry = EntryOf(resource);
  if (entry == nullptr) return;
  if (!entry->layer->writable) {
    // A resource of the program's own file changes in the overlay, where it
    // then hides the original.
    ResourceLayer* overlay = entry->layer->file->overlay.get();
    if (overlay == nullptr) return void(Done(kErrResAttr));
    // The overlay already holds this type and id, so the handle is that of the hidden original. A
    // copy would make a duplicate there.
    if (ResourceFindInLayer(overlay, entry->type, entry->id) != nullptr) return void(Done(kErrResAttr));
    ResourceEntry* copy = ResourceEntryAdd(overlay, entry->type, entry->id, entry->attributes,
                                           entry->named, entry->name);
    // The handle moves from the original to the copy and keeps its value, so the caller can go on
    // using it. It is unlinked first so that it never belongs to two entries.
    ResourceHandleUnlink(entry);
    ResourceHandleLink(copy, resource);
    entry = copy;
  }
  entry->changed = true;
  Done(noErr);
}

void TbResourceWrite(Handle resource) {
  if (!TbLayerStarted()) return;
  Guard guard(ResourceLock());
  ResourceEntry* entry = EntryOf(resource);
  if (entry == nullptr) return;
  // An unchanged resource counts as written: noErr, with no commit.
  Done(entry->changed ? ResourceCommit(entry) : noErr);
}

// A changed resource keeps its handle until written: detaching or releasing
// it then would lose the change.
void TbResourceDetach(Handle resource) {
  if (!TbLayerStarted()) return;
  Guard guard(ResourceLock());
  ResourceEntry* entry = EntryOf(resource);
  if (entry == nullptr) return;
  if (entry->changed) return void(Done(kErrResAttr));
  ResourceHandleUnlink(entry);
  Done(noErr);
}

void TbResourceRelease(Handle resource) {
  if (!TbLayerStarted()) return;
  Guard guard(ResourceLock());
  ResourceEntry* entry = EntryOf(resource);
  if (entry == nullptr) return;
  if (entry->changed) return void(Done(kErrResAttr));
  // Unlinked before the block is disposed of, so the entry is not left with a dead handle. No uses
  // are counted here: one release ends the handle for everyone who holds it.
  ResourceHandleUnlink(entry);
  TbHandleDispose(resource);
  Done(noErr);
}

// Calls made before the layer starts return without recording anything, so this answers for them
// with kErrLayerNotStarted.
OSErr TbResourceLastError() {
  if (!TbLayerStarted()) return kErrLayerNotStarted;
  return ResourceErrorGet();
}

// The status is returned but not recorded, so the last error still tells of the latest resource
// call.
OSErr TbResourceSwapperRegister(ResType type, ResourceSwapper swapper) {
  if (!TbLayerStarted()) return kErrLayerNotStarted;
  Guard guard(ResourceLock());
  ResourceSwapperSet(type, swapper);
  return noErr;
}

bool TbResourceSwapperRegistered(ResType type) {
  if (!TbLayerStarted()) return false;
  Guard guard(ResourceLock());
  return ResourceSwapperIsSet(type);
}

// No lock: the answer is the calling thread's own, and swappers run while
// the chain's lock is held.
bool TbResourceConvertingId(int16_t* id) { return ResourceConvertingId(id); }
