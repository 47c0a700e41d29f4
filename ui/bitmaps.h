// The one-bit 'BYBM' bitmaps (digits, key-signature accidentals, lamps)
// drawn in the current pen colour with their clear pixels left as they are,
// and the measuring of glyphs. A bitmap in memory is native-order: a 32-bit
// field that is 0 in the file, the row bytes (bit 15 set once its pixel
// bytes were inverted for drawing), the bounds, then the rows, the most
// significant bit leftmost. Every header read is bounded by the resource.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/resources.h"
#include "platform/status.h"
#include "platform/types.h"

constexpr ResType kOneBitBitmapType = FourCC("BYBM");
// Bit 15 of the row bytes: the pixel bytes are already inverted.
constexpr uint16_t kBitmapInverted = 0x8000;
constexpr int32_t kBitmapHeaderBytes = 14;

// The small digits '0' to '9' of the meter, 12 pixels high.
constexpr int16_t kSmallDigitBitmaps = 170;
constexpr int16_t kSmallDigitHeight = 12;
// The key signature's accidentals.
constexpr int16_t kSharpBitmap = 160;
constexpr int16_t kFlatBitmap = 161;
// The character that stands for a gap as wide as the glyph before it.
constexpr uint8_t kDigitGap = 202;

// The header of a bitmap resource, read from its bytes: false, with *out
// untouched, when the block is too short for the header or for the rows it
// announces, or the bounds are inverted.
struct BitmapHeader {
  uint16_t rowBytes;  // without kBitmapInverted
  bool inverted;
  Rect bounds;
  int32_t width() const { return bounds.right - bounds.left; }
  int32_t height() const { return bounds.bottom - bounds.top; }
};
bool ReadBitmapHeader(const uint8_t* bytes, int32_t size, BitmapHeader* out);

// Draws 'BYBM' id with its top-left at (h, v) of the port (local
// coordinates, through its clip) in the port's foreground colour; returns
// its width, 0 when missing or damaged.
int16_t DrawBitmapResource(TbPort* port, int16_t h, int16_t v, int16_t id);
// DrawBitmapResource at (h, v - lift) of the current port.
int16_t DrawBitmapAt(int16_t h, int16_t v, int16_t lift, int16_t id);
// Draws each character of the text as bitmap baseId + (character - '0'),
// tops at the pen less height, one after another from the pen; kDigitGap
// leaves a gap as wide as the glyph before. The pen ends after them and is
// returned.
Point DrawBitmapDigits(ConstStringPtr text, int16_t baseId, int16_t height);
Point DrawSmallNumber(int32_t n);

// The bounds of 'BYBM' id; an empty rectangle when missing or damaged.
void GetBitmapResourceBounds(int16_t id, Rect* out);

// The horizontal step between the accidentals of a key signature of count
// accidentals; no key signature (count 0) keeps the step as it was.
extern int16_t gAccidentalSpacing;
void SetAccidentalSpacing(int16_t count);

// The rectangle of the icon's pixels that are not transparent (top and
// left 0, bottom and right past the last row and column that have one),
// at the record's size, into the record's three information fields; a
// damaged icon leaves them zero.
struct WindowsIconRecord;
void GetIconInfoRecord(WindowsIconRecord* record);

// The black box of the character in the port's current font: top = origin
// less the box height, left = origin x, bottom = origin y, and the box
// width in the fourth field. kErrParam when it cannot be measured.
OSErr GetGlyphBounds(TbPort* port, int16_t character, Rect* out);
