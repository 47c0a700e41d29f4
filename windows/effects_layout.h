// Where everything of the Effects window lies: the header band, the
// power switch and the wet/dry lock, the Send, Dry and Wet faders left of
// the rack, and per plug-in row its bypass button, name, preset and editor
// buttons, page buttons and the grid of parameter knobs. Only geometry:
// the painting and the presses (effects_window.cpp) both ask here, so
// that a press always lands on what was drawn. The window draws in
// two looks: the retro look of lines, text and small marks, whose rows
// show the knobs of their parameters page by page, and the rack look of
// framed units, whose rows show only the plug-in's controls.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct PluginInstance;

// The style's measures of the window: the width of a fader column and the
// travel of a fader's knob (the mixer's fader travel).
constexpr int16_t kEfxColumnWidth = 35;
constexpr int16_t kEfxFaderTravel = 94;
constexpr int16_t kEfxFaderKnobHeight = 8;
constexpr int16_t kEfxHeaderHeight = 14;
constexpr int16_t kEfxRowsTop = 33;
// The look: the retro look (set, the default) or the rack look. The
// window's menu turns it over; every measure below that differs between
// the looks reads it.
extern bool RetroEfxEditor;
// The rows' top: the rack look leaves room for the rack's upper frame.
constexpr int16_t kEfxRackFrameTop = 22;
int16_t EfxRowsTop();
// The rack's left edge: the three fader columns and a margin.
constexpr int16_t kEfxRackLeft = 3 * kEfxColumnWidth + 15;
// One parameter cell; at most this many cells on a line of a row.
constexpr int16_t kEfxParameterCellWidth = 55;
constexpr int32_t kEfxMaxParameterColumns = 12;
// A row without a knob grid (in the retro look and in the rack look, one
// rack unit), and the grid's first line and further lines.
constexpr int16_t kEfxBareRowHeight = 64;
constexpr int16_t kEfxRackUnitHeight = 82;
constexpr int16_t kEfxRackUnitWidth = 492;
constexpr int16_t kEfxFirstGridRowHeight = 86;
constexpr int16_t kEfxGridTop = 23;
constexpr int16_t kEfxGridLineHeight = 64;
// The window's width for a rack, and the room under the last row (the
// rack look's lower frame is the taller).
constexpr int16_t kEfxWindowWidth = 3 * kEfxColumnWidth + 567;
constexpr int16_t kEfxBottomMargin = 15;
constexpr int16_t kEfxRackBottomMargin = 37;
// The rack look shows this many knob columns on a line.
constexpr int32_t kEfxRackLookColumns = 8;

// The faders, left to right, with their maxima.
enum EfxFader : int32_t { kEfxFaderSend = 0, kEfxFaderDry = 1, kEfxFaderWet = 2, kEfxFaderCount = 3 };
constexpr float kEfxSendMaximum = 1.0f / 32768.0f;
constexpr float kEfxDryMaximum = 256.0f;
constexpr float kEfxWetMaximum = 32768.0f;
float EfxFaderMaximum(int32_t fader);

// Heights: row n of the chain (a row without parameters, or past the
// chain's end, is bare: 64 pixels in the retro look, a rack unit in the
// other; a grid of twelve knobs a line adds 86 for its first line and the
// bare height for each further one) and the top of row n (rows 0..n-1
// above it).
int16_t RackRowHeight(PluginInstance* chain, int32_t n);
int16_t RackRowTop(PluginInstance* chain, int32_t n);
// Knob columns on one line of a row: in the retro look as many as a
// window of that width holds (at most twelve), in the rack look eight.
int32_t ParameterColumnsPerRow(int16_t windowWidth);
// The lines a row's grid has: at least one, then one per twelve
// parameters.
int32_t ParameterLines(const PluginInstance* instance);
// The window's size for the rack (FitEfxWindowToRack uses it).
void EfxWindowSizeForRack(PluginInstance* chain, int16_t* width, int16_t* height);

// The fixed controls.
Rect EfxPowerRect();
Rect EfxLockRect();
// The track of fader f and its knob at a value.
Rect EfxFaderRect(int32_t fader);
Rect EfxFaderKnobRect(int32_t fader, float value);

// The routing row, in the band between the header and the rows: one cell
// per output pin of a track's rack, as many as the window's width holds;
// the cell's right end is the pin's mono/stereo selector. A cell is 50
// pixels wide, or in the flat style the cells share the window's width
// less 200 pixels (never narrower than a selector and a text's first
// pixels).
constexpr int16_t kEfxRoutingLeft = kEfxRackLeft + 60;
constexpr int16_t kEfxRoutingCellWidth = 50;
constexpr int16_t kEfxRoutingSelectorWidth = 12;
int16_t EfxRoutingCellWidth(int32_t cells, int16_t windowWidth);
int32_t EfxRoutingCellsShown(int32_t cells, int16_t windowWidth);
Rect EfxRoutingCellRect(int32_t pin, int16_t cellWidth = kEfxRoutingCellWidth);
Rect EfxRoutingSelectorRect(int32_t pin, int16_t cellWidth = kEfxRoutingCellWidth);

// The parts of a row whose top is rowTop.
Rect RackBypassRect(int16_t rowTop);
Rect RackNameRect(int16_t rowTop);
Rect RackPresetRect(int16_t rowTop);
Rect RackEditorRect(int16_t rowTop);
// The rack look's own parts: the clear button under the editor button and
// the counts of audio inputs and outputs.
Rect RackClearRect(int16_t rowTop);
// The MIDI mark of a plug-in that takes MIDI: after the editor button in
// the retro look, under the bypass button in the rack look (where a press
// opens the plug-in's MIDI filter and options).
Rect RackMidiMarkRect(int16_t rowTop);
Rect RackInputCountRect(int16_t rowTop);
Rect RackOutputCountRect(int16_t rowTop);
// The rack look's frame around row n (or the empty unit past the last).
Rect RackUnitRect(PluginInstance* chain, int32_t n);
Rect RackPreviousPageRect(int16_t rowTop);
Rect RackNextPageRect(int16_t rowTop, int32_t columns);
// Cell `shown` (0 = the page's first parameter) of a row's grid, its knob
// and the band of its value text under the knob.
Rect RackParameterCell(int16_t rowTop, int32_t columns, int32_t shown);
Rect RackParameterKnob(const Rect& cell);
Rect RackParameterValueBand(const Rect& cell);

// What a press in the window hits.
enum class EfxPart : uint8_t {
  kNothing,
  kHeader,
  kPower,
  kLock,
  kFader,           // index: the fader
  kBypass,          // row: the plug-in
  kName,
  kPreset,
  kEditor,
  kClear,
  kMidiMark,
  kInputCount,
  kOutputCount,
  kPreviousPage,
  kNextPage,
  kParameter,       // index: the parameter
  kParameterValue,  // index: the parameter, its value text
  kBelowRows,
  kRoutingCell,      // index: the pin
  kRoutingSelector,  // index: the pin, its mono/stereo selector
};
struct EfxHit {
  EfxPart part = EfxPart::kNothing;
  int32_t row = -1;
  int32_t index = -1;
};
// The routing cell (or its selector) under a window-local point, for a
// row of that many cells; kNothing off the row.
EfxHit HitEfxRoutingRow(Point point, int32_t cells, int16_t windowWidth);
// The part under a window-local point, for a rack shown in a window of
// that width (each row's page starts at its firstShownParameter). Knobs
// and page buttons are pressed in the retro look only, the clear button
// and the MIDI mark and the counts of inputs and outputs in the rack look
// only.
EfxHit HitEffectsWindow(PluginInstance* chain, Point point, int16_t windowWidth);
