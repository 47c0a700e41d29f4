// Where everything of the Mixer window lies: the label column at the left,
// one strip per main output from the horizontal scroll value on, then
// (after one empty column and the aux gap) the aux busses and the master,
// always shown. Inside a strip the cells stack from the top: port, MIDI
// channel, bank, program, pan value, pan knob, volume value, mute and solo
// side by side, the fader with its meter beside it, the clip light and the
// name. Only geometry: the painting and the presses both ask here, so that
// a press always lands on what was drawn.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "ui/window_size_limits.h"

// The style's measures of a strip: its width, the travel of the fader's
// knob in pixels, the knob's size and its x inside the strip.
constexpr int16_t kMixerStripWidth = 35;
constexpr int16_t kMixerFaderTravel = 94;
constexpr int16_t kMixerFaderKnobWidth = 23;
constexpr int16_t kMixerFaderKnobHeight = 11;
constexpr int16_t kMixerFaderLeft = 7;
// The highest level and pan a strip shows.
constexpr int32_t kMixerTopValue = 127;
// The label column left of the strips and the band between the main
// strips and the busses (the strips' top is the window layer's).
constexpr int16_t kMixerLabelColumnWidth = 40;
constexpr int16_t kMixerAuxGap = 6;
// Strips a window shows besides the busses: one main strip at least, the
// empty column before the busses and the master.
constexpr int32_t kMixerStripsBesideBusses = 3;
// Whether the mixer is drawn in the flat style (the scheme's drawing
// flags), else the classic one. The flat style leaves no empty column
// before the busses, draws the pan as a bar and the lights as tabs.
bool MixerFlatStyle();
// The empty columns before the busses: one in the classic style, none in
// the flat one.
int32_t MixerSeparatingColumns();
// One line of text in a strip; the name cell is two strips wide less two
// pixels, and odd columns put it one line lower so long names of
// neighbours do not overlap. In the flat style the name is one strip wide
// and two lines high instead.
constexpr int16_t kMixerCellHeight = 12;
constexpr int16_t kMixerNameWidth = 2 * kMixerStripWidth - 2;
// The window's height: the strips' cells and both name rows.
int16_t MixerContentHeight();

// A strip's cells, in the style's order.
enum MixerCell : int32_t {
  kMixerCellPort = 0,
  kMixerCellChannel = 1,
  kMixerCellBank = 2,
  kMixerCellProgram = 3,
  kMixerCellPanValue = 4,
  kMixerCellPanKnob = 6,
  kMixerCellVolumeValue = 7,
  kMixerCellMute = 8,
  kMixerCellSolo = 9,
  kMixerCellFader = 10,
  kMixerCellClipLight = 11,
  kMixerCellMeter = 12,
  // The master's title: the snapshot button, over the text lines a main
  // strip uses for its output.
  kMixerCellTitle = 13,
  kMixerCellName = 14,
  // The strip's number ("001", "A01") under its clip light.
  kMixerCellNumber = 15,
};

// What the window shows: the first main output shown and how many main
// strips fit.
struct MixerView {
  int32_t scroll = 0;
  int32_t visibleStrips = 0;
};

// The master's output index: the last record, after the busses.
int32_t MixerMasterIndex();
// The main strips that fit in a window of that width beside the busses
// and the master (at least one).
int32_t MixerVisibleStrips(int16_t windowWidth);
// The main output shown in column `column` (from the first, unscrolled),
// or -1.
int32_t MixerStripAtColumn(int32_t column);
// The window's narrowest width: every bus and the master beside one main
// strip, and never under the width of five strips; its widest: every main
// strip the View list leaves shown (never under the narrowest). Both leave a margin right of
// the master narrower than a strip.
int16_t MixerMinWidth();
int16_t MixerMaxWidth();
// The Mixer window's view now: its scroll value within the shown strips
// and the main strips its width holds (windows/mixer_window.cpp).
MixerView CurrentMixerView();
// The left edge of strip column `column`, past the aux gap for a bus.
int16_t MixerStripX(int32_t column, bool aux);
// The left edge of output `index`'s strip: a main output at its column
// among the shown ones from the scroll value, a bus or the master after the main strips shown
// and the empty separating column; the index is taken at most as the
// master's.
int16_t StripColumnX(const MixerView& view, int32_t index);
// Whether a main strip is shown and lies in the scrolled range; busses and
// the master always do.
bool IsMixerStripVisible(const MixerView& view, int32_t index);
// Cell `cell` of output `index`'s strip in window coordinates.
Rect SetMixerCellRect(const MixerView& view, int32_t index, MixerCell cell);
// The fader knob of output `index` at a level (0..127): at the bottom of
// the track for 0, at its top for 127.
Rect MixerFaderKnobRect(const MixerView& view, int32_t index, int32_t level);
// The output under window x, or -1: left of the strips, in the empty
// column, right of the master, or in a main column with no output.
int32_t HitTestMixerStrip(const MixerView& view, int16_t x);

// A rotary knob turned by the mouse: the degrees from its lower-left stop
// (0) clockwise through the top (135) to its lower-right stop (270) of the
// direction from the knob's centre to the mouse; the gap below the knob
// (315 degrees and on) reads as 0.
constexpr double kRotaryKnobSweep = 270.0;
double RotaryKnobDegrees(Point centre, Point mouse);

// A place of the song to show in its window: kind 4 is an output, shown as
// its strip in the Mixer.
constexpr int16_t kLocationOutput = 4;
struct SongLocation {
  int16_t kind;
  int16_t section;  // the section's number
  int32_t index;    // for an output, its index in the outputs table
};
void ShowLocation(const SongLocation& location);

// The bar's parts (kPartLineUp .. kPartPageDown): a strip left or right, a
// page of the visible strips less one; nothing past either end.
void HandleMixerScroll(int16_t part);
// Scrolls by n strips, kept within the bar's range; the bar keeps the
// value (the document's window layout saves it) and the window is drawn.
void ScrollMixerBy(int32_t n);
