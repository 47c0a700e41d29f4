// Rectangles keep 16-bit sides; results are clamped to that range so a
// rectangle grown near the edge of the plane cannot wrap around.
#include "platform/draw/rect.h"

#include <algorithm>

namespace {

// Builds, moves, insets, intersects, joins and compares rectangles. Sums are formed in int and
// narrowed through Clamp16, so 32760 + 20 ends at 32767. Rect lists its sides as top, left,
// bottom, right, and the braces follow that order, although TbRectSet takes left first. An empty
// inset or intersection comes out as the zero rectangle.
int16_t Clamp16(int32_t value) { return int16_t(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX)); }

constexpr Rect kEmpty{0, 0, 0, 0};

}  // namespace

void TbRectSet(Rect* rect, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  if (rect != nullptr) *rect = Rect{top, left, bottom, right};
}

void TbRectOffset(Rect* rect, int16_t dh, int16_t dv) {
  if (rect == nullptr) return;
  *rect = Rect{Clamp16(rect->top + dv), Clamp16(rect->left + dh), Clamp16(rect->bottom + dv), Clamp16(rect->right + dh)};
}

void TbRectInset(Rect* rect, int16_t dh, int16_t dv) {
  if (rect == nullptr) return;
  // Positive amounts shrink and negative ones grow. Insetting a width of 10 by 5 makes the sides
  // meet, which counts as empty.
  const Rect inset{Clamp16(rect->top + dv), Clamp16(rect->left + dh), Clamp16(rect->bottom - dv),
                   Clamp16(rect->right - dh)};
  *rect = TbRectIsEmpty(&inset) ? kEmpty : inset;
}

bool TbRectIsEmpty(const Rect* rect) { return rect == nullptr || rect->bottom <= rect->top || rect->right <= rect->left; }

bool TbRectIntersect(const Rect* a, const Rect* b, Rect* out) {
  // Built apart from the output, so out may be the same rectangle as a or b.
  const Rect common{std::max(a->top, b->top), std::max(a->left, b->left), std::min(a->bottom, b->bottom),
                    std::min(a->right, b->right)};
  const bool any = !TbRectIsEmpty(&common);
  *out = any ? common : kEmpty;
  return any;
}

void TbRectUnion(const Rect* a, const Rect* b, Rect* out) {
  // An empty rectangle is left out, as its zero corner would otherwise stretch the union to 0,0.
  if (TbRectIsEmpty(a)) {
    *out = *b;
  } else if (TbRectIsEmpty(b)) {
    *out = *a;
  } else {
    *out = Rect{std::min(a->top, b->top), std::min(a->left, b->left), std::max(a->bottom, b->bottom),
                std::max(a->right, b->right)};
  }
}

// Left and top belong to the rectangle, right and bottom do not: 0 to 10 holds 9 but not 10, so
// adjoining rectangles share no point.
bool TbPointInRect(Point point, const Rect* rect) {
  return rect != nullptr && point.h >= rect->left && point.h < rect->right && point.v >= rect->top &&
         point.v < rect->bottom;
}

// Compares sides only, so two empty rectangles with different sides are unequal.
bool TbRectEqual(const Rect* a, const Rect* b) {
  return a->top == b->top && a->left == b->left && a->bottom == b->bottom && a->right == b->right;
}
