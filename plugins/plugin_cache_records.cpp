// Matching list entries to cache records and storing them. A record is
// found by the entry's name without its vendor part (the key) and a kind
// that fits; a record of a "64" variant of the name stands in only when no
// record matches. A scan matches every file it lists, so the records are
// indexed by key: the index is rebuilt when the block changes size or is
// another block, and every hit is checked against the record itself.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/memory.h"
#include "platform/status.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_list.h"

namespace {

constexpr int32_t kStoreOperation = 'S';

std::string TextOf(const uint8_t* text) {
  return std::string(reinterpret_cast<const char*>(text + 1), std::min<uint8_t>(text[0], kPluginInfoTextMax));
}

// The entry's key: its name after the vendor part, at most 31 characters.
// A split that leaves nothing after it is no split, as in the name's own
// split: an empty key would match whatever record has no name.
std::string KeyOf(const PluginListEntry* entry) {
  const uint8_t length = std::min<uint8_t>(entry->name[0], sizeof(entry->name) - 1);
  const uint8_t split = entry->vendorSplit < length ? entry->vendorSplit : 0;
  const size_t count = std::min<size_t>(length - split, kPluginInfoTextMax);
  return std::string(reinterpret_cast<const char*>(entry->name + 1 + split), count);
}

bool KindsMatch(const PluginInfo* record, int32_t entryKind) {
  const int32_t recordKind = int32_t(record->kindPlusOne) - 1;
  if (IsVstFamilyKind(recordKind) && IsVstFamilyKind(entryKind)) return true;
  if (record->kindPlusOne == 0 && entryKind != kPluginKindShellMember) return true;
  return recordKind == entryKind;
}

bool NamesSixtyFour(const std::string& name) { return name.find("64") != std::string::npos; }

// The records' indexes by name, in record order, and those whose name
// holds "64" (the only ones a fallback can choose) sorted by name, so that
// the names that begin with a key lie side by side.
struct KeyIndex {
  Handle records = 0;
  int32_t count = -1;
  std::unordered_map<std::string, std::vector<int32_t>> byName;
  std::multimap<std::string, int32_t> sixtyFour;
};
KeyIndex gIndex;

void IndexRecord(const std::string& name, int32_t index) {
  gIndex.byName[name].push_back(index);
  if (NamesSixtyFour(name)) gIndex.sixtyFour.emplace(name, index);
}

// The index of the block, built again when it is another block or its
// size changed.
void RefreshIndex(Handle records) {
  const int32_t count = PluginInfoCount(records);
  if (gIndex.records == records && gIndex.count == count) return;
  gIndex.byName.clear();
  gIndex.sixtyFour.clear();
  gIndex.records = records;
  gIndex.count = count;
  for (int32_t i = 0; i < count; ++i) IndexRecord(TextOf(PluginInfoAt(records, i)->name), i);
}

const std::vector<int32_t>* RecordsNamed(Handle records, const std::string& key) {
  RefreshIndex(records);
  const auto found = gIndex.byName.find(key);
  return found == gIndex.byName.end() ? nullptr : &found->second;
}

// The first record of the key whose kind fits the entry; -1 none. *sameKey
// is the first record of the key whatever its kind (-1 none).
int32_t FindMatching(Handle records, const PluginListEntry* entry, const std::string& key, int32_t* sameKey) {
  *sameKey = -1;
  const std::vector<int32_t>* named = RecordsNamed(records, key);
  if (named == nullptr) return -1;
  for (int32_t index : *named) {
    const PluginInfo* record = PluginInfoAt(records, index);
    if (record == nullptr || TextOf(record->name) != key) continue;
    if (*sameKey < 0) *sameKey = index;
    if (KindsMatch(record, entry->kind)) return index;
  }
  return -1;
}

// The last record whose name begins with the key and contains "64".
int32_t FindSixtyFourVariant(Handle records, const std::string& key) {
  RefreshIndex(records);
  int32_t chosen = -1;
  for (auto at = gIndex.sixtyFour.lower_bound(key);
       at != gIndex.sixtyFour.end() && at->first.compare(0, key.size(), key) == 0; ++at) {
    const PluginInfo* record = PluginInfoAt(records, at->second);
    if (record != nullptr && TextOf(record->name) == at->first) chosen = std::max(chosen, at->second);
  }
  return chosen;
}

void PutText(uint8_t* text, const std::string& value) {
  std::memset(text, 0, kPluginInfoTextMax + 1);
  text[0] = uint8_t(std::min<size_t>(value.size(), kPluginInfoTextMax));
  std::memcpy(text + 1, value.data(), text[0]);
}

// Appends a zeroed record named by the key; its index, or -1 without memory.
int32_t AppendRecord(Handle records, const std::string& key) {
  PluginInfo record = {};
  PutText(record.name, key);
  const int32_t index = PluginInfoCount(records);
  // Only whole records count: a partial tail is cut before the new one.
  TbHandleResize(records, index * int32_t(sizeof(PluginInfo)));
  if (TbMemoryLastError() != noErr || TbHandleAppendBytes(&record, records, sizeof record) != noErr) return -1;
  // A scan appends a record for every new plug-in: the index grows with
  // the block instead of being rebuilt.
  if (gIndex.records == records && gIndex.count == index) {
    IndexRecord(key, index);
    ++gIndex.count;
  }
  return index;
}

void StoreEntry(PluginListEntry* entry, PluginInfo* record, const PluginInfo* callersRecord) {
  const uint8_t split = entry->vendorSplit;
  if (split >= 1 && split <= kPluginInfoTextMax && split < entry->name[0])
    PutText(record->vendorPrefix, std::string(reinterpret_cast<const char*>(entry->name + 1), split - 1));
  record->instantiationCount = entry->instantiationCount;
  // A shell member keeps the identity its record already holds.
  const bool keepMember = entry->kind == kPluginKindShellMember && record->uniqueId != 0 &&
                          record->kindPlusOne != kPluginKindShellMember + 1;
  if (!keepMember) {
    if (record->inputCount == 0 && record->outputCount == 0 && (entry->inputCount != 0 || entry->outputCount != 0))
      gPluginMenusNeedRebuild = true;
    record->uniqueId = entry->uniqueId;
    record->inputCount = entry->inputCount;
    record->outputCount = entry->outputCount;
    record->optionFlags = entry->optionFlags;
    record->version = entry->version;
    record->discoveredTime = entry->discoveredTime;
    record->kindPlusOne = uint8_t(entry->kind + 1);
    if (callersRecord != nullptr) record->fileTime = callersRecord->fileTime;
  }
  Str255 category;
  GetCategoryName(category, entry->category);
  PutText(record->categoryName, std::string(reinterpret_cast<const char*>(category + 1), category[0]));
}

}  // namespace

int32_t FindPluginInfoRecord(Handle records, PluginListEntry* entry, PluginInfo* record, StringPtr keyBuffer) {
  const std::string key = KeyOf(entry);
  if (keyBuffer != nullptr) {
    keyBuffer[0] = uint8_t(key.size());
    std::memcpy(keyBuffer + 1, key.data(), key.size());
  }
  int32_t sameKey = -1;
  int32_t index = FindMatching(records, entry, key, &sameKey);
  if (index < 0) index = FindSixtyFourVariant(records, key);
  const PluginInfo* found = PluginInfoAt(records, index);
  if (found == nullptr) {
    if (record != nullptr) std::memset(record, 0, sizeof *record);
    return -1;
  }
  entry->category = FindCategoryIndex(found->categoryName);
  entry->optionFlags = found->optionFlags;
  if (record != nullptr) std::memcpy(record, found, sizeof *record);
  return index;
}

int32_t FindOrStorePluginInfo(PluginListEntry* entry, int32_t operation, PluginInfo* record, Handle records) {
  const bool ownBlock = records == 0;
  if (ownBlock) {
    OSErr status = noErr;
    records = LoadPluginCache(&status, false);
    if (records == 0) return -1;
  }
  int32_t index = -1;
  if (operation != kStoreOperation) {
    index = FindPluginInfoRecord(records, entry, record, nullptr);
  } else if (entry->name[0] != 0) {
    const std::string key = KeyOf(entry);
    int32_t sameKey = -1;
    index = FindMatching(records, entry, key, &sameKey);
    if (index < 0) {
      if (sameKey >= 0 && entry->category == 0)
        entry->category = FindCategoryIndex(PluginInfoAt(records, sameKey)->categoryName);
      index = AppendRecord(records, key);
    }
    if (index >= 0) {
      StoreEntry(entry, PluginInfoAt(records, index), record);
      if (ownBlock) WritePluginCache(records, index);
    }
  }
  if (ownBlock) TbHandleDispose(records);
  return index;
}
