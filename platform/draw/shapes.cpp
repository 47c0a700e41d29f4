// Every shape becomes its region of pixels first; one routine then frames,
// paints, erases, inverts or fills that region, and region recording takes
// the same regions as outlines.
#include "platform/draw/shapes.h"

#include <utility>
#include <vector>

#include "platform/draw/compose.h"
#include "platform/draw/outline.h"
#include "platform/draw/region_spans.h"

namespace {

enum class Verb { kFrame, kPaint, kErase, kInvert, kFill };

// The outlines recorded since TbRegionRecordBegin: closed shapes, and the
// line path being drawn (its first point is where the pen started).
struct Recording {
  bool active = false;
  std::vector<RegionSpan> enclosed;
  std::vector<Point> path;
};
// One recording serves the whole program, whichever port is current, so recordings cannot nest and
// the calls that share it must not run on several threads at once.
Recording gRecording;

// Combining with exclusive-or keeps the odd count: a second outline inside the first cuts a hole,
// and the same outline recorded twice cancels out.
void AddEnclosed(const std::vector<RegionSpan>& outline) {
  gRecording.enclosed = RegionCombine(gRecording.enclosed, outline, RegionOp::kXor);
}

// Also runs from TbRegionRecordEnd when no line was drawn, so OutlinePolygon gets a count of 0
// then. The path is emptied so that the next line starts afresh.
void ClosePath() {
  AddEnclosed(OutlinePolygon(gRecording.path.data(), int32_t(gRecording.path.size())));
  gRecording.path.clear();
}

// Turns the shape into spans on the port's surface, then picks the paint from the verb. The
// pattern argument is read for kFill alone, and a null one draws nothing.
void Draw(Verb verb, const std::vector<RegionSpan>& shape, const TbPattern* pattern) {
  TbPort* port = TbPortCurrentGet();
  if (port == nullptr) return;
  const std::vector<RegionSpan> spans = SpansOnSurface(*port, shape);
  if (spans.empty()) return;
  switch (verb) {
    case Verb::kFrame:
    case Verb::kPaint:
      PaintSpans(port, spans, Paint{port->penMode, port->penPattern, RgbOf(port->foreColor), RgbOf(port->backColor)});
      break;
    case Verb::kErase:
      PaintSpans(port, spans,
                 Paint{kTbModePatCopy, port->backPattern, RgbOf(port->foreColor), RgbOf(port->backColor)});
      break;
    case Verb::kInvert: InvertSpans(port, spans); break;
    case Verb::kFill:
      if (pattern != nullptr) {
        PaintSpans(port, spans, Paint{kTbModePatCopy, *pattern, RgbOf(port->foreColor), RgbOf(port->backColor)});
      }
      break;
  }
}

// The 1 by 1 fallback only keeps the outline code supplied with a size; without a port Draw
// returns before painting.
Point PenSize() {
  const TbPort* port = TbPortCurrentGet();
  return port != nullptr ? port->penSize : Point{1, 1};
}

// Draws a closed shape; a frame drawn while recording adds the shape's
// outline to the region instead.
void DrawClosed(Verb verb, const std::vector<RegionSpan>& filled, const TbPattern* pattern) {
  if (verb == Verb::kFrame) {
    // The whole filled shape is recorded, not the ring the pen would leave, as the region is to
    // hold the enclosed area.
    if (gRecording.active) {
      AddEnclosed(filled);
      return;
    }
    Draw(verb, OutlineFrame(filled, PenSize()), pattern);
    return;
  }
  Draw(verb, filled, pattern);
}

void DrawArc(Verb verb, const Rect* rect, int16_t startAngle, int16_t arcAngle, const TbPattern* pattern) {
  if (rect == nullptr) return;
  std::vector<RegionSpan> wedge = OutlineArc(*rect, startAngle, arcAngle);
  // The wedge cut by the frame of the whole oval leaves just the curved band, without the wedge's
  // straight sides.
  if (verb == Verb::kFrame) wedge = RegionCombine(wedge, OutlineFrame(OutlineOval(*rect), PenSize()), RegionOp::kIntersect);
  // Goes to Draw directly, not through DrawClosed, so arcs are drawn and never recorded.
  Draw(verb, wedge, pattern);
}

void DrawPolygon(Verb verb, const Point* points, int32_t count, const TbPattern* pattern) {
  if (points == nullptr || count <= 0) return;
  if (verb != Verb::kFrame) {
    Draw(verb, OutlinePolygon(points, count), pattern);
    return;
  }
  // The sides are joined before painting so that the pixels shared at corners are painted once,
  // which matters for a pen mode whose result depends on what is already there.
  std::vector<RegionSpan> sides;
  for (int32_t i = 0; i < count; ++i) {
    // The remainder closes the polygon: with 3 points, side 2 runs from point 2 back to point 0. A
    // single point gives a line from itself to itself.
    sides = RegionCombine(sides, OutlineLine(points[i], points[(i + 1) % count], PenSize()), RegionOp::kUnion);
  }
  Draw(verb, sides, pattern);
}

void DrawRegion(Verb verb, const TbRegion* region, const TbPattern* pattern) {
  // A null region draws and records nothing.
  if (region != nullptr) DrawClosed(verb, region->spans, pattern);
}

}  // namespace

// The null test comes before the rectangle is dereferenced; the round rectangle and oval calls
// below take the same route through DrawClosed.
void TbRectFrame(const Rect* rect) {
  if (rect != nullptr) DrawClosed(Verb::kFrame, OutlineRect(*rect), nullptr);
}
void TbRectPaint(const Rect* rect) {
  if (rect != nullptr) DrawClosed(Verb::kPaint, OutlineRect(*rect), nullptr);
}
void TbRectErase(const Rect* rect) {
  if (rect != nullptr) DrawClosed(Verb::kErase, OutlineRect(*rect), nullptr);
}
void TbRectInvert(const Rect* rect) {
  if (rect != nullptr) DrawClosed(Verb::kInvert, OutlineRect(*rect), nullptr);
}
void TbRectFill(const Rect* rect, const TbPattern* pattern) {
  if (rect != nullptr) DrawClosed(Verb::kFill, OutlineRect(*rect), pattern);
}

void TbRoundRectFrame(const Rect* rect, int16_t cornerWidth, int16_t cornerHeight) {
  if (rect != nullptr) DrawClosed(Verb::kFrame, OutlineRoundRect(*rect, cornerWidth, cornerHeight), nullptr);
}
void TbRoundRectPaint(const Rect* rect, int16_t cornerWidth, int16_t cornerHeight) {
  if (rect != nullptr) DrawClosed(Verb::kPaint, OutlineRoundRect(*rect, cornerWidth, cornerHeight), nullptr);
}
void TbRoundRectErase(const Rect* rect, int16_t cornerWidth, int16_t cornerHeight) {
  if (rect != nullptr) DrawClosed(Verb::kErase, OutlineRoundRect(*rect, cornerWidth, cornerHeight), nullptr);
}
void TbRoundRectInvert(const Rect* rect, int16_t cornerWidth, int16_t cornerHeight) {
  if (rect != nullptr) DrawClosed(Verb::kInvert, OutlineRoundRect(*rect, cornerWidth, cornerHeight), nullptr);
}
void TbRoundRectFill(const Rect* rect, int16_t cornerWidth, int16_t cornerHeight, const TbPattern* pattern) {
  if (rect != nullptr) DrawClosed(Verb::kFill, OutlineRoundRect(*rect, cornerWidth, cornerHeight), pattern);
}

void TbOvalFrame(const Rect* rect) {
  if (rect != nullptr) DrawClosed(Verb::kFrame, OutlineOval(*rect), nullptr);
}
void TbOvalPaint(const Rect* rect) {
  if (rect != nullptr) DrawClosed(Verb::kPaint, OutlineOval(*rect), nullptr);
}
void TbOvalErase(const Rect* rect) {
  if (rect != nullptr) DrawClosed(Verb::kErase, OutlineOval(*rect), nullptr);
}
void TbOvalInvert(const Rect* rect) {
  if (rect != nullptr) DrawClosed(Verb::kInvert, OutlineOval(*rect), nullptr);
}
void TbOvalFill(const Rect* rect, const TbPattern* pattern) {
  if (rect != nullptr) DrawClosed(Verb::kFill, OutlineOval(*rect), pattern);
}

void TbArcFrame(const Rect* rect, int16_t startAngle, int16_t arcAngle) {
  DrawArc(Verb::kFrame, rect, startAngle, arcAngle, nullptr);
}
void TbArcPaint(const Rect* rect, int16_t startAngle, int16_t arcAngle) {
  DrawArc(Verb::kPaint, rect, startAngle, arcAngle, nullptr);
}
void TbArcErase(const Rect* rect, int16_t startAngle, int16_t arcAngle) {
  DrawArc(Verb::kErase, rect, startAngle, arcAngle, nullptr);
}
void TbArcInvert(const Rect* rect, int16_t startAngle, int16_t arcAngle) {
  DrawArc(Verb::kInvert, rect, startAngle, arcAngle, nullptr);
}
void TbArcFill(const Rect* rect, int16_t startAngle, int16_t arcAngle, const TbPattern* pattern) {
  DrawArc(Verb::kFill, rect, startAngle, arcAngle, pattern);
}

void TbPolygonFrame(const Point* points, int32_t count) { DrawPolygon(Verb::kFrame, points, count, nullptr); }
void TbPolygonPaint(const Point* points, int32_t count) { DrawPolygon(Verb::kPaint, points, count, nullptr); }
void TbPolygonErase(const Point* points, int32_t count) { DrawPolygon(Verb::kErase, points, count, nullptr); }
void TbPolygonInvert(const Point* points, int32_t count) { DrawPolygon(Verb::kInvert, points, count, nullptr); }
void TbPolygonFill(const Point* points, int32_t count, const TbPattern* pattern) {
  DrawPolygon(Verb::kFill, points, count, pattern);
}

void TbRegionFrame(const TbRegion* region) { DrawRegion(Verb::kFrame, region, nullptr); }
void TbRegionPaint(const TbRegion* region) { DrawRegion(Verb::kPaint, region, nullptr); }
void TbRegionErase(const TbRegion* region) { DrawRegion(Verb::kErase, region, nullptr); }
void TbRegionInvert(const TbRegion* region) { DrawRegion(Verb::kInvert, region, nullptr); }
void TbRegionFill(const TbRegion* region, const TbPattern* pattern) { DrawRegion(Verb::kFill, region, pattern); }

// The current port is needed even while recording, since the pen's location lives there.
void TbPenLineTo(int16_t h, int16_t v) {
  TbPort* port = TbPortCurrentGet();
  if (port == nullptr) return;
  // Point takes v before h, the reverse of this call's parameters. The start must be saved before
  // the next line overwrites it.
  const Point from = port->penLocation, to{v, h};
  port->penLocation = to;
  if (!gRecording.active) {
    // A one-pixel pen through a rectangular clip goes straight to its
    // pixels: the same pixels, without region work.
    RegionSpan clip;
    if (port->penSize.h == 1 && port->penSize.v == 1 && RectangularClipOnSurface(*port, &clip)) {
      // These spans are already in the surface's terms, so they go to PaintSpans without the
      // conversion Draw would make.
      const std::vector<RegionSpan> spans = ThinLineOnSurface(*port, clip, from, to, false);
      if (!spans.empty())
        PaintSpans(port, spans, Paint{port->penMode, port->penPattern, RgbOf(port->foreColor), RgbOf(port->backColor)});
      return;
    }
    Draw(Verb::kPaint, OutlineLine(from, to, port->penSize), nullptr);
    return;
  }
  // A line that does not start where the last one ended begins a new path.
  if (!gRecording.path.empty() &&
      (gRecording.path.back().h != from.h || gRecording.path.back().v != from.v)) {
    ClosePath();
  }
  // A path keeps one point more than it has lines: 0,0 to 10,0 to 10,10 gives three, and ClosePath
  // turns them into a triangle.
  if (gRecording.path.empty()) gRecording.path.push_back(from);
  gRecording.path.push_back(to);
}

// Adds the offsets to the pen's present location and leaves drawing, recording and moving the pen
// to TbPenLineTo.
void TbPenLineBy(int16_t dh, int16_t dv) {
  const TbPort* port = TbPortCurrentGet();
  if (port != nullptr) TbPenLineTo(int16_t(port->penLocation.h + dh), int16_t(port->penLocation.v + dv));
}

void TbRegionRecordBegin() {
  gRecording = Recording{};
  gRecording.active = true;
}

void TbRegionRecordEnd(TbRegion* region) {
  // Without a begin the region is left as it was.
  if (!gRecording.active) return;
  // The last path must be folded in before enclosed is handed over; otherwise the lines drawn
  // since the previous break would be lost.
  ClosePath();
  // Replaces what the region held; a null region just discards the recording.
  if (region != nullptr) region->spans = std::move(gRecording.enclosed);
  // Also sets active back to false, so frames and lines draw again.
  gRecording = Recording{};
}
