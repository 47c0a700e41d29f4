// A press in the Sections window, and what selecting a row does to the
// song: the row's section becomes current, and everything that follows the
// current section (the Tracks window, the range, the transport) is brought
// to it by the activation.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <vector>

#include "audio/audio_commands.h"
#include "commands/edit_commands.h"
#include "core/number_formatting.h"
#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "core/win32_helpers.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/playback/section_activation.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/generators_hooks.h"
#include "model/section_copies.h"
#include "model/section_lifecycle.h"
#include "model/section_slots.h"
#include "model/section_stack.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/undo_menu.h"
#include "model/undo_snapshot.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/draw/port.h"
#include "platform/win/manager/input.h"
#include "plugins/synth_ports.h"
#include "platform/draw/rect.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window.h"
#include "ui/alerts.h"
#include "ui/in_place_edit.h"
#include "ui/menu_popups.h"
#include "ui/modal_dialogs.h"
#include "ui/numeric_entry.h"
#include "ui/toolkit/app_messages.h"
#include "ui/toolkit/port_windows.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/track_rows.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"
#include "windows/main_windows.h"
#include "windows/render_dialog.h"
#include "windows/sections_window.h"
#include "windows/tracks_window.h"

namespace {

// Deleting sections does not shrink the slot array below this size.
constexpr int32_t kShortestSlotArray = 32;
constexpr int32_t kNewSectionSize = kSectionHeaderSize + kTrackRecordSize;

// The type-ahead: length-prefixed, upper case.
uint8_t gTypeAhead[kSectionTypeAheadLength + 1] = {0};
// The last press on a row, for the double click.
int32_t gLastSectionClickRow = -1;
uint32_t gLastSectionClickTime = 0;
// The name an undoable rename stores.
Str255 gPendingName;

// False for all rows while a subsection is open, even for the row that holds it.
bool IsCurrentRow(int32_t row) { return row == gCurrentSectionIndex && gCurrentSubsectionRef < 0; }

// A fresh one-track section with its marker and conductor lists in the
// empty slot; the current section stays.
OSErr MakeEmptySection(int32_t slot) {
  // Grows the array just far enough: slot 5 in an array of 5 asks for 6 slots.
  if (slot >= SectionSlotCount()) {
    if (const OSErr status = ResizeSectionArray(slot + 1); status != noErr) return status;
  }
  // Creation works on the current section, so the caller's is set aside and brought back even when
  // creation fails. A caller that wants the new section current selects it afterwards.
  PushCurrentSection();
  SelectSectionByIndex(slot);
  FindFreeSectionNumber();
  OSErr status = CreateSection(kNewSectionSize);
  if (status == noErr) ResetSectionTracks(1);
  PopCurrentSection();
  return status;
}

void DeselectAllRows() {
  for (int32_t row = 0; row < SectionRowsInArray(); ++row) SetSectionRowSelected(row, false);
}

// The Tracks window shows the current section again: its rows, and the
// column edges each section keeps.
void FollowCurrentSection() {
  // Loaded even while the Tracks window is hidden, so that the edges already fit the section when
  // it is shown.
  LoadTracksColumnEdges();
  if (gTrackWindow != nullptr && gTrackWindow->port != nullptr && IsWindowVisible(gTrackWindow->window)) {
    // The drawing goes to the current port, so the caller's port is put back afterwards.
    TbPort* const port = TbPortCurrentGet();
    TbPortCurrentSet(gTrackWindow->port);
    DrawTracksContent();
    TbPortCurrentSet(port);
  }
  gEditors.RedrawTrackViews(false);
}

// The undo step behind RenameSectionRow. It takes no arguments, so the name comes from
// gPendingName and the target is whichever section is current. The extra byte copied is the Pascal
// length byte.
void RenameCurrent() {
  SetUndoKindNameEdit();
  std::memcpy(gCurrentSection->name, gPendingName, size_t(gPendingName[0]) + 1);
}

// Button 1 switches "advance and play" on and off (the looping form counts
// as on), button 2 "advance to next".
void ToggleChainMode(uint8_t mode) {
  const uint8_t now = gSectionPlayOptions.chainMode;
  const bool looping = now == kSectionChainAdvanceAndPlay || now == kSectionChainLooping;
  const bool on = mode == kSectionChainAdvanceAndPlay ? looping : now == mode;
  gSectionPlayOptions.chainMode = on ? uint8_t(kSectionChainNone) : mode;
  RedrawSectionsWindow();
}

void ClickHeader(Point point) {
  for (int32_t button = 0; button < kSectionsButtonCount; ++button) {
    const Rect rect = SectionsButtonRect(button);
    if (!TbPointInRect(point, &rect)) continue;
    switch (button) {
      case kSectionsButtonAdvancePlay: ToggleChainMode(kSectionChainAdvanceAndPlay); break;
      case kSectionsButtonAdvanceNext: ToggleChainMode(kSectionChainAdvanceToNext); break;
      case kSectionsButtonTiming: RunSectionTimingDialog(); break;
      case kSectionsButtonNew: AddSection(); break;
      case kSectionsButtonClear: DeleteSelectedSections(); break;
      default: break;
    }
    return;
  }
  // Below and beside the buttons, a click on the title of the time column steps through the three
  // displays: 0, 1, 2 and back to 0.
  if (point.h > kSectionTimeTitleLeft && point.v >= SectionsListFixedHeight() - kSectionTimeTitleHeight) {
    gSectionPlayOptions.timeDisplay = uint8_t((gSectionPlayOptions.timeDisplay + 1) % 3);
    RedrawSectionsWindow();
  }
}

void RunRowContextMenu(int32_t row) {
  // A row outside the selection becomes the sole selected one first, while a row inside it keeps
  // the whole selection for the menu command. Passing false for fromMouse keeps this click from
  // starting a drag or a rename.
  if (!IsSectionRowSelected(row)) SectionRowClick(row, false, 0);
  if (!SelectSectionsPort()) return;
  const Rect area = SectionRowRect(row);
  switch (RunStringListPopup(0, kSectionsContextMenu, 0xFFFFFFFFu, &area, false)) {
    case kSectionsContextAdd: AddSection(); break;
    case kSectionsContextClear: DeleteSelectedSections(); break;
    case kSectionsContextMix:
      // The File menu's mix of the selected section's range.
      GetEditFocusKind(1);
      if (RequireTimeSelection()) RunRenderDialog(kRenderDialog);
      break;
    default: break;
  }
}

// Records this press as well as judging it, so it must be called once for each press. Comparing
// the times first keeps the unsigned difference from wrapping when the clock value went back.
bool IsDoubleClickOn(int32_t row, uint32_t when) {
  const bool twice = row == gLastSectionClickRow && when >= gLastSectionClickTime &&
                     when - gLastSectionClickTime <= GetDoubleClickTime();
  gLastSectionClickRow = row;
  gLastSectionClickTime = when;
  return twice;
}

// The undo step behind DeleteSelectedSections. It leaves empty slots where sections were, so the
// remaining sections keep their row numbers, and it ends with one section current and selected.
void DeleteSelectedStep() {
  SetUndoKindClear();
  int32_t first = -1;
  int32_t last = -1;
  for (int32_t row = 0; row < SectionRowsInArray(); ++row) {
    if (!IsSectionRowSelected(row)) continue;
    if (first < 0) first = row;
    last = row;
  }
  if (first < 0) return;
  for (int32_t row = first; row <= last; ++row) {
    if (!IsSectionRowSelected(row)) continue;
    // Disposal works on the current section, so each row is made current and its pointers are
    // fetched before it goes.
    SelectSectionByIndex(row);
    RelockCurrentSection();
    const DisposeSectionContext keepSlot0 = {0};
    DisposeCurrentSection(&keepSlot0);
  }
  const int32_t slots = SectionSlotCount();
  // The array shrinks when its last slot was among those deleted. If 40 slots lose slot 39 and
  // slot 35 is now the highest in use, 36 slots remain; with slot 10 the highest, 32 remain.
  if (last == slots - 1 && slots > kShortestSlotArray) {
    int32_t used = 0;
    for (int32_t slot = 0; slot < slots; ++slot)
      if (gSectionHandles[slot] != 0) used = slot + 1;
    ResizeSectionArray(std::max(used, kShortestSlotArray));
  }
  // The row above the first deleted one becomes current if it holds a section, otherwise slot 0.
  // Deleting rows 3 and 4 selects row 2.
  const int32_t current = first > 0 && gSectionHandles[first - 1] != 0 ? first - 1 : 0;
  SelectSectionByIndex(current);
  RelockCurrentSection();
  DeselectAllRows();
  SetSectionRowSelected(current, true);
  gDocumentDirty = 1;
}

// The three buttons have consecutive ids, and a button's offset from the first is the timeDisplay
// value it stands for.
void SetTimingDisplay(HWND dialog, int32_t display) {
  for (int32_t i = 0; i < 3; ++i) CheckDlgButton(dialog, kSectionTimingNoTimes + i, i == display ? 1 : 0);
}

// Works on the controls alone until OK, so Cancel leaves gSectionPlayOptions as it was. It returns
// 1 for the messages it handles and 0 for the rest.
intptr_t SectionTimingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetDlgItemInt(dialog, kSectionTimingWait, gSectionPlayOptions.waitSeconds, false);
    CheckDlgButton(dialog, kSectionTimingShowTotal, (gSectionPlayOptions.flags & kSectionShowTotalRemaining) ? 1 : 0);
    CheckDlgButton(dialog, kSectionTimingOverallLoop, (gSectionPlayOptions.flags & kSectionOverallLoop) ? 1 : 0);
    // A stored value above 2 would check no button, so it counts as 2.
    SetTimingDisplay(dialog, std::min<int32_t>(gSectionPlayOptions.timeDisplay, 2));
    return 1;
  }
  // Arrow steps are taken before the WM_COMMAND test and stay between 0 and kMostSectionWait
  // without a beep; a typed value is limited when OK is pressed.
  if (int32_t item = 0, delta = 0; TakeArrowStep(message, lParam, &item, &delta)) {
    const int32_t wait =
        std::clamp<int32_t>(GetDialogItemNumber(dialog, kSectionTimingWait) + delta, 0, kMostSectionWait);
    SetDlgItemInt(dialog, kSectionTimingWait, UINT(wait), false);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  if (item >= kSectionTimingNoTimes && item < kSectionTimingNoTimes + 3) {
    SetTimingDisplay(dialog, item - kSectionTimingNoTimes);
  } else if (item == kItemOk) {
    // Starting from the current options keeps the chain mode, which this dialog does not show.
    SectionPlayOptions options = gSectionPlayOptions;
    options.waitSeconds =
        uint8_t(ClampWithBeep(0, kMostSectionWait, GetDialogItemNumber(dialog, kSectionTimingWait)));
    options.flags = uint8_t((IsDlgButtonChecked(dialog, kSectionTimingShowTotal) ? kSectionShowTotalRemaining : 0) |
                            (IsDlgButtonChecked(dialog, kSectionTimingOverallLoop) ? kSectionOverallLoop : 0));
    for (int32_t i = 0; i < 3; ++i)
      if (IsDlgButtonChecked(dialog, kSectionTimingNoTimes + i)) options.timeDisplay = uint8_t(i);
    gSectionPlayOptions = options;
    gDocumentDirty = 1;
    EndDialog(dialog, item);
  } else if (item == kItemCancel) {
    EndDialog(dialog, item);
  }
  return 1;
}

}  // namespace

void ActivateSectionAndFollow() {
  // Activation comes first, because the Tracks window is then drawn from the activated section.
  ActivateCurrentSection(false);
  FollowCurrentSection();
}

bool RunSectionTimingDialog() {
  const bool stored = RunModalDialog(kSectionTimingDialog, SectionTimingDialogProc, nullptr) == kItemOk;
  RedrawSectionsWindow();
  return stored;
}

// Sorts a press by place: the header goes to ClickHeader, a row with the control key to the
// context menu, and another row to SectionRowClick. Presses below the visible rows do nothing.
void HandleSectionsClick(const EventRecord& event) {
  if (gSectionsWindow == nullptr || gSectionsWindow->window == 0) return;
  // An open numeric entry is settled before the click can change the current section.
  CommitNumericEntry();
  if (!SelectSectionsPort()) return;
  Point point = event.where;
  MapPointToPortWindow(&point, false);
  // SectionRowClick takes the horizontal position from gMousePoint, so it must hold the converted
  // point before the row is handled.
  gMousePoint = point;
  const int16_t header = SectionsListFixedHeight();
  if (point.v < header) {
    ClickHeader(point);
    return;
  }
  const int32_t first = FirstVisibleSectionRow();
  const int32_t row = (point.v - header) / SectionRowHeight() + first;
  if (row >= first + VisibleSectionRows() || row >= SectionRowsInArray()) return;
  if ((event.modifiers & kModifierControl) != 0) {
    RunRowContextMenu(row);
    return;
  }
  // Both answers are needed before SectionRowClick, which makes the row current. The double click
  // opens the Tracks window when its second press finds the row already current, as the first
  // press normally leaves it.
  const bool twice = IsDoubleClickOn(row, event.when);
  const bool wasCurrent = IsCurrentRow(row);
  SectionRowClick(row, true, event.modifiers);
  if (twice && wasCurrent && gTrackWindow != nullptr) ShowAndActivateWindow(gTrackWindow);
}

void ClickSectionsWindow(EventRecord* event) {
  if (event != nullptr) HandleSectionsClick(*event);
}

// Makes a row's section current, from the mouse, the keys or the chain playback. The outgoing
// section is stored first, then a mouse press may turn into a drag, and after that the row is
// selected, marked and activated. A completed drag ends the click early.
void SectionRowClick(int32_t row, bool fromMouse, uint16_t modifiers) {
  if (row < 0 || row >= SectionRowsInArray()) return;
  // Both calls work on the section that is still current, so they must run before the selection
  // moves.
  StoreSelectionInSection();
  CopyBackSubsectionSettings();
  const bool exists = SectionExists(row);
  // A generated track asks before the section under it changes.
  if (!fromMouse) gGenerators.ConfirmGeneratorTrackChange();
  if (fromMouse && exists) {
    // The press position decides: on the colour triangle of another row it drags the section to
    // the editor, elsewhere left of the name it drags rows within the list, and from the name on
    // it is a plain click.
    const int16_t x = gMousePoint.h;
    const bool onColour = x >= kSectionColourLeft && x < kSectionColourRight + 2;
    if (onColour && !IsCurrentRow(row)) {
      DragSectionToEditor(row);
      return;
    }
    if (x < kSectionNameLeft) {
      // A row that is already selected keeps the others selected, so that a block can be dragged
      // by any of its rows. With shift, an unselected row joins the selection.
      if (!IsSectionRowSelected(row)) {
        if ((modifiers & kModifierShift) == 0) DeselectAllRows();
        SetSectionRowSelected(row, true);
        RedrawSectionsWindow();
      }
      if (DragSectionRows(row)) return;
    }
  }
  if (gPlaying && exists && gSectionHandles[row] != gPlaySectionHandle) {
    const auto* section = static_cast<const Section*>(TbHandleDeref(gSectionHandles[row]));
    // A subsection plays only inside the section that holds it.
    if ((section->sectionFlags & kSectionIsSubsection) != 0) return;
  }
  SelectSectionAndRedraw(row);
  // Uses exists from before the selection, so a section just created for an empty row does not
  // open the name for editing.
  if (fromMouse && exists && (modifiers & kModifierOption) != 0) RenameSectionRow(row);
  gEditors.StoreEditorTracksInSection();
  // The index is read again because, while playing, an empty row leads to the playing section
  // instead of the pressed row.
  SelectSectionRange(gCurrentSectionIndex, modifiers);
  ResetRangeAndRefreshWindow(false);
  SelectAllTracks();
  ActivateSectionAndFollow();
  RedrawSectionsWindow();
}

// Makes the row's section current without marking or activating it; SectionRowClick does those
// afterwards. When stopped, an empty row first gets a new section.
void SelectSectionAndRedraw(int32_t row) {
  if (row < 0 || row >= SectionRowsInArray()) return;
  if (!SectionExists(row)) {
    if (gPlaying) {
      // While the song plays an empty row only shows the playing one again.
      for (int32_t slot = 0; slot < SectionRowsInArray(); ++slot)
        if (gSectionHandles[slot] != 0 && gSectionHandles[slot] == gPlaySectionHandle) row = slot;
      if (!SectionExists(row)) return;
    } else {
      if (const OSErr status = MakeEmptySection(row); status != noErr) {
        ShowErrorAlert(status);
        return;
      }
      SelectSectionByIndex(row);
      RelockCurrentSection();
      // A new section has one track, so the track index, the track selection, the range and the
      // scroll position from the previous section are all reset to its start.
      SetCurrentTrackIndex(0);
      gTrackSelection = TrackSelection{};
      SetTrackSelectedBit(0);
      SetRangeTicks(1, 1);
      gWindows.SetTracksScrollValue(0);
      gDocumentDirty = 1;
    }
  }
  SelectSectionByIndex(row);
  RelockCurrentSection();
  RedrawSectionsWindow();
}

// Shift marks everything between the first selected row and this one and unmarks nothing. With
// rows 1 and 4 marked, shift on row 3 marks 1 to 3 and leaves 4 marked. Command flips the one row,
// and without either key the row is left as the sole marked one.
void SelectSectionRange(int32_t row, uint16_t modifiers) {
  if (!SectionExists(row)) return;
  if ((modifiers & kModifierShift) != 0) {
    int32_t first = row;
    for (int32_t r = 0; r < SectionRowsInArray(); ++r) {
      if (IsSectionRowSelected(r)) {
        first = r;
        break;
      }
    }
    for (int32_t r = std::min(first, row), last = std::max(first, row); r <= last; ++r)
      SetSectionRowSelected(r, true);
  } else if ((modifiers & kModifierCommand) != 0) {
    SetSectionRowSelected(row, !IsSectionRowSelected(row));
  } else {
    DeselectAllRows();
    SetSectionRowSelected(row, true);
  }
  RedrawSectionsWindow();
}

bool RenameSectionRow(int32_t row) {
  if (!SectionExists(row) || !SelectSectionsPort()) return false;
  Rect area = SectionRowRect(row);
  // A row scrolled out of view has an empty rectangle, so there is no place to edit its name.
  if (area.bottom <= area.top) return false;
  area.left = kSectionNameLeft;
  gScratchRect = area;
  Str255 name;
  GetSectionRowName(row, name);
  InPlaceEditRecord edit;
  edit.text = name;
  edit.maxLength = kSectionNameLength;
  RunInPlaceEdit(&edit, 0);
  if (!edit.changed) return false;
  // RenameCurrent writes to the current section, so the row is made current just for the step. The
  // user's current section returns whether or not the step succeeded.
  PushCurrentSection();
  SelectSectionByIndex(row);
  RelockCurrentSection();
  std::memcpy(gPendingName, name, size_t(name[0]) + 1);
  const bool done = RunUndoable(RenameCurrent) != 0;
  PopCurrentSection();
  if (done) gDocumentDirty = 1;
  SelectSectionRow(row, false);
  return done;
}

// Fills the first empty slot, which may be the one just past the array, since MakeEmptySection
// grows it. The current section and the selection stay as they are.
OSErr AddSection() {
  int32_t slot = -1;
  for (int32_t row = 0; row < kMostSections && slot < 0; ++row)
    if (row >= SectionSlotCount() || gSectionHandles[row] == 0) slot = row;
  if (slot < 0) {
    ShowErrorText(kSectionLimitText);
    return 1;
  }
  if (const OSErr status = MakeEmptySection(slot); status != noErr) {
    ShowErrorAlert(status);
    return status;
  }
  UpdateSectionsScrollBar();
  gDocumentDirty = 1;
  RedrawSectionsWindow();
  return noErr;
}

void DeleteSelectedSections() {
  bool any = false;
  for (int32_t row = 0; row < SectionRowsInArray(); ++row) any |= IsSectionRowSelected(row);
  if (!any) return;
  // Playback stops before the step disposes of sections, one of which may be playing.
  if (gPlaying) StopPlaybackForEdit(1);
  if (RunUndoableOnAllSections(DeleteSelectedStep, false) == 0) return;
  RebuildSynthPorts();
  ActivateSectionAndFollow();
  RedrawSectionsWindow();
}

// Moves by step rows, wraps at both ends and passes over empty slots. With 4 rows, row 3 and step
// 1 give 0, while row 0 and step -1 give (-1 + 4) % 4 = 3.
void AdvanceSection(int32_t step) {
  const int32_t count = SectionRowsInArray();
  if (count == 0 || step == 0) return;
  int32_t row = std::clamp<int32_t>(gCurrentSectionIndex, 0, count - 1);
  for (int32_t tries = 0; tries < count; ++tries) {
    row = ((row + step) % count + count) % count;
    if (SectionExists(row)) break;
  }
  // Nothing happens when the search comes back to the current section, for example when it is the
  // only one.
  if (!SectionExists(row) || row == gCurrentSectionIndex) return;
  SectionRowClick(row, false, 0);
  RevealCurrentSection();
}

void ClearSectionTypeAhead() { gTypeAhead[0] = 0; }

// Adds the character to the prefix and selects the section with the shortest name that starts with
// it, ignoring case; on equal lengths the upper row wins. With "VE" typed, "Verse" is chosen over
// "Verse Two".
void SectionTypeAhead(uint8_t character) {
  // The first character must be a letter or digit, while later ones may be others, such as a space
  // inside a name.
  if (gTypeAhead[0] == 0 && (character < '0' || character > 'z' || !std::isalnum(character))) return;
  if (gTypeAhead[0] < kSectionTypeAheadLength) gTypeAhead[++gTypeAhead[0]] = uint8_t(std::toupper(character));
  int32_t best = -1;
  // Larger than any Pascal string length, so the first match is accepted.
  int32_t bestLength = 256;
  for (int32_t row = 0; row < SectionRowsInArray(); ++row) {
    if (!SectionExists(row)) continue;
    Str255 name;
    GetSectionRowName(row, name);
    // Also keeps the comparison below inside the characters the name really has.
    if (name[0] < gTypeAhead[0]) continue;
    bool starts = true;
    for (int32_t i = 1; i <= gTypeAhead[0] && starts; ++i) starts = std::toupper(name[i]) == gTypeAhead[i];
    if (starts && name[0] < bestLength) {
      best = row;
      bestLength = name[0];
    }
  }
  // Without a match the current section stays, and so does the typed prefix until
  // ClearSectionTypeAhead empties it.
  if (best < 0) return;
  if (best != gCurrentSectionIndex) SectionRowClick(best, false, 0);
  RevealCurrentSection();
}

namespace {

// The data handles of a track record, in the order the record keeps them.
constexpr size_t kTrackHandleOffsets[] = {
    offsetof(Track, eventList),    offsetof(Track, loopRecord),   offsetof(Track, audioData),
    offsetof(Track, drumSet),      offsetof(Track, eventSummary), offsetof(Track, audioData2),
    offsetof(Track, generatorSettings), offsetof(Track, generatorState)};

// Copies the bytes instead of casting the address, so the read does not depend on how the field is
// aligned.
Handle HandleAt(const Track* t, size_t offset) {
  Handle h;
  std::memcpy(&h, reinterpret_cast<const uint8_t*>(t) + offset, sizeof h);
  return h;
}

void PutHandleAt(Track* t, size_t offset, Handle h) {
  std::memcpy(reinterpret_cast<uint8_t*>(t) + offset, &h, sizeof h);
}

// The tracks of a section block that lie wholly inside it, at most count.
std::vector<Track*> TracksOfBlock(Handle block) {
  std::vector<Track*> tracks;
  auto* section = static_cast<Section*>(TbHandleDeref(block));
  const int32_t size = TbHandleSize(block);
  int32_t offset = kSectionHeaderSize;
  Track* t = SectionFirstTrack(section);
  for (int32_t i = 0; i < section->trackCount; ++i) {
    // The fixed part must fit before recordSize may be read. After that a size below the fixed
    // part, or one that runs past the block, ends the walk, so later records are left out as well.
    if (offset + kTrackRecordSize > size || t->recordSize < kTrackRecordSize || offset + t->recordSize > size) break;
    tracks.push_back(t);
    offset += t->recordSize;
    t = NextTrackRecord(t);
  }
  return tracks;
}

// A copy shares its tracks' data with the section it is linked to. Data the
// linked section gained since the copy was made (a list of its own where
// the copy's track still has another or none) stays the linked section's,
// so that the copy never takes data away from it.
void KeepLinkedTrackData(Handle result, Handle linked) {
  const std::vector<Track*> ours = TracksOfBlock(result);
  const std::vector<Track*> theirs = TracksOfBlock(linked);
  // Tracks are paired by position; those one section has beyond the other are left alone.
  for (size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i)
    for (const size_t offset : kTrackHandleOffsets) {
      const Handle kept = HandleAt(theirs[i], offset);
      if (kept != 0 && kept != HandleAt(ours[i], offset) && TbHandleIsValid(kept)) PutHandleAt(ours[i], offset, kept);
    }
}

// The sizes must match before the bytes are compared, which also keeps memcmp inside both blocks.
bool SameBlocks(Handle a, Handle b) {
  const int32_t size = TbHandleSize(a);
  return size == TbHandleSize(b) && std::memcmp(TbHandleDeref(a), TbHandleDeref(b), size_t(size)) == 0;
}

}  // namespace

// Carries changes made in an open subsection copy back to the section it is linked to. A clone of
// the linked section receives the copy's settings, keeps the linked section's own track data and
// replaces the linked block's contents if it differs. Does nothing when the current section is no
// subsection or has no other linked section.
void CopyBackSubsectionSettings() {
  if (gCurrentSection == nullptr || (gCurrentSection->sectionFlags & kSectionIsSubsection) == 0) return;
  const Handle copy = gCurrentSectionHandle;
  const Handle linked = FindLinkedSection(nullptr);
  if (linked == 0 || linked == copy) return;
  // The linked section as the copy would leave it, built aside: the linked
  // section stays whole when memory runs out, and an unchanged copy writes
  // nothing.
  Handle result = 0;
  if (CloneHandleChecked(linked, &result) != noErr) return;
  UndoCopyContext context = {};
  context.source = copy;
  context.destination = result;
  CopySectionKeepingPlayState(&context);
  if (context.failed) {
    DisposeHandleAndClear(&result);
    return;
  }
  KeepLinkedTrackData(result, linked);
  // Equal blocks skip the write, so looking at a subsection neither stops playback nor marks the
  // document as changed.
  if (!SameBlocks(result, linked)) {
    // The clock walks the linked section's block while it plays.
    if (gPlaying) {
      PushCurrentSection();
      StopPlaybackForEdit(1);
      PopCurrentSection();
      RefreshCurrentTrack();
    }
    const int32_t size = TbHandleSize(result);
    // The handle keeps its identity and just its contents change, so slots that hold it stay
    // correct. Both blocks are dereferenced after the resize, since growing a block may move it.
    if (SetHandleSizeChecked(linked, size) == noErr) {
      std::memcpy(TbHandleDeref(linked), TbHandleDeref(result), size_t(size));
      gDocumentDirty = 1;
    }
  }
  // Disposes of the temporary block alone: the track data its records name is now in use by the
  // linked section.
  DisposeHandleAndClear(&result);
}
