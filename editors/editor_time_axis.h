// The graphic editor's time axis: its zoom level, the row zoom, and the
// conversions between times and x in the editor's window. Levels 0 and up
// count clocks at 2^-level pixels per clock; negative levels count audio
// sample frames at the settings' audio rate (the audio view). The scale
// itself, the origin and the view start live with the rest of the time view
// (model/time_ruler.h). User-interface thread only.
#pragma once
#include <cstdint>

constexpr int16_t kEditorLowestZoomLevel = -6;  // four pixels per sample frame
// Levels -5..-1 show 2^-(level + kSampleLevelOffset) pixels per frame.
constexpr int16_t kSampleLevelOffset = 5;
constexpr int16_t kEditorLowestRowZoom = -5, kEditorHighestRowZoom = 10;
// x results are kept within this range, so that far times stay far outside
// the window and still fit the drawing layer's 16-bit coordinates.
constexpr int32_t kEditorXLowest = -16385, kEditorXHighest = 16385;

extern int16_t gEditorZoomLevel;  // kEditorLowestZoomLevel..LargestEditorZoomLevel()
extern int16_t gEditorRowZoom;    // the row heights' step, -5..10
extern int16_t gEditorScrollX;    // the x offset of a drag in progress
extern int16_t gPlayCursorWidth;  // the play cursor's width in pixels at this zoom

// Whether the axis counts sample frames (the zoom level is negative).
bool EditorAxisCountsSamples();
// The clocks one pixel covers at the zoom, at least 1 (1 while the axis
// counts sample frames): the arrow keys' nudge by a pixel.
int32_t ClocksPerEditorPixel();
// The most zoomed-out level: 7, 8 or 9 at 24, 48 or 96 clocks per quarter
// note, else 12.
int16_t LargestEditorZoomLevel();
// The pixels one clock (or, in the sample axis, one frame) takes at a level.
double EditorScaleOfLevel(int16_t level);
// Sets the level and gEditorPixelsPerClock. With a scale above 0 the scale
// is kept as given (in the sample axis the level follows from it);
// otherwise the level gives it. A level beyond the limits is brought within
// them and the scale then follows the level. The play cursor width follows.
void SetEditorZoom(int16_t level, double scale);

// x of a tick when the tick viewStart is at the origin; in the sample axis
// through the tick's sample position (the view's start position is used).
int32_t ClocksToEditorX(int32_t tick, int32_t viewStart);
// x of a sample position at the settings' audio rate.
int32_t MsToEditorX(int64_t samplePosition);
// The sample position at a window x: the inverse of MsToEditorX (in the
// clock axis through the tick at x and the tempo map).
int64_t EditorXToMs(int32_t x);
// The tick at a window x, never below 1; with clamp an x left of the origin
// counts as the origin.
int32_t EditorXToClocks(int32_t x, bool clamp);
// What one step of the horizontal scroll bar's arrows moves the editor by,
// in its scroll unit: 2^(level + 10) frames in the sample axis from level
// -5 to -1, else one unit.
int32_t EditorLineScrollStep();
// The sample rate the sample axis counts at.
double EditorAxisSampleRate();
