// Each kind of window knows its own parts; this routes the question to it
// with the point in the window's own coordinates and the window's port
// current, so that the kind's code measures its parts as it draws them.
#include "app/help_tags_by_kind.h"

#include "app/window_procedures.h"
#include "core/win32_helpers.h"
#include "editors/editor_help_tags.h"
#include "editors/event_editor_window.h"
#include "platform/resources.h"
#include "platform/win/manager/window_ports.h"
#include "ui/drawing_ports.h"
#include "ui/toolkit/port_windows.h"
#include "ui/window_records.h"
#include "windows/effects_window.h"
#include "windows/jukebox_window.h"
#include "windows/keyboard_help_tags.h"
#include "windows/mixer_help_tags.h"
#include "windows/sections_window.h"
#include "windows/tracks_window.h"
#include "windows/transport_window.h"

namespace {

// A rectangle without height or without width counts as empty, and so does an inverted one.
bool IsEmpty(const Rect& rect) { return rect.bottom <= rect.top || rect.right <= rect.left; }

// gScratchRect of the current port on the screen; empty means the port's
// whole area.
void SetAreaFromScratch(HelpTagRecord* record) {
  // Works on the current port, so it has to run before GetHelpTagForPoint restores the saved one.
  // The conversion changes gScratchRect in place: a second call without a fresh local rectangle
  // would convert screen coordinates again.
  if (IsEmpty(gScratchRect)) GetPortBoundsLocal(TbPortCurrentGet(), &gScratchRect);
  ConvertScratchRectToScreen();
  record->area = gScratchRect;
}

}  // namespace

bool GetHelpTagForPoint(TbPort* port, Point screen, HelpTagRecord* record) {
  if (port == nullptr) return false;
  const WindowRecord* window = ProgramWindowRecord(port);
  // A window without a record still gets its kind, from the property on its window.
  const int16_t kind = window != nullptr ? window->kind : GetWindowKindProp(TbHwndFromPort(port));
  if (kind == kKindNone) return false;
  // Every return above comes before the port is switched; from here on each case must break rather
  // than return, or the caller's current port would stay replaced.
  TbPort* saved = TbPortCurrentGet();
  TbPortCurrentSet(port);
  Point local = screen;
  MapPointToPortWindow(&local, false);
  bool found = false;
  switch (kind) {
    case kKindTransport:
      found = HelpTagForTransport(local, record->title, record->text);
      if (found) {
        // The transport's tag comes without a rectangle. The empty one makes the whole port the
        // area.
        gScratchRect = {};
        SetAreaFromScratch(record);
      }
      break;
    case kKindTracks: {
      Rect area{};
      found = TracksHelpTag(local, record->title, &area);
      if (found) {
        record->stringList = kTracksHelpTags;
        // Only a title is fetched here. The zero length byte makes the text empty, so the tip gets
        // no second line.
        record->text[0] = 0;
        gScratchRect = area;
        SetAreaFromScratch(record);
      }
      break;
    }
    case kKindSections:
      found = SectionsHelpTag(local, record->title, &gScratchRect);
      if (found) SetAreaFromScratch(record);
      break;
    case kKindGraphicEditor:
      found = GetEditorHelpTag(local, record);
      if (found) SetAreaFromScratch(record);
      break;
    case kKindEventEditor:
      found = GetEventEditorHelpTag(local, record);
      if (found) SetAreaFromScratch(record);
      break;
    case kKindJukebox: {
      const int16_t n = JukeboxHelpTagIndex(local, &gScratchRect);
      // Part 0 is a valid part; only a negative index means no tag.
      found = n >= 0;
      if (found) {
        record->stringList = kJukeboxHelpTags;
        record->text[0] = 0;
        // With -1 the text entry is not read, which is why the text is emptied first.
        SetHelpTagFromRect(record, n, -1);
      }
      break;
    }
    case kKindMixer:
      found = UpdateMixerHelpTag(local, record->title, record->text, &gScratchRect);
      if (found) SetAreaFromScratch(record);
      break;
    case kKindEffects:
      found = UpdateEfxHelpTag(local, record->title, &gScratchRect);
      if (found) {
        record->text[0] = 0;
        SetAreaFromScratch(record);
      }
      break;
    case kKindKeyboard:
      found = KeyboardHelpTag(local, record->title, record->text, &gScratchRect);
      if (found) SetAreaFromScratch(record);
      break;
    // The other kinds' parts have no tags yet.
    default: break;
  }
  TbPortCurrentSet(saved);
  return found;
}

// The record's stringList must be set before the call. Titles and texts alternate from entry 1: n
// = 0 reads entries 1 and 2, n = 3 reads 7 and 8.
void SetHelpTagFromRect(HelpTagRecord* record, int16_t n, int16_t second) {
  if (n < 0) return;
  SetAreaFromScratch(record);
  TbStringListGet(record->title, record->stringList, int16_t(2 * n + 1));
  if (second != -1) TbStringListGet(record->text, record->stringList, int16_t(2 * n + 2));
}
