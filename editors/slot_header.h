// The header row at the top of each pane of the graphic editor: which track
// (or mixer channel) the pane shows, in which lane and with which lane
// parameter, where the track plays, its record, mute, solo and loop
// toggles, two small buttons and the track's colour chip. The parts lie at
// fixed x in the row, taken from the style's lane-header layout (which the
// list font scales), so that the same rectangles serve the drawing and the
// hit test of a click. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The fields of a header, relative to the pane's top-left: 0 the name, 1
// the lane heading, 2 the output, 3 the toggles, 4 the measures box.
enum EditorHeaderField : int16_t {
  kHeaderFieldName = 0,
  kHeaderFieldHeading = 1,
  kHeaderFieldOutput = 2,
  kHeaderFieldToggles = 3,
  kHeaderFieldMeasures = 4,
  kEditorHeaderFieldCount = 5,
};
extern Rect gEditorHeaderFields[kEditorHeaderFieldCount];
// gEditorHeaderFields from the style's lane-header layout and the header
// row's height; after every change of the list font or the style.
void LayoutEditorHeaderFields();

// Scheme entries of the header: background, frame and separator of a plain
// pane, and of the active or a selected one; the boxed style's field box.
constexpr int16_t kHeaderPlainColors = 6, kHeaderActiveColors = 13;
constexpr int16_t kHeaderBoxFill = 68, kHeaderBoxFrame = 69;

// The pane's header row: from its top, the header row high, over the
// editor's whole width.
Rect HeaderRowRect(int16_t slot);
// Field n of the pane's header into gScratchRect: left = header left +
// field left + 1, right the field's own (within the header's width).
void SetHeaderFieldRect(int16_t slot, int16_t n);
// The side of the two small buttons: the list row - 6, at most 13; 0 while
// only one pane is shown.
int16_t HeaderButtonSize();
// A small button `width` wide, `offset` pixels right of the plug-in column,
// centred in the pane's header row, into gScratchRect.
void HeaderButtonRect(int16_t slot, int16_t offset, int16_t width);
// The rectangle of a header part (a PanePart of editors/editor_hit_tests.h,
// kPaneCloseBox .. kPanePluginBox) in window coordinates; false for a part the pane does not have (no
// measures box on the tempo pane, no record cell on a mixer channel's, no
// plug-in box on the tempo pane) or a slot that is not shown.
bool GetHeaderPartRect(int16_t slot, int16_t part, Rect* out);
// The colour chip at the header's top left.
Rect HeaderColorChipRect(int16_t slot);
// The colour chip's action: the colour chooser runs on the pane's track's
// colour; a colour confirmed becomes the track's, shown in the Tracks
// window and the editor. Nothing for a pane that shows no track.
void ChooseSlotColor(int16_t slot);
// The bent-note button's action: the current pane's notes drawn bent by
// the pitch bend, or straight again (never in the tempo pane).
void ToggleBentNotes();
// The part of the pane's heading field that its lane kind's name covers, as
// the current port's font draws it; right of it lies the lane's parameter.
Rect LaneHeadingTextRect(int16_t slot);

// The heading of a lane kind (the pane heading and the view popup's items):
// the kind's name; empty for the tempo lane; for the EFX lane the name of
// the current pane's automated effect, at most 16 characters, when it has
// one. Returns out.
StringPtr GetLaneHeading(uint8_t kind, StringPtr out);
// The aux bus's name for a send lane (bus n, 1-based; the number after the
// last bus names the master): its output's name, else the default name of
// that output; empty for n below 1. Returns out.
StringPtr AuxBusName(int32_t n, StringPtr out);
// The heading row's whole text: the heading and, for controller lanes, the
// controller's number and name, for poly aftertouch the key's name, for the
// sends the aux bus's name.
StringPtr FormatSlotHeading(int16_t slot, StringPtr out);

// Draws the pane's header: background and frame in the pane's colours, the
// colour chip, the name, heading and output rows, the toggles and the two
// buttons; nothing when the row lies outside the port's visible region.
void DrawSlotHeader(int16_t slot);
// The record, mute and solo cells (and loop in the raised style) of the
// pane in its toggles field; a mixer channel's pane has no record cell.
void DrawTrackToggles(int16_t slot);
// The plug-ins of the rack the slot's track plays through, joined by ",",
// as many as fit gScratchRect's width, at the pen; an empty rack shows
// "Plug-ins" on an audio track and "Synths" on a MIDI track that can play
// a soft synth, nothing on others.
void DrawSlotPluginNames(int16_t slot);
// The two small buttons in gScratchRect: the bent-note display and input
// monitoring; state 1 lightens the fill, 2 darkens it.
void DrawHeaderButtonA(int16_t state);
void DrawHeaderButtonB(int16_t state);
// The boxed style's field box in gScratchRect: filled in 68, framed in 69.
void DrawHeaderBox();
