// The Remote Control window's display rectangle: the place and size a
// "Display" feedback entry keeps, edited in its own dialog and shown in
// the entry's row as "R=x,y,width,height". User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/types.h"

constexpr int16_t kDisplayRectangleDialog = 555;
enum DisplayRectangleItem : int16_t {
  kDisplayRectX = 3,
  kDisplayRectWidth = 4,
  kDisplayRectY = 5,
  kDisplayRectHeight = 6,
  kDisplayRectArrows = 7,
};
// The feedback state code of the Add menu's "Display" entry.
constexpr uint8_t kRemoteDisplayStateCode = 16;

// The rectangle as the entry keeps it: x and y in the further value at 16,
// width and height in the one at 20, each pair as two signed 16-bit halves,
// the first in the high half.
struct RemoteDisplayRect {
  int16_t x, y, width, height;
};
RemoteDisplayRect GetRemoteDisplayRect(const uint8_t* entry);
void SetRemoteDisplayRect(uint8_t* entry, const RemoteDisplayRect& rect);
// Whether the entry is a "Display" feedback entry, the one that has a
// rectangle.
bool IsRemoteDisplayEntry(const uint8_t* entry);
// "R=x,y,width,height".
std::string FormatRemoteDisplayRect(const uint8_t* entry);

// Runs the dialog on a row of the shown list: 0 when OK stored, 1 for a
// cancel, kErrParam for no such row or one without a rectangle,
// kErrRunAgain while the matchers held the lists.
OSErr EditRemoteDisplayRect(int32_t row);
