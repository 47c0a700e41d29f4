// STAND-IN(shell commands): the font command, the text styles and the
// scroll bars of the list windows do not exist yet and do nothing. The
// only text edit target is the Note Pad's: no in-place edit field opens yet.
// Windows-menu items are known for the fixed windows; no plug-in editor
// window exists yet.
#include "ui/shell_commands.h"

#include "core/ui_hooks.h"
#include "platform/win/window_ports.h"
#include "ui/window_records.h"

void FontCommand() {}

HWND GetTextEditTarget(int16_t* kind) {
  if (gUserInterface.GetFrontWindowKind() == kKindNotePad) {
    *kind = 3;
    return gNotePadEdit;
  }
  *kind = 0;
  return 0;
}
void ToggleJukeboxTextStyle(int16_t) {}
void SetParagraphAlignment(int16_t) {}
void UpdateEventEditorScrollBar() {}
void UpdateMarkersScrollBar() {}

int16_t WindowMenuItem(const TbPort* port) {
  switch (GetWindowKindProp(TbHwndFromPort(port))) {
    case kKindTransport: return 1;
    case kKindJukebox: return 2;
    case kKindKeyboard: return 3;
    case kKindSections: return 5;
    case kKindTracks: return 6;
    case kKindGraphicEditor: return 7;
    case kKindEventEditor: return 8;
    case kKindSectionEventEditor: return 9;
    case kKindMixer: return 10;
    case kKindMarkers: return 11;
    case kKindRemoteControl: return 13;
    case kKindRecordLoop: return 14;
    case kKindGenerator: return 15;
    case kKindNotePad: return 16;
    case kKindPlugins: return 17;
    case kKindEffects: return 18;
    default: return 0;
  }
}
