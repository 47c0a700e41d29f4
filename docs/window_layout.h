// The window layout record: where every window kind was, the frame window's
// rectangle and show command, the windows' stacking depths, the floating
// windows shown and the tracks window's row height; followed on disk by the
// graphic editor's track slots. Documents and the preferences stream store
// it as two blocks, the preferences resource part as the 'Windows' record.
// Placing the windows from it is the shell's work; here it is only stored
// and read.
#pragma once
#include <cstdint>

#include "platform/types.h"

constexpr int32_t kWindowLayoutSize = 608;
constexpr int32_t kOldWindowLayoutSize = 600;
constexpr int32_t kEditorTrackSlotsSize = 704;  // 16 slots of 44 bytes
constexpr int32_t kWindowPlacementsSize = 616;
constexpr int16_t kWindowPlacementsId = 193;

// Offsets in the layout record.
constexpr int32_t kLayoutRectangles = 0;  // rectangle k - 1 for window kind k, 8 bytes each
constexpr int32_t kLayoutRectangleCount = 63;
constexpr int32_t kLayoutFrameRect = 504;
constexpr int32_t kLayoutDepths = 512;  // 24 bytes, one per window kind
constexpr int32_t kLayoutShowCommand = 575;
constexpr int32_t kLayoutVisibility = 576;
constexpr int32_t kLayoutOldSlotsWord = 584;
constexpr int32_t kLayoutRowHeight = 592;
constexpr int32_t kLayoutSlotsWord = 600;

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
