// The arpeggiator panel's controls. The clock thread reads the page while
// it plays, so each change is written under the engine lock and followed by
// what the engine must read again: the input threads' published settings,
// a restart of the pattern, or a resynchronisation at the current tick.
#include "generators/arpeggiator_panel.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/arithmetic.h"
#include "core/engine_lock.h"
#include "midi/arpeggiator/arpeggiator_engine.h"
#include "midi/arpeggiator/arpeggiator_runs.h"
#include "midi/clock/midi_clock.h"
#include "model/document_header.h"
#include "model/midi_bytes.h"
#include "model/resolution.h"

namespace {

void SetPageByte(uint8_t* page, size_t at, int32_t value) {
  const EngineEditScope edit;
  page[at] = uint8_t(value);
}

void SetPageFlag(uint8_t* page, uint8_t flag, bool on) {
  const EngineEditScope edit;
  page[kPageFlagsAt] = uint8_t(on ? page[kPageFlagsAt] | flag : page[kPageFlagsAt] & ~flag);
}

// Latch and the play mode belong to the arpeggiator, not to one page: they
// are written into every page so that a page switch keeps them.
void SetEveryPage(Arpeggiator* record, size_t at, uint8_t mask, uint8_t value) {
  const EngineEditScope edit;
  for (int32_t p = 0; p < kArpPageCount; ++p) {
    uint8_t* page = ArpPage(record, p);
    page[at] = uint8_t((page[at] & ~mask) | (value & mask));
  }
}

void ResyncAtCurrentTick() { ResyncSourceStreams(gTickCount.load(std::memory_order_relaxed)); }

// Page button k: page 8g + k of the current group; in accompaniment mode
// the k-th section of the record's list, whose pair of pages every
// arpeggiator takes in sync.
bool PressPageButton(Arpeggiator* record, int32_t arp, int32_t button) {
  if (gAccompanimentMode != 0) {
    if (button >= int32_t(kArpSectionListBytes)) return false;
    // The list ends at its first 0; a code past the twelve sections is damage.
    for (int32_t i = 0; i <= button; ++i)
      if (record->bytes[kArpCodesAt + size_t(i)] == 0) return false;
    const int32_t code = record->bytes[kArpCodesAt + size_t(button)];
    if (code > int32_t(kArpSectionListBytes)) return false;
    SelectArpeggiatorPage(2 * (code - 1), arp, true);
    return true;
  }
  const int32_t group = record->bytes[kArpCurrentPageAt] / kPageButtonCount;
  return SwitchPatternPage(arp, group * kPageButtonCount + button, false);
}

bool ChangePage(Arpeggiator* record, int32_t arp, int32_t pageIndex, int16_t item, int32_t value) {
  uint8_t* page = ArpPage(record, pageIndex);
  switch (item) {
    case kArpItemMethod:
      if (value < 0 || value > kLastArpMethod) return false;
      // The engine reads the method at every step. A restart request here
      // would outlive a pattern at rest and start the next chord off the
      // song's grid, at the tick it goes down.
      SetPageMethod(record, pageIndex, uint8_t(value));
      return true;
    case kArpItemOctaves:
      if (value < 0 || value > kMostArpOctaves) return false;
      SetPageByte(page, kPageOctavesAt, value);
      return true;
    case kArpItemSync:
      if (value < 0 || value >= kNoteLengthCount) return false;
      SetPageByte(page, kPageSyncAt, value);
      RecomputeStepLengths(record, gDocClocksPerQuarter);
      ResyncAtCurrentTick();
      return true;
    case kArpItemSteps:
      if (value < 1 || value > kMostArpSteps) return false;
      SetPageByte(page, kPageStepCountAt, value);
      return true;
    case kArpItemSwing:
      if (value < kLowestPanelSwing || value > kHighestPanelSwing) return false;
      SetPageByte(page, kPageSwingAt, value);
      return true;
    case kArpItemFlam:
      if (value < -kMostPanelFlam || value > kMostPanelFlam) return false;
      SetPageByte(page, kPageFlamAt, value);
      return true;
    case kArpItemRetrigger:
      SetPageFlag(page, kPageFlagRetrigger, value != 0);
      PublishArpeggiatorSettings(arp);
      return true;
    case kArpItemDiatonic: SetPageFlag(page, kPageFlagDiatonic, value != 0); return true;
    case kArpItemAltFlam: SetPageFlag(page, kPageFlagAltFlam, value != 0); return true;
    case kArpItemLatch:
      SetEveryPage(record, kPageFlagsAt, kPageFlagLatch, value != 0 ? kPageFlagLatch : 0);
      PublishArpeggiatorSettings(arp);
      ResyncAtCurrentTick();
      return true;
    case kArpItemPlayMode:
      if (value < 0 || value > kLastArpPlayMode) return false;
      SetEveryPage(record, kPagePlayModeAt, 0xFF, uint8_t(value));
      PublishArpeggiatorSettings(arp);
      if (value != kArpPlayNone) ResyncAtCurrentTick();
      return true;
    case kArpItemNextPage:
      // The page itself means repeat it; any other page is stored + 1.
      if (value < 0 || value >= kArpPageCount) return false;
      EnsurePatternPages(record, value + 1);
      SetPageByte(page, kPageNextAt, value == pageIndex ? 0 : value + 1);
      return true;
    default:
      if (item >= kArpItemFirstPageButton && item <= kArpItemLastPageButton)
        return PressPageButton(record, arp, item - kArpItemFirstPageButton);
      return false;
  }
}

}  // namespace

bool HandleKeyboardControl(WindowRecord*, int16_t item, int32_t page, int32_t value) {
  Arpeggiator* record = gCurrentArpeggiator.get();
  if (record == nullptr) return false;
  if (page < 0) page = record->bytes[kArpCurrentPageAt];
  if (page >= kArpPageCount) return false;
  EnsurePatternPages(record, page + 1);
  if (!ChangePage(record, gCurrentArpeggiatorIndex, page, item, value)) return false;
  gDocumentDirty = 1;
  return true;
}

void SetPatternMethod(int32_t method) { HandleKeyboardControl(nullptr, kArpItemMethod, -1, method); }

void SetStepLengthIndex(int32_t index) {
  if (index > kLastStepLengthIndex) return;
  HandleKeyboardControl(nullptr, kArpItemSync, -1, index);
}

void SetPatternSteps(int32_t steps) { HandleKeyboardControl(nullptr, kArpItemSteps, -1, steps); }

void SetPatternSwing(int32_t swing) { HandleKeyboardControl(nullptr, kArpItemSwing, -1, swing); }

void SetPatternFlam(int32_t flam) { HandleKeyboardControl(nullptr, kArpItemFlam, -1, flam); }

void SelectArpeggiator(int32_t arp) {
  if (arp < 0 || arp >= kArpeggiatorCount) return;
  Arpeggiator* record = NewArpeggiator(arp);
  if (record == nullptr) return;
  // A record never played has no page yet.
  if (ArpPageCount(record) == 0) EnsurePatternPages(record, 1);
  gCurrentArpeggiatorIndex = arp;
}

void ShuffleCurrentPage() {
  Arpeggiator* record = gCurrentArpeggiator.get();
  if (record == nullptr) return;
  const int32_t pageIndex = record->bytes[kArpCurrentPageAt];
  uint8_t* page = ArpPage(record, pageIndex);
  const int32_t count = std::clamp<int32_t>(page[kPageStepCountAt], 1, kArpStepCount);
  {
    const EngineEditScope edit;
    for (int32_t i = 0; i < count; ++i) {
      uint8_t* a = ArpStep(page, i);
      uint8_t* b = ArpStep(page, RandomBelow(uint16_t(count)));
      std::swap_ranges(a, a + kArpStepSize, b);
    }
  }
  // A step's run list belongs to its place: each place's list is built again
  // from the step that now stands there.
  for (int32_t i = 0; i < count; ++i) BuildStepNoteList(gCurrentArpeggiatorIndex, pageIndex, i);
  gDocumentDirty = 1;
}

namespace {

// The Options menu's "Copy": one page, its note lists left behind (a
// pasted page builds its own from its steps).
ArpeggiatorPage gPatternClipboard;
bool gPatternClipboardFull = false;

// Randomize's value ranges per row; its tone draws 7-16 give the tone
// popup's masks.
constexpr int32_t kRandomPitchSpan = 24;
constexpr int32_t kRandomMostTones = 65534;
constexpr int32_t kRandomKeepChance = 35;  // a value is drawn above this percent
constexpr int32_t kRandomWholeChance = 100;
constexpr int32_t kRandomRestChanceStep = 25;
constexpr uint16_t kRandomMethodDraw = kLastArpMethod + 1;  // "Fixed Note" drawn again
constexpr uint16_t kMajorPitchClasses = 0xAB5;
constexpr int32_t kRandomMaskFrom = 17;  // a tone value this high may stand as a mask
constexpr uint16_t kRandomMaskOneIn = 8;
constexpr uint16_t kRandomToneDraw = 17;
constexpr uint16_t kRandomByteDraw = 256;
constexpr int32_t kRandomLeastSwing = 30, kRandomMostSwing = 70;
constexpr int32_t kRandomMostFlam = 40;
constexpr uint16_t kRandomFlamOneIn = 4;
constexpr uint16_t kRandomOctaveDraw = 3;
constexpr int32_t kRandomShortSteps = 2;
constexpr uint16_t kRandomStepsDraw = 30;
constexpr int32_t kRandomEvenSteps = 8;
constexpr uint8_t kRandomEighthSync = 9, kRandomSixteenthSync = 12;
constexpr uint8_t kRandomSyncs[] = {6, 8, 9, 11, 12, 14, 15};
constexpr int32_t kResyncLevel = 2, kResyncFlamLevel = 3;

enum RandomRow { kRandomPitch, kRandomVelocity, kRandomDuration, kRandomTones };

int32_t RandomRowValue(RandomRow row) {
  if (RandomBelow(kRandomWholeChance) <= kRandomKeepChance) return 0;
  switch (row) {
    case kRandomPitch: return RandomBetween(-kRandomPitchSpan, kRandomPitchSpan);
    case kRandomVelocity: return RandomBetween(1, kMidiDataMask);
    case kRandomDuration: return RandomBetween(0, kStepLegato);
    default: return RandomBetween(0, kRandomMostTones);
  }
}

void RebuildPageNoteLists(int32_t arp, int32_t pageIndex) {
  for (int32_t step = 0; step < kArpStepCount; ++step) BuildStepNoteList(arp, pageIndex, step);
}

}  // namespace

void RandomizePatternPage(Arpeggiator* record, int32_t pageIndex, bool rhythmOnly) {
  uint8_t* page = ArpPage(record, pageIndex);
  {
    const EngineEditScope edit;
    const int32_t r = RandomBelow(4);
    const int32_t start = r == 1 || r == 2 ? kRandomRestChanceStep * r : 0;
    int32_t chance[2] = {start, start};
    int32_t method = 0;
    do {
      method = RandomBelow(kRandomMethodDraw);
    } while (method == kArpMethodFixedNote);
    page[kPageMethodAt] = uint8_t(method);
    const bool diatonic = RandomBelow(2) != 0;
    page[kPageFlagsAt] = uint8_t(diatonic ? page[kPageFlagsAt] | kPageFlagDiatonic : page[kPageFlagsAt] & ~kPageFlagDiatonic);
    for (RandomRow row : {kRandomPitch, kRandomVelocity, kRandomDuration, kRandomTones}) {
      if (row == kRandomPitch && rhythmOnly) continue;
      for (int32_t s = 0; s < kArpStepCount; ++s) {
        uint8_t* step = ArpStep(page, s);
        int32_t v = RandomRowValue(row);
        switch (row) {
          case kRandomPitch:
            // On a diatonic page only the notes of the major scale.
            while (diatonic && (kMajorPitchClasses & (1u << ((v + 2 * kRandomPitchSpan) % 12))) == 0)
              v = RandomRowValue(row);
            SetStepWord(step, kStepPitchAt, int16_t(v));
            // A run is built again from this copy of the pitch.
            step[kStepPitchCopyAt] = uint8_t(v);
            break;
          case kRandomVelocity: SetStepWord(step, kStepVelocityAt, int16_t(v)); break;
          case kRandomDuration: {
            // Rests: each parity keeps its own chance; a rest halves the
            // other's, a note hands it the other's.
            const int32_t k = s % 2;
            if (RandomBelow(kRandomWholeChance) < chance[k]) {
              step[kStepDurationCodeAt] = kStepRest;
              chance[1 - k] /= 2;
            } else {
              step[kStepDurationCodeAt] = uint8_t(v);
              chance[k] = chance[1 - k];
            }
            break;
          }
          case kRandomTones:
            if (v >= kRandomMaskFrom && RandomBelow(kRandomMaskOneIn) == 0) {
              step[kStepSelectionAt] = kToneMask;
              SetStepWord(step, kStepTonesAt, int16_t(v));
            } else {
              const int32_t t = RandomBelow(kRandomToneDraw);
              if (t == kToneInversions) {
                step[kStepOctaveUpMaskAt] = uint8_t(RandomBelow(kRandomByteDraw));
                step[kStepSkipMaskAt] = uint8_t(RandomBelow(kRandomByteDraw));
              }
              step[kStepSelectionAt] = uint8_t(t >= kToneMask ? kToneMask : t);
              SetStepWord(step, kStepTonesAt, t >= kToneMask ? kToneMenuMasks[t - kToneMask] : 0);
            }
            break;
        }
      }
    }
    if (!rhythmOnly) page[kPageSwingAt] = uint8_t(RandomBetween(kRandomLeastSwing, kRandomMostSwing));
    const int32_t flam = method < kArpMethodChords && RandomBelow(kRandomFlamOneIn) == 0
                             ? RandomBetween(-kRandomMostFlam, kRandomMostFlam)
                             : 0;
    page[kPageFlamAt] = uint8_t(int8_t(flam));
    page[kPageOctavesAt] = uint8_t(RandomBelow(kRandomOctaveDraw));
    const int32_t steps = RandomBelow(3) != 0 ? RandomBelow(2) * kRandomEvenSteps + kRandomEvenSteps
                                              : kRandomShortSteps + RandomBelow(kRandomStepsDraw);
    page[kPageStepCountAt] = uint8_t(steps);
    if (steps % 3 != 0 && RandomBelow(3) != 0) {
      page[kPageSyncAt] = RandomBelow(2) == 1 ? kRandomEighthSync : kRandomSixteenthSync;
    } else {
      page[kPageSyncAt] = kRandomSyncs[RandomBelow(uint16_t(std::size(kRandomSyncs)))];
    }
  }
  RecomputeStepLengths(record, gDocClocksPerQuarter);
  for (int32_t arp = 0; arp < kArpeggiatorCount; ++arp) {
    if (gArpeggiatorSlots[arp].load(std::memory_order_acquire) != record) continue;
    RebuildPageNoteLists(arp, pageIndex);
    RequestStreamService(arp, int8_t(page[kPageFlamAt]) != 0 ? kResyncFlamLevel : kResyncLevel);
  }
  gDocumentDirty = 1;
}

void ExpandCurrentPage() {
  Arpeggiator* record = gCurrentArpeggiator.get();
  if (record == nullptr) return;
  const int32_t arp = gCurrentArpeggiatorIndex;
  const int32_t pageIndex = record->bytes[kArpCurrentPageAt];
  uint8_t* page = ArpPage(record, pageIndex);
  const int32_t count = std::clamp<int32_t>(page[kPageStepCountAt], 1, kArpStepCount);
  {
    const EngineEditScope edit;
    // The pitch each place plays: a step with a run plays its run's tones
    // one after another, each repetition the next.
    int16_t pitches[kArpStepCount] = {};
    bool runs[kArpStepCount] = {};
    for (int32_t s = 0; s < kArpStepCount; ++s) {
      const int32_t source = s % count;
      const uint8_t* step = ArpStep(page, source);
      pitches[s] = StepWord(step, kStepPitchAt);
      if (const StepNoteList* list = StepNoteListOf(arp, pageIndex, source)) {
        if (!list->tones.empty()) {
          const int32_t degree = list->tones[size_t(s / count) % list->tones.size()];
          pitches[s] = int16_t(DegreeToSemitones(degree, list->firstScale));
          runs[source] = true;
        }
      }
    }
    for (int32_t s = count; s < kArpStepCount; ++s) std::copy_n(ArpStep(page, s % count), kArpStepSize, ArpStep(page, s));
    for (int32_t s = 0; s < kArpStepCount; ++s) {
      uint8_t* step = ArpStep(page, s);
      if (!runs[s % count]) continue;
      // Written out as single steps: no run of their own any more.
      SetStepWord(step, kStepPitchAt, pitches[s]);
      step[kStepPitchCopyAt] = uint8_t(pitches[s]);
      step[kStepFirstRunTonesAt] = 0;
      step[kStepSecondRunTonesAt] = 0;
    }
    page[kPageStepCountAt] = kArpStepCount;
  }
  RebuildPageNoteLists(arp, pageIndex);
  gDocumentDirty = 1;
}

void CopyCurrentPage() {
  Arpeggiator* record = gCurrentArpeggiator.get();
  if (record == nullptr) return;
  std::copy_n(ArpPage(record, record->bytes[kArpCurrentPageAt]), kArpPageSize, gPatternClipboard.bytes);
  gPatternClipboardFull = true;
}

bool PasteCurrentPage() {
  Arpeggiator* record = gCurrentArpeggiator.get();
  if (record == nullptr || !gPatternClipboardFull) return false;
  const int32_t pageIndex = record->bytes[kArpCurrentPageAt];
  {
    const EngineEditScope edit;
    std::copy_n(gPatternClipboard.bytes, kArpPageSize, ArpPage(record, pageIndex));
  }
  RecomputeStepLengths(record, gDocClocksPerQuarter);
  RebuildPageNoteLists(gCurrentArpeggiatorIndex, pageIndex);
  PublishArpeggiatorSettings(gCurrentArpeggiatorIndex);
  gDocumentDirty = 1;
  return true;
}
