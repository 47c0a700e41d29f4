// The stand-ins in midi/ for the routines and slots windows/ will own; each
// part says what it answers until then.
#include <string>

#include "core/pascal_strings.h"
#include "midi/playback/metronome_click.h"
#include "midi/playback/velocity.h"
#include "midi/ports/destination_combo.h"
#include "midi/ports/midi_settings.h"
#include "midi/ports/output_dialogs.h"
#include "midi/ports/output_type_labels.h"
#include "midi/ports/port_table.h"
#include "midi/setup_dialogs.h"
#include "model/device_types.h"
#include "model/port_table_records.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"

// STAND-IN(windows): the destination list until the output dialogs
// build the destination popup. It offers "Off", the MIDI ports and "None"
// as the mask asks; no audio device, soft synth, ReWire channel or extra
// destination is offered yet, so a pair of those kinds is kept as it is in
// a row of its own: the factory click's plug-in by its name, any other as
// "Error".
namespace {

constexpr uint8_t kMaskOff = 0x01, kMaskNone = 0x10;
constexpr int32_t kErrorPortName = 12;  // "Error" of the legacy port names
constexpr auto kMetronomePluginName = PStringLiteral("Metronome");

LPARAM Pair(uint8_t type, uint8_t port) { return LPARAM((type << 8) | port); }

void AddRow(HWND dialog, int32_t item, ConstStringPtr label, uint8_t type, uint8_t port) {
  const std::string text(reinterpret_cast<const char*>(label + 1), label[0]);
  const LRESULT row = SendDlgItemMessage(dialog, item, CB_ADDSTRING, 0, LPARAM(text.c_str()));
  SendDlgItemMessage(dialog, item, CB_SETITEMDATA, WPARAM(row), Pair(type, port));
}

}  // namespace

bool SelectDestinationComboPair(HWND dialog, int32_t item, uint8_t type, uint8_t port) {
  const auto rows = int32_t(SendDlgItemMessage(dialog, item, CB_GETCOUNT, 0, 0));
  for (int32_t row = 0; row < rows; ++row) {
    if (SendDlgItemMessage(dialog, item, CB_GETITEMDATA, WPARAM(row), 0) != Pair(type, port)) continue;
    SendDlgItemMessage(dialog, item, CB_SETCURSEL, WPARAM(row), 0);
    return true;
  }
  return false;
}

int32_t FillDestinationCombo(HWND dialog, int32_t item, uint8_t mask, uint8_t type, uint8_t port) {
  gDestinationPopupMask = mask;
  SendDlgItemMessage(dialog, item, CB_RESETCONTENT, 0, 0);
  if (mask & kMaskOff) AddRow(dialog, item, GetOutputTypeLabel(kDeviceTypeOff, 0, false, 0), kDeviceTypeOff, 0);
  const int32_t ports = CountMenuPorts(kPortTableCapacity);
  for (int32_t n = 0; n < ports; ++n) {
    const int32_t index = NthMenuPort(n);
    AddRow(dialog, item, GetPortName(index + 1), kDeviceTypeMidiPort, uint8_t(index));
  }
  if (mask & kMaskNone) AddRow(dialog, item, GetOutputTypeLabel(kDeviceTypeNone, 0, false, 0), kDeviceTypeNone, 0);
  if (!SelectDestinationComboPair(dialog, item, type, port)) {
    if (type == kDeviceTypeSoftSynth && port == kMetronomePluginPort)
      AddRow(dialog, item, kMetronomePluginName, type, port);
    else
      AddRow(dialog, item, GetLegacyPortName(kErrorPortName), kDeviceTypeError, 0);
    SendDlgItemMessage(dialog, item, CB_SETCURSEL, WPARAM(SendDlgItemMessage(dialog, item, CB_GETCOUNT, 0, 0) - 1), 0);
  }
  return int32_t(SendDlgItemMessage(dialog, item, CB_GETCURSEL, 0, 0));
}

bool GetDestinationComboPair(HWND dialog, int32_t item, uint8_t* type, uint8_t* port) {
  const LRESULT row = SendDlgItemMessage(dialog, item, CB_GETCURSEL, 0, 0);
  if (row < 0) return false;
  const auto pair = uint16_t(SendDlgItemMessage(dialog, item, CB_GETITEMDATA, WPARAM(row), 0));
  *type = uint8_t(pair >> 8);
  *port = uint8_t(pair);
  return true;
}

// STAND-IN(windows): no output carries a controller map and no
// track a vibrato node until the output dialogs build them, so there is
// nothing to rebuild.
void RebuildOutputControllerMaps() {}
void RebuildVibratoNodes() {}

// STAND-IN(windows): the set-up dialogs reached from the menus do not
// exist yet and show nothing; no destination is ever missing.
void EditChaseOptions() {}
void RunChangePortsDialog(int16_t) {}
void RunModifyOutputsDialog(int16_t) {}
void RunGroupOutputsDialog() {}
int32_t HasMissingDestinations(uint32_t* deviceTypes) {
  if (deviceTypes != nullptr) *deviceTypes = 0;
  return 0;
}
void SetTrackNamesFromPrograms() {}

