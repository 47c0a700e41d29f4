// The strip of marker labels above the graphic editor's panes, with the
// filter of the marker kinds it shows, and the marker under the mouse.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "model/markers.h"
#include "platform/types.h"

// Which markers the strip shows.
enum MarkerFilter : uint8_t {
  kMarkerFilterAll = 0,
  kMarkerFilterSelectedTrackLeads = 1,  // lead generator marks of selected tracks
  kMarkerFilterLyrics = 2,
  kMarkerFilterCopyrights = 3,
};
extern uint8_t gMarkerFilter;

// A marker's highlight flag: the strip draws such labels in bold.
constexpr uint8_t kMarkerHilited = 0x04;

bool MarkerPassesFilter(const Marker* marker);
// The marker of the index alone highlighted (none for an index out of the
// list), and the strip drawn again.
void HighlightMarker(int32_t index);

// The strip drawn again when the section has markers and the strip shows:
// every label, then the highlighted ones in bold over them. With highlight
// 0 or 1 each label reaches to the window's right edge.
void DrawMarkerStrip(int16_t highlight);
// The labels of the markers in view that pass the filter: all of them with
// a negative mode, else those whose highlight flag is set (1) or clear (0).
void DrawMarkerLabels(int16_t mode);
// The index of the marker whose label lies under x (the last such from the
// end of the list) into *index, its box's left and right into gScratchRect;
// false when none.
bool MarkerUnderMouse(int16_t x, int32_t* index);
