// A layer in use is a slot of the output's slot mask with its device type,
// port and channel; a layer set to "Off" leaves the mask. The send routines
// of the output follow every change, so a song that plays hears it at once.
#include "windows/mixer_layers_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/ui_hooks.h"
#include "midi/ports/midi_settings.h"
#include "model/device_types.h"
#include "model/document_header.h"
#include "model/outputs_table_records.h"
#include "model/track_outputs.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window.h"
#include "ui/modal_dialogs.h"
#include "windows/destination_popup.h"

namespace {

constexpr uint8_t kLayerPortMask = kPopupOff | kPopupMidiPorts;
constexpr int32_t kLowestShownChannel = 1, kHighestShownChannel = 16;
constexpr int32_t kLongestOutputName = 15;
constexpr int32_t kNameRoom = 64;

// The output as it was when the dialog opened, for Cancel.
OutputChannel gKeptOutput{};

OutputChannel* LayersOutput() { return GetOutputRecord(gCurrentOutputIndex); }

void ShowChannel(HWND dialog, int32_t layer, int32_t shown) {
  const std::string text = std::to_string(shown);
  SetDlgItemText(dialog, kFirstLayerChannelItem + layer, text.c_str());
}

// The port combo boxes from the first layer's to lastItem list the MIDI
// output ports (and "Off"), each showing its layer's port of `output`.
void FillLayerPortMenus(HWND dialog, int32_t lastItem, const OutputChannel& output) {
  for (int32_t k = 0; k < kLayerCount && kFirstLayerPortItem + k <= lastItem; ++k) {
    const bool used = (output.slotMask & (1u << k)) != 0;
    FillDestinationCombo(dialog, kFirstLayerPortItem + k, kLayerPortMask, used ? output.slotType[k] : kDeviceTypeOff,
                         used ? output.slotPort[k] : 0);
  }
}

void OpenLayers(HWND dialog) {
  const OutputChannel* output = LayersOutput();
  SetDlgItemText(dialog, kLayerNameItem,
                 std::string(reinterpret_cast<const char*>(output->name + 1),
                             std::min<size_t>(output->name[0], kLongestOutputName))
                     .c_str());
  FillLayerPortMenus(dialog, kFirstLayerPortItem + kLayerCount - 1, *output);
  for (int32_t k = 0; k < kLayerCount; ++k) ShowChannel(dialog, k, (output->slotChannel[k] & 0x0F) + 1);
}

void StoreLayerPort(HWND dialog, int32_t layer) {
  uint8_t type = 0, port = 0;
  if (!GetDestinationComboPair(dialog, kFirstLayerPortItem + layer, &type, &port)) return;
  OutputChannel* output = LayersOutput();
  const auto bit = uint8_t(1u << layer);
  if (type == kDeviceTypeOff) {
    output->slotMask = uint8_t(output->slotMask & ~bit);
  } else {
    output->slotType[layer] = type;
    output->slotPort[layer] = port;
    output->slotMask = uint8_t(output->slotMask | bit);
  }
  SetOutputPortsOfEntry(output);
}

// A channel typed is kept within 1..16 and written back when it was not;
// an empty field waits for the typing to go on.
void StoreLayerChannel(HWND dialog, int32_t layer) {
  bool read = false;
  const auto typed = int32_t(GetDlgItemInt(dialog, kFirstLayerChannelItem + layer, &read, true));
  if (!read) return;
  const int32_t shown = std::clamp(typed, kLowestShownChannel, kHighestShownChannel);
  OutputChannel* output = LayersOutput();
  output->slotChannel[layer] = uint8_t(shown - 1);
  SetOutputPortsOfEntry(output);
  if (shown != typed) ShowChannel(dialog, layer, shown);
}

void StoreName(HWND dialog) {
  char text[kNameRoom] = {};
  const int32_t length = std::clamp<int32_t>(GetDlgItemText(dialog, kLayerNameItem, text, kNameRoom), 0, kLongestOutputName);
  OutputChannel* output = LayersOutput();
  output->name[0] = uint8_t(length);
  std::memcpy(output->name + 1, text, size_t(length));
}

}  // namespace

intptr_t LayersDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    OpenLayers(dialog);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  const int32_t code = HIWORD(wParam);
  if (item >= kFirstLayerPortItem && item < kFirstLayerPortItem + kLayerCount) {
    if (code == CBN_SELCHANGE) StoreLayerPort(dialog, item - kFirstLayerPortItem);
    return 1;
  }
  if (item >= kFirstLayerChannelItem && item < kFirstLayerChannelItem + kLayerCount) {
    if (code == EN_CHANGE) StoreLayerChannel(dialog, item - kFirstLayerChannelItem);
    return 1;
  }
  if (item == kItemOk || item == kItemCancel) {
    if (item == kItemOk) {
      StoreName(dialog);
      gDocumentDirty = 1;
    }
    EndDialog(dialog, item);
    return 1;
  }
  return 0;
}

int16_t ShowLayersDialog() {
  OutputChannel* output = LayersOutput();
  if (output == nullptr) return kLayersNotShown;
  const uint8_t type = output->slotType[0];
  if (FindOutputDriver(type) != nullptr || type == kDeviceTypeSoftSynth || type == kDeviceTypeRewire)
    return kLayersNotShown;
  gKeptOutput = *output;
  if (RunModalDialog(kLayersDialog, LayersDialogProc, nullptr) != kItemOk) {
    output = LayersOutput();
    *output = gKeptOutput;
    SetOutputPortsOfEntry(output);
  }
  return 0;
}
