// What a clip carries of its section besides the tracks: every copy but the
// mixer's takes the section's conductor list (meters, tempos, keys, master
// volumes) and its marker list into the clipboard's section, whole; a paste
// takes from them what the clip's range and the window in front ask for.
// User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "commands/lane_paste.h"
#include "model/clipboard.h"
#include "platform/types.h"

// The edit focus that copies conductor data: the Section Event Editor, or
// the graphic editor showing its tempo or master-volume lane.
bool IsConductorFocus();
// The conductor data such a focus copies: 2 the tempo lane, 4 the
// master-volume lane, 0 everything (the Section Event Editor).
uint8_t ConductorTypeOfFocus();
// Every track of the current section that holds events is selected.
bool EveryTrackWithEventsSelected();
// The windows whose edits of every track with events are edits of the
// song's time, which take its conductor events and markers along: the
// Tracks and Sections windows. The graphic editor's edits touch its
// selected events only, never the tempo map or the markers.
bool IsWholeTracksFocus();
// The edit range becomes the span of the selected markers (from the first
// to past the last one's end); false, the range unchanged, when none is
// selected.
bool SetRangeToSelectedMarkers();

// The current section's conductor list, marker list and default meter,
// tempo and key copied into the clipboard's section. The memory status.
OSErr CopySectionListsToClipboard();
// The clipboard section's marker list, 0 when it has none.
Handle ClipboardMarkerList();

// Inside the caller's undo step, at the edit range's start: the clip's
// conductor events put into the current section. From a clip copied in
// the Section Event Editor the selected ones (all of the clip's range with
// the all-conductor-events option), from another clip those of its range
// and its conductor type; with replace the section's events of those types
// in the pasted span go first. The memory status.
OSErr PasteClipConductorEvents(const ClipboardInfo& info, bool replace);
// Inside the caller's undo step: the clip's markers put in at the edit
// range's start (the selected ones of a clip copied in the Markers window
// that had a selection, else those of the clip's range); a paste that
// replaces first takes away the markers of the pasted span. The memory
// status.
OSErr PasteClipMarkers(const ClipboardInfo& info, bool merge);
// After whole tracks were pasted: the markers and conductor events of the
// clip's range follow them to the edit range's start; with openGap the
// markers and conductor events from there on first move back by the clip's
// length.
OSErr PasteWholeTracksSectionData(const ClipboardInfo& info, bool merge, bool openGap);
// Clear of whole tracks: the section's conductor events and markers of the
// edit range go with the tracks' events (tempos with the audio following).
void ClearSectionDataInRange();

// The values of a clip of conductor data copied in the tempo or
// master-volume lane, as the lane value scale holds them (tempo on the
// tempo lane's scale, master volume x 128), each with its offset from the
// clip's start.
void ConductorClipLaneValues(const ClipboardInfo& info, std::vector<LaneValueAt>* out);
