// The frame of parts the document windows share: a content area, a
// vertical bar at the right, a horizontal bar along the bottom, a size box
// and, in the Tracks window, zoom buttons beside the bars. Placing them for
// a window's size, the scroll ranges set from the content, the rows that fit
// and the Tracks and Sections windows sized to whole rows. User-interface
// thread only.
#pragma once
#include <cstdint>

#include "core/pascal_strings.h"
#include "model/section.h"
#include "ui/window_records.h"

// The zoom buttons of the Tracks window: "-" and "+" of the row height
// beside the vertical bar, "-" and "+" of the time zoom beside the
// horizontal bar.
constexpr int16_t kFirstTracksZoomButton = 708, kTracksZoomButtonCount = 4;
// The rows the Tracks window shows at most (track numbers 0 to 31).
constexpr int16_t kTracksMostRows = kMaxTracksPerSection;

// What the panes need of the Tracks window's own view, which the windows
// own. Filled at start-up; until then the defaults answer
// (ui/standin_windows.cpp).
struct TracksPaneHooks {
  // The number of whole bars the bars area shows (at least 1).
  int32_t (*VisibleTrackBars)();
  // The row rectangle and the view recomputed after a size change.
  void (*RecomputeTracksView)();
  // Fills gScratchRect as a cell frame of scheme entry n (classic style).
  void (*DrawCellFrame)(int16_t entry, int16_t flags);
  // Steps the bars area's zoom level (ticks per pixel 1 << level) by one,
  // within 1..10; false when the step would leave that range.
  bool (*StepTracksZoom)(int16_t step);
};
extern TracksPaneHooks gTracksPane;

// What the panes need of the Mixer's own strip measures, which the
// windows own. Filled at start-up; until then the default answers
// (ui/standin_windows.cpp).
struct MixerPaneHooks {
  // The main strips whose columns fit in a window this wide beside the
  // label column, the busses and the master.
  int32_t (*MainStripsInWidth)(int16_t width);
};
extern MixerPaneHooks gMixerPane;

// The Mixer's main outputs by what they play through: shown ones (not
// hidden by the View list, with a column) and all, of those on an audio
// driver, of plug-in instruments and of the others (MIDI).
struct MixerStripCounts {
  int32_t shown;
  int32_t audioShown, audio;
  int32_t synthShown, synth;
  int32_t midiShown, midi;
};
// The counts into `out` (may be null); the result is the shown strips.
int32_t CountMixerStrips(MixerStripCounts* out);
// The main strips a content rectangle shows (at most the shown strips),
// and those the Mixer's window shows now.
int32_t VisibleMixerStrips(const Rect& rect);
int32_t VisibleMixerChannels();
// The Mixer's horizontal bar: a page of the visible strips, ranging over
// the shown strips beyond them. A current output index past the table goes
// back to 0.
void UpdateMixerScrollBar();

// Fits the Mixer's height to its columns and scroll bar; only its width is
// kept.
void FitMixerWindowHeight();

// The size boxes and zoom buttons of the main windows, made when missing
// and shown or custom-drawn as the style asks.
void LayoutWindowControls();
// Places the window's scroll bars, zoom buttons and lane bars for its size.
void UpdateScrollRanges(WindowRecord* record);
// Lays the window out for its size, as its kind does.
void LayoutWindowByKind(WindowRecord* record);
// The raised style's pane-header items spread over the editor's width:
// the name and the first three columns share the width between the items
// at the left and those anchored to the right edge (negative positions)
// less 3 pixels, a quarter each then a pixel at a time, none below 5
// pixels; what lies right of a grown item moves with it. An anchored last
// item without a width gets the scroll bar's first.
void StretchLaneHeaderItems();
// Sets the window's scroll ranges from its content, as its kind does, and
// asks for its content to be redrawn.
void UpdateScrollBarsByKind(WindowRecord* record);
// Sizes the window's content to width x height (the Tracks and Sections
// windows to whole rows) and, when the size changed or force is set, places
// its parts and lays it out again.
void ResizeAndLayout(WindowRecord* record, int16_t width, int16_t height, bool force);

// The Graphic Editor's height with every lane at full height, at most the
// screen's bottom.
int16_t GraphicEditorFullHeight();

// The current section keeps where the Graphic Editor and the Tracks window
// are: a section made current again puts them back there.
void SaveGraphicEditorRect();
void SaveTracksWindowRect();

// The Tracks window's rows: how many whole rows fit (0 while the window is
// hidden), the row after the last one shown (at most 32), and the bars'
// values: the first row shown and the first bar shown.
int16_t CountVisibleTrackRows();
int16_t GetTrackRowsEnd();
int32_t GetTracksVScrollValue();
int32_t GetTracksHScrollValue();
// The vertical bar ranges over the rows that do not fit; the horizontal
// bar's page is the bars shown.
void UpdateTrackScrollBars();
// The strip left of the Tracks window's horizontal bar, under the list.
void DrawTracksScrollCorner();

// Whole list rows below header pixels in the current port's content.
int16_t VisibleListRows(int16_t header);
// The Sections window's rows shown (at most the sections, at most 8) and
// its bar ranged over the rest.
int16_t VisibleSectionRows();
constexpr int32_t kMostSections = 8;
// What a new section beyond them shows.
constexpr auto kSectionLimitText =
    PStringLiteral("This document already contains the maximum number of sections supported.");
// The Sections window's rows: the section array's slots, empty ones
// included (a click there makes a section), at most 8.
int32_t SectionRowsInArray();
void UpdateSectionsScrollBar();
