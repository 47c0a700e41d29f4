// The cursor: the system's standard cursors and the program's own, by the
// numbers the program uses for them. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/status.h"

// Cursor numbers of SetCursorKind.
constexpr int16_t kCursorArrow = 0;
constexpr int16_t kCursorIBeam = 4;
constexpr int16_t kCursorNotAllowed = 6;
constexpr int16_t kCursorWait = 7;
constexpr int16_t kCursorHand = 9;
constexpr int16_t kCursorSizeDiagonal = 13;
constexpr int16_t kFirstBusyCursor = 1256;
constexpr int16_t kLastBusyCursor = 1264;

// Shows cursor number n: 0 the arrow, 4 the I-beam, 5 the program's cursor
// 502, 6 the not-allowed cursor, 9 and 10 the hand, 13 the diagonal sizing
// cursor, 7 and 1256..1264 the hourglass, 17 the program's cursor 506, any
// other number the program's cursor of that number or else the system's.
// When there is no such cursor: the arrow and kErrFileNotFound.
OSErr SetCursorKind(int16_t n);
// Makes the cursor visible, as the arrow.
void ShowArrowCursor();
