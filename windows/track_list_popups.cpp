// The popups of the track list's cells.
#include "windows/track_list_popups.h"

#include "core/win32_helpers.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/resolution.h"
#include "model/track_outputs.h"
#include "ui/popup_menus.h"
#include "ui/track_rows.h"
#include "windows/tracks_window.h"

bool TrackUsesOutputChannels() { return HasCurrentTrack() && TrackUsesOutputsTable(gCurrentTrack); }

void RunTrackQuantizePopup() {
  if (!HasCurrentTrack()) return;
  const int32_t length = gCurrentTrack->playbackQuantum;
  const int16_t current = length <= 0 ? int16_t(kNoteLengthCount - 1) : int16_t(NearestNoteLengthIndex(length));
  SetDrawRectToTrackColumn(kTrackColumnQuantize);
  const int16_t chosen = RunValuePopupInRect(1, true, current, length <= 0 ? 0 : 1u << current);
  if (chosen < 0) return;
  gCurrentTrack->playbackQuantum = chosen == kNoNoteValue || chosen >= kNoteLengthCount
                                       ? int16_t(0)
                                       : int16_t(gNoteLengths[chosen]);
  gDocumentDirty = 1;
  InvalidateTrackColumnCell(kTrackColumnQuantize);
}

// STAND-IN(windows): entering a subsection from the status cell, and going
// back to the parent section, come with the subsection references'
// editing; the press leaves the section as it is.
void ChooseCurrentTrack(const Rect&) {}

// STAND-IN(windows): the record input's choices come with the audio
// inputs' channel names and the input destinations a track records from;
// the track keeps its input.
void RunInputSelectPopup(HMENU) {}

void RunTrackBankBox() {}
void RunTrackProgramBox() {}
