/*
 * Draws the keys and the pitch grid from the same row geometry, so key edges and grid bands meet.
 * Both keyboards go through DrawKeys, which gets its rectangles from ForEachKey, while the grid
 * walks down octave by octave and clips its bands and lines to the lane itself. Each drawing path
 * saves the drawing state before resetting the pen and restores it at the end.
 */
#include "editors/pitch_keyboard.h"

#include <algorithm>

#include "editors/pitch_grid.h"
#include "editors/scheme_drawing.h"
#include "model/menu_switches.h"
#include "platform/draw/port.h"
#include "platform/draw/shapes.h"
#include "ui/drawing_state.h"
#include "ui/layout_sizes.h"

namespace {

// The octave line of the pitch grid lies at the top of each B's row.
constexpr int16_t kPitchClassB = 11, kPitchClassE = 4;

// Keys from topKey down while a key starts above the bottom; fn(pitch, key).
template <typename Fn>
void ForEachKey(const Rect& strip, int32_t axisTop, int16_t topKey, Fn fn) {
  for (int16_t pitch = std::min(topKey, kTopPitchRow); pitch >= 0; --pitch) {
    const Rect key = PitchKeyRect(strip, axisTop, pitch);
    if (key.top >= strip.bottom) break;
    // The top key may lie wholly above the strip, so it is skipped rather than ending the walk.
    if (key.bottom <= strip.top) continue;
    fn(pitch, key);
  }
}

// Works on its own copy, so the caller's key keeps its true row height. A key from 3 to 6 is
// framed to 7, which puts its last line on row 6, where the key below begins.
void FrameKey(Rect key) {
  ++key.bottom;
  TbRectFrame(&key);
}

// White keys get only a frame, so their inside shows whatever the caller left there. Black keys
// are filled with the background colour when erased or the foreground colour when painted; the
// frame colour is therefore set again for every key.
void DrawKeys(const Rect& strip, int32_t axisTop, int16_t topKey, int16_t blackEntry, int16_t frameEntry,
              bool eraseBlack) {
  ForEachKey(strip, axisTop, topKey, [&](int16_t pitch, const Rect& key) {
    if (IsBlackKey(pitch)) {
      SetSchemeBackColor(blackEntry);
      if (eraseBlack) {
        TbRectErase(&key);
      } else {
        SetSchemeForeColor(blackEntry);
        TbRectPaint(&key);
      }
    }
    SetSchemeForeColor(frameEntry);
    FrameKey(key);
  });
}

// Clips in 32 bits before narrowing; a band wholly outside the lane ends up with top at or past
// bottom and draws nothing.
void FillBand(const Rect& lane, int32_t top, int32_t bottom) {
  const Rect band{int16_t(std::max<int32_t>(top, lane.top)), lane.left,
                  int16_t(std::min<int32_t>(bottom, lane.bottom)), lane.right};
  if (band.top < band.bottom) TbRectPaint(&band);
}

void OctaveLine(const Rect& lane, int32_t y) {
  if (y < lane.top || y >= lane.bottom) return;
  TbPenMoveTo(lane.left, int16_t(y));
  TbPenLineTo(int16_t(lane.right - 1), int16_t(y));
}

}  // namespace

Rect PitchKeyRect(const Rect& strip, int32_t axisTop, int16_t pitch) {
  const int32_t top = PitchToY(axisTop, pitch);
  return Rect{int16_t(top), strip.left, int16_t(top + PitchKeyHeight(pitch)), strip.right};
}

void DrawRowHeaderKeys(const Rect& strip, int32_t axisTop, int16_t topKey) {
  DrawingState saved;
  SaveDrawingState(&saved);
  TbPenReset();
  SetSchemeBackColor(kHeaderWhiteKeyEntry);
  TbRectErase(&strip);
  DrawKeys(strip, axisTop, topKey, kHeaderBlackKeyEntry, kHeaderKeyFrameEntry, true);
  RestoreDrawingState(&saved);
}

void DrawPitchKeyboardAndGrid(const Rect& area, int32_t axisTop, int16_t topKey, bool keyboard) {
  // The grid function saves and restores the drawing state itself, so this path leaves before
  // doing so.
  if (!keyboard) {
    DrawPitchGridLines(area, axisTop, topKey);
    return;
  }
  DrawingState saved;
  SaveDrawingState(&saved);
  TbPenReset();
  DrawKeys(area, axisTop, topKey, kStripBlackKeyEntry, kStripKeyFrameEntry, false);
  RestoreDrawingState(&saved);
}

void DrawPitchGridLines(const Rect& lane, int32_t axisTop, int16_t topKey) {
  const uint8_t kind = gSettingsBlock[kSettingGridKind];
  if (kind != kPitchGridOctaves && kind != kPitchGridOctaveBands && kind != kPitchGridShaded) return;
  DrawingState saved;
  SaveDrawingState(&saved);
  TbPenReset();
  // From the highest B at or above the lane's top key, one octave at a time.
  const int16_t firstB = int16_t(std::min<int32_t>(
      kTopPitchRow, (topKey / kPitchClasses) * kPitchClasses + kPitchClassB));
  // A top key of 100 starts at B 107 (8 * 12 + 11). The start may lie above the lane, which the
  // test on octaveBottom and the clipping in FillBand and OctaveLine handle.
  for (int16_t b = firstB; b >= 0; b = int16_t(b - kPitchClasses)) {
    const int32_t octaveTop = PitchToY(axisTop, b);
    if (octaveTop >= lane.bottom) break;
    // Exact despite the rounded rows, since twelve rows always span one whole octave height.
    const int32_t octaveBottom = octaveTop + gOctaveHeight;
    if (octaveBottom <= lane.top) continue;
    switch (kind) {
      case kPitchGridOctaves:
        SetSchemeForeColor(kPitchGridEntry1);
        for (int16_t pitch = b; pitch > b - kPitchClasses && pitch >= 0; --pitch)
          if (IsBlackKey(pitch)) FillBand(lane, PitchToY(axisTop, pitch), PitchToY(axisTop, pitch) + PitchKeyHeight(pitch));
        SetSchemeForeColor(kPitchGridEntry2);
        OctaveLine(lane, octaveTop);
        break;
      case kPitchGridOctaveBands:
        // The octave number's parity is tied to the pitch, not to the screen, so the tint stays
        // with its octave while scrolling: B 107 gives 8 and is tinted, B 119 gives 9 and is not.
        if ((b / kPitchClasses) % 2 == 0) {
          SetSchemeForeColor(kPitchGridEntry1);
          FillBand(lane, octaveTop, octaveBottom);
        }
        // The line follows the fill because it lies on the band's first pixel row and would
        // otherwise be covered.
        SetSchemeForeColor((b / kPitchClasses) % 2 == 0 ? kPitchGridEntry2 : kPitchGridEntry3);
        OctaveLine(lane, octaveTop);
        break;
      // Only kPitchGridShaded gets here, as other kinds returned at the top. It fills C, D, F, G
      // and A and draws no octave line.
      default:
        SetSchemeForeColor(kPitchGridEntry1);
        for (int16_t pitch = b; pitch > b - kPitchClasses && pitch >= 0; --pitch) {
          const int16_t pitchClass = int16_t(pitch % kPitchClasses);
          // E and B, the white keys no black key follows, stay open.
          if (IsBlackKey(pitch) || pitchClass == kPitchClassE || pitchClass == kPitchClassB) continue;
          FillBand(lane, PitchToY(axisTop, pitch), PitchToY(axisTop, pitch) + PitchKeyHeight(pitch));
        }
        break;
    }
  }
  RestoreDrawingState(&saved);
}
