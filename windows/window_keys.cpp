// The key table of the program's windows. Letters are taken upper-cased;
// the editor's lane-kind letters act on its current pane, the transport
// keys set the transport's request word as its buttons do (the play key
// applies it at once), the locating keys move the song position and bring
// the views that show it along.
#include "windows/window_keys.h"

#include <cctype>

#include "core/ui_hooks.h"
#include "editors/adjacent_notes.h"
#include "editors/editor_scrolling.h"
#include "editors/lane_kind_switching.h"
#include "editors/lane_kinds.h"
#include "editors/locate_views.h"
#include "editors/marker_search.h"
#include "editors/marker_strip.h"
#include "editors/step_entry.h"
#include "editors/step_entry_values.h"
#include "editors/track_toggles.h"
#include "midi/clock/transport_state.h"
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
#include "platform/win/controls/controls.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "ui/numeric_entry.h"
#include "ui/scroll_bars.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"
#include "windows/marker_dialogs.h"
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
  LocateViewsToTime(1, kLocateAllViews);
}

void Cue() {
  if (gPlaying) PressTransportButton(kTransportButtonStop, 0);
  PressTransportButton(kTransportButtonCue, 0);
}

// Tab: the next plain marker or cue point after the song position; with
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

void DeselectEventsOfTrack(void*) { DeselectTrackEvents(); }

void DeselectAll() {
  ForEachSelectedTrackWithEvents(DeselectEventsOfTrack, nullptr);
  gEditors.RedrawTrackViews(true);
}

}  // namespace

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
    default:
      // STAND-IN(transport): the counter's bar entry of the keypad '.' is
      // the transport's; the key is not taken until it is built.
      return 0;
  }
  return code;
}

uint16_t HandleWindowKey(uint16_t typed, uint16_t modifiers) {
  const uint16_t character = typed < 0x80 ? uint16_t(std::toupper(typed)) : typed;
  const bool shift = Held(modifiers, kModifierShift);
  if (character >= 0x80) return character <= 0xFF ? HandleSpecialKeyCode(uint8_t(character), modifiers) : 0;
  if (LaneKindKey(character)) return typed;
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
    NumericEntryKey(uint8_t(character));
    return;
  }
  HandleWindowKey(character, event != nullptr ? event->modifiers : 0);
}

void HandleKeyEvent(uint16_t character, EventRecord* event) { DispatchKeyDown(character, event); }

void HandleTransportKey(uint8_t key) { HandleSpecialKeyCode(key, 0); }
