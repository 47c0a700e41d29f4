// The window layout record: where every window kind was, the frame window's
// rectangle and show command, the windows' stacking depths, the floating
// windows shown and the tracks window's row height; followed on disk by the
// graphic editor's track slots. Documents and the preferences stream store
// it as two blocks, the preferences resource part as the 'Windows' record.
// Placing the windows from it is the shell's work; here it is only stored
// and read.
#pragma once
#include <cstddef>
#include <cstdint>

#include "docs/section_records.h"
#include "platform/types.h"

constexpr int32_t kWindowLayoutSize = 608;
constexpr int32_t kOldWindowLayoutSize = 600;
constexpr int32_t kWindowPlacementsSize = 616;
constexpr int16_t kWindowPlacementsId = 193;

constexpr int32_t kLayoutRectangleCount = 63;

// Window kinds 1 to 24 have a slot; kind k is slot k - 1.
constexpr int32_t kLayoutWindowCount = 24;

// A depth already applied, or none wanted.
constexpr uint8_t kLayoutDepthDone = 127;

// Rectangles are four signed 16-bit values: top, left, height, width (top,
// left, bottom, right in documents whose flags say so), client coordinates
// of the frame for document windows, screen coordinates for floating ones.
struct LayoutRect {
  int16_t top, left, height, width;
};
static_assert(sizeof(LayoutRect) == 8);

struct WindowLayoutRecord {
  LayoutRect rects[kLayoutRectangleCount];  // 0: slot k - 1 for window kind k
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

// Offsets in the layout record.
constexpr int32_t kLayoutRectangles = int32_t(offsetof(WindowLayoutRecord, rects));
constexpr int32_t kLayoutFrameRect = int32_t(offsetof(WindowLayoutRecord, frameRect));
constexpr int32_t kLayoutDepths = int32_t(offsetof(WindowLayoutRecord, depths));
constexpr int32_t kLayoutShowCommand = int32_t(offsetof(WindowLayoutRecord, frameShow));
constexpr int32_t kLayoutVisibility = int32_t(offsetof(WindowLayoutRecord, visibleBits));
constexpr int32_t kLayoutOldSlotsWord = int32_t(offsetof(WindowLayoutRecord, oldSlotsPresence));
constexpr int32_t kLayoutRowHeight = int32_t(offsetof(WindowLayoutRecord, rowHeight));
constexpr int32_t kLayoutSlotsWord = int32_t(offsetof(WindowLayoutRecord, slotsPresence));
static_assert(sizeof(WindowLayoutRecord) == kWindowLayoutSize);
static_assert(sizeof(WindowsPreferenceRecord) == kWindowPlacementsSize);

extern Handle gWindowLayout;      // the live record, kWindowLayoutSize bytes (0 before the first one)
extern Handle gEditorTrackSlots;  // the graphic editor's track slots (0 when none were read)

// Makes the live record (zero-filled) when there is none; the memory status.
OSErr EnsureWindowLayout();

// Writes the live record, then the editor track slots block; convert: both
// in file order (documents). gFileError's status.
OSErr WriteWindowLayoutBlock(bool convert);

struct LayoutReadOptions {
  bool fromPreferences;
  bool before881;   // rectangle k (0..10) moves to slot 11 - k
  bool before1072;  // every rectangle moves up one slot
  bool before1408;  // the record may be the older 600-byte form
  bool convert;     // the record is in file order
};
// Reads a record block and its editor track slots block into the live
// layout; the frame rectangle (four i16) and show command go out. A block
// that cannot be read leaves the live layout as it was.
OSErr ReadWindowLayoutBlock(const LayoutReadOptions& options, int16_t frameRect[4], int16_t* showCommand);

// Fills the 616-byte 'Windows' record from the live layout (colour scheme
// number and the 24 list-column bytes as given) and saves it as 'BMID' 193
// "Windows" in the preferences resource part.
OSErr BuildWindowPlacements(uint16_t colourScheme, const uint8_t listColumns[24]);

constexpr uint16_t kDefaultColourScheme = 138;
// The colour scheme the 'Windows' record remembers; the default scheme when
// there is none, when the record is too short to hold it, or when the
// preferences stream (of `streamVersion`, 0 without one) predates it.
uint16_t RememberedColourScheme(uint16_t streamVersion);
