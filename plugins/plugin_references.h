// A song's references to its plug-ins: turning each back into a live
// instance from the current list (by file, then by unique id and kind, then
// by name through the search dialog), the question whether a reference that
// cannot be loaded stays, and what becomes of an instance a rack snapshot
// lent when the snapshot goes. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct PluginInstance;
struct PluginListEntry;
struct PluginReference;

// Hands an instance a snapshot held back to the owner it was taken from
// (a channel's data); the argument is the snapshot releaser's. The
// snapshot's use of the instance ends.
void ReleaseInstanceToOwner(PluginInstance* instance, Handle owner, int32_t argument);

// Creates the referenced plug-in at the end of the rack of the channel
// data; 0, 77, -43 (no plug-in found) or -8. The name is the reference's
// (its library's file name), searched for when neither the file nor the
// unique id finds the plug-in.
OSErr ResolvePluginReference(PluginReference* reference, Handle channelData, ConstStringPtr referenceName);

// Instantiation flags of InstantiateForReference beside the list's: bit 6
// instantiates even when the entry's unique id does not match.
constexpr int32_t kInstantiateForceMatch = 1 << 6;
// Checks the entry's kind against the reference, learns a missing unique
// id by a probing instantiation, and appends an instance made with the
// reference's settings to the chain. *cacheBlock holds the cache once it
// was needed (the caller disposes it). 0 (or 103), 77, -43 or a status.
OSErr InstantiateForReference(PluginListEntry* entry, PluginReference* reference, int32_t listIndex,
                              float sampleRate, int32_t blockSize, PluginInstance** chainHead, Handle* cacheBlock,
                              int32_t flags);

// Raised by the search dialog's Cancel (and by anything else that wants a
// search over the list to end); cleared when a search begins and after
// each entry examined.
extern bool gStopPluginSearch;
// Tries the plug-ins whose names contain the reference's name (without
// its extensions), or every plug-in when the name is too short, showing
// each in the "Searching For Matching Plug-In..." dialog; the last status
// when a candidate succeeded or the search was cancelled, else -43.
OSErr SearchMatchingPlugin(PluginReference* reference, float sampleRate, int32_t blockSize,
                           PluginInstance** chainHead, Handle* cacheBlock, ConstStringPtr referenceName);

// Whether the entry is the plug-in a reference with that unique id names:
// the same id, two ids the plug-ins' makers have used for one plug-in, or
// a shell library for a reference to one of its members.
bool PluginMatchesReference(const PluginListEntry* entry, uint32_t uniqueId, const PluginReference* reference);
// A VST-family entry whose category is "Shell".
bool IsShellEntry(const PluginListEntry* entry);
// The reference's kind: its stored kind in documents of the current
// format, else 1 (a kind not recorded, which counts as VST).
int32_t GetReferenceKind(const PluginReference* reference);

// Asks once per identifier and run whether a reference that cannot be
// loaded stays in the document ("not valid" when the plug-in was found but
// failed, "not found" otherwise); the low byte is 1 when the user chose to
// remove it. An identifier already asked about gives 0 without a question.
int32_t AskKeepPluginReference(ConstStringPtr name, uint32_t uniqueId, bool invalid);
// The asked list: identifiers whose "Cannot load plugin" question was
// answered in this run; emptied whenever the plug-in list is loaded.
bool IsPluginIdAsked(uint32_t uniqueId);
void AddAskedPluginId(uint32_t uniqueId);
void ClearAskedPluginIds();

// An entry of the VST family without a unique id takes the id and options
// of its cache record.
void FillEntryFromCache(PluginListEntry* entry, Handle cacheBlock);
// The sample rate of the audio driver when it tells one; else *rate stays.
void GetCurrentSampleRate(float* rate);
