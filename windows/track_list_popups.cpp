// The popups of the track list's cells.
#include "windows/track_list_popups.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/pascal_strings.h"
#include "core/win32_helpers.h"
#include "editors/audio_record_arming.h"
#include "midi/input/input_queues.h"
#include "midi/playback/section_activation.h"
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
#include "editors/status_line.h"
#include "model/editors_hooks.h"
#include "model/section_flags.h"
#include "model/section_lifecycle.h"
#include "model/subsection_refs.h"
#include "model/track_names.h"
#include "model/track_numbers.h"
#include "model/undo_snapshot.h"
#include "platform/draw/shapes.h"
#include "platform/memory.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/window.h"
#include "platform/status.h"
#include "ui/toolkit/app_messages.h"
#include "ui/toolkit/modal_loops.h"
#include "ui/window_records.h"
#include "windows/sections_window.h"
#include "windows/track_list_clicks.h"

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

namespace {

constexpr int16_t kMiscEmpty = 27;            // "Empty", entry 28 of "Misc"
constexpr int16_t kStatusPressCorner = 8;    // the pressed cell's rounding

bool ShowsSubsection() { return gCurrentSubsectionRef >= 0 && gCurrentSubsectionRef < kNoSubsectionRef; }

// The name a section goes by in the popup: its own (bounded to what a
// section's name may hold), the default name when it has none, "Empty"
// when it is missing.
void SectionChoiceName(Handle block, StringPtr text) {
  const Section* section = block != 0 && TbHandleIsValid(block) && TbHandleSize(block) >= kSectionHeaderSize
                               ? static_cast<const Section*>(TbHandleDeref(block))
                               : nullptr;
  if (section == nullptr) {
    GetMiscString(kMiscEmpty, text);
    return;
  }
  uint8_t name[kSectionNameLength + 1];
  name[0] = std::min<uint8_t>(section->name[0], kSectionNameLength);
  std::memcpy(name + 1, section->name + 1, name[0]);
  CopyPascalString(NameOrDefault(name), text);
}

void TakeCurrentTrackNumber() {
  RebuildTrackNumberMap();
  RefreshCurrentTrack();
  if (HasCurrentTrack()) gCurrentTrackNumber = gCurrentTrack->number;
}

// The section of reference `ref` of the current track, or 0 when there is
// no such reference: a count read from a song is bounded by the record that
// holds it, and a reference whose section is gone leads nowhere.
Handle ReferencedSection(int32_t ref) {
  const Track* const t = gCurrentTrack;
  if (ref < 0 || ref >= t->subsectionRefCount || ref >= kNoSubsectionRef) return 0;
  if (kTrackRecordSize + (ref + 1) * kSubsectionRefSize > t->recordSize) return 0;
  const Handle block = TrackSubsectionRef(const_cast<Track*>(t), ref)->section;
  return block != 0 && TbHandleIsValid(block) ? block : 0;
}

// The subsection of reference `ref` of the current track is shown. A
// linked copy whose section is gone stays shown itself (a reference
// never leads past it then), after the message.
void EnterSubsectionRef(int32_t ref) {
  gEditors.StoreEditorTracksInSection();
  SelectSubsectionRef(ref);
  RelockCurrentSection();
  const bool linkedCopy = gCurrentSection != nullptr && (gCurrentSection->sectionFlags & kSectionIsSubsection) != 0;
  if (linkedCopy && FindLinkedSection(nullptr) == 0) ShowAppMessage(kMsgParentSectionMissing);
  TakeCurrentTrackNumber();
}

// The popup of the current section and the subsections of the current
// track, under the cell; true when one of the subsections was entered.
bool ChooseSubsection(const Rect& cell) {
  std::vector<int32_t> refs;  // item 2 on: the reference each stands for
  ResetPopupMenu();
  Str255 text;
  SectionChoiceName(gCurrentSectionHandle, text);
  AddPopupItem(text);
  CheckPopupItem(1);
  for (int32_t i = 0; i < gCurrentTrack->subsectionRefCount && i < kNoSubsectionRef; ++i) {
    const Handle block = ReferencedSection(i);
    if (block == 0) continue;
    SectionChoiceName(block, text);
    AddPopupItem(text);
    refs.push_back(i);
  }
  POINT at{cell.left, cell.bottom};
  if (gTrackWindow != nullptr && gTrackWindow->window != 0) {
    ClientToScreen(gTrackWindow->window, &at);
  } else {
    GetCursorPos(&at);
  }
  if (RunPopupMenu(int16_t(at.y), int16_t(at.x), 0, true) == 0) return false;
  const int32_t item = gPopupSelection;  // from 0: the current section first
  if (item < 1 || item > int32_t(refs.size())) return false;
  EnterSubsectionRef(refs[size_t(item - 1)]);
  return true;
}

void InvertStatusPress(intptr_t cell, bool) {
  TbRoundRectInvert(reinterpret_cast<const Rect*>(cell), kStatusPressCorner, kStatusPressCorner);
}

// A press on the cell followed until release; true when let go inside.
// Without the Tracks window there is no cell to press.
bool PressStatusCell(const Rect& cell) {
  if (gTrackWindow == nullptr || gTrackWindow->port == nullptr) return false;
  gScratchRect = cell;
  const bool inside = TrackMousePress(nullptr, InvertStatusPress, reinterpret_cast<intptr_t>(&cell));
  if (inside) InvertStatusPress(reinterpret_cast<intptr_t>(&cell), false);
  return inside;
}

void ReturnToParentSection() {
  gEditors.StoreEditorTracksInSection();
  CopyBackSubsectionSettings();
  SelectSectionByIndex(gCurrentSectionIndex);
  RelockCurrentSection();
  TakeCurrentTrackNumber();
}

// The user's choice at the status cell: a subsection of the current track
// from the popup, or, in a subsection whose track refers to none, a press
// back to the parent. Only a section's own tracks lead into subsections, so
// that going back always reaches the section the song plays. True when the
// shown section changed.
bool PickAtStatusCell(const Rect& cell) {
  if (HasCurrentTrack() && !ShowsSubsection() && CountSubsectionRefs() > 0) return ChooseSubsection(cell);
  if (!ShowsSubsection() || !PressStatusCell(cell)) return false;
  ReturnToParentSection();
  return true;
}

}  // namespace

void ChooseCurrentTrack(int16_t ref, int16_t refresh, int16_t choose, int16_t follow) {
  if (gCurrentSection == nullptr) return;
  TbPort* const saved = TbPortCurrentGet();
  const bool tracksShown = gTrackWindow != nullptr && gTrackWindow->port != nullptr;
  if (tracksShown) TbPortCurrentSet(gTrackWindow->port);
  bool changed = false;
  if (ref < 0 || choose < 0) {
    changed = PickAtStatusCell(TracksStatusCellRect());
  } else if (HasCurrentTrack() && !ShowsSubsection() && ReferencedSection(ref) != 0) {
    EnterSubsectionRef(ref);
    changed = true;
  }
  if (changed) {
    if (follow != 0) {
      // The window drawn whole holds the status line too.
      ActivateSectionAndFollow();
    } else {
      ActivateCurrentSection(false);
      if (refresh != 0 && tracksShown) UpdateSectionStatusLine();
    }
  }
  if (saved != nullptr) TbPortCurrentSet(saved);
}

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
