// The graphic editor's help tags: what the part under the pointer is
// called, from the "HelpTags" string list (pair k: entry 2k + 1 the
// title, 2k + 2 the text), or a text built here: a marker's name, the
// drum name edge, and inside a lane the pitch and position under the
// pointer. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "ui/help_tag_record.h"

constexpr int16_t kEditorHelpTags = 187;
// The pairs of the list.
constexpr int16_t kTagCurveTool = 7, kTagLineTool = 31;
constexpr int16_t kTagZoomIn = 8, kTagZoomOut = 9, kTagPitchBendView = 10, kTagNoteDuration = 11,
                  kTagChannel = 12, kTagDurationModifiers = 13, kTagDrumVelocity = 14, kTagLegato = 15,
                  kTagFirstPanePart = 17;

// The tag of a palette button: the note tools' by index; while a data pane
// is current its tools' (the arrow, the pencil, both curves as the curve
// tool, the line), -1 for a button that holds no data tool.
int16_t ToolButtonTag(int16_t button, bool dataPane);
// The tag of the point of the editor's window (its port's coordinates):
// its title and text into the record, the part's area (the window's
// coordinates) into gScratchRect; false when the point is on no part.
bool GetEditorHelpTag(Point where, HelpTagRecord* record);
// The pointer's tag inside a pane's lane: in a drum pane the drum of the
// row and ";" (when the drum has a name), in a note lane, or after the
// drum, the note name of the pitch under the pointer and ",", then the
// position as bar:beat:clock. A polyrhythm cell's tag says what it is for.
void FormatPointerTag(int16_t slot, Point where, StringPtr text);
