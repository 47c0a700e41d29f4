// Turning a song's plug-in references back into instances. A reference is
// looked for by its library's file, then by its unique id and kind over the
// whole list (tolerating ids that changed between versions of a plug-in,
// bridged and unbridged variants and shell libraries), then by name. The
// walk visits each entry once with a few comparisons, so opening a song
// costs time linear in the list's size per reference.
#include "plugins/plugin_references.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/alias_records.h"
#include "core/pascal_strings.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/document_header.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_removal.h"
#include "plugins/plugin_screen_hooks.h"

namespace {

// Identifiers that name one plug-in: any two of this set, and each pair of
// the table (a maker's id for one plug-in across its versions or formats).
constexpr uint32_t kSamePluginIdSet[] = {0x53543231, 0x31325453, 0x73743231};
struct PluginIdPair {
  uint32_t id;
  uint32_t partner;
};
constexpr PluginIdPair kPluginIdPartners[] = {
    {0x4B534E58, 0x000798A8}, {0x53726765, 0x636A7333}, {0x494B5332, 0x0002D54A}, {0x6944726D, 0x695A6944},
    {0x5374796C, 0x5374794D}, {0x5A754452, 0x414D4252}, {0x4246446D, 0x42464473}, {0x46546D73, 0x4654696D},
};

constexpr int32_t kReferenceKindNotRecorded = 1;
constexpr int32_t kReferenceKindAny = 0xFF;
constexpr int32_t kMaxEquivalentIds = 1 + int32_t(std::size(kSamePluginIdSet));
constexpr size_t kMaxQuestionLength = 255;

// The ids equivalent to one id: itself first.
struct EquivalentIds {
  uint32_t ids[kMaxEquivalentIds];
  int32_t count;
};

bool InSamePluginSet(uint32_t id) {
  return std::find(std::begin(kSamePluginIdSet), std::end(kSamePluginIdSet), id) != std::end(kSamePluginIdSet);
}

EquivalentIds EquivalentIdsOf(uint32_t id) {
  EquivalentIds equivalent{{id}, 1};
  if (InSamePluginSet(id)) {
    for (uint32_t other : kSamePluginIdSet)
      if (other != id) equivalent.ids[equivalent.count++] = other;
    return equivalent;
  }
  for (const PluginIdPair& pair : kPluginIdPartners) {
    if (pair.id == id) equivalent.ids[equivalent.count++] = pair.partner;
    else if (pair.partner == id) equivalent.ids[equivalent.count++] = pair.id;
  }
  return equivalent;
}

bool MatchesIds(const PluginListEntry* entry, const EquivalentIds& ids, const PluginReference* reference) {
  for (int32_t i = 0; i < ids.count; ++i)
    if (entry->uniqueId == ids.ids[i]) return true;
  return reference != nullptr && reference->shellMemberId != 0 && IsShellEntry(entry);
}

bool DocumentInCurrentFormat() { return (gDocHeader.documentFlags & kDocFlagCurrentFormat) != 0; }

// The asked list: a block of 32-bit ids.
Handle gAskedPluginIds = 0;

// The question's text grows part by part while it fits in a
// length-prefixed string; the first part that does not fit ends it.
struct QuestionText {
  std::string text;
  bool full = false;
  void Append(const std::string& part) {
    full = full || text.size() + part.size() > kMaxQuestionLength;
    if (!full) text += part;
  }
};

// What happens after a candidate's instantiation.
enum class Outcome { kWalkOn, kEnd, kWithoutFallback };

// One resolution in progress.
struct Resolution {
  PluginReference* reference;
  Handle channelData;
  ConstStringPtr name;
  float sampleRate;
  int32_t blockSize;
  int32_t referenceKind;
  Handle cache = 0;
  int32_t fallback = -1;
  bool sawRunAgain = false;
  OSErr status = kErrFileNotFound;

  // Instantiates the chosen entry at the end of the channel's rack; a
  // bridged entry found before any other only becomes the fallback, since
  // a direct load of the same plug-in may follow.
  Outcome Instantiate(int32_t index, int32_t kind) {
    if (fallback < 0 && IsBridgedKind(kind)) {
      fallback = index;
      return Outcome::kWalkOn;
    }
    PluginInstance* head = ChannelRackHead(channelData);
    const int32_t before = CountPluginChain(head);
    status = InstantiateForReference(PluginEntryAt(index), reference, index, sampleRate, blockSize, &head, &cache,
                                     kInstantiateSilent);
    if (head != ChannelRackHead(channelData)) SetChannelRackHead(channelData, head);
    if (status == kErrRunAgain) sawRunAgain = true;
    if (fallback >= 0 && status == kErrFileNotFound) {
      fallback = -1;
      return Outcome::kWithoutFallback;
    }
    // A candidate that could not be loaded and left the rack as it was
    // lets the next matching entry try.
    if (status == kMsgPluginNotLoaded && CountPluginChain(head) == before && fallback < 0) return Outcome::kWalkOn;
    return Outcome::kEnd;
  }

  // By the library's file, when the document records one.
  Outcome ByFile() {
    if (!DocumentInCurrentFormat() || reference->fileReference == 0) return Outcome::kWalkOn;
    FileSpec spec = {};
    bool changed = false;
    if (ResolveAliasToSpec(reference->fileReference, &spec, &changed) != noErr) return Outcome::kWalkOn;
    const int32_t index = FindPluginEntryByFile(&spec);
    const PluginListEntry* entry = PluginEntryAt(index);
    return entry != nullptr ? Instantiate(index, entry->kind) : Outcome::kWalkOn;
  }

  // By unique id and kind, in list order. The list is locked: its entries
  // stay where they are while the walk reads them in a row.
  Outcome ById() {
    const EquivalentIds ids = EquivalentIdsOf(reference->uniqueId);
    const int32_t count = gPluginCount;
    PluginListEntry* entries = PluginEntryAt(count - 1) != nullptr ? PluginEntryAt(0) : nullptr;
    for (int32_t index = 0; index < count && entries != nullptr; ++index) {
      PluginListEntry* entry = entries + index;
      if (MatchesIds(entry, ids, reference)) {
        int32_t kind = entry->kind;
        int32_t wanted = referenceKind;
        const int32_t wantedAsVst = wanted == kReferenceKindNotRecorded ? kPluginKindVst : wanted;
        if (IsVstFamilyKind(kind) && IsVstFamilyKind(wantedAsVst)) {
          if (!IsBridgedKind(kind)) {
            CheckPluginLoadable(entry);
            kind = entry->kind;
          }
          // The state a bridged plug-in saved does not fit its direct load,
          // nor the other way round.
          if (IsBridgedKind(kind) != IsBridgedKind(wantedAsVst)) reference->savedState = 0;
          wanted = kind;
        }
        if (kind == wanted || (wanted == kReferenceKindNotRecorded && IsVstFamilyKind(kind))) {
          const Outcome outcome = Instantiate(index, kind);
          if (outcome != Outcome::kWalkOn) return outcome;
        } else if (fallback < 0 || kind == kPluginKindMusicDeviceV2) {
          fallback = index;
        }
      }
      if (gStopPluginSearch) {
        gStopPluginSearch = false;
        break;
      }
    }
    return Outcome::kWalkOn;
  }

  // The fallback when one was remembered, else the search by name.
  void Finish() {
    while (fallback >= 0) {
      const PluginListEntry* entry = PluginEntryAt(fallback);
      if (entry == nullptr) {
        fallback = -1;
        break;
      }
      if (referenceKind == kPluginKindAudioUnitV2 && entry->kind == kPluginKindMusicEffectV2)
        reference->kindMinusOne = kPluginKindMusicEffectV2 - 1;
      if (Instantiate(fallback, entry->kind) != Outcome::kWithoutFallback) return;
    }
    if (IsPluginIdAsked(reference->uniqueId) || gPluginList == 0 || gPluginCount == 0) return;
    PluginInstance* head = ChannelRackHead(channelData);
    const OSErr found = SearchMatchingPlugin(reference, sampleRate, blockSize, &head, &cache, name);
    if (head != ChannelRackHead(channelData)) SetChannelRackHead(channelData, head);
    if (found == noErr || found == kMsgPluginNoAudioInputs) status = found;
  }
};

}  // namespace

// The owner keeps no count of the instances a snapshot lent out (a song's
// references name list entries, not instances): the snapshot's use of the
// instance simply ends.
void ReleaseInstanceToOwner(PluginInstance* instance, Handle, int32_t) {
  if (instance != nullptr) ReleasePluginInstance(instance);
}

bool IsShellEntry(const PluginListEntry* entry) {
  if (entry == nullptr || !IsVstFamilyKind(entry->kind)) return false;
  Str255 category = {};
  GetCategoryName(category, entry->category);
  return PStringEqual(category, kShellCategoryName) != 0;
}

bool PluginMatchesReference(const PluginListEntry* entry, uint32_t uniqueId, const PluginReference* reference) {
  return entry != nullptr && MatchesIds(entry, EquivalentIdsOf(uniqueId), reference);
}

int32_t GetReferenceKind(const PluginReference* reference) {
  if (!DocumentInCurrentFormat()) return kReferenceKindNotRecorded;
  // The stored byte is the kind minus one: a VST plug-in (kind 0) is 0xFF.
  return uint8_t(reference->kindMinusOne + 1);
}

void GetCurrentSampleRate(float* rate) {
  const float driverRate = gAudioEngine.AudioDeviceSampleRate();
  if (driverRate > 0.0f) *rate = driverRate;
}

void FillEntryFromCache(PluginListEntry* entry, Handle cacheBlock) {
  if (entry == nullptr || cacheBlock == 0 || entry->uniqueId != 0 || !IsVstFamilyKind(entry->kind)) return;
  PluginInfo record = {};
  Str255 key = {};
  if (FindPluginInfoRecord(cacheBlock, entry, &record, key) < 0 || record.uniqueId == 0) return;
  entry->uniqueId = record.uniqueId;
  entry->optionFlags = record.optionFlags;
}

OSErr InstantiateForReference(PluginListEntry* entry, PluginReference* reference, int32_t listIndex,
                              float sampleRate, int32_t blockSize, PluginInstance** chainHead, Handle* cacheBlock,
                              int32_t flags) {
  if (entry == nullptr || reference == nullptr || chainHead == nullptr) return kErrParam;
  if (entry->uniqueId == 0 && cacheBlock != nullptr) {
    if (*cacheBlock == 0) {
      OSErr ignored = noErr;
      *cacheBlock = LoadPluginCache(&ignored, false);
    }
    FillEntryFromCache(entry, *cacheBlock);
  }

  const int32_t referenceKind = GetReferenceKind(reference);
  if (referenceKind != kReferenceKindAny) {
    const int32_t wanted = IsVstFamilyKind(referenceKind) ? kReferenceKindNotRecorded : referenceKind;
    const bool anyVst = wanted == kPluginKindShellMember || wanted == kReferenceKindNotRecorded;
    if (!(anyVst && IsVstFamilyKind(entry->kind)) && wanted != entry->kind)
      return entry->kind == kPluginKindInvalid ? kMsgPluginNotLoaded : kErrFileNotFound;
  }

  // An entry listed but never made learns its id from the instance made
  // for the reference, which goes again when it is not the plug-in the
  // reference names. Made once, not once to learn the id and once more to
  // play, a plug-in whose sound depends on how many of it were made before
  // in the session (a random generator the library shares) sounds as it
  // did when it was put in.
  const bool forced = (flags & kInstantiateForceMatch) != 0;
  const bool neverMade = entry->uniqueId == 0 && (entry->stateFlags & kPluginStateListed) != 0;
  if (!neverMade && !forced && !PluginMatchesReference(entry, reference->uniqueId, reference)) return kErrFileNotFound;
  const int32_t before = CountPluginChain(*chainHead);
  const OSErr status =
      InstantiatePlugin(reference, listIndex, sampleRate, blockSize, chainHead, flags & ~kInstantiateForceMatch);
  entry = PluginEntryAt(listIndex);
  if (entry == nullptr) return status != noErr ? status : kErrFileNotFound;
  if (neverMade && !forced && !PluginMatchesReference(entry, reference->uniqueId, reference)) {
    if (CountPluginChain(*chainHead) > before) {
      bool closed = false;
      *chainHead = RemoveNthInstance(*chainHead, before, &closed, listIndex);
    }
    entry = PluginEntryAt(listIndex);
    if (entry == nullptr) return status != noErr ? status : kErrFileNotFound;
    entry->liveInstances = 0;
    RestoreOleAfterUnload(entry);
    return status != noErr ? status : kErrFileNotFound;
  }
  if ((status == noErr || status == kMsgPluginNoAudioInputs) && *chainHead != nullptr &&
      reference->secondFileReference != 0) {
    // Resolving brings the record up to date with where the file is now.
    FileSpec spec = {};
    bool changed = false;
    ResolveAliasToSpec(reference->secondFileReference, &spec, &changed);
  }
  return status;
}

OSErr ResolvePluginReference(PluginReference* reference, Handle channelData, ConstStringPtr referenceName) {
  const AudioChannelData* channel = AudioChannelDataOf(channelData);
  if (reference == nullptr || channel == nullptr) return kErrParam;
  Resolution resolution{reference, channelData, referenceName, channel->sampleRate, EngineBlockFrames(),
                        GetReferenceKind(reference)};
  GetCurrentSampleRate(&resolution.sampleRate);

  const uint8_t listState = gPluginList != 0 ? TbHandleStateGet(gPluginList) : 0;
  if (gPluginList != 0) TbHandleLock(gPluginList);
  Outcome outcome = resolution.ByFile();
  if (outcome == Outcome::kWalkOn) outcome = resolution.ById();
  if (outcome != Outcome::kEnd) resolution.Finish();
  if (gPluginList != 0) TbHandleStateSet(gPluginList, listState);

  if (resolution.cache != 0) TbHandleDispose(resolution.cache);
  if (resolution.sawRunAgain && resolution.status == kErrFileNotFound) return kErrRunAgain;
  return resolution.status;
}

bool IsPluginIdAsked(uint32_t uniqueId) {
  int32_t bytes = 0;
  const auto* ids = static_cast<const uint32_t*>(gAskedPluginIds != 0 ? TbHandleDerefSized(gAskedPluginIds, &bytes)
                                                                       : nullptr);
  const int32_t count = ids != nullptr ? bytes / int32_t(sizeof(uint32_t)) : 0;
  return std::find(ids, ids + count, uniqueId) != ids + count;
}

void AddAskedPluginId(uint32_t uniqueId) {
  if (IsPluginIdAsked(uniqueId)) return;
  if (gAskedPluginIds == 0) gAskedPluginIds = TbHandleNewZeroed(0);
  // Without memory the question may come again: nothing else is lost.
  if (gAskedPluginIds != 0) TbHandleAppendBytes(&uniqueId, gAskedPluginIds, int32_t(sizeof uniqueId));
}

void ClearAskedPluginIds() {
  if (gAskedPluginIds != 0) TbHandleDispose(gAskedPluginIds);
  gAskedPluginIds = 0;
}

int32_t AskKeepPluginReference(ConstStringPtr name, uint32_t uniqueId, bool invalid) {
  if (IsPluginIdAsked(uniqueId)) return 0;
  QuestionText question;
  question.Append("Cannot load plugin '");
  question.Append(name != nullptr ? StringFromPascal(name) : std::string());
  question.Append(invalid ? "' because it is not valid." : "' because it was not found.");
  question.Append(" Keep reference? Select 'Yes' to keep reference or 'No' to remove it.");
  const bool remove = gPluginScreen.AnswersNo(question.text.c_str());
  AddAskedPluginId(uniqueId);
  return remove ? 1 : 0;
}
