// Marker lists as song documents hold them: big-endian, and in older
// documents with a shorter full form (the name at offset 14 instead of 36).
// A list read from a document is checked before it is converted; a damaged
// one is rebuilt from the markers that walk cleanly and reported with
// kErrRecordBadSize, so the section is left with a sound list.
#include <cstring>
#include <vector>

#include "core/memory_helpers.h"
#include "core/user_feedback.h"
#include "model/document_header.h"
#include "model/generators_hooks.h"
#include "model/markers.h"
#include "model/markers_list.h"
#include "model/windows_hooks.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/record_fields.h"

namespace {
constexpr uint16_t kOldestLayoutVersion = 576;    // and below: the oldest layout
constexpr uint16_t kShortFullFormVersion = 1829;  // and below: name at offset 14
constexpr int32_t kOldNameOffset = 14;
constexpr int32_t kNameOffset = kFullMarkerFixedSize - 1;

constexpr RecordField kMarkerFields[] = {
    RECORD_FIELD(Marker, time, kBigEndian),
    RECORD_FIELD(Marker, kind, kBytes),
    RECORD_FIELD(Marker, flags, kBytes),
    RECORD_FIELD(Marker, realTime, kBigEndian),
    RECORD_FIELD(Marker, chord, kBigEndian),
    RECORD_FIELD(Marker, length, kBigEndian),
    RECORD_FIELD(Marker, leadKey, kBytes),
    RECORD_FIELD(Marker, density, kBytes),
    RECORD_FIELD(Marker, leadScale, kBigEndian),
    RECORD_FIELD(Marker, leadTrack, kBytes),
    RECORD_FIELD(Marker, turnaround, kBytes),
    RECORD_FIELD(Marker, algorithm, kBytes),
    RECORD_FIELD(Marker, forTrack, kBytes),
    RECORD_FIELD(Marker, chordScale, kBigEndian),
    RECORD_FIELD(Marker, options, kAsHeld),
    RECORD_FIELD(Marker, zero, kBytes),
    RECORD_FIELD(Marker, name, kBytes),
};
constexpr RecordField kShortMarkerFields[] = {
    RECORD_FIELD(ShortMarker, time, kBigEndian),
    RECORD_FIELD(ShortMarker, kind, kBytes),
    RECORD_FIELD(ShortMarker, name, kBytes),
};

void SwapMarkerFields(uint8_t* m) {
  const bool shortForm = m[offsetof(Marker, kind)] == kMarkerKindShort;
  SwapRecordFields(m, shortForm ? kShortMarkerLayout : kMarkerLayout);
}

// A file-order entry with the full form's name at nameOffset: its size, or 0
// when it does not fit before room for a terminator's time.
int32_t EntrySize(const uint8_t* block, int32_t size, int32_t offset, int32_t nameOffset) {
  if (offset + kShortMarkerFixedSize > size) return 0;
  const int32_t lengthAt = block[offset + 4] == kMarkerKindShort ? kShortMarkerFixedSize - 1 : nameOffset;
  if (offset + lengthAt + 1 > size) return 0;
  const int32_t total = (lengthAt + 1 + block[offset + lengthAt] + 1) & ~1;
  if (int64_t(offset) + total + kMarkerTimeSize > size) return 0;
  return total;
}

// The entries of a file-order block in the given layout, each as a
// memory-order template of the current layout. *sound tells whether every
// entry the count names was read and a terminator followed.
std::vector<Marker> ReadEntries(const uint8_t* block, int32_t size, int32_t nameOffset, bool* sound) {
  std::vector<Marker> out;
  *sound = false;
  if (size < kMarkerListHeaderSize + kMarkerTimeSize) return out;
  const int32_t count = int32_t(ReadBE32(block));
  int32_t offset = kMarkerListHeaderSize;
  while (int32_t(out.size()) < count) {
    if (offset + kMarkerTimeSize > size || int32_t(ReadBE32(block + offset)) == kMarkerEndTime) break;
    const int32_t step = EntrySize(block, size, offset, nameOffset);
    if (step == 0) break;
    Marker m = {};
    const uint8_t* e = block + offset;
    if (e[4] == kMarkerKindShort) {
      std::memcpy(&m, e, size_t(kShortMarkerFixedSize + e[kShortMarkerFixedSize - 1]));
    } else {
      std::memcpy(&m, e, size_t(nameOffset < kNameOffset ? nameOffset : kNameOffset));
      std::memcpy(m.name, e + nameOffset, size_t(e[nameOffset]) + 1);
    }
    SwapMarkerFields(reinterpret_cast<uint8_t*>(&m));
    out.push_back(m);
    offset += step;
  }
  if (int32_t(out.size()) == count && offset + kMarkerTimeSize <= size) {
    const int32_t end = int32_t(ReadBE32(block + offset));
    *sound = end == kMarkerEndTime || end == -1;
  }
  return out;
}

// A new memory-order list holding the markers in the order given, written
// as they are (no real time is filled in).
OSErr BuildList(const std::vector<Marker>& markers, Handle* out) {
  std::vector<uint8_t> bytes(kMarkerListHeaderSize);
  StoreField<int32_t>(bytes.data(), 0, int32_t(markers.size()));
  for (const Marker& m : markers) {
    const auto* p = reinterpret_cast<const uint8_t*>(&m);
    const int32_t size = MarkerSize(&m);
    const size_t at = bytes.size();
    bytes.resize(at + size_t(size), 0);
    const int32_t fixed = m.kind == kMarkerKindShort ? kShortMarkerFixedSize : kFullMarkerFixedSize;
    std::memcpy(bytes.data() + at, p, size_t(fixed - 1));
    const uint8_t* name = MarkerName(&m);
    std::memcpy(bytes.data() + at + size_t(fixed - 1), name, size_t(name[0]) + 1);
  }
  const size_t end = bytes.size();
  bytes.resize(end + size_t(kEmptyMarkerListSize - kMarkerListHeaderSize), 0);
  StoreField<int32_t>(bytes.data(), end, kMarkerEndTime);
  const Handle list = NewHandleChecked(int32_t(bytes.size()));
  if (list == 0) {
    ReportOutOfMemory(gAllocStatus);
    return gAllocStatus;
  }
  std::memcpy(TbHandleDeref(list), bytes.data(), bytes.size());
  *out = list;
  return noErr;
}

// The oldest layout: every entry becomes a kind-1 marker with its flags and
// real time, added by time.
OSErr ConvertOldestList(Handle* list, bool* sound) {
  const auto* block = static_cast<const uint8_t*>(TbHandleDeref(*list));
  const std::vector<Marker> entries = ReadEntries(block, TbHandleSize(*list), kOldNameOffset, sound);
  Handle converted = NewMarkerList();
  if (converted == 0) {
    ReportOutOfMemory(gAllocStatus);
    return gAllocStatus;
  }
  for (const Marker& entry : entries) {
    Marker t = {};
    t.time = entry.time;
    t.kind = kMarkerKindMarker;
    if (entry.kind != kMarkerKindShort) {
      t.flags = entry.flags;
      t.realTime = entry.realTime;
    }
    std::memcpy(t.name, MarkerName(&entry), size_t(MarkerName(&entry)[0]) + 1);
    const OSErr err = InsertMarkerInList(converted, &t, -1, -1);
    if (err != noErr) {
      TbHandleDispose(converted);
      return err;
    }
  }
  TbHandleDispose(*list);
  *list = converted;
  return noErr;
}

// Layouts with the entries kept in their order: a sound current-layout list
// is converted in place, anything else rebuilt.
OSErr ConvertOrderedList(Handle* list, int32_t nameOffset, bool* sound) {
  if (nameOffset == kNameOffset && SwapMarkerList(*list, false) == noErr) {
    *sound = true;
    auto* block = static_cast<uint8_t*>(TbHandleDeref(*list));
    const MarkerListScan scan = ScanMarkerBlock(block, TbHandleSize(*list), false, true);
    if (LoadField<int32_t>(block, scan.endOffset) == -1)
      StoreField<int32_t>(block, scan.endOffset, kMarkerEndTime);
    return noErr;
  }
  const auto* block = static_cast<const uint8_t*>(TbHandleDeref(*list));
  const std::vector<Marker> entries = ReadEntries(block, TbHandleSize(*list), nameOffset, sound);
  Handle converted = 0;
  const OSErr err = BuildList(entries, &converted);
  if (err != noErr) return err;
  TbHandleDispose(*list);
  *list = converted;
  return noErr;
}

// Chord markers of older documents get the chord their name spells and the
// scale that goes with it; a chord number a scale stands for is replaced.
void UpgradeChordMarkers(Handle list) {
  const MarkerListScan scan = ScanMarkerList(list);
  auto* block = static_cast<uint8_t*>(TbHandleDeref(list));
  const int32_t size = TbHandleSize(list);
  int32_t offset = kMarkerListHeaderSize;
  for (int32_t i = 0; i < scan.markers; ++i) {
    auto* m = reinterpret_cast<Marker*>(block + offset);
    offset += MarkerSizeInBlock(block, size, offset);
    if (m->kind != kMarkerKindMarker) continue;
    if (m->chordScale == 0) {
      uint16_t chord = 0;
      uint8_t bass = 0;
      if (gGenerators.ParseChordName(m->name, &chord, &bass) != 0) continue;
      m->chord = chord;
      m->chordScale = gGenerators.ScaleOfChord(chord);
    } else if ((m->chord & 0xFF) >= 12) {
      m->chord = uint16_t((m->chord & 0xFF00) | gGenerators.ChordNumberOfScale(m->chordScale, uint8_t(m->chord)));
    }
  }
}

int32_t RenumberMarkerTracks(void* data, Marker* m) {
  if (m->kind != kMarkerKindMarker && m->kind != kMarkerKindLeadTrack) return 0;
  const auto* context = static_cast<const TrackRenumberContext*>(data);
  if (m->leadTrack) m->leadTrack = gWindows.RenumberTrackReference(context, m->leadTrack);
  if (m->forTrack) m->forTrack = gWindows.RenumberTrackReference(context, m->forTrack);
  return 0;
}
}  // namespace

const RecordLayout kMarkerLayout = LayoutOf(kMarkerFields, sizeof(Marker));
const RecordLayout kShortMarkerLayout = LayoutOf(kShortMarkerFields, sizeof(ShortMarker));

OSErr SwapMarkerList(Handle list, bool toFile) {
  auto* block = static_cast<uint8_t*>(list ? TbHandleDeref(list) : nullptr);
  if (block == nullptr) return kErrParam;
  const int32_t size = TbHandleSize(list);
  const MarkerListScan scan = ScanMarkerBlock(block, size, !toFile, !toFile);
  if (scan.status != noErr) return scan.status;
  int32_t offset = kMarkerListHeaderSize;
  for (int32_t i = 0; i < scan.markers; ++i) {
    const int32_t step = MarkerSizeInBlock(block, size, offset);
    SwapMarkerFields(block + offset);
    offset += step;
  }
  SwapField32(block, 0);
  SwapField32(block, size_t(offset));
  return noErr;
}

OSErr ConvertMarkerList(Handle* list) {
  if (list == nullptr || *list == 0 || TbHandleDeref(*list) == nullptr) return kErrParam;
  const uint16_t version = gDocHeader.versionWord;
  bool sound = false;
  OSErr err;
  if (version <= kOldestLayoutVersion) {
    err = ConvertOldestList(list, &sound);
  } else {
    err = ConvertOrderedList(list, version <= kShortFullFormVersion ? kOldNameOffset : kNameOffset, &sound);
  }
  if (err != noErr) return err;
  if (!gGenerators.IsChordUpgradeOptionSet()) UpgradeChordMarkers(*list);
  return sound ? noErr : kErrRecordBadSize;
}

void FixMarkerTrackNumbers(const TrackRenumberContext* context) {
  ForEachMarker(RenumberMarkerTracks, const_cast<TrackRenumberContext*>(context));
}
