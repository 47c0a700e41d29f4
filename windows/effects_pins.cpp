// The pins change the rack's head only; the engine reads them when it
// builds the rack's nodes, so a new layout is heard from its next start.
#include "windows/effects_pins.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/engine_lock.h"
#include "core/pascal_strings.h"
#include "midi/ports/midi_settings.h"
#include "midi/ports/output_edits.h"
#include "model/document_header.h"
#include "model/fader_law.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/track_outputs.h"
#include "platform/win/manager/menu.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "ui/window_records.h"
#include "windows/main_windows.h"
#include "windows/mixer_menu.h"
#include "windows/mixer_values.h"
#include "windows/output_dialogs.h"

namespace {

int32_t PinChannels(const PluginInstance* head, int32_t pin) { return (head->stereoPins >> pin & 1u) != 0 ? 2 : 1; }

int32_t PinsChannels(const PluginInstance* head) {
  int32_t sum = 0;
  for (int32_t pin = 0; pin < head->pinCount; ++pin) sum += PinChannels(head, pin);
  return sum;
}

void SetStereo(PluginInstance* head, int32_t pin, bool stereo) {
  if (stereo) head->stereoPins |= 1u << pin;
  else head->stereoPins &= ~(1u << pin);
}

constexpr const char* kRoutedNowhereText = "None";
constexpr const char* kMultiOutsText = "Configure as multi-outs";
constexpr const char* kNewAuxBusText = "New Aux Buss";
// "New Output..." in the program's string list.
constexpr int16_t kProgramStrings = 129, kNewOutputString = 101;
// A new bus starts at full level.
constexpr int32_t kNewBusLevel = 127;
// Output indexes from this one up are no routing's destination.
constexpr int32_t kFirstUnroutableOutput = 254;

// The main outputs a pin can be routed to: those on an audio driver.
bool RoutableOutput(int32_t index) {
  const OutputChannel* output = GetOutputRecord(index);
  return index < kFirstUnroutableOutput && output != nullptr && FindOutputDriver(output->slotType[0]) != nullptr;
}

// The output the pin plays into, or -1.
int32_t PinOutput(PluginInstance* head, int32_t pin) {
  uint8_t channel = 0, kind = 0, extra = 0;
  if (GetPluginOutputRouting(head, pin, &channel, &kind, &extra, false) != noErr) return -1;
  return PluginPinDestination(kind, channel, extra);
}

// A CLAP plug-in's pins are the ports it declared.
bool OwnsItsPins(const PluginInstance* head) { return head->clapPlugin != nullptr; }

}  // namespace

int32_t RackOutputChannels(const PluginInstance* head) {
  int32_t channels = 0;
  for (const PluginInstance* p = head; p != nullptr; p = p->next) channels = std::max(channels, p->outputs);
  return std::min(channels, kPluginMaxPins);
}

void FitRackPins(PluginInstance* head, int32_t channels) {
  if (head == nullptr) return;
  channels = std::clamp(channels, 0, kPluginMaxPins);
  head->pinCount = uint8_t(std::min<int32_t>(head->pinCount, kPluginMaxPins));
  // Pins past the count are neither stereo nor in use.
  if (head->pinCount < kPluginMaxPins) head->stereoPins &= (1u << head->pinCount) - 1u;
  while (PinsChannels(head) > channels && head->pinCount > 1) {
    const int32_t last = head->pinCount - 1;
    if (PinChannels(head, last) == 2) SetStereo(head, last, false);
    else --head->pinCount;
  }
  while (PinsChannels(head) < channels) {
    const int32_t last = head->pinCount - 1;
    if (last < 0 || PinChannels(head, last) == 2) {
      if (head->pinCount >= kPluginMaxPins) break;
      SetStereo(head, head->pinCount, false);
      ++head->pinCount;
    } else {
      SetStereo(head, last, true);
    }
  }
}

bool ToggleRackPinStereo(PluginInstance* head, int32_t pin) {
  if (head == nullptr || OwnsItsPins(head) || pin < 0 || pin >= head->pinCount) return false;
  // The fit that follows adds the channel a pin gave up, or takes the
  // one it gained, at the end.
  SetStereo(head, pin, PinChannels(head, pin) == 1);
  FitRackPins(head, RackOutputChannels(head));
  gDocumentDirty = 1;
  return true;
}

bool ConfigureRackMultiOuts(PluginInstance* head) {
  if (head == nullptr || OwnsItsPins(head)) return false;
  const int32_t channels = RackOutputChannels(head);
  if (channels <= 1) return false;
  head->stereoPins = 0;
  head->pinCount = 0;
  if (channels < 3) {
    head->pinCount = 1;
    SetStereo(head, 0, channels == 2);
  } else {
    FitRackPins(head, channels);
  }
  gDocumentDirty = 1;
  return true;
}

std::string RoutingCellName(PluginInstance* head, int32_t pin) {
  const int32_t output = head != nullptr ? PinOutput(head, pin) : -1;
  return output >= 0 ? StringFromPascal(GetOutputRecord(output)->name) : kRoutedNowhereText;
}

bool RunTrackRoutingPopup(PluginInstance* head, int32_t pin, int16_t h, int16_t v) {
  if (head == nullptr || pin < 0 || pin >= kPluginMaxPins) return false;
  const HMENU menu = CreatePopupMenu();
  if (menu == 0) return false;
  const int32_t current = PinOutput(head, pin);
  AppendMenu(menu, current < 0 ? MF_CHECKED : MF_STRING, kEfxRoutingNone, kRoutedNowhereText);
  for (int32_t index = 0; index < gMainOutputCount; ++index)
    if (RoutableOutput(index))
      AppendMenu(menu, index == current ? MF_CHECKED : MF_STRING, kEfxRoutingFirstOutput + UINT(index),
                 StringFromPascal(GetOutputRecord(index)->name).c_str());
  Str255 newOutput{};
  AppendIndexedString(kProgramStrings, int16_t(kNewOutputString - 1), newOutput);
  AppendMenu(menu, MF_STRING, kEfxRoutingNewOutput, StringFromPascal(newOutput).c_str());
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  const UINT multiFlags = (head->pinCount > 1 ? MF_CHECKED : MF_STRING) |
                          (RackOutputChannels(head) > 1 ? MF_STRING : MF_GRAYED);
  AppendMenu(menu, multiFlags, kEfxRoutingMultiOuts, kMultiOutsText);
  const HWND owner = gEfxWindow != nullptr ? gEfxWindow->window : 0;
  const auto chosen = uint32_t(TrackPopupMenu(menu, TPM_RETURNCMD, h, v, 0, owner, nullptr));
  DestroyMenu(menu);
  if (chosen == kEfxRoutingNone) {
    SetChainOutputRouting(head, pin, 0, kPinNotRouted, 0);
  } else if (chosen == kEfxRoutingMultiOuts) {
    if (RackOutputChannels(head) <= 1) return false;
    return ConfigureRackMultiOuts(head);
  } else if (chosen == kEfxRoutingNewOutput) {
    // The dialog appends what it makes after the main outputs there were.
    const int32_t before = gMainOutputCount;
    RunModifyOutputsDialog(kOutputsDialogPage);
    int32_t made = -1;
    for (int32_t index = before; index < gMainOutputCount && made < 0; ++index)
      if (RoutableOutput(index)) made = index;
    if (made < 0) return false;
    const OutputChannel* output = GetOutputRecord(made);
    SetChainOutputRouting(head, pin, output->slotPort[0], output->slotType[0], output->slotChannel[0]);
  } else if (chosen >= kEfxRoutingFirstOutput && int32_t(chosen - kEfxRoutingFirstOutput) < gMainOutputCount &&
             RoutableOutput(int32_t(chosen - kEfxRoutingFirstOutput))) {
    const OutputChannel* output = GetOutputRecord(int32_t(chosen - kEfxRoutingFirstOutput));
    SetChainOutputRouting(head, pin, output->slotPort[0], output->slotType[0], output->slotChannel[0]);
  } else {
    return false;
  }
  gDocumentDirty = 1;
  return true;
}

namespace {

constexpr int32_t kMostAuxPairs = 8;


bool IsBusIndex(int32_t index) { return index >= gMainOutputCount && index < gMainOutputCount + gAuxChannelCount; }

// A new bus after the others, on the settings' default device at full
// level; its output index, or -1 when none could be made.
int32_t MakeAuxBusKeepingOthers() {
  if (gAuxChannelCount >= kMaxAuxBusses) return -1;
  const int32_t made = gMainOutputCount + gAuxChannelCount;
  // Making a bus puts every bus on the device given: the ones there were
  // keep their own destinations. The clock walks the outputs: it waits
  // until they are whole again.
  const EngineEditScope edit;
  std::vector<OutputChannel> busses;
  for (int32_t index = gMainOutputCount; index < made; ++index) busses.push_back(*GetOutputRecord(index));
  if (SetAuxBusCount(gAuxChannelCount + 1, gDefaultDeviceType, gDefaultPort) != noErr ||
      gMainOutputCount + gAuxChannelCount != made + 1)
    return -1;
  for (size_t k = 0; k < busses.size(); ++k) {
    OutputChannel* kept = GetOutputRecord(gMainOutputCount + int32_t(k));
    kept->slotMask = busses[k].slotMask;
    std::memcpy(kept->slotType, busses[k].slotType, sizeof kept->slotType);
    std::memcpy(kept->slotPort, busses[k].slotPort, sizeof kept->slotPort);
    std::memcpy(kept->slotChannel, busses[k].slotChannel, sizeof kept->slotChannel);
  }
  SetChannelVolume(GetOutputRecord(made), kNewBusLevel);
  return made;
}

}  // namespace

int32_t AuxRoutingPairs(const PluginInstance* head) {
  return std::clamp((RackOutputChannels(head) + 1) / 2, 1, kMostAuxPairs);
}

std::string AuxRoutingCellName(PluginInstance* head, int32_t pair) {
  const int32_t output = head != nullptr ? PinOutput(head, pair) : -1;
  return IsBusIndex(output) ? BusNameWithRack(output) : kRoutedNowhereText;
}

bool RunAuxRoutingPopup(PluginInstance* head, int32_t bus, int32_t pair, int16_t h, int16_t v) {
  if (head == nullptr || pair < 0 || pair >= kMostAuxPairs || !IsBusIndex(bus)) return false;
  const HMENU menu = CreatePopupMenu();
  if (menu == 0) return false;
  const int32_t current = PinOutput(head, pair);
  AppendMenu(menu, IsBusIndex(current) ? MF_STRING : MF_CHECKED, kEfxRoutingNone, kRoutedNowhereText);
  for (int32_t index = gMainOutputCount; index < gMainOutputCount + gAuxChannelCount; ++index)
    if (index != bus)
      AppendMenu(menu, index == current ? MF_CHECKED : MF_STRING, kEfxAuxRoutingFirstBus + UINT(index),
                 BusNameWithRack(index).c_str());
  if (gAuxChannelCount < kMaxAuxBusses) AppendMenu(menu, MF_STRING, kEfxAuxRoutingNewBus, kNewAuxBusText);
  const HWND owner = gEfxWindow != nullptr ? gEfxWindow->window : 0;
  const auto chosen = uint32_t(TrackPopupMenu(menu, TPM_RETURNCMD, h, v, 0, owner, nullptr));
  DestroyMenu(menu);
  const int32_t target = int32_t(chosen) - int32_t(kEfxAuxRoutingFirstBus);
  if (chosen == kEfxRoutingNone) {
    SetChainOutputRouting(head, pair, 0, kPinNotRouted, 0);
  } else if (chosen == kEfxAuxRoutingNewBus) {
    const int32_t made = MakeAuxBusKeepingOthers();
    if (made < 0) return false;
    const OutputChannel* created = GetOutputRecord(made);
    SetChainOutputRouting(head, pair, created->slotPort[0], created->slotType[0], created->slotChannel[0]);
    // The mixer shows the new strip.
    RefreshMixerLayout();
  } else if (chosen >= kEfxAuxRoutingFirstBus && IsBusIndex(target) && target != bus) {
    const OutputChannel* destination = GetOutputRecord(target);
    // A bus is found by its own destination (its slot 0).
    SetChainOutputRouting(head, pair, destination->slotPort[0], destination->slotType[0],
                          destination->slotChannel[0]);
  } else {
    return false;
  }
  // The pairs in use reach the highest one routed somewhere.
  int32_t used = 0;
  for (int32_t p = 0; p < kMostAuxPairs; ++p)
    if (PinOutput(head, p) >= 0) used = p + 1;
  for (PluginInstance* instance = head; instance != nullptr; instance = instance->next)
    if (!OwnsItsPins(instance)) instance->pinCount = uint8_t(std::max(used, 1));
  gDocumentDirty = 1;
  return true;
}
