// The key table of the program's windows. Letters are taken upper-cased;
// the editor's lane-kind letters act on its current pane, the transport
// keys set the transport's request word as its buttons do (the play key
// applies it at once), the locating keys move the song position and bring
// the views that show it along.
#include "windows/window_keys.h"

#include <cctype>

#include "commands/edit_commands.h"
#include "commands/shift_events.h"
#include "core/ui_hooks.h"
#include "editors/adjacent_notes.h"
#include "editors/editor_follow.h"
#include "editors/editor_scrolling.h"
#include "editors/event_field_edit.h"
#include "editors/lane_kind_switching.h"
#include "editors/lane_kinds.h"
#include "editors/locate_views.h"
#include "editors/marker_search.h"
#include "editors/marker_strip.h"
#include "editors/note_drags.h"
#include "editors/step_entry.h"
#include "editors/step_entry_values.h"
#include "editors/track_toggles.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/song_position.h"
#include "midi/playback/transport.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/event_list_selection.h"
#include "model/iterators.h"
#include "model/markers.h"
#include "model/section.h"
#include "model/selection_range.h"
#include "model/windows_hooks.h"
#include "platform/status.h"
#include "platform/win/controls/controls.h"
#include "windows/generator_window.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/win_messages.h"
#include "ui/numeric_entry.h"
#include "ui/record_dialogs.h"
#include "ui/scroll_bars.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"
#include "windows/counter_entry.h"
#include "windows/keyboard_window_keys.h"
#include "windows/marker_dialogs.h"
#include "windows/sections_window.h"
#include "windows/track_list_clicks.h"
#include "windows/transport_counters.h"
#include "windows/transport_window.h"

namespace {

// The marker kinds Tab steps between.
constexpr uint32_t kTabMarkerKinds = 1u << kMarkerKindShort | 1u << kMarkerKindMarker;

int16_t FrontKind() {
  const WindowRecord* front = GetFrontWindowRecord();
  return front != nullptr ? front->kind : 0;
}

bool Held(uint16_t modifiers, uint16_t bit) { return (modifiers & bit) != 0; }

int32_t SectionLength() { return gCurrentSection != nullptr ? gCurrentSection->sectionLength : 0; }

// The editor's letters for its lane kinds.
struct LaneKey {
  char key;
  uint8_t kind;
};
constexpr LaneKey kLaneKeys[] = {
    {'N', kLaneNotes},          {'D', kLaneDrumStrikes},       {'P', kLanePitchBend}, {'K', kLaneController},
    {'V', kLaneAverageVelocity}, {'A', kLaneAfterTouch},        {'G', kLaneProgramChange}, {'T', kLaneTempo},
};

bool LaneKindKey(uint16_t character) {
  if (FrontKind() != kKindGraphicEditor) return false;
  for (const LaneKey& k : kLaneKeys) {
    if (k.key != character) continue;
    ChooseCurrentPaneLaneKind(k.kind);
    return true;
  }
  return false;
}

void PlayOrStop() {
  PressTransportButton(gPlaying ? kTransportButtonStop : kTransportButtonPlay, 0);
  ProcessTransportRequests();
}

void ReturnToStart() {
  if (gPlaying) SetTransportRequestBits(kTransportStop);
  PressTransportButton(kTransportButtonReturn, 0);
  if (HoldViewScrolling()) {
    LocateSongPosition(1);
  } else {
    LocateViewsToTime(1, kLocateAllViews);
  }
}

void Cue() {
  if (gPlaying) PressTransportButton(kTransportButtonStop, 0);
  SetJamState(false);
  PressTransportButton(kTransportButtonCue, 0);
}

// '+' and '-': the start of the next or previous bar.
void LocateToAdjacentBar(int32_t direction) {
  int32_t bar = 0, beat = 0, clock = 0;
  TicksToBarBeatClock(gSongPosition.tick, &bar, &beat, &clock);
  const int32_t start = BarToTicks(bar);
  int32_t target = start;
  if (direction > 0) {
    target = BarToTicks(bar + 1);
  } else if (start >= gSongPosition.tick && bar > 0) {
    target = BarToTicks(bar - 1);
  }
  if (target > 0) LocateViewsToTime(target, kLocateAllViews);
}

// A window other than the editor scrolls in time as when its horizontal
// bar is clicked: the request goes to it as a message, naming its bar.
void PostHorizontalScroll(const WindowRecord* front, uint16_t request) {
  if (front == nullptr || front->window == 0) return;
  int32_t barKind = 0;
  const HWND bar = ResolveScrollBar(front, 0, kAxisHorizontal, &barKind);
  PostMessage(front->window, WM_HSCROLL, MAKEWPARAM(request, 0), barKind == SB_CTL ? LPARAM(bar) : 0);
}

// Page Up and Page Down (direction -1 and +1): with the command key the
// editor's current pane moves a line; otherwise the front window moves a
// page in time, with shift one step.
void PageKey(int32_t direction, uint16_t modifiers) {
  const WindowRecord* front = GetFrontWindowRecord();
  const bool editor = front != nullptr && front->kind == kKindGraphicEditor;
  const bool step = Held(modifiers, kModifierShift);
  if (editor && Held(modifiers, kModifierCommand)) {
    ScrollCurrentPaneByLine(direction);
  } else if (editor) {
    step ? ScrollEditorByStep(direction) : ScrollEditorByPage(direction);
  } else if (step) {
    PostHorizontalScroll(front, direction < 0 ? SB_LINELEFT : SB_LINERIGHT);
  } else {
    PostHorizontalScroll(front, direction < 0 ? SB_PAGELEFT : SB_PAGERIGHT);
  }
}

// '<' and '>': one step in time.
void StepKey(int32_t direction) {
  const WindowRecord* front = GetFrontWindowRecord();
  if (front != nullptr && front->kind == kKindGraphicEditor) {
    ScrollEditorByStep(direction);
  } else {
    PostHorizontalScroll(front, direction < 0 ? SB_LINELEFT : SB_LINERIGHT);
  }
}

bool IsKeypadKey(uint8_t keyCode) { return keyCode >= VK_NUMPAD0 && keyCode <= VK_DIVIDE; }

// Left and right (direction -1 and +1): the movie window shows the play
// position in the editor; with the command key the selected notes grow or
// shrink by the nudge; otherwise the windows that show events nudge their
// selection in time.
bool SideArrowKey(int32_t direction, uint16_t modifiers) {
  const int16_t kind = FrontKind();
  if (kind == kKindMovie) {
    ScrollEditorToPlayPosition();
    return true;
  }
  if (Held(modifiers, kModifierCommand)) {
    ChangeSelectedNoteLengths(GetNudgeAmount(direction));
    return true;
  }
  if (kind != kKindTracks && kind != kKindEventEditor && kind != kKindGraphicEditor) return false;
  DoOptionsMenuCommand(kOptionsNudge, int16_t(direction));
  return true;
}

// Up and down (direction -1 and +1): with Alt the Tracks window's row
// selection moves; with the command key the selection is transposed by a
// semitone (up raises it), duplicated in place first with shift, where
// notes are shown; plain, the editor's selected notes get louder (up) or
// softer, the Sections window steps through the sections, and elsewhere
// the Tracks window's row selection moves.
bool UpDownArrowKey(int32_t direction, uint16_t modifiers) {
  const int16_t kind = FrontKind();
  if (Held(modifiers, kModifierOption)) {
    SelectTrackByOffset(int16_t(direction), false);
    return true;
  }
  if (Held(modifiers, kModifierCommand)) {
    const bool showsNotes = kind == kKindTracks || kind == kKindEventEditor ||
                            (kind == kKindGraphicEditor && IsNoteLaneShown(gLaneKind));
    if (!showsNotes) return false;
    // Without the copies there is nothing to transpose.
    if (Held(modifiers, kModifierShift) && DuplicateAndDragCommand() != noErr) return true;
    DoOptionsMenuCommand(kOptionsKeyTranspose, int16_t(direction));
    return true;
  }
  switch (kind) {
    case kKindGraphicEditor:
      ChangeSelectedTracksVelocities(-direction * int32_t(GetNudgeVelocity()));
      break;
    case kKindSections:
      AdvanceSection(direction);
      break;
    case kKindMovie:
      break;
    default:
      SelectTrackByOffset(int16_t(direction), false);
      break;
  }
  return true;
}

// The apostrophe: the Keyboard window comes forward, unless it has the focus.
bool KeyboardWindowKey() {
  WindowRecord* keyboard = GetWindowByKind(kKindKeyboard);
  if (keyboard == nullptr || keyboard->window == 0 || GetFocus() == keyboard->window) return false;
  ShowAndActivateWindow(keyboard);
  return true;
}

// The backslash: the Punch In/Out dialog over the time selection (or the stored
// punch times); the transport's counter shows what it set.
void PunchKey() {
  EditPunchTimes();
  DrawTransportCounters(true);
}

void DeselectEventsOfTrack(void*) { DeselectTrackEvents(); }

void DeselectAll() {
  ForEachSelectedTrackWithEvents(DeselectEventsOfTrack, nullptr);
  gEditors.RedrawTrackViews(true);
}

}  // namespace

// Tab (and the remote control's marker commands): the next plain marker or cue point after the song position; with
// shift (or when the section has no marker list) the last one before it,
// tick 1 when there is none.
void LocateToMarker(bool backwards) {
  const int32_t position = gSongPosition.tick;
  Marker* marker = nullptr;
  int32_t tick = 1, found = -1;
  if (!backwards && gCurrentSection != nullptr && gCurrentSection->markerList != 0) {
    tick = FindNextMarkerOfTypes(position, &marker, kTabMarkerKinds);
    if (marker != nullptr) found = gFoundMarkerIndex;
  } else {
    for (int32_t t = FindNextMarkerOfTypes(0, &marker, kTabMarkerKinds); marker != nullptr && t < position;
         t = FindNextMarkerOfTypes(t, &marker, kTabMarkerKinds)) {
      tick = t;
      found = gFoundMarkerIndex;
    }
  }
  LocateViewsToTime(tick, kLocateAllViews);
  // The editor's strip and the markers window show which marker it was.
  HighlightMarker(found);
  gWindows.RedrawMarkersWindow();
}

uint16_t HandleSpecialKeyCode(uint8_t code, uint16_t modifiers) {
  const bool alt = Held(modifiers, kModifierOption);
  switch (code) {
    case kSpecialCue:
      Cue();
      break;
    case kSpecialSolo:
    case kSpecialSoloAlt:
      ToggleTrackSolo(alt);
      break;
    case kSpecialRecord:
      PressTransportButton(kTransportButtonRecord, 0);
      break;
    case kSpecialMuteOrSolo:
    case kSpecialMuteOrSoloAlt:
      ToggleTrackMuteOrSolo(alt);
      break;
    case kSpecialNothing:
      break;
    case kSpecialReturn:
      ReturnToStart();
      break;
    case kSpecialPlayStop:
      PlayOrStop();
      break;
    case kSpecialCounterBar:
      // The bar is typed into the Transport's counter, which must be seen.
      if (gTransportWindow == nullptr) return 0;
      ShowWindowRecord(gTransportWindow, true);
      EditBarField();
      break;
    default:
      return 0;
  }
  return code;
}

uint16_t HandleWindowKey(uint16_t typed, uint16_t modifiers, uint8_t keyCode) {
  const uint16_t character = typed < 0x80 ? uint16_t(std::toupper(typed)) : typed;
  const bool shift = Held(modifiers, kModifierShift);
  if (character >= 0x80) return character <= 0xFF ? HandleSpecialKeyCode(uint8_t(character), modifiers) : 0;
  if (GeneratorWindowKey(character, shift)) return typed;
  if (LaneKindKey(character)) return typed;
  if (IsKeypadKey(keyCode)) {
    if (character == '/') {
      ToggleTrackRecordArm(shift, true);
      return typed;
    }
    if (character == '.') return HandleSpecialKeyCode(kSpecialCounterBar, modifiers) != 0 ? typed : 0;
  }
  switch (character) {
    case kKeyHome:
      LocateViewsToTime(1, kLocateAllViews);
      return typed;
    case kKeyEnd:
      LocateViewsToTime(SectionLength() - 1, kLocateAllViews);
      return typed;
    case kKeyTab:
      LocateToMarker(shift);
      return typed;
    case kKeyPageUp:
    case kKeyPageDown:
      PageKey(character == kKeyPageUp ? -1 : 1, modifiers);
      return typed;
    case '<':
    case '>':
      StepKey(character == '<' ? -1 : 1);
      return typed;
    case kKeyReturn:
      ReturnToStart();
      return typed;
    case kKeyEnter:
    case ' ':
    case '`':
      PlayOrStop();
      return typed;
    case kKeyEscape:
      DeselectAll();
      return typed;
    case kKeyLeft:
    case kKeyRight:
      return SideArrowKey(character == kKeyLeft ? -1 : 1, modifiers) ? typed : 0;
    case kKeyUp:
    case kKeyDown:
      return UpDownArrowKey(character == kKeyUp ? -1 : 1, modifiers) ? typed : 0;
    case '\'':
      return KeyboardWindowKey() ? typed : 0;
    case '\\':
      PunchKey();
      return typed;
    case '*':
      PressTransportButton(kTransportButtonRecord, 0);
      return typed;
    case '+':
    case '-':
      LocateToAdjacentBar(character == '+' ? 1 : -1);
      return typed;
    case '[':
    case '{':
    case ']':
    case '}':
      SelectAdjacentNote(character == '[' || character == '{' ? -1 : 1, shift);
      return typed;
    case 'C':
      Cue();
      return typed;
    case 'M':
      // A new marker at the song position, named in the Marker dialog.
      EditMarker(0, -1, false, true);
      return typed;
    case '?':
    case kKeyHelp:
      gUserInterface.OpenHelpForFrontWindow();
      return typed;
    case kKeyBackspace:
      if (FrontKind() == kKindGraphicEditor && !IsSelectionNonEmpty()) {
        StepEntryBackspace();
        return typed;
      }
      return 0;
    default:
      break;
  }
  if (FrontKind() == kKindGraphicEditor && HandleStepEntryKey(uint8_t(character), modifiers)) return typed;
  return 0;
}

void DispatchKeyDown(uint16_t character, EventRecord* event) {
  if (gNumericEntry.flags != 0) {
    // The transpose keys act on a pitch being typed in the Event Editor
    // (up raises it), as they would on the selection.
    const bool transposeKey = event != nullptr && Held(event->modifiers, kModifierCommand) &&
                              (character == kCharUp || character == kCharDown);
    if (transposeKey && TransposeEditedPitch(character == kCharUp ? -1 : 1)) return;
    NumericEntryKey(uint8_t(character));
    return;
  }
  // The Keyboard window has the first look at every key it has the focus for.
  if (HandleKeyboardWindowKey(character, event) == noErr) return;
  HandleWindowKey(character, event != nullptr ? event->modifiers : 0, EventKeyCode(event));
}

uint8_t EventKeyCode(const EventRecord* event) {
  return event != nullptr ? uint8_t((event->message >> kEventKeyCodeShift) & kEventKeyCodeMask) : 0;
}

void HandleKeyEvent(uint16_t character, EventRecord* event) { DispatchKeyDown(character, event); }

void HandleTransportKey(uint8_t key) { HandleSpecialKeyCode(key, 0); }
