// A song's references to its plug-ins: what becomes of an instance a rack
// snapshot lent when the snapshot goes.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct PluginInstance;

// Hands an instance a snapshot held back to the owner it was taken from
// (a channel's data); the argument is the snapshot releaser's. The
// snapshot's use of the instance ends.
void ReleaseInstanceToOwner(PluginInstance* instance, Handle owner, int32_t argument);

struct PluginListEntry;
struct PluginReference;

// Creates the referenced plug-in at the end of the rack of the channel
// data; 0, 77, -43 (no plug-in found) or -8.
OSErr ResolvePluginReference(PluginReference* reference, Handle channelData, ConstStringPtr referenceName);
// The asked list: identifiers whose "Cannot load plugin" question was
// answered in this run; emptied whenever the plug-in list is loaded.
bool IsPluginIdAsked(uint32_t uniqueId);
void AddAskedPluginId(uint32_t uniqueId);
void ClearAskedPluginIds();
// Asks once per identifier whether a reference that cannot be loaded stays
// in the document; the low byte is 1 when the user chose to remove it.
int32_t AskKeepPluginReference(ConstStringPtr name, uint32_t uniqueId, bool invalid);
// An entry of the VST family without a unique id takes the id and options
// of its cache record.
void FillEntryFromCache(PluginListEntry* entry, Handle cacheBlock);
