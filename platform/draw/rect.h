// Rectangle and point arithmetic of the Toolbox-style drawing layer. A
// rectangle covers the pixels from its top-left corner up to, not
// including, its bottom-right corner; one whose bottom is not below its top
// or whose right is not past its left is empty.
#pragma once
#include <cstdint>

#include "platform/types.h"

void TbRectSet(Rect* rect, int16_t left, int16_t top, int16_t right, int16_t bottom);
void TbRectOffset(Rect* rect, int16_t dh, int16_t dv);
// Moves each side in by dh horizontally and dv vertically (negative grows);
// a rectangle inset past its middle becomes the empty rectangle 0,0,0,0.
void TbRectInset(Rect* rect, int16_t dh, int16_t dv);
bool TbRectIsEmpty(const Rect* rect);
// The common part of a and b into out (a or b may be out); an empty result
// is 0,0,0,0 and gives false.
bool TbRectIntersect(const Rect* a, const Rect* b, Rect* out);
// The smallest rectangle holding a and b; an empty one adds nothing.
void TbRectUnion(const Rect* a, const Rect* b, Rect* out);
bool TbPointInRect(Point point, const Rect* rect);
bool TbRectEqual(const Rect* a, const Rect* b);
