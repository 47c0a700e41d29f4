// The stand-ins in midi/ for the routines and slots windows/ will own; each
// part says what it answers until then.
#include <string>

#include "core/pascal_strings.h"
#include "midi/playback/metronome_click.h"
#include "midi/playback/velocity.h"
#include "midi/ports/midi_settings.h"
#include "midi/ports/output_dialogs.h"
#include "midi/ports/output_type_labels.h"
#include "midi/ports/port_table.h"
#include "model/device_types.h"
#include "model/port_table_records.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"

// STAND-IN(windows): the controller maps serve the mixer's faders and
// knobs, and the vibrato nodes are the audio engine's per-output vibrato
// states; until those exist no output carries a map and no track a node,
// so there is nothing to rebuild.
void RebuildOutputControllerMaps() {}
void RebuildVibratoNodes() {}

