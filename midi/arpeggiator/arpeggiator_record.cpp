// The arpeggiator records: their slots, page defaults, byte order and the
// widening of older stored versions. Every write to a record the clock may
// read happens under the engine lock.
#include "midi/arpeggiator/arpeggiator_record.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <vector>

#include "core/engine_lock.h"
#include "docs/opaque_blocks.h"
#include "midi/arpeggiator/arpeggiator_runs.h"
#include "model/resolution.h"
#include "platform/bytes.h"

std::atomic<Arpeggiator*> gArpeggiatorSlots[kArpeggiatorCount] = {};
std::atomic<int32_t> gCurrentArpeggiatorIndex{0};
const CurrentArpeggiatorRecord gCurrentArpeggiator{};
uint8_t gAccompanimentMode = 0;
std::atomic<uint8_t> gRealTimeArpOn{0};

namespace {

Arpeggiator gFirstArpeggiator = {};
// The slots the song uses: a slot made once stays allocated (the clock may
// read it), but a song read without it no longer counts it.
uint8_t gArpeggiatorsInUse = 0;

// The seven codes a record gets when it has none.
constexpr uint8_t kDefaultArpCodes[kArpCodeCount] = {1, 2, 6, 3, 7, 4, 0};
// The pitches and tone counts a page gets when its method first becomes
// "Fixed Note" with no pitches set (a drum kit's common notes).
constexpr uint8_t kDefaultFixedPitches[] = {36, 38, 42, 44, 46, 51, 53, 41, 1, 2, 2, 3, 3, 4, 5, 5};

// How a stored version lays out its record: the header's bytes, its pages,
// and where a page's 32-byte steps start (0: the page keeps no steps this
// reader can place, only its settings).
struct StoredArpLayout {
  int32_t headerBytes;
  int32_t pages;
  int32_t pageBytes;
  int32_t pageSettingsBytes;
  int32_t stepsAt;
};

constexpr uint16_t kArpOldestPagedVersion = 7;  // below: pages of 156 bytes
constexpr uint16_t kArpWidePageVersion = 9;     // pages of 1,088 bytes from here
constexpr uint16_t kArpOutRangeVersion = 10;    // header bytes 34-51 from here
constexpr int32_t kOldArpPages = 8;
constexpr int32_t kOldArpHeaderBytes = 30;

StoredArpLayout LayoutOf(uint16_t version) {
  if (version < kArpOldestPagedVersion) return {kOldArpHeaderBytes, kOldArpPages, 156, 32, 0};
  if (version == 7) return {kOldArpHeaderBytes, kOldArpPages, 1052, 28, 28};
  if (version == 8) return {kOldArpHeaderBytes, kOldArpPages, 1056, 32, 32};
  if (version == kArpWidePageVersion) return {34, kOldArpPages, kArpPageSize, kArpPageStepsAt, kArpPageStepsAt};
  if (version < kArpeggiatorVersion) return {52, kOldArpPages, kArpPageSize, kArpPageStepsAt, kArpPageStepsAt};
  return {kArpHeaderSize, kArpPageCount, kArpPageSize, kArpPageStepsAt, kArpPageStepsAt};
}

// The swapped words of one step.
constexpr size_t kStepSwappedWords[] = {kStepPitchAt, kStepVelocityAt, kStepDurationAt, kStepTonesAt, kStepFlamAt};

uint32_t HeaderWord32(const uint8_t* record, size_t at) { return LoadField<uint32_t>(record, at); }

int32_t ClocksPerQuarterOf(const Arpeggiator* record) {
  const int32_t stored = int32_t(HeaderWord32(record->bytes, kArpClocksPerQuarterAt));
  return stored > 0 ? stored : gDocClocksPerQuarter;
}

void SetPageCount(Arpeggiator* record, int32_t count) {
  StoreField<uint32_t>(record->bytes, kArpPageCountAt, uint32_t(std::clamp(count, 1, kArpPageCount)));
}

// The header fields every record gets when it is first made.
void StampNewRecord(Arpeggiator* record) {
  StoreField<uint16_t>(record->bytes, kArpVersionAt, kArpeggiatorVersion);
  record->bytes[kArpToneDirectionAt] = 1;
  StoreField<uint32_t>(record->bytes, kArpClocksPerQuarterAt, uint32_t(gDocClocksPerQuarter));
  std::memcpy(record->bytes + kArpCodesAt, kDefaultArpCodes, kArpCodeCount);
}

// The fix-ups every loaded record goes through.
void ApplyLoadDefaults(Arpeggiator* record) {
  uint8_t* b = record->bytes;
  if (b[kArpCodesAt] == 0) std::memcpy(b + kArpCodesAt, kDefaultArpCodes, kArpCodeCount);
  b[kArpCurrentPageAt] = uint8_t(std::min<int32_t>(b[kArpCurrentPageAt], kArpPageCount - 1));
  b[kArpStartPageAt] = uint8_t(std::min<int32_t>(b[kArpStartPageAt], kArpPageCount - 1));
  SetPageCount(record, std::max<int32_t>(ArpPageCount(record), b[kArpCurrentPageAt] + 1));
  uint8_t* current = ArpPage(record, b[kArpCurrentPageAt]);
  if (current[kPageSwingAt] == 0) current[kPageSwingAt] = kArpStraightSwing;
  if (b[kArpOutLowAt] == 0 && b[kArpOutHighAt] == 0) b[kArpOutHighAt] = kArpTopKey;
  b[kArpNameAt + kArpNameBytes - 1] = 0;
  // Pages past the count are kept as they came.
  for (int32_t p = 0; p < ArpPageCount(record); ++p) {
    uint8_t* page = ArpPage(record, p);
    page[kPageStepCountAt] = uint8_t(std::clamp<int32_t>(page[kPageStepCountAt], 1, kArpStepCount));
    page[kPageSyncAt] = uint8_t(std::min<int32_t>(page[kPageSyncAt], kNoteLengthCount - 1));
    if (page[kPageNextAt] > kArpPageCount) page[kPageNextAt] = 0;
  }
}

// Widens a stored record of an older version into a zeroed 34,900-byte image
// (memory order). Returns false when the stored bytes are too few for the
// version's layout.
bool WidenStoredRecord(const uint8_t* stored, int32_t size, uint16_t version, uint8_t* image) {
  const StoredArpLayout layout = LayoutOf(version);
  assert(layout.headerBytes + layout.pages * layout.pageBytes == ArpeggiatorRecordSize(version));
  if (size < ArpeggiatorRecordSize(version)) return false;
  std::memcpy(image, stored, size_t(layout.headerBytes));
  if (version < kArpOutRangeVersion) std::memset(image + kArpOutLowAt, 0, kArpNameAt - kArpOutLowAt);
  if (version < kArpRemoteListVersion) std::memset(image + kArpRemoteListLengthAt, 0, 4);
  for (int32_t p = 0; p < layout.pages; ++p) {
    const uint8_t* from = stored + layout.headerBytes + p * layout.pageBytes;
    uint8_t* to = image + kArpHeaderSize + p * kArpPageSize;
    std::memcpy(to, from, size_t(std::min<int32_t>(layout.pageSettingsBytes, kArpPageStepsAt)));
    if (layout.stepsAt != 0) std::memcpy(to + kArpPageStepsAt, from + layout.stepsAt, kArpStepCount * kArpStepSize);
  }
  if (version < kArpeggiatorVersion) {
    // Pages beyond the old eight did not exist: one past the stored count
    // gets the defaults once it is used.
    SetPageCount(reinterpret_cast<Arpeggiator*>(image),
                 std::min<int32_t>(int32_t(LoadField<uint32_t>(image, kArpPageCountAt)), kOldArpPages));
  }
  return true;
}

// Below version 11 a step's tone byte stood apart from its duration code,
// 16 and above meaning a tone chosen from the mask. (Versions below 7 keep
// no steps this reader places, so their half-step codes never arrive.)
constexpr uint16_t kArpDurationWordVersion = 11;
constexpr uint8_t kOldToneMaskFrom = 16;

void UpgradeDurationWords(Arpeggiator* record, uint16_t version) {
  if (version >= kArpDurationWordVersion) return;
  for (int32_t p = 0; p < kOldArpPages; ++p) {
    uint8_t* page = ArpPage(record, p);
    for (int32_t s = 0; s < kArpStepCount; ++s) {
      uint8_t* step = ArpStep(page, s);
      uint8_t tone = step[kStepSelectionAt];
      if (tone >= kOldToneMaskFrom) {
        SetStepWord(step, kStepTonesAt, int16_t(tone - kOldToneMaskFrom));
        tone = kToneMask;
      }
      step[kStepSelectionAt] = tone;
    }
  }
}

// A stored step that had a run playing kept the run's current tone as its
// pitch; the pitch it was built from is byte 14. The run-time pointer fields
// are only that flag on disk and are cleared.
void RestoreRunPitches(Arpeggiator* record) {
  for (int32_t p = 0; p < kArpPageCount; ++p) {
    uint8_t* page = ArpPage(record, p);
    for (int32_t s = 0; s < kArpStepCount; ++s) {
      uint8_t* step = ArpStep(page, s);
      bool hadList = false;
      for (size_t i = 0; i < kStepNoteListBytes; ++i) hadList = hadList || step[kStepNoteListAt + i] != 0;
      if (hadList) SetStepWord(step, kStepPitchAt, int8_t(step[kStepPitchCopyAt]));
      std::memset(step + kStepNoteListAt, 0, kStepNoteListBytes);
    }
  }
  std::memset(record->bytes + kArpRunStateAt, 0, kArpRunStateBytes);
}

}  // namespace

uint16_t SyncLength(uint8_t sync, int32_t clocksPerQuarter) {
  const int32_t index = std::min<int32_t>(sync, kNoteLengthCount - 1);
  return uint16_t(int64_t(kNoteLengthWeights[index]) * clocksPerQuarter * kQuartersPerWhole /
                  kNoteLengthWeights[0]);
}

uint8_t* ArpPage(Arpeggiator* record, int32_t page) { return record->bytes + kArpHeaderSize + page * kArpPageSize; }
const uint8_t* ArpPage(const Arpeggiator* record, int32_t page) {
  return record->bytes + kArpHeaderSize + page * kArpPageSize;
}
uint8_t* ArpStep(uint8_t* page, int32_t step) { return page + kArpPageStepsAt + step * kArpStepSize; }
const uint8_t* ArpStep(const uint8_t* page, int32_t step) { return page + kArpPageStepsAt + step * kArpStepSize; }
uint16_t ArpVersion(const Arpeggiator* record) { return LoadField<uint16_t>(record->bytes, kArpVersionAt); }
int32_t ArpPageCount(const Arpeggiator* record) {
  return int32_t(std::min<uint32_t>(HeaderWord32(record->bytes, kArpPageCountAt), kArpPageCount));
}
int16_t StepWord(const uint8_t* step, size_t at) { return LoadField<int16_t>(step, at); }
void SetStepWord(uint8_t* step, size_t at, int16_t value) { StoreField<int16_t>(step, at, value); }
uint16_t PageStepLength(const uint8_t* page) { return LoadField<uint16_t>(page, kPageStepLengthAt); }

void SwapArpeggiatorRecord(uint8_t* record, int32_t size, bool inMemoryOrder) {
  if (size < int32_t(kArpPageCountAt + 4)) return;
  const uint16_t version = inMemoryOrder ? LoadField<uint16_t>(record, kArpVersionAt) : ReadBE16(record);
  const uint32_t storedPages =
      inMemoryOrder ? LoadField<uint32_t>(record, kArpPageCountAt) : ReadBE32(record + kArpPageCountAt);
  const StoredArpLayout layout = LayoutOf(version);
  SwapField16(record, kArpVersionAt);
  SwapField32(record, kArpPageCountAt);
  if (size >= int32_t(kArpClocksPerQuarterAt + 4)) SwapField32(record, kArpClocksPerQuarterAt);
  if (version >= kArpRemoteListVersion && size >= int32_t(kArpRemoteListLengthAt + 4))
    SwapField32(record, kArpRemoteListLengthAt);
  const int32_t pages = version >= kArpeggiatorVersion
                            ? int32_t(std::clamp<uint32_t>(storedPages, 1, uint32_t(layout.pages)))
                            : layout.pages;
  for (int32_t p = 0; p < pages; ++p) {
    const int32_t pageAt = layout.headerBytes + p * layout.pageBytes;
    if (pageAt + layout.pageBytes > size) return;
    SwapField16(record, size_t(pageAt) + kPageStepLengthAt);
    if (layout.stepsAt == 0) continue;
    for (int32_t s = 0; s < kArpStepCount; ++s) {
      const size_t stepAt = size_t(pageAt + layout.stepsAt + s * kArpStepSize);
      for (size_t word : kStepSwappedWords) SwapField16(record, stepAt + word);
    }
  }
}

Arpeggiator* NewArpeggiator(int32_t slot) {
  if (slot < 0 || slot >= kArpeggiatorCount) return nullptr;
  if (Arpeggiator* existing = gArpeggiatorSlots[slot].load(std::memory_order_acquire)) {
    gArpeggiatorsInUse = uint8_t(gArpeggiatorsInUse | (1u << slot));
    return existing;
  }
  Arpeggiator* record = slot == 0 ? &gFirstArpeggiator : new (std::nothrow) Arpeggiator();
  if (record == nullptr) return nullptr;
  InitializePatternPage(record, 0, true);
  SetPageCount(record, 1);
  if (gAccompanimentMode != 0 && slot != 0) {
    if (const Arpeggiator* first = gArpeggiatorSlots[0].load(std::memory_order_acquire)) {
      record->bytes[kArpCurrentPageAt] = first->bytes[kArpCurrentPageAt];
      SetPageCount(record, record->bytes[kArpCurrentPageAt] + 1);
      for (int32_t p = 1; p < ArpPageCount(record); ++p) InitializePatternPage(record, p, false);
    }
  }
  gArpeggiatorSlots[slot].store(record, std::memory_order_release);
  gArpeggiatorsInUse = uint8_t(gArpeggiatorsInUse | (1u << slot));
  return record;
}

void InitializePatternPage(Arpeggiator* record, int32_t page, bool full) {
  if (page < 0 || page >= kArpPageCount) return;
  EngineEditScope edit;
  if (ArpVersion(record) == 0) StampNewRecord(record);
  if (full) std::memset(record->bytes + kArpNameAt, 0, kArpNameBytes);
  uint8_t* p = ArpPage(record, page);
  std::memset(p, 0, kArpPageSize);
  p[kPageSyncAt] = kArpDefaultSync;
  StoreField<uint16_t>(p, kPageStepLengthAt, SyncLength(kArpDefaultSync, ClocksPerQuarterOf(record)));
  p[kPageStepCountAt] = kArpDefaultStepCount;
  p[kPageSwingAt] = kArpStraightSwing;
  p[kPageScaleAt] = kArpChromaticScale;
  if (page != 0) p[kPageFlagsAt] = ArpPage(record, 0)[kPageFlagsAt] & kPageFlagLatch;
  if (record->bytes[kArpOutLowAt] == 0 && record->bytes[kArpOutHighAt] == 0) record->bytes[kArpOutHighAt] = kArpTopKey;
  if (gAccompanimentMode != 0) {
    const Arpeggiator* first = gArpeggiatorSlots[0].load(std::memory_order_acquire);
    if (first != nullptr && first != record) {
      record->bytes[kArpInLowAt] = first->bytes[kArpInLowAt];
      record->bytes[kArpInHighAt] = first->bytes[kArpInHighAt];
    }
  }
}

void EnsurePatternPages(Arpeggiator* record, int32_t count) {
  count = std::min(count, kArpPageCount);
  EngineEditScope edit;
  for (int32_t p = ArpPageCount(record); p < count; ++p) InitializePatternPage(record, p, false);
  if (count > ArpPageCount(record)) SetPageCount(record, count);
}

void RecomputeStepLengths(Arpeggiator* record, int32_t clocksPerQuarter) {
  EngineEditScope edit;
  StoreField<uint32_t>(record->bytes, kArpClocksPerQuarterAt, uint32_t(clocksPerQuarter));
  for (int32_t p = 0; p < ArpPageCount(record); ++p) {
    uint8_t* page = ArpPage(record, p);
    StoreField<uint16_t>(page, kPageStepLengthAt, SyncLength(page[kPageSyncAt], clocksPerQuarter));
  }
}

Arpeggiator* LoadArpeggiatorRecord(const uint8_t* stored, int32_t size, int32_t slot) {
  if (slot < 0) slot = gCurrentArpeggiatorIndex;
  Arpeggiator* record = NewArpeggiator(slot);
  if (record == nullptr || stored == nullptr || size < 2) return record;
  const uint16_t version = LoadField<uint16_t>(stored, kArpVersionAt);
  std::vector<uint8_t> image(kArpeggiatorRecordSize, 0);
  if (!WidenStoredRecord(stored, size, version, image.data())) return nullptr;
  FreeStepNoteLists(slot, -1);
  {
    EngineEditScope edit;
    std::memcpy(record->bytes, image.data(), kArpeggiatorRecordSize);
    UpgradeDurationWords(record, version);
    RestoreRunPitches(record);
    StoreField<uint16_t>(record->bytes, kArpVersionAt, kArpeggiatorVersion);
    if (record->bytes[kArpToneDirectionAt] == 0) record->bytes[kArpToneDirectionAt] = 1;
    ApplyLoadDefaults(record);
  }
  // The lengths follow the sync indexes at this document's resolution, not
  // the stored ticks: a record saved at another resolution is recomputed,
  // not scaled.
  RecomputeStepLengths(record, gDocClocksPerQuarter);
  for (int32_t p = 0; p < ArpPageCount(record); ++p)
    for (int32_t s = 0; s < kArpStepCount; ++s) BuildStepNoteList(slot, p, s);
  return record;
}

uint8_t GetArpeggiatorPresenceMask() { return gArpeggiatorsInUse; }

void SetPageMethod(Arpeggiator* record, int32_t page, uint8_t method) {
  if (page < 0 || page >= kArpPageCount || method > kArpMethodFixedNote) return;
  EngineEditScope edit;
  uint8_t* p = ArpPage(record, page);
  p[kPageMethodAt] = method;
  if (method == kArpMethodFixedNote && p[kPageFixedPitchesAt] == 0) {
    std::memcpy(p + kPageFixedPitchesAt, kDefaultFixedPitches, sizeof kDefaultFixedPitches);
    p[kPageToneOptionsAt] = uint8_t(p[kPageToneOptionsAt] | kPageAllTonesBit);
  }
}

void RotatePatternSteps(Arpeggiator* record, int32_t page, bool left) {
  if (page < 0 || page >= kArpPageCount) return;
  uint8_t* p = ArpPage(record, page);
  uint8_t* first = ArpStep(p, 0);
  uint8_t* end = ArpStep(p, std::clamp<int32_t>(p[kPageStepCountAt], 1, kArpStepCount));
  std::rotate(first, left ? first + kArpStepSize : end - kArpStepSize, end);
}

void ResetArpeggiators() {
  for (int32_t i = 0; i < kArpeggiatorCount; ++i) {
    Arpeggiator* record = gArpeggiatorSlots[i].load(std::memory_order_acquire);
    if (record == nullptr) continue;
    FreeStepNoteLists(i, -1);
    EngineEditScope edit;
    std::memset(record->bytes, 0, kArpeggiatorRecordSize);
    InitializePatternPage(record, 0, true);
    SetPageCount(record, 1);
    for (int32_t p = 0; p < kArpPageCount; ++p) LoadPageScale(i, p);
  }
  gArpeggiatorsInUse = 0;
  NewArpeggiator(0);
  gCurrentArpeggiatorIndex = 0;
}

Arpeggiator* CurrentArpeggiatorRecord::get() const {
  const int32_t slot = gCurrentArpeggiatorIndex;
  if (slot < 0 || slot >= kArpeggiatorCount) return nullptr;
  return gArpeggiatorSlots[slot].load(std::memory_order_acquire);
}
