// The drum sets of the preferences file and a track's set built from one.
// A stored set is never changed in place by a track: the track holds its
// own copy, and only an explicit save writes a set back.
#include "model/drum_set_store.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/pascal_string_lists.h"
#include "core/pascal_strings.h"
#include "core/stored_records.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/drum_sets.h"
#include "model/event_list.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "model/section_flags.h"
#include "model/track_event.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/resources.h"

namespace {

int16_t ResourceIdOf(Handle resource) {
  int16_t id = 0;
  ResType type = 0;
  Str255 name;
  TbResourceInfoGet(resource, &id, &type, name);
  return id;
}

// A stored set's id, name and bytes, read in place (valid while the
// resource stays loaded and unmoved).
struct StoredSetBytes {
  int16_t id = 0;
  Str255 name = {};
  const uint8_t* bytes = nullptr;
  int32_t size = 0;
};

StoredSetBytes BytesOfStoredSet(Handle stored) {
  StoredSetBytes set;
  ResType type = 0;
  TbResourceInfoGet(stored, &set.id, &type, set.name);
  set.bytes = static_cast<const uint8_t*>(TbHandleDerefSized(stored, &set.size));
  return set;
}

// Adds every pitch the list's notes use; the count of pitches that found
// no row (each counted once).
int32_t AddNotePitches(DrumSet* set, const uint8_t* start, const uint8_t* end) {
  int32_t endOffset = 0;
  if (start == nullptr || CheckEventList(start, end, &endOffset) != noErr) return 0;
  bool refused[kDrumPitchCount] = {};
  for (const uint8_t* at = start; at < start + endOffset;) {
    const auto* e = reinterpret_cast<const TrackEvent*>(at);
    if ((e->status & 0xF0) == kEventKindNote) {
      const uint8_t pitch = reinterpret_cast<const NoteEvent*>(e)->pitch & 0x7F;
      if (!AddPitchToDrumSet(set, pitch)) refused[pitch] = true;
    }
    at += GetEventLength(e);
  }
  return int32_t(std::count(std::begin(refused), std::end(refused), true));
}

// The instrument table's whole entries (a torn tail left out) that `keep`
// keeps (it may change the entry it is given), then `extra` (when given),
// written back as the table of the current file; nothing is written when
// the file has no table and nothing is added.
template <typename Keep>
OSErr RewriteInstrumentTable(Keep keep, const uint8_t* extra = nullptr) {
  std::vector<uint8_t> bytes;
  const Handle table = TbResourceGetInCurrent(kDrumInstrumentTableType, kDrumInstrumentTableId);
  if (table == 0 && extra == nullptr) return noErr;
  if (table != 0) {
    const int32_t count = TbHandleSize(table) / kDrumInstrumentEntrySize;
    const auto* at = static_cast<const uint8_t*>(TbHandleDeref(table));
    for (int32_t n = 0; n < count; ++n, at += kDrumInstrumentEntrySize) {
      uint8_t entry[kDrumInstrumentEntrySize];
      std::memcpy(entry, at, kDrumInstrumentEntrySize);
      if (keep(entry)) bytes.insert(bytes.end(), entry, entry + kDrumInstrumentEntrySize);
    }
  }
  if (extra != nullptr) bytes.insert(bytes.end(), extra, extra + kDrumInstrumentEntrySize);
  Handle block = 0;
  OSErr err = TbHandleFromBytes(bytes.data(), &block, int32_t(bytes.size()));
  if (err != noErr) return err;
  err = SaveResourceRecord(block, kDrumInstrumentTableType, kDrumInstrumentTableId, nullptr, true);
  TbHandleDispose(block);
  return err;
}

uint32_t KeyWord(const uint8_t* key, int32_t at) {
  uint32_t word = 0;
  std::memcpy(&word, key + at - kDrumInstrumentKeyAt, sizeof word);
  return word;
}

// The offset (in an entry) of the key word an instrument is known by: a
// soft synth's second word (its plug-in), any other's first (kind and port).
int32_t MatchedWordAt(const uint8_t* key) {
  return key[0] == kDrumInstrumentSoftSynthKind ? kDrumInstrumentSecondWordAt : kDrumInstrumentKeyAt;
}

// Whether a table entry (its bytes) is the instrument's: a soft synth's by
// the key's second word, any other by its first; a word of 0 never matches.
bool EntryMatchesKey(const uint8_t* entry, const DrumInstrumentKey& key) {
  const uint8_t* stored = entry + kDrumInstrumentKeyAt;
  const int32_t at = MatchedWordAt(stored);
  const uint32_t word = KeyWord(key.bytes, at);
  return word != 0 && KeyWord(stored, at) == word;
}

// A key whose matched word is 0 names no instrument: no entry could ever
// be found for it.
bool KeyNamesInstrument(const DrumInstrumentKey& key) { return KeyWord(key.bytes, MatchedWordAt(key.bytes)) != 0; }

DrumInstrumentKey InstrumentKeyOf(const Track* track) {
  if (track == nullptr) return DrumInstrumentKey{};
  int32_t port = 0, type = 0, channel = 0;
  GetTrackOutput(0, &port, &type, &channel, track);
  return PortInstrumentKey(uint8_t(type), uint16_t(port));
}

// Entry `index` of the instrument table takes the key, the table written
// only when that changes it.
OSErr RefreshInstrumentEntryKey(int32_t index, const DrumInstrumentKey& key) {
  const InPrefsFile prefs;
  if (!prefs.Open()) return kErrResFileNotFound;
  const Handle table = TbResourceGetInCurrent(kDrumInstrumentTableType, kDrumInstrumentTableId);
  if (table == 0 || index < 0 || index >= TbHandleSize(table) / kDrumInstrumentEntrySize) return kErrResNotFound;
  const auto* stored = static_cast<const uint8_t*>(TbHandleDeref(table)) + index * kDrumInstrumentEntrySize;
  if (std::memcmp(stored + kDrumInstrumentKeyAt, key.bytes, kDrumInstrumentKeyBytes) == 0) return noErr;
  int32_t n = 0;
  return RewriteInstrumentTable([&n, index, &key](uint8_t* entry) {
    if (n++ == index) std::memcpy(entry + kDrumInstrumentKeyAt, key.bytes, kDrumInstrumentKeyBytes);
    return true;
  });
}

}  // namespace

OSErr UseDrumSetForInstrument(int16_t id, const DrumInstrumentKey& key) {
  if (!KeyNamesInstrument(key)) return noErr;
  if (FindDrumSetForOutput(0, key, id, nullptr) >= 0) return noErr;
  return AddDrumSetForOutput(id, key);
}

DrumInstrumentKey GetCurrentInstrumentKey() {
  return HasCurrentTrack() ? InstrumentKeyOf(gCurrentTrack) : DrumInstrumentKey{};
}

int32_t CountDrumSets() {
  const InPrefsFile prefs;
  return prefs.Open() ? TbResourceCountInCurrent(kStoredDrumSetType) : 0;
}

namespace {

// The mark a preferences file gets once its "GMIDI Kit" is the program's
// own: a file from before the mark has an older one.
constexpr ResType kFactoryDrumSetsMarkType = FourCC('K', 'U', 'P', 0xA9);
constexpr int16_t kFactoryDrumSetsMarkId = 17491;
constexpr int16_t kGeneralMidiDrumSetId = 132;

// Puts the mark into the preferences file (current).
OSErr MarkFactoryDrumSets() {
  Handle mark = TbHandleNewZeroed(0);
  if (mark == 0) return kErrMemFull;
  const OSErr err = SaveResourceRecord(mark, kFactoryDrumSetsMarkType, kFactoryDrumSetsMarkId, nullptr, true);
  TbHandleDispose(mark);
  return err;
}

}  // namespace

OSErr CopyFactoryDrumSet(int16_t id) {
  // The chain reaches the program's resources behind the preferences file.
  const Handle factory = TbResourceGet(kFactoryDrumSetType, id);
  if (factory == 0) return kErrResNotFound;
  int16_t factoryId = 0;
  ResType type = 0;
  Str255 name;
  TbResourceInfoGet(factory, &factoryId, &type, name);
  Handle copy = 0;
  OSErr err = TbHandleDuplicate(factory, &copy);
  if (err == noErr) err = SaveResourceRecord(copy, kStoredDrumSetType, id, name, true);
  if (copy != 0) TbHandleDispose(copy);
  return err;
}

OSErr InstallFactoryDrumSets() {
  const InPrefsFile prefs;
  if (!prefs.Open()) return kErrResFileNotFound;
  if (TbResourceGetInCurrent(kDrumInstrumentTableType, kDrumInstrumentTableId) == 0) {
    // The chain reaches the program's resources behind the preferences file.
    if (const Handle factory = TbResourceGet(kFactoryDrumInstrumentTableType, kDrumInstrumentTableId); factory != 0) {
      Handle copy = 0;
      OSErr err = TbHandleDuplicate(factory, &copy);
      if (err == noErr) err = SaveResourceRecord(copy, kDrumInstrumentTableType, kDrumInstrumentTableId, nullptr, true);
      if (copy != 0) TbHandleDispose(copy);
      if (err != noErr) return err;
    }
  }
  const bool marked = TbResourceGetInCurrent(kFactoryDrumSetsMarkType, kFactoryDrumSetsMarkId) != 0;
  if (TbResourceCountInCurrent(kStoredDrumSetType) > 0) {
    if (marked) return noErr;
    // A file from before the mark: its "GMIDI Kit" becomes the program's.
    const OSErr err = CopyFactoryDrumSet(kGeneralMidiDrumSetId);
    if (err != noErr && err != kErrResNotFound) return err;
    return MarkFactoryDrumSets();
  }
  for (int16_t id = kFirstFactoryDrumSetId; id < kFirstFactoryDrumSetId + kFactoryDrumSetCount; ++id) {
    const OSErr err = CopyFactoryDrumSet(id);
    if (err != noErr && err != kErrResNotFound) return err;
  }
  // Sets copied now are the program's own: a later start leaves them as
  // the user edits them.
  return marked ? noErr : MarkFactoryDrumSets();
}

Handle LoadDrumSetByIndex(int32_t index, int16_t* id, OSErr* err) {
  Str255 name;
  *id = 0;
  if (!DrumSetInfoByIndex(index, id, name)) {
    *err = kErrResNotFound;
    return 0;
  }
  return LoadStoredDrumSet(*id, err);
}

bool DrumSetInfoByIndex(int32_t index, int16_t* id, StringPtr name) {
  const InPrefsFile prefs;
  name[0] = 0;
  if (!prefs.Open() || index < 1 || index > TbResourceCountInCurrent(kStoredDrumSetType)) return false;
  const Handle r = TbResourceGetIndexedInCurrent(kStoredDrumSetType, int16_t(index));
  if (r == 0) return false;
  ResType type = 0;
  TbResourceInfoGet(r, id, &type, name);
  return true;
}

Handle LoadStoredDrumSet(int16_t id, OSErr* err) {
  const InPrefsFile prefs;
  *err = kErrResNotFound;
  if (!prefs.Open()) return 0;
  Handle stored = TbResourceGetInCurrent(kStoredDrumSetType, id);
  if (stored == 0) stored = TbResourceGetIndexedInCurrent(kStoredDrumSetType, 1);
  if (stored == 0) return 0;
  const StoredSetBytes set = BytesOfStoredSet(stored);
  return NewDrumSetFromStored(set.bytes, set.size, set.id, set.name, err);
}

OSErr BuildTrackDrumSet(Track* track, int16_t id, int32_t* refused, int32_t entryIndex) {
  if (refused != nullptr) *refused = 0;
  if (entryIndex >= 0) RefreshInstrumentEntryKey(entryIndex, InstrumentKeyOf(track));
  const bool isNew = track->drumSet == 0;
  if (isNew) {
    OSErr err = noErr;
    const Handle set = LoadStoredDrumSet(id, &err);
    if (set == 0) return err;
    track->drumSet = set;
    track->stateFlags |= kTrackStateHasDrumSet;
  }
  auto* set = static_cast<DrumSet*>(TbHandleLock(track->drumSet));
  if (set == nullptr) return kErrNilHandle;
  const EventBlock block = EventBlockOf(track->eventList);
  const int32_t withoutRow = AddNotePitches(set, block.start, block.end);
  if (isNew) SortDrumRowsByPitch(set);
  TbHandleUnlock(track->drumSet);
  if (refused != nullptr) *refused = withoutRow;
  return noErr;
}

OSErr ApplyDrumNamesForOutput(Track* track, int32_t* refused) {
  if (refused != nullptr) *refused = 0;
  if (track == nullptr) return kErrParam;
  DrumInstrumentEntry entry{};
  const int32_t index = FindDrumSetForOutput(0, InstrumentKeyOf(track), 0, &entry);
  if (index >= 0 && track->drumSet != 0 &&
      static_cast<const DrumSet*>(TbHandleDeref(track->drumSet))->setId != uint16_t(entry.setId)) {
    // The instrument's own set replaces the one the track had; a set that
    // is gone from the file leaves the track's as it is.
    OSErr err = noErr;
    const Handle probe = LoadStoredDrumSet(entry.setId, &err);
    if (probe == 0) return err;
    const bool present = static_cast<const DrumSet*>(TbHandleDeref(probe))->setId == uint16_t(entry.setId);
    TbHandleDispose(probe);
    if (!present) return BuildTrackDrumSet(track, entry.setId, refused, index);
    const Handle old = track->drumSet;
    track->drumSet = 0;
    err = BuildTrackDrumSet(track, entry.setId, refused, index);
    if (err != noErr) {
      track->drumSet = old;
      return err;
    }
    // The rows' settings stay with their drums.
    auto* to = static_cast<DrumSet*>(TbHandleDeref(track->drumSet));
    const auto* from = static_cast<const DrumSet*>(TbHandleDeref(old));
    for (int32_t row = 1; row <= std::min<int32_t>(from->rowCount, kMaxDrumRows); ++row) {
      const uint8_t newRow = to->pitchToRow[from->rowToPitch[row] & 0x7F];
      if (newRow != 0) std::memcpy(to->rowRecords[newRow - 1], from->rowRecords[row - 1], kDrumRowRecordSize);
    }
    TbHandleDispose(old);
    return err;
  }
  return BuildTrackDrumSet(track, index >= 0 ? entry.setId : 0, refused, index);
}

int16_t SelectDrumSetForInstrument(const DrumInstrumentKey& key) {
  const InPrefsFile prefs;
  if (!prefs.Open()) return 0;
  const Handle table = TbResourceGetInCurrent(kDrumInstrumentTableType, kDrumInstrumentTableId);
  if (table == 0) return 0;
  const int32_t sets = TbResourceCountInCurrent(kStoredDrumSetType);
  for (int32_t i = 1; i <= sets; ++i) {
    const Handle stored = TbResourceGetIndexedInCurrent(kStoredDrumSetType, int16_t(i));
    if (stored == 0) continue;
    const int16_t id = ResourceIdOf(stored);
    const int32_t count = TbHandleSize(table) / kDrumInstrumentEntrySize;
    const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(table));
    for (int32_t n = 0; n < count; ++n) {
      const uint8_t* entry = bytes + n * kDrumInstrumentEntrySize;
      if (LoadField<int16_t>(entry, kDrumInstrumentSetIdAt) == id && EntryMatchesKey(entry, key)) return id;
    }
  }
  return 0;
}

OSErr SaveDrumSet(Handle set, ConstStringPtr name, int16_t* outId, DrumSetConflict* conflict, AskReplaceDrumSet ask,
                  const DrumInstrumentKey* key) {
  const InPrefsFile prefs;
  if (!prefs.Open()) return kErrResFileNotFound;
  if (name[0] == 0) return kErrBadName;
  const Handle existing = FindNamedInCurrent(kStoredDrumSetType, name);
  if (existing != 0) {
    if (*conflict == DrumSetConflict::kAsk) {
      const DrumSetReplaceAnswer answer = ask(name);
      if (answer.applyToAll) *conflict = answer.replace ? DrumSetConflict::kReplaceAll : DrumSetConflict::kCancelAll;
      if (!answer.replace) return kErrUserCanceled;
    } else if (*conflict == DrumSetConflict::kCancelAll) {
      return kErrUserCanceled;
    }
  }
  const std::vector<uint8_t> bytes = StoredDrumSetBytes(set);
  if (bytes.empty()) return kErrNilHandle;
  Handle block = 0;
  OSErr err = TbHandleFromBytes(bytes.data(), &block, int32_t(bytes.size()));
  if (err != noErr) return err;
  const int16_t oldId = existing != 0 ? ResourceIdOf(existing) : 0;
  const int16_t id = TbResourceUniqueId(kStoredDrumSetType);
  err = SaveResourceRecord(block, kStoredDrumSetType, id, name, true);
  TbHandleDispose(block);
  if (err != noErr) return err;
  *outId = id;
  if (existing != 0) {
    // The instruments that used the old set use its replacement; the old
    // set goes only once the new one is written.
    err = RewriteInstrumentTable([oldId, id](uint8_t* entry) {
      if (LoadField<int16_t>(entry, kDrumInstrumentSetIdAt) == oldId)
        StoreField<int16_t>(entry, kDrumInstrumentSetIdAt, id);
      return true;
    });
    if (err == noErr) err = DeleteDrumSet(oldId);
    if (err != noErr) return err;
  }
  return UseDrumSetForInstrument(id, key != nullptr ? *key : GetCurrentInstrumentKey());
}

OSErr DeleteDrumSet(int16_t id) {
  const InPrefsFile prefs;
  if (!prefs.Open()) return kErrResFileNotFound;
  const Handle removed = RemoveResourceIfPresent(kStoredDrumSetType, id, nullptr, true);
  if (removed == 0) return kErrResNotFound;
  TbHandleDispose(removed);
  // No instrument is left pointing at the set that is gone.
  const OSErr err = RewriteInstrumentTable([id](uint8_t* entry) {
    return LoadField<int16_t>(entry, kDrumInstrumentSetIdAt) != id;
  });
  TbResourceFileUpdate(gPrefsResFile);
  return err;
}

OSErr RewriteStoredDrumSet(Handle set) {
  const auto* drums = static_cast<const DrumSet*>(TbHandleDeref(set));
  if (drums == nullptr) return kErrNilHandle;
  const auto id = int16_t(drums->setId);
  const InPrefsFile prefs;
  if (!prefs.Open()) return kErrResFileNotFound;
  const Handle stored = TbResourceGetInCurrent(kStoredDrumSetType, id);
  if (stored == 0) return kErrResNotFound;
  int16_t storedId = 0;
  ResType type = 0;
  Str255 name;
  TbResourceInfoGet(stored, &storedId, &type, name);
  const std::vector<uint8_t> bytes = StoredDrumSetBytes(set);
  if (bytes.empty()) return kErrNilHandle;
  Handle block = 0;
  OSErr err = TbHandleFromBytes(bytes.data(), &block, int32_t(bytes.size()));
  if (err != noErr) return err;
  err = SaveResourceRecord(block, kStoredDrumSetType, id, name, true);
  TbHandleDispose(block);
  return err;
}

OSErr MakeDrumSetFromInstrument(const ProgramNameEntry& list) {
  const ConstStringPtr listName = list.name;
  const Handle names = list.names;
  const int32_t masterCount = MasterDrumNameCount();
  if (masterCount == 0) return kErrParam;
  std::vector<uint8_t> head(size_t(kStoredDrumSetHeadSize), 0);
  OSErr err = noErr;
  const Handle set = NewDrumSetFromStored(head.data(), int32_t(head.size()), 0, listName, &err);
  if (set == 0) return err;
  for (int32_t pitch = 0; pitch < kDrumPitchCount; ++pitch) {
    Str255 name, master;
    GetPStringListItem(names, name, pitch);
    if (name[0] == 0) continue;
    uint8_t index = kNoDrumName;
    for (int32_t m = 1; m < masterCount && index == kNoDrumName; ++m)
      if (MasterDrumName(m, master) && PStringEqual(master, name)) index = uint8_t(m);
    if (index == kNoDrumName) index = AddCustomDrumName(set, name);
    if (index == kNoDrumName && static_cast<DrumSet*>(TbHandleDeref(set))->customNameCount < kMaxCustomDrumNames) {
      TbHandleDispose(set);
      return kErrMemFull;
    }
    static_cast<DrumSet*>(TbHandleDeref(set))->nameIndex[pitch] = index;
  }
  int16_t id = 0;
  DrumSetConflict conflict = DrumSetConflict::kReplaceAll;
  // The list names the instrument whose drums it names, which need not be
  // the current track's.
  const DrumInstrumentKey key = PortInstrumentKey(list.deviceType, list.port);
  err = SaveDrumSet(set, listName, &id, &conflict, nullptr, &key);
  TbHandleDispose(set);
  return err;
}

int32_t FindDrumSetForOutput(int16_t id, const DrumInstrumentKey& key, int16_t storeId, DrumInstrumentEntry* found) {
  const InPrefsFile prefs;
  if (!prefs.Open()) return -1;
  const Handle table = TbResourceGetInCurrent(kDrumInstrumentTableType, kDrumInstrumentTableId);
  if (table == 0) return -1;
  const int32_t count = TbHandleSize(table) / kDrumInstrumentEntrySize;
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(table));
  for (int32_t n = 0; n < count; ++n) {
    uint8_t* entry = bytes + n * kDrumInstrumentEntrySize;
    const auto setId = LoadField<int16_t>(entry, kDrumInstrumentSetIdAt);
    if (!((id != 0 && setId == id) || EntryMatchesKey(entry, key))) continue;
    if (storeId != 0) {
      StoreField<int16_t>(entry, kDrumInstrumentSetIdAt, storeId);
      TbResourceMarkChanged(table);
      TbResourceWrite(table);
      TbResourceFileUpdate(gPrefsResFile);
    }
    if (found != nullptr) {
      found->setId = LoadField<int16_t>(entry, kDrumInstrumentSetIdAt);
      std::memcpy(found->key.bytes, entry + kDrumInstrumentKeyAt, kDrumInstrumentKeyBytes);
    }
    return n;
  }
  return -1;
}

OSErr AddDrumSetForOutput(int16_t id, const DrumInstrumentKey& key) {
  const InPrefsFile prefs;
  if (!prefs.Open()) return kErrResFileNotFound;
  uint8_t entry[kDrumInstrumentEntrySize] = {};
  StoreField<int16_t>(entry, kDrumInstrumentSetIdAt, id);
  std::memcpy(entry + kDrumInstrumentKeyAt, key.bytes, kDrumInstrumentKeyBytes);
  return RewriteInstrumentTable([](uint8_t*) { return true; }, entry);
}

DrumInstrumentKey PortInstrumentKey(uint8_t kind, uint16_t port) {
  DrumInstrumentKey key{};
  key.bytes[kDrumInstrumentKindAt - kDrumInstrumentKeyAt] = kind;
  std::memcpy(key.bytes + (kDrumInstrumentPortWordAt - kDrumInstrumentKeyAt), &port, sizeof port);
  // A soft synth is known by its plug-in, which keeps its identity across
  // runs where its port may change.
  if (kind == kDeviceTypeSoftSynth) {
    const uint32_t identity = gPluginHost.GetSynthPortIdentity(uint8_t(port));
    std::memcpy(key.bytes + (kDrumInstrumentSecondWordAt - kDrumInstrumentKeyAt), &identity, sizeof identity);
  }
  return key;
}

std::string InstrumentDrumNoteNameLines(const DrumInstrumentKey& key) {
  DrumInstrumentEntry entry{};
  if (FindDrumSetForOutput(0, key, 0, &entry) < 0) return {};
  const InPrefsFile prefs;
  if (!prefs.Open()) return {};
  // The entry's own set only: another set's names would be written under
  // this instrument.
  const Handle stored = TbResourceGetInCurrent(kStoredDrumSetType, entry.setId);
  if (stored == 0) return {};
  const StoredSetBytes set = BytesOfStoredSet(stored);
  std::string lines = "[" + StringFromPascal(set.name) + "]\n";
  for (int32_t pitch = 0; pitch < kDrumPitchCount; ++pitch) {
    Str255 drum;
    if (GetDrumNameOfPitch(set.bytes, set.size, uint8_t(pitch), drum))
      lines += std::to_string(pitch) + "=" + StringFromPascal(drum) + "\n";
  }
  return lines;
}

OSErr MakeDrumSetFromKeyNames(ConstStringPtr pluginName, const std::vector<DrumKeyName>& names, int16_t* outId) {
  *outId = 0;
  std::vector<uint8_t> head(size_t(kStoredDrumSetHeadSize), 0);
  OSErr err = noErr;
  const Handle set = NewDrumSetFromStored(head.data(), int32_t(head.size()), 0, pluginName, &err);
  if (set == 0) return err;
  bool any = false;
  for (const DrumKeyName& n : names) {
    if (n.key < 0 || n.key >= kDrumPitchCount || n.name[0] == 0 || n.name[1] == '-') continue;
    if (static_cast<const DrumSet*>(TbHandleDeref(set))->nameIndex[n.key] != kNoDrumName) continue;
    const uint8_t index = AddCustomDrumName(set, n.name);
    if (index == kNoDrumName) {
      TbHandleDispose(set);
      return kErrMemFull;
    }
    static_cast<DrumSet*>(TbHandleDeref(set))->nameIndex[n.key] = index;
    any = true;
  }
  if (any) {
    DrumSetConflict conflict = DrumSetConflict::kReplaceAll;
    err = SaveDrumSet(set, pluginName, outId, &conflict, nullptr);
  }
  TbHandleDispose(set);
  return err;
}
