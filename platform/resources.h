// Resource files in the classic resource-file format, in a chain searched
// from the newest open file down to the base (the program's own resources,
// appended to the executable). A file's resource fork is the file itself when
// it carries an appended fork, else the sidecar "<path>.rsrc".
// Resource handles are ordinary handles (TbHandleDeref etc.) marked with
// kHandleResource; custom types are converted to native order on load and
// back to big-endian on write by their registered swapper.
#pragma once
#include <cstdint>

#include "platform/types.h"

using ResFileRef = int16_t;  // -1 is none

constexpr int8_t kResPermRead = 1;
constexpr int8_t kResPermReadWrite = 3;

// direction 0: file (big-endian) order to memory order; 1: memory to file.
// Returns 0, kErrRecordTooShort or kErrRecordBadSize (record left as it was).
using ResourceSwapper = OSErr (*)(Handle resource, uint8_t direction);

ResFileRef TbResourceFileOpen(const FileSpec* spec, int8_t permission);  // -1 on failure
void TbResourceFileCreate(const FileSpec* spec, OSType creator, OSType type);
void TbResourceFileClose(ResFileRef file);
void TbResourceFileUpdate(ResFileRef file);  // writes changes back to disk
void TbResourceFileUse(ResFileRef file);
ResFileRef TbResourceFileCurrent();

Handle TbResourceGet(ResType type, int16_t id);  // 0 when missing
Handle TbResourceGetInCurrent(ResType type, int16_t id);
Handle TbResourceGetIndexed(ResType type, int16_t index);  // index from 1
Handle TbResourceGetIndexedInCurrent(ResType type, int16_t index);
Handle TbResourceGetNamed(ResType type, ConstStringPtr name);
int16_t TbResourceCount(ResType type);
int16_t TbResourceCountInCurrent(ResType type);
void TbResourceInfoGet(Handle resource, int16_t* id, ResType* type, StringPtr name);
// The id and name (empty when unnamed) of resource `index` of the chain in
// TbResourceGetIndexed's order, without loading it, so that listing names
// leaves every loaded resource as it is: noErr, or kErrResNotFound outside
// 1..TbResourceCount.
OSErr TbResourceIndexedInfoGet(ResType type, int16_t index, int16_t* id, StringPtr name);
int16_t TbResourceUniqueId(ResType type);

// Adds a plain block as a resource of the current file (which then owns it).
void TbResourceAdd(Handle data, ResType type, int16_t id, ConstStringPtr name);
void TbResourceRemove(Handle resource);  // the caller then owns the block
void TbResourceMarkChanged(Handle resource);
void TbResourceWrite(Handle resource);
void TbResourceDetach(Handle resource);  // the caller then owns a plain block
void TbResourceRelease(Handle resource);
OSErr TbResourceLastError();

OSErr TbResourceSwapperRegister(ResType type, ResourceSwapper swapper);
// True when a swapper converts the type: its resources are then in memory
// order once loaded, no longer in the file's big-endian order.
bool TbResourceSwapperRegistered(ResType type);
// Inside a swapper called by this layer: true, with the id of the resource
// being converted. Outside such a call: false.
bool TbResourceConvertingId(int16_t* id);

// Entry `index` (from 1) of the 'STR#' list `id`; empty when missing.
void TbStringListGet(StringPtr out, int16_t id, int16_t index);
// The count of the 'STR#' list `id`, 0 when there is none.
int16_t TbStringListCount(int16_t id);
// Entry index (from 1) of a string list's bytes into out; false when the
// list has no such entry or it runs past the list's size.
bool TbStringListEntry(const uint8_t* list, size_t size, int16_t index, StringPtr out);
// The 'STR ' resource `id`, or 0.
Handle TbStringHandleGet(int16_t id);
