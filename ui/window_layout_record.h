// The window layout record: where every program window was, how deep it
// lay in the stacking order, which were visible and how the frame was
// shown. The live record sits in one handle (gWindowLayout); documents and
// the preferences stream store it after byte-swapping, so the layout here is
// the memory one. Rectangles are four signed 16-bit values: top, left,
// height, width (top, left, bottom, right in documents whose flags say so),
// client coordinates of the frame for document windows, screen coordinates
// for floating ones.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

// Window kinds 1 to 24 have a slot; kind k is slot k - 1.
constexpr int32_t kLayoutWindowCount = 24;
constexpr int32_t kLayoutRectSlots = 63;

// A depth already applied, or none wanted.
constexpr uint8_t kLayoutDepthDone = 127;

struct LayoutRect {
  int16_t top, left, height, width;
};
static_assert(sizeof(LayoutRect) == 8);

struct WindowLayoutRecord {
  LayoutRect rects[kLayoutRectSlots];      // 0: slot k - 1 for window kind k
  int16_t frameRect[4];                    // 504: top, left, bottom, right (normal placement)
  uint8_t depths[kLayoutWindowCount];      // 512: stacking depth of kinds 1 to 24
  uint8_t reserved536[39];                 // 536
  uint8_t frameShow;                       // 575: the frame's show command
  uint32_t visibleBits[2];                 // 576: bit k - 1 set when kind k is visible
  uint32_t oldSlotsPresence;               // 584: editor track slots block, 600-byte records
  uint8_t reserved588[4];                  // 588
  int16_t rowHeight;                       // 592: the Tracks window's row height
  int16_t mixerScroll;                     // 594: kept as it is
  uint8_t reserved596[4];                  // 596
  uint32_t slotsPresence;                  // 600: editor track slots block, 608-byte records
  uint8_t unused604[4];                    // 604
};
static_assert(offsetof(WindowLayoutRecord, frameRect) == 504);
static_assert(offsetof(WindowLayoutRecord, depths) == 512);
static_assert(offsetof(WindowLayoutRecord, frameShow) == 575);
static_assert(offsetof(WindowLayoutRecord, visibleBits) == 576);
static_assert(offsetof(WindowLayoutRecord, oldSlotsPresence) == 584);
static_assert(offsetof(WindowLayoutRecord, rowHeight) == 592);
static_assert(offsetof(WindowLayoutRecord, mixerScroll) == 594);
static_assert(offsetof(WindowLayoutRecord, slotsPresence) == 600);
static_assert(sizeof(WindowLayoutRecord) == 608);

// Older documents hold 600 bytes: everything up to the row height and the
// word after it.
constexpr int32_t kOldWindowLayoutSize = 600;

// The live record (0 before start-up makes it).
extern Handle gWindowLayout;

// The 'Windows' record ('BMID' 193 "Windows" of the preferences resource
// file, memory order): the layout the program quit with.
struct WindowsPreferenceRecord {
  uint32_t format;                            // 0: 4
  uint16_t rectCount;                         // 4: 24
  uint16_t mixerScroll;                       // 6
  uint32_t visibleBits;                       // 8
  uint8_t zero12[4];                          // 12
  uint8_t depths[kLayoutWindowCount];         // 16: as at 512 of the layout record
  uint8_t zero40[39];                         // 40
  uint8_t frameShow;                          // 79
  LayoutRect rects[kLayoutWindowCount];       // 80: top, left, height, width
  uint8_t zero272[304];                       // 272
  uint16_t colourScheme;                      // 576
  uint16_t rowHeight;                         // 578
  uint8_t zero580[2];                         // 580
  uint16_t viewSetting;                       // 582
  int16_t frameRect[4];                       // 584: top, left, bottom, right
  uint8_t listColumns[kLayoutWindowCount];    // 592: settings bytes 544 to 567
};
static_assert(offsetof(WindowsPreferenceRecord, visibleBits) == 8);
static_assert(offsetof(WindowsPreferenceRecord, depths) == 16);
static_assert(offsetof(WindowsPreferenceRecord, frameShow) == 79);
static_assert(offsetof(WindowsPreferenceRecord, rects) == 80);
static_assert(offsetof(WindowsPreferenceRecord, colourScheme) == 576);
static_assert(offsetof(WindowsPreferenceRecord, rowHeight) == 578);
static_assert(offsetof(WindowsPreferenceRecord, viewSetting) == 582);
static_assert(offsetof(WindowsPreferenceRecord, frameRect) == 584);
static_assert(offsetof(WindowsPreferenceRecord, listColumns) == 592);
static_assert(sizeof(WindowsPreferenceRecord) == 616);
constexpr int16_t kWindowsPreferenceId = 193;
