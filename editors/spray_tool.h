// The spray tool's stroke (the Spray method): while the button is held,
// notes are sprayed around the pointer as the settings say (in the scale
// of the settings' key, or on a drum pane's rows), no faster than the
// speed allows; a rest code of the length table moves the step-entry
// point instead. The whole stroke is one undo step. User-interface thread
// only.
#pragma once
#include <cstdint>

#include "commands/transpose.h"
#include "editors/spray_notes.h"
#include "platform/status.h"

// The tool's settings with the key and scale it keeps notes in (a scale of
// no degrees is the chromatic one). They start as notes of the editor's
// length around the pointer, in the chromatic scale on C.
struct SprayToolSettings {
  SpraySettings notes;
  uint8_t key = 0;
  TransposeScale scale = {};
};
extern SprayToolSettings gSprayTool;

// The settings are kept in the preferences as one stored record, written
// when the settings dialog closes and read at start-up. A record of
// another size, or one whose scale is no scale, leaves the settings as
// they are (false); values past their ranges are brought within them.
constexpr int16_t kSprayToolRecordId = 532;
bool ReadSprayToolSettings();
OSErr SaveSprayToolSettings();

// The stroke from the press in the current pane; the count of notes
// sprayed.
int32_t SprayTool();
