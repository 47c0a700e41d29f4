// The instance's fields are what the engine's MIDI delivery reads: a mask
// of -1 lets every event through without filtering, so the dialog stores
// -1 whenever its boxes would pass everything anyway.
#include "windows/effects_midi_filter.h"

#include <cstring>
#include <string>

#include "core/ui_hooks.h"
#include "midi/files/program_names.h"
#include "model/document_header.h"
#include "model/program_name_lists.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window.h"
#include "plugins/plugin_instance.h"
#include "plugins/preset_lists.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/dialog_context.h"

namespace {

// Items 3 to 8 inclusive make 6 kinds, so k runs from 0 to 5 and its status nibble, 9 + k, from 9
// to 14.
constexpr int32_t kMidiFilterKinds = kMidiFilterLastKindItem - kMidiFilterFirstKindItem + 1;
// Status nibbles: the first kind (notes) is 9, note-off 8 goes with it.
constexpr int32_t kFirstKindNibble = 9, kNoteOffNibble = 8, kSysexBit = 4;
// Offsets from the first kind item, usable as k as well: controllers are item 5 and nibble 11,
// program changes item 6 and nibble 12.
constexpr int32_t kControllersKind = 2, kProgramChangesKind = 3;
constexpr uint16_t kEveryChannel = 0xFFFF;
constexpr uint8_t kEveryController = 0xFF;

bool FilterBoxChecked(HWND dialog, int32_t item) { return IsDlgButtonChecked(dialog, item) != 0; }

// Reads the kind boxes as they stand, so it has to run after they are filled or pressed. Disabling
// the map box leaves its check mark alone, and ReadDialog reads that mark whether or not the box
// is enabled.
void EnableDependentItems(HWND dialog) {
  const bool controllers = FilterBoxChecked(dialog, kMidiFilterFirstKindItem + kControllersKind);
  EnableWindow(GetDlgItem(dialog, kMidiFilterAllControllersItem), controllers);
  EnableWindow(GetDlgItem(dialog, kMidiFilterNoControllersItem), controllers);
  EnableWindow(GetDlgItem(dialog, kMidiFilterMapItem), FilterBoxChecked(dialog, kMidiFilterFirstKindItem + kProgramChangesKind));
}

// The controllers chosen while the dialog is up: All or None sets them,
// OK stores them.
struct FilterEdit {
  PluginInstance* instance;
  // A working copy in the size of the instance's mask, so both can be copied whole. No box shows
  // it, and Cancel simply drops it.
  uint8_t controllers[sizeof(PluginInstance::controllerMask)];
};

void FillDialog(HWND dialog, const PluginInstance* p) {
  const bool everything = p->midiKindFilter == -1;
  for (int32_t k = 0; k < kMidiFilterKinds; ++k)
    CheckDlgButton(dialog, kMidiFilterFirstKindItem + k,
                   everything || (p->midiKindFilter & (1 << (kFirstKindNibble + k))) != 0 ? 1 : 0);
  CheckDlgButton(dialog, kMidiFilterSysexItem, everything || (p->midiKindFilter & (1 << kSysexBit)) != 0 ? 1 : 0);
  // The cast drops the sign: the mask is stored as a signed 16-bit value, and channel 16 (c = 15)
  // is its top bit, 0x8000.
  for (int32_t c = 0; c < kMidiFilterChannels; ++c)
    CheckDlgButton(dialog, kMidiFilterFirstChannelItem + c, (uint16_t(p->midiChannelMask) & (1u << c)) != 0 ? 1 : 0);
  CheckDlgButton(dialog, kMidiFilterMapItem, (p->midiOptions & kMidiOptionProgramToHost) != 0 ? 1 : 0);
  EnableDependentItems(dialog);
}

// Everything comes from the boxes except the controllers, which are judged from the working copy:
// one byte other than 0xFF makes allControllers false.
MidiFilterChoice ReadDialog(HWND dialog, const FilterEdit& edit) {
  MidiFilterChoice choice{};
  for (int32_t k = 0; k < kMidiFilterKinds; ++k) choice.kinds[k] = FilterBoxChecked(dialog, kMidiFilterFirstKindItem + k);
  choice.sysex = FilterBoxChecked(dialog, kMidiFilterSysexItem);
  for (int32_t c = 0; c < kMidiFilterChannels; ++c)
    if (FilterBoxChecked(dialog, kMidiFilterFirstChannelItem + c)) choice.channels = uint16_t(choice.channels | 1u << c);
  choice.allControllers = true;
  for (uint8_t byte : edit.controllers) choice.allControllers = choice.allControllers && byte == kEveryController;
  choice.mapToPresets = FilterBoxChecked(dialog, kMidiFilterMapItem);
  return choice;
}

intptr_t MidiFilterDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  auto* edit = context != nullptr ? static_cast<FilterEdit*>(context->data) : nullptr;
  // Without the context there is nothing to edit, so such messages count as unhandled.
  if (edit == nullptr) return 0;
  if (message == WM_INITDIALOG) {
    FillDialog(dialog, edit->instance);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  switch (const int32_t item = LOWORD(wParam); item) {
    case kMidiFilterAllControllersItem:
    case kMidiFilterNoControllersItem:
      // Changes only the working copy; the instance keeps its mask until OK.
      std::memset(edit->controllers, item == kMidiFilterAllControllersItem ? kEveryController : 0,
                  sizeof edit->controllers);
      break;
    case kMidiFilterAllChannelsItem:
    case kMidiFilterNoChannelsItem:
      for (int32_t c = 0; c < kMidiFilterChannels; ++c)
        CheckDlgButton(dialog, kMidiFilterFirstChannelItem + c, item == kMidiFilterAllChannelsItem ? 1 : 0);
      break;
    case kItemOk: {
      // The boxes are read before EndDialog, while the dialog still has them.
      const MidiFilterChoice choice = ReadDialog(dialog, *edit);
      PluginInstance* p = edit->instance;
      p->midiKindFilter = MidiFilterKindMask(choice);
      p->midiChannelMask = int16_t(choice.channels);
      std::memcpy(p->controllerMask, edit->controllers, sizeof p->controllerMask);
      // Sets or clears this one bit and keeps the other options in the field.
      p->midiOptions = int16_t(choice.mapToPresets ? p->midiOptions | kMidiOptionProgramToHost
                                                   : p->midiOptions & ~kMidiOptionProgramToHost);
      gDocumentDirty = 1;
      EndDialog(dialog, item);
      break;
    }
    case kItemCancel: EndDialog(dialog, item); break;
    // A press on a kind box ends up here, so the dependent items follow it at once.
    default: EnableDependentItems(dialog); break;
  }
  return 1;
}

}  // namespace

// Notes and System Exclusive alone give bits 9, 8 and 4: 0x0310. All six kinds with System
// Exclusive give 0x7F10, which is returned as it is if a channel or controller is left out or
// presets are mapped. Bit 15 is never set, so a built mask cannot be mistaken for -1.
int16_t MidiFilterKindMask(const MidiFilterChoice& choice) {
  bool everything = choice.sysex && choice.channels == kEveryChannel && choice.allControllers && !choice.mapToPresets;
  uint16_t mask = choice.sysex ? uint16_t(1u << kSysexBit) : 0;
  for (int32_t k = 0; k < kMidiFilterKinds; ++k) {
    everything = everything && choice.kinds[k];
    if (choice.kinds[k]) mask = uint16_t(mask | 1u << (kFirstKindNibble + k));
  }
  if (choice.kinds[0]) mask = uint16_t(mask | 1u << kNoteOffNibble);
  return everything ? int16_t(-1) : int16_t(mask);
}

bool RunMidiFilterDialog(PluginInstance* instance) {
  if (instance == nullptr) return false;
  // The edit and its context can live on the stack because the dialog is modal and ends before
  // this function returns.
  FilterEdit edit{instance, {}};
  std::memcpy(edit.controllers, instance->controllerMask, sizeof edit.controllers);
  // Kept from before the dialog, since OK overwrites the field. After Cancel both values agree and
  // the result is false.
  const int16_t optionsBefore = instance->midiOptions;
  DialogContext context{};
  context.data = &edit;
  RunModalDialog(kMidiFilterDialog, MidiFilterDialogProc, &context);
  const bool changed = ((optionsBefore ^ instance->midiOptions) & kMidiOptionProgramToHost) != 0;
  // An instrument's port names its presets while program changes choose
  // them, and drops those names when they no longer do.
  if (changed && instance->synthPortId != 0) {
    if ((instance->midiOptions & kMidiOptionProgramToHost) != 0) {
      // The preset list is built only if the instance has none yet, and before the mapping that
      // follows.
      if (instance->presetList == 0) BuildPresetList(instance, false, std::string(), false);
      MapPresetsToProgramNames(instance);
    } else {
      RemoveSynthEntries(instance->synthPortId, kOriginSynthMade);
    }
  }
  return changed;
}
