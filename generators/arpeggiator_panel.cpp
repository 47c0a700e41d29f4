// The arpeggiator panel's controls. The clock thread reads the page while
// it plays, so each change is written under the engine lock and followed by
// what the engine must read again: the input threads' published settings,
// a restart of the pattern, or a resynchronisation at the current tick.
#include "generators/arpeggiator_panel.h"

#include <algorithm>
#include <utility>

#include "core/arithmetic.h"
#include "core/engine_lock.h"
#include "midi/arpeggiator/arpeggiator_engine.h"
#include "midi/arpeggiator/arpeggiator_runs.h"
#include "midi/clock/midi_clock.h"
#include "model/document_header.h"
#include "model/resolution.h"

namespace {

Arpeggiator* CurrentRecord() {
  const int32_t arp = gCurrentArpeggiatorIndex;
  if (arp < 0 || arp >= kArpeggiatorCount) return nullptr;
  return gArpeggiatorSlots[arp].load(std::memory_order_acquire);
}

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
  if (gArpAccompanimentMode != 0) {
    if (button >= int32_t(kArpCodeCount)) return false;
    const int32_t code = record->bytes[kArpCodesAt + size_t(button)];
    if (code == 0) return false;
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
  Arpeggiator* record = CurrentRecord();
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

void SelectArpeggiator(int32_t arp) {
  if (arp < 0 || arp >= kArpeggiatorCount) return;
  Arpeggiator* record = NewArpeggiator(arp);
  if (record == nullptr) return;
  // A record never played has no page yet.
  if (ArpPageCount(record) == 0) EnsurePatternPages(record, 1);
  gCurrentArpeggiatorIndex = arp;
}

void ShuffleCurrentPage() {
  Arpeggiator* record = CurrentRecord();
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
