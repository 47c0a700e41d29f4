// Audio devices and soft synths have no drivers in this build, so the kinds
// that would list them offer nothing yet; ReWire channels are the current
// ReWire device's. A pair of
// those kinds is kept in a row of its own: the factory click's plug-in by
// its name, any other as "Error".
#include "windows/destination_popup.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "audio/devices/rewire_mixer.h"
#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "midi/files/port_changes.h"
#include "midi/playback/metronome_click.h"
#include "midi/ports/midi_settings.h"
#include "midi/ports/output_type_labels.h"
#include "midi/ports/port_table.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/port_table_records.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window.h"
#include "ui/popup_menus.h"

namespace {

// Builds the list of output destinations that a mask allows and shows it either as a popup at a
// dialog item or as the rows of a drop-down list. OfferedDestinations gathers the entries,
// CollectDestinations adds a closing row when the current pair is missing, and both ways of
// showing build on that result. The popup takes its starting pair from gSelectedDestination and
// leaves the choice there; its mask is gDestinationPopupMask, which OfferedDestinations stores, so
// the mask has to be set before RunDestinationPopup or FindPopupEntry runs. The drop-down list
// keeps its pairs in the item data of its rows instead.
constexpr int32_t kErrorPortName = 12;  // "Error" of the legacy port names
constexpr auto kMetronomePluginName = PStringLiteral("Metronome");

// Packs a pair into one item-data value, the type in the high byte: type 12, port 0 gives 0x0C00.
// GetDestinationComboPair unpacks it the same way.
LPARAM Pair(uint8_t type, uint8_t port) { return LPARAM((type << 8) | port); }

void AddEntry(std::vector<DestinationEntry>* entries, ConstStringPtr label, uint8_t type, uint8_t port) {
  DestinationEntry entry{};
  entry.pair = DestinationPair{type, port};
  // Names longer than 63 bytes are cut so that the length byte and the text fit the 64-byte field.
  // A full name has no terminating zero, so readers must go by the length byte.
  const uint8_t length = std::min<uint8_t>(label[0], sizeof entry.name - 1);
  entry.name[0] = length;
  std::memcpy(entry.name + 1, label + 1, length);
  entries->push_back(entry);
}

int32_t FindEntry(const std::vector<DestinationEntry>& entries, uint8_t type, uint8_t port) {
  for (size_t n = 0; n < entries.size(); ++n)
    if (entries[n].pair == DestinationPair{type, port}) return int32_t(n);
  return -1;
}

}  // namespace

DestinationPair gSelectedDestination{kDeviceTypeError, 0};

std::vector<DestinationEntry> OfferedDestinations(uint8_t mask) {
  // Stored before the ports are counted, since CountMenuPorts is given a capacity but not the
  // mask. FindPopupEntry later rebuilds the same list from it.
  gDestinationPopupMask = mask;
  std::vector<DestinationEntry> entries;
  if (mask & kPopupOff) AddEntry(&entries, GetOutputTypeLabel(kDeviceTypeOff, 0, false, 0), kDeviceTypeOff, 0);
  const int32_t ports = CountMenuPorts(kPortTableCapacity);
  for (int32_t n = 0; n < ports; ++n) {
    const int32_t index = NthMenuPort(n);
    // The entry keeps the port's index from 0, while GetPortName is asked with a number from 1:
    // index 0 takes name 1.
    AddEntry(&entries, GetPortName(index + 1), kDeviceTypeMidiPort, uint8_t(index));
  }
  if (mask & kPopupNone) AddEntry(&entries, GetOutputTypeLabel(kDeviceTypeNone, 0, false, 0), kDeviceTypeNone, 0);
  if (mask & kPopupSynthsAndRewire) {
    // The current ReWire device's channels, each by its program channel.
    for (int32_t n = 0; n < ReWireChannelCount(); ++n) {
      const int32_t channel = GetReWireChannelIndex(n);
      if (channel < 0) continue;
      Str255 name{};
      GetReWireChannelName(channel, name);
      AddEntry(&entries, name, kDeviceTypeRewire, uint8_t(channel));
    }
  }
  // The extra destinations are added whatever the mask says, so even a mask of 0 can give a list
  // that is not empty.
  for (int32_t n = 0; n < ExtraDestinationCount(); ++n) {
    const ExtraDestination* extra = GetExtraDestination(n);
    AddEntry(&entries, extra->name, extra->pair.type, extra->pair.port);
  }
  return entries;
}

std::vector<DestinationEntry> CollectDestinations(uint8_t mask, uint8_t type, uint8_t port) {
  std::vector<DestinationEntry> entries = OfferedDestinations(mask);
  // A pair already offered gets no second row. Otherwise one row is appended, so the result is
  // never empty and the row for a missing pair is the last.
  if (FindEntry(entries, type, port) >= 0) return entries;
  if (type == kDeviceTypeSoftSynth && port == kMetronomePluginPort)
    AddEntry(&entries, kMetronomePluginName, type, port);
  else
    AddEntry(&entries, GetLegacyPortName(kErrorPortName), kDeviceTypeError, 0);
  return entries;
}

int32_t FindPopupEntry(uint8_t type, uint8_t port) {
  const std::vector<DestinationEntry> entries = CollectDestinations(gDestinationPopupMask, type, port);
  const int32_t found = FindEntry(entries, type, port);
  // The fallback to the last row relies on CollectDestinations having appended one for a missing
  // pair; with five entries it answers 4.
  return found >= 0 ? found : int32_t(entries.size()) - 1;
}

bool RunDestinationPopup(HWND dialog, int32_t item) {
  const DestinationPair current = gSelectedDestination;
  // The test uses the offered entries, because the collected list holds a row for a missing
  // current pair even when there is nothing to choose.
  if (OfferedDestinations(gDestinationPopupMask).empty()) {
    if (gPlaying == 0) SignalBeep(1);
    return false;
  }
  const std::vector<DestinationEntry> entries = CollectDestinations(gDestinationPopupMask, current.type, current.port);
  ResetPopupMenu();
  for (const DestinationEntry& entry : entries) AddPopupItem(entry.name);
  // The index fits the rows just added because FindPopupEntry rebuilds the list from the same mask
  // and pair.
  const auto checked = int16_t(FindPopupEntry(current.type, current.port));
  CheckPopupItem(checked);
  RECT frame{};
  GetWindowRect(GetDlgItem(dialog, item), &frame);
  if (RunPopupMenu(int16_t(frame.top), int16_t(frame.left), checked, false) == 0) return false;
  if (gPopupSelection < 0 || size_t(gPopupSelection) >= entries.size()) return false;
  const DestinationPair chosen = entries[size_t(gPopupSelection)].pair;
  // "Error" stands for a destination that is gone: it is never a choice.
  if (chosen.type == kDeviceTypeError) return false;
  gSelectedDestination = chosen;
  return true;
}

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
  SendDlgItemMessage(dialog, item, CB_RESETCONTENT, 0, 0);
  for (const DestinationEntry& entry : CollectDestinations(mask, type, port)) {
    const std::string text(reinterpret_cast<const char*>(entry.name + 1), entry.name[0]);
    // The pair is attached to the row number that CB_ADDSTRING returns, not to a running count,
    // since a sorting list may insert the text elsewhere.
    const LRESULT row = SendDlgItemMessage(dialog, item, CB_ADDSTRING, 0, LPARAM(text.c_str()));
    SendDlgItemMessage(dialog, item, CB_SETITEMDATA, WPARAM(row), Pair(entry.pair.type, entry.pair.port));
  }
  SelectDestinationComboPair(dialog, item, type, port);
  return int32_t(SendDlgItemMessage(dialog, item, CB_GETCURSEL, 0, 0));
}

bool GetDestinationComboPair(HWND dialog, int32_t item, uint8_t* type, uint8_t* port) {
  const LRESULT row = SendDlgItemMessage(dialog, item, CB_GETCURSEL, 0, 0);
  // With no selection CB_GETCURSEL answers CB_ERR, which is negative; type and port are then left
  // untouched.
  if (row < 0) return false;
  const auto pair = uint16_t(SendDlgItemMessage(dialog, item, CB_GETITEMDATA, WPARAM(row), 0));
  *type = uint8_t(pair >> 8);
  *port = uint8_t(pair);
  return true;
}
