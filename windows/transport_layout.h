// Where the Transport window's items lie: the rectangles of its buttons,
// switches, popups, counters and tempo controls in the window's local
// coordinates, from the applied style where it gives them, else at the
// program's fixed positions. The drawing and the clicks both read them, so
// what is drawn is what is hit.
#pragma once
#include <cstdint>

#include "platform/types.h"

enum TransportItem : int16_t {
  // The transport buttons: the bit of the request word they set is their
  // number.
  kTransportItemPlay = 0,
  kTransportItemStop = 1,
  kTransportItemRecord = 2,
  kTransportItemReturn = 3,
  kTransportItemCue = 4,
  kTransportItemFastForward = 5,
  kTransportItemButtonCount = 6,
  // Cue buttons 0 to 3: kTransportItemCueButton + i.
  kTransportItemCueButton = 6,
  kTransportItemSyncPopup = 10,
  kTransportItemCountOffPopup = 11,
  kTransportItemThruField = 12,
  kTransportItemRecordLoop = 13,
  kTransportItemCueLoop = 14,
  kTransportItemSetCueMode = 15,
  kTransportItemTempoDoor = 16,
  kTransportItemMeterDisplay = 17,
  kTransportItemMeterDoor = 18,
  kTransportItemTempoDisplay = 19,
  kTransportItemPunch = 20,
  kTransportItemMetronome = 21,
  kTransportItemPositionCounter = 22,  // bar:beat:clock
  kTransportItemTimeCounter = 23,      // hours:minutes:seconds:frames
  kTransportItemPositionBar = 24,
  kTransportItemKey = 25,    // empty: the key is drawn as accidentals
  kTransportItemMeter = 26,  // the two stacked figures of the meter
  kTransportItemTempoReadout = 27,
  kTransportItemTempoSlider = 28,
  kTransportItemTempoDown = 29,
  kTransportItemTempoUp = 30,
  kTransportItemCount = 31,
};

// Byte offsets of the style record's own counter rectangles (top, left,
// bottom, right); an empty one leaves the fixed position.
constexpr uint16_t kStylePositionBarRect = 324;
constexpr uint16_t kStylePositionCounterRect = 472;
constexpr uint16_t kStyleTimeCounterRect = 480;

// The item's rectangle; an empty rectangle for an item the layout does not
// have or a number out of range.
Rect GetTransportItemRect(int16_t item);
// The x of the tempo column's right edge, where the layouts beside the
// tempo controls start.
int16_t GetTempoColumnPosition();
// The MIDI-thru field's rectangle.
Rect GetTransportThruRect();

// Style-record fields of the pictures the window is painted from: the
// background with every control off, and the same with every control on.
constexpr uint16_t kStyleTransportBackground = 1122;
constexpr uint16_t kStyleTransportOnPicture = 1124;
// The fixed pair of shallow displays, and of styles that name none and
// whose colour table has no pair of its own (table id * 10 + 1 and + 2; a
// factory scheme's table has the scheme's id).
constexpr int16_t kFixedTransportBackground = 491;
constexpr int16_t kFixedTransportOnPicture = 142;
struct TransportPictureIds {
  int16_t background, on;
};
TransportPictureIds GetTransportPictureIds();
