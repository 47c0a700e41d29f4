// The parts of a port's state that the program saves and restores around
// its drawing but that the drawing calls do not read: the classic 32-bit
// foreground and background colours of a one-bit port, and the pen's pixel
// pattern. The calls act on the current port and do nothing (or give the
// defaults) without one.
#pragma once
#include <cstdint>

#include "platform/draw/pixpat.h"

// The classic colour numbers of a new port: black on white.
constexpr int32_t kTbClassicBlack = 33;
constexpr int32_t kTbClassicWhite = 30;

void TbClassicForeColorSet(int32_t color);
int32_t TbClassicForeColorGet();
void TbClassicBackColorSet(int32_t color);
int32_t TbClassicBackColorGet();

// The pen's pixel pattern (null: the plain pen pattern). The port does not
// own it: the caller keeps it alive while it is set.
void TbPenPixPatternSet(const TbPixPattern* pattern);
const TbPixPattern* TbPenPixPatternGet();
