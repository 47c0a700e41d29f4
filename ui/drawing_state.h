// The drawing state a routine saves before it changes the pen, the text
// mode, the patterns and the colours of the current port, and restores
// afterwards, so that its caller draws on as before. On a one-bit display
// only the classic half (plain background pattern, 32-bit colours) is
// restored; on a deeper one the RGB colours and the pixel patterns.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/draw/pixpat.h"
#include "platform/draw/port.h"

// Saved by value in the caller's frame. The two pattern fields hold real
// addresses, so the record is 66 bytes on a 64-bit build.
#pragma pack(push, 2)
struct DrawingState {
  uint8_t colorFlag;  // the display was deeper than one bit when saved
  TbRGBColor foreColor;
  TbRGBColor backColor;
  TbPenState penState;
  int16_t textMode;
  const TbPixPattern* penPixPattern;   // null: the pen pattern is plain
  const TbPixPattern* backPixPattern;  // null: the background is plain
  TbPattern backPattern;
  int32_t classicForeColor;
  int32_t classicBackColor;
};
#pragma pack(pop)
static_assert(offsetof(DrawingState, foreColor) == 2);
static_assert(offsetof(DrawingState, penState) == 14);
static_assert(offsetof(DrawingState, textMode) == 32);
static_assert(offsetof(DrawingState, penPixPattern) == 34);
static_assert(offsetof(DrawingState, backPattern) == 34 + 2 * sizeof(void*));
static_assert(sizeof(DrawingState) == 50 + 2 * sizeof(void*));

// Both act on the current port, which the caller keeps the same between the
// two calls; without a current port they do nothing.
void SaveDrawingState(DrawingState* state);
void RestoreDrawingState(const DrawingState* state);
