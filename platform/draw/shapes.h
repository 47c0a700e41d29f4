// Shapes and lines drawn in the current port, in its local coordinates.
// Frame outlines the shape inside its bounds with the pen (size, pattern,
// mode); paint fills it with the pen pattern and mode; erase fills it with
// the background pattern (set bits in the foreground colour, clear bits in
// the background colour); invert flips the colour of its pixels; fill
// copies the given pattern into it. Nothing is drawn without a current
// port; while a region is being recorded, frames and lines are recorded
// instead of drawn.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/draw/region.h"
#include "platform/types.h"

void TbRectFrame(const Rect* rect);
void TbRectPaint(const Rect* rect);
void TbRectErase(const Rect* rect);
void TbRectInvert(const Rect* rect);
void TbRectFill(const Rect* rect, const TbPattern* pattern);

// Corners are quarters of an oval cornerWidth across and cornerHeight high.
void TbRoundRectFrame(const Rect* rect, int16_t cornerWidth, int16_t cornerHeight);
void TbRoundRectPaint(const Rect* rect, int16_t cornerWidth, int16_t cornerHeight);
void TbRoundRectErase(const Rect* rect, int16_t cornerWidth, int16_t cornerHeight);
void TbRoundRectInvert(const Rect* rect, int16_t cornerWidth, int16_t cornerHeight);
void TbRoundRectFill(const Rect* rect, int16_t cornerWidth, int16_t cornerHeight, const TbPattern* pattern);

void TbOvalFrame(const Rect* rect);
void TbOvalPaint(const Rect* rect);
void TbOvalErase(const Rect* rect);
void TbOvalInvert(const Rect* rect);
void TbOvalFill(const Rect* rect, const TbPattern* pattern);

// Angles in degrees: 0 points up, positive turns clockwise, 45 points at
// the rectangle's top-right corner. Framing draws the curve alone; the
// other calls act on the wedge.
void TbArcFrame(const Rect* rect, int16_t startAngle, int16_t arcAngle);
void TbArcPaint(const Rect* rect, int16_t startAngle, int16_t arcAngle);
void TbArcErase(const Rect* rect, int16_t startAngle, int16_t arcAngle);
void TbArcInvert(const Rect* rect, int16_t startAngle, int16_t arcAngle);
void TbArcFill(const Rect* rect, int16_t startAngle, int16_t arcAngle, const TbPattern* pattern);

// A polygon is its corner points in order, closed back to the first;
// framing draws the pen along each side.
void TbPolygonFrame(const Point* points, int32_t count);
void TbPolygonPaint(const Point* points, int32_t count);
void TbPolygonErase(const Point* points, int32_t count);
void TbPolygonInvert(const Point* points, int32_t count);
void TbPolygonFill(const Point* points, int32_t count, const TbPattern* pattern);

void TbRegionFrame(const TbRegion* region);
void TbRegionPaint(const TbRegion* region);
void TbRegionErase(const TbRegion* region);
void TbRegionInvert(const TbRegion* region);
void TbRegionFill(const TbRegion* region, const TbPattern* pattern);

// Draws with the pen from its location to the point, which becomes the
// pen's location.
void TbPenLineTo(int16_t h, int16_t v);
void TbPenLineBy(int16_t dh, int16_t dv);

// Between these two calls the frames of rectangles, round rectangles, ovals
// and regions and the lines the pen draws in the current port are recorded
// instead of drawn; each closed outline encloses an area (a line path is
// closed back to where it started) and the region holds the pixels enclosed
// an odd number of times. A second begin while recording restarts.
void TbRegionRecordBegin();
void TbRegionRecordEnd(TbRegion* region);
