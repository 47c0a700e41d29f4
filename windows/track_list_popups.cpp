// The popups of the track list's cells.
#include "windows/track_list_popups.h"

#include <algorithm>

#include "core/pascal_strings.h"
#include "core/win32_helpers.h"
#include "editors/audio_record_arming.h"
#include "midi/input/input_queues.h"
#include "midi/recording/recording.h"
#include "model/track_records.h"
#include "ui/alerts.h"
#include "ui/toolkit/menu_helpers.h"
#include "ui/toolkit/port_windows.h"
#include "windows/input_source_menu.h"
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

namespace {

constexpr int16_t kMiscAll = 103;  // "All", entry 104 of "Misc"
constexpr int32_t kMaxShownInputName = 15;

// The text of destination `queue`: its input's name, or "All".
void InputChoiceText(const MidiInputQueue* queue, StringPtr text) {
  if (queue->sourceId == 0) {
    GetMiscString(kMiscAll, text);
  } else {
    GetPortDisplayName(int32_t(queue->sourceId), text);
  }
}

}  // namespace

// STAND-IN(windows): audio tracks are offered no inputs until the audio
// inputs record the channel pair a track chooses; the MIDI inputs' program
// settings are not copied into the track yet.
void RunInputSelectPopup(HMENU menu) {
  if (!HasCurrentTrack() || IsCurrentTrackAudioOrRouted()) return;
  Point corner{gScratchRect.top, gScratchRect.left};
  if (menu == 0) {
    MapPointToPortWindow(&corner, true);
    ResetPopupMenu();
  }
  const int32_t current = gCurrentTrack->inputIndex;
  int32_t count = 0;
  for (const MidiInputQueue* q = gMidiInputList; q != nullptr && count < kInputSelectMaxItems; q = q->next, ++count) {
    Str255 text;
    InputChoiceText(q, text);
    if (menu != 0) {
      AppendMenuPString(menu, text, kInputSelectFirstCommand + UINT(count));
      if (count == current) CheckMenuItem(menu, kInputSelectFirstCommand + UINT(count), MF_BYCOMMAND | MF_CHECKED);
    } else {
      AddPopupItem(text);
      if (count == current) CheckPopupItem(int16_t(count + 1));
    }
  }
  if (menu != 0 || count == 0) return;
  if (RunPopupMenu(corner.v, corner.h, int16_t(std::min(current, count - 1)), true) == 0) return;
  ApplyTrackInputChoice(gPopupSelection);
}

void ApplyTrackInputChoice(int32_t destination) {
  const MidiInputQueue* queue = InputDestinationAt(destination);
  if (!HasCurrentTrack() || destination < 0 || queue == nullptr) return;
  Track* t = gCurrentTrack;
  t->inputIndex = uint8_t(destination);
  Str255 name;
  if (queue->sourceId == 0) {
    name[0] = 0;
  } else {
    GetPortDisplayName(int32_t(queue->sourceId), name);
  }
  CopyPascalStringMax(name, t->inputPortName, kMaxShownInputName);
  if ((t->stateFlags & kTrackStateArmed) != 0) {
    const OSErr status = PrepareAudioRecording(gCurrentSection->recordTrack, 0);
    if (status != noErr) ShowErrorAlertWithFlag(status);
  }
  InvalidateTrackColumnCell(kTrackColumnInput);
  gDocumentDirty = 1;
}

void RunTrackBankBox() {}
void RunTrackProgramBox() {}
