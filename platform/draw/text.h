// Text drawn and measured in the current port's font, size, style and text
// mode. Strings are length-prefixed bytes of UTF-8 (bytes that are not
// UTF-8 are read as Latin-1). Text is drawn with its baseline at the pen,
// which then moves past it. Every string drawn where the clip lets any of
// it show is written to a journal with the rectangle it covers (ascent to
// descent, pen to advance, in the surface's pixels) and the surface's
// owner, so that a test can read what a window shows; the journal may be
// read from any thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

void TbTextDraw(ConstStringPtr text);
void TbTextDrawBytes(const uint8_t* bytes, int32_t count);
void TbTextDrawChar(int16_t character);
// Widths in whole pixels of the current port's font; 0 without a port.
int16_t TbTextWidth(ConstStringPtr text);
int16_t TbTextBytesWidth(const uint8_t* bytes, int32_t count);
int16_t TbTextCharWidth(int16_t character);

struct DrawTextRecord {
  std::string text;  // UTF-8
  Rect rect;         // surface pixels
  uint32_t owner;    // the surface's owner
};
// The journal keeps the newest strings drawn, at most kDrawTextJournalSize.
constexpr size_t kDrawTextJournalSize = 4096;
std::vector<DrawTextRecord> DrawTextJournalRead();
void DrawTextJournalClear();
