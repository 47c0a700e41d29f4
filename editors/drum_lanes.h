// Painting a drum pane of the graphic editor: the rows of the track's drum
// set in the header column (mute and solo cells, the drum's name), a line
// under every row, and the track's notes as strikes on their drum's row,
// coloured by velocity step (Drum Strikes and Drum Polyrhythms), or as bars
// of the beat's length whose height or colour tells the velocity (Drum
// Bars). User-interface thread only.
#pragma once
#include <cstdint>

#include "editors/drum_rows.h"
#include "model/section.h"
#include "model/track_event.h"
#include "platform/draw/port.h"
#include "platform/types.h"

// The beat length of the meter in force at the tick: the span of a Drum
// Bars strike there.
int32_t GetDrumBarsStep(int32_t tick);
// The colour of a velocity step, loudest first.
TbRGBColor StrikeColorOfStep(int32_t step);
// The colour a strike shows in: black with colour drawing off (its picture
// tells the step); in the selection-colour mode the editor's colour of a
// selected note or of any other (a repeat's, in the raised style, the
// ghost colour); otherwise its velocity step's, with red and blue
// exchanged for a selected note of a selected track.
TbRGBColor StrikeColor(const DrumSet& set, uint8_t velocity, bool selected, bool ghost);
// Makes the strike's colour the foreground and gives its picture: the
// base (kStrikePictureBase, or kGhostStrikePictureBase for a repeat) plus
// the velocity step.
int16_t StrikeColorForVelocity(const DrumSet& set, uint8_t velocity, bool selected, int16_t pictureBase);
// A row's cells in the header column of a pane of that lane kind: its
// mute and solo cells, and in Drum Bars (left of them) its tall-row toggle.
Rect DrumMuteCellRect(const Rect& row, uint8_t laneKind);
Rect DrumSoloCellRect(const Rect& row, uint8_t laneKind);
Rect DrumTallToggleRect(const Rect& row);
// The toggle's picture: an arrow down at a tall row, right otherwise.
void DrawTallRowToggle(const Rect& cell, bool tall);
// The row layout of a track's pane of that lane kind (the track's set, or
// none) at the editor's fonts and style.
DrumRowLayout DrumLaneLayout(const Track* track, uint8_t laneKind);
// The header column the Drum Polyrhythms lane asks of the time origin: its
// cells and the widest of the track's drum names (at least 60 pixels).
int16_t DrumPolyHeaderWidth(const Track* track);
// The pane's rows in the event area: a line under each row (in the
// raised style a tall row's ground first).
void DrawDrumRowGrid(const Rect& lane, const Track* track, uint8_t laneKind);
// The header column left of `lane`: each row's cells (in the Drum
// Polyrhythms lane its polyrhythm cells too) and name, and the set's name
// above them.
void DrawDrumRowHeaders(const Rect& lane, const Track* track, uint8_t laneKind);
// Where a row's name starts in the header column of that lane kind.
int16_t DrumRowNameLeft(uint8_t laneKind);
// A row's name after its cells, highlighted as a selection when asked.
void DrawDrumRowName(const Rect& row, ConstStringPtr name, uint8_t laneKind, bool highlighted);
// The name row `row` of the track's set shows (empty without one).
void GetDrumRowNameAt(const Track* track, int32_t row, StringPtr out);
// The rows of the current track for the transpose (which then moves notes
// by rows) when the current pane shows drums and the track has a set.
struct DrumRows;
bool CurrentTrackDrumRows(DrumRows* rows);
// The drum row at y in a drum pane whose track has rows (the first or last
// row above or below them), with the pane's row layout; false in other
// panes.
bool DrumRowAtPaneY(int16_t slot, int32_t y, int32_t* row, DrumRowLayout* layout);
// The polyrhythm cell of a Drum Polyrhythms pane's row under the point,
// -1 for none (or another lane).
int32_t DrumPolyCellAtPoint(int16_t slot, Point where);
// The pitch of the drum row at y in a drum pane whose track has rows (the
// first or last row above or below them); false in other panes.
bool DrumPitchAtPaneY(int16_t slot, int32_t y, int16_t* pitch);
// What a pick finds at the pointer's height in the current pane: no drum
// pane whose track has a set, the space below the last row, a row, or the
// set's header row above the rows (no row under the pointer).
constexpr int16_t kDrumPickNothing = 0, kDrumPickBelowRows = 1, kDrumPickRow = 3, kDrumPickAboveRows = 4;
// The drum row at gMousePoint's height in the current pane (*rowOut) and
// the pane's set (*drumSetOut, either may be null). With selectIt a row
// picked becomes the current one: the set remembers it, it becomes the
// selected row range (the pitch range its drum), and when it was not the
// current row before, the edit filters are installed again and the editor
// redrawn.
int16_t PickDrumRowAtPointer(bool selectIt, int32_t* rowOut, Handle* drumSetOut);
// A press in a drum pane's header column on a row's mute or solo cell
// toggles it (the row's notes stop or start sounding); on a Drum Bars
// row's tall-row toggle makes it four rows high or one (ToggleTallDrumRow);
// on the header row above the rows it opens the popup of the stored sets
// (the track switches to the set chosen, its notes moving to their drums'
// pitches with Option); below the last row the popup of the drums to add
// a row for. A row's name dragged to another row moves the row
// (DragDrumRowName), pressed with Option gives the row another pitch
// (AssignPitchToRow). The context press (Control) on a row of the Drum
// Polyrhythms lane opens the row's menu, the pane's track becoming the
// current one. False when the press was on none of them.
bool ClickDrumRowHeader(int16_t slot, Point where);
// A press on row `row`'s name in the slot's drum pane dragged onto
// another row moves the row there (its pitch and settings; the rows
// between shift by one) as one undo step; let go over its own place it
// changes nothing. False, with gMousePoint at the press, when the pointer
// never left the row: the press is then the tool's.
bool DragDrumRowName(int16_t slot, const DrumRowLayout& layout, int32_t row);
// The track's strikes over the rows.
void DrawDrumStrikes(const Rect& lane, Track* track, uint8_t laneKind);
// The note whose strike (or bar's step) holds the point in the slot's drum
// pane, the last drawn when several do; null when none.
TrackEvent* HitDrumStrike(int16_t slot, Point where);
