// The Keyboard window's arpeggiator panel: its controls change the current
// page of the current arpeggiator while the clock thread may be playing it,
// so every byte is written under the engine lock and the engine is told
// what to read again. What the remote control asks of the panel goes
// through the same entry. User-interface thread only.
#pragma once
#include <cstdint>

#include "midi/arpeggiator/arpeggiator_record.h"

struct WindowRecord;

// The panel's controls, by their item numbers in the panel's layout.
enum ArpPanelItem : int16_t {
  kArpItemMethod = 25,
  kArpItemOctaves = 26,
  kArpItemSync = 27,
  kArpItemSteps = 28,
  kArpItemLatch = 30,
  kArpItemSwing = 32,
  kArpItemFirstPageButton = 34,  // "1" .. "8": items 34-41
  kArpItemLastPageButton = 41,
  kArpItemNextPage = 42,
  kArpItemRetrigger = 50,
  kArpItemFlam = 51,
  kArpItemPlayMode = 53,
  kArpItemDiatonic = 54,
  kArpItemAltFlam = 62,
};

// The values the panel's menus offer.
constexpr int32_t kLastArpMethod = kArpMethodFixedNote;
constexpr int32_t kLastStepLengthIndex = 12;  // the panel's 13 sync lengths
constexpr int32_t kMostArpSteps = kArpStepCount;
constexpr int32_t kMostArpOctaves = 10;        // ten octaves span the note range
constexpr int32_t kLowestPanelSwing = 10, kHighestPanelSwing = 90;
constexpr int32_t kMostPanelFlam = 50;         // -50..50 percent of a step
constexpr int32_t kLastArpPlayMode = kArpPlayOutOfRangeOnly;
constexpr int32_t kPageButtonCount = kArpItemLastPageButton - kArpItemFirstPageButton + 1;

// One control of the panel changed to `value` (a check box 0 or 1, a menu
// its choice's index, a slider its position, a page button anything).
// `page` is the page the change applies to, -1 the current page of the
// current arpeggiator. The document is marked changed. False when the
// value is out of the control's range or there is no arpeggiator.
bool HandleKeyboardControl(WindowRecord* window, int16_t item, int32_t page, int32_t value);

// The current page's method (0-6), step length (index 0-12) and steps
// (1-32); values past those are refused.
void SetPatternMethod(int32_t method);
void SetStepLengthIndex(int32_t index);
void SetPatternSteps(int32_t steps);
// The swing and flam sliders: the current page's swing (10-90, 50
// straight) and flam (-50..50 percent of a step); values past those are
// refused.
void SetPatternSwing(int32_t swing);
void SetPatternFlam(int32_t flam);
// The panel shows the arpeggiator (0-7), made when its slot is empty.
void SelectArpeggiator(int32_t arp);
// The Options menu's "Shuffle" on the current page: each used step changes
// place with a step drawn at random among the used ones.
void ShuffleCurrentPage();
// The Options menu's "Randomize" (rhythmOnly: "Randomize Rhythm", which
// leaves the pitches and the swing) on a page: method, steps, sync, flam
// and the rows of every step drawn from the program's random source.
void RandomizePatternPage(Arpeggiator* record, int32_t page, bool rhythmOnly);
// "Expand Pattern": the current page's steps repeated in order up to 32; a
// step with a run is written out as single steps playing its run's tones
// one after another.
void ExpandCurrentPage();
// "Copy" and "Paste" of the current page (false: nothing was copied).
void CopyCurrentPage();
bool PasteCurrentPage();
