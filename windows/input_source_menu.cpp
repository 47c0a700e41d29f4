// The menu is built fresh for every use and destroyed with its submenus
// afterwards; its items carry their place among the sources in their
// command ids, so a choice is mapped back without reading texts.
#include "windows/input_source_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/pascal_strings.h"
#include "midi/ports/midi_devices.h"
#include "model/current_state.h"
#include "model/generators_hooks.h"
#include "model/iterators.h"
#include "model/plugins_hooks.h"
#include "model/section.h"
#include "model/track_records.h"
#include "platform/win/manager/menu.h"
#include "ui/toolkit/menu_helpers.h"

namespace {

constexpr int16_t kMiscNoneSource = 23;      // "None"
constexpr int16_t kKeyboardEntry = 72;  // "Keyboard"
constexpr int16_t kAllEntry = 103;      // "All"
// The menu stops after four plug-ins, while GetPortDisplayName asks the host until it returns id
// 0, so a stored source past the fourth still gets its name.
constexpr int32_t kMostMidiPlugins = 4;
constexpr int32_t kChannels = 16;
constexpr uint8_t kTrackOutputTitle[] = "\x16MIDI From Track Output";

// The length byte holds at most 255, so longer text is cut there. No zero is written after the
// text; `out` needs room for the length byte and the text.
void SetPString(StringPtr out, const char* text) {
  const size_t length = std::min<size_t>(std::strlen(text), 255);
  out[0] = uint8_t(length);
  std::memcpy(out + 1, text, length);
}

// The channel must be 1 to 16: channel 1 gives 0x0001, channel 10 gives 0x0200, channel 16 gives
// 0x8000.
uint16_t ChannelBit(int32_t channel) { return uint16_t(1u << (channel - 1)); }

// A channel submenu: "1" to "16", checked when they pass the filter, then
// "all".
HMENU ChannelSubmenu(int32_t item, uint16_t filter) {
  HMENU submenu = CreatePopupMenuWithId(0);
  for (int32_t channel = 1; channel <= kChannels; ++channel) {
    Str255 text;
    char digits[4];
    std::snprintf(digits, sizeof digits, "%d", channel);
    SetPString(text, digits);
    AppendMenuPString(submenu, text, InputSourceCommand(item, channel));
    // A set bit excludes its channel, so a clear bit earns the check mark: filter 0x0200 leaves
    // only 10 unchecked. The channel doubles as the item's position because the items were
    // appended from 1 upwards.
    if ((filter & ChannelBit(channel)) == 0) CheckMenuItemAt(submenu, int16_t(channel), true);
  }
  // The literal is split because "a" is a hex digit and would otherwise be read as part of the
  // \x03 escape.
  static constexpr uint8_t kAll[] = "\x03" "all";
  AppendMenuPString(submenu, kAll, InputSourceCommand(item, kInputSourceAllChannels));
  return submenu;
}

struct MenuBuild {
  HMENU menu;
  std::vector<int32_t>* sources;
  int32_t current;
  uint16_t filter;
  bool context;
};

// Appends a source item to `menu`, with its channel submenu when the menu
// has a context.
void AddSource(MenuBuild* build, HMENU menu, ConstStringPtr text, int32_t source, bool channels) {
  // The item number is taken before the push, so it is the source's index in `sources`: the first
  // item's command is 0x6000, the second's 0x6020.
  const auto item = int32_t(build->sources->size());
  build->sources->push_back(source);
  AppendMenuPString(menu, text, InputSourceCommand(item, 0));
  const auto position = int16_t(GetMenuItemCount(menu));
  if (channels && build->context) SetMenuItemSubmenu(menu, position, 0, ChannelSubmenu(item, build->filter));
  if (source == build->current) CheckMenuItemAt(menu, position, true);
}

struct TrackItems {
  MenuBuild* build;
  HMENU submenu;
};

// The callback gets only the TrackItems pointer, so the track itself comes from gCurrentTrack.
void AddTrackOutput(void* data) {
  auto* items = static_cast<TrackItems*>(data);
  const Track* track = gCurrentTrack;
  if (track == nullptr || !IsTrackAudioCapable()) return;
  char name[kTrackNameLength + 1];
  std::memcpy(name, track->name, kTrackNameLength);
  // The name is copied at its full fixed width, then its trailing spaces are dropped; the extra
  // byte of `name` leaves room for the zero.
  int32_t length = kTrackNameLength;
  while (length > 0 && name[length - 1] == ' ') --length;
  name[length] = 0;
  const int32_t number = track->number + 1;
  char text[64];
  std::snprintf(text, sizeof text, "%d: %s", number, name);
  Str255 item;
  SetPString(item, text);
  AddSource(items->build, items->submenu, item, kTrackOutputSource + number, false);
}

}  // namespace

void GetPortDisplayName(int32_t source, StringPtr out) {
  out[0] = 0;
  if (source == kNoSource) return;
  if (source == kKeyboardSource) {
    GetMiscString(kKeyboardEntry, out);
    return;
  }
  Str255 name;
  // The id declared in the condition ends the loop when the host returns 0.
  for (int32_t n = 0; int32_t id = gPluginHost.GetMidiPluginSource(n, name); ++n) {
    if (id == source) {
      CopyPascalString(name, out);
      return;
    }
  }
  // Casting back to unsigned restores the record's hash, which BuildInputSourceMenu stored as a
  // signed id.
  const int32_t record = FindInputRecord(uint32_t(source));
  if (record < 0) return;
  const char* stored = gMidiSetup.inputs[record].name;
  char shown[40];
  if (IsMidiInPresent(uint32_t(source))) {
    std::snprintf(shown, sizeof shown, "%.31s", stored);
  } else {
    std::snprintf(shown, sizeof shown, "[%.31s]", stored);
  }
  SetPString(out, shown);
}

HMENU BuildInputSourceMenu(int32_t currentSource, uint16_t filter, bool menuContext, std::vector<int32_t>* sources) {
  MenuBuild build{CreatePopupMenuWithId(kInputSourceMenuId), sources, currentSource, filter, menuContext};
  Str255 text;
  if (menuContext) AddSource(&build, build.menu, GetMiscString(kMiscNoneSource, text), kNoSource, false);
  for (const MidiDeviceRecord& record : gMidiSetup.inputs) {
    // A hash of 0 would equal kNoSource and could not be told from "None".
    if (record.hash == 0 || record.handle == 0) continue;
    char name[sizeof record.name];
    std::memcpy(name, record.name, sizeof name);
    name[sizeof name - 1] = 0;
    SetPString(text, name);
    AddSource(&build, build.menu, text, int32_t(record.hash), true);
  }
  if (gGenerators.KeyboardWindowExists())
    AddSource(&build, build.menu, GetMiscString(kKeyboardEntry, text), kKeyboardSource, true);
  for (int32_t n = 0; n < kMostMidiPlugins; ++n) {
    const int32_t id = gPluginHost.GetMidiPluginSource(n, text);
    if (id == 0) break;
    AddSource(&build, build.menu, text, id, true);
  }
  AddSource(&build, build.menu, GetMiscString(kAllEntry, text), kAllInputsSource, true);
  // The tracks go through the same AddSource, so their item numbers continue those of the main
  // menu and no two commands collide.
  TrackItems tracks{&build, CreatePopupMenuWithId(0)};
  ForEachTrack(AddTrackOutput, &tracks);
  AppendMenuPString(build.menu, kTrackOutputTitle, 0);
  SetMenuItemSubmenu(build.menu, int16_t(GetMenuItemCount(build.menu)), 0, tracks.submenu);
  return build.menu;
}

OSErr RunInputSourceMenu(int32_t currentSource, uint16_t channelFilter, bool menuContext, POINT at,
                         InputSourceChoice* result) {
  std::vector<int32_t> sources;
  HMENU menu = BuildInputSourceMenu(currentSource, channelFilter, menuContext, &sources);
  const UINT command = TrackPopupMenuAt(menu, at);
  DestroyMenuTree(menu);
  if (command == 0) return kErrUserCanceled;
  if (command < kInputSourceFirstCommand) return kErrNotHandled;
  // Channel 10 of the third item has command 0x6000 + 2 * 32 + 10 = 0x604A; the division gives
  // item 2, the remainder part 10.
  const int32_t item = int32_t(command - kInputSourceFirstCommand) / kInputSourceCommandsPerItem;
  const int32_t part = int32_t(command - kInputSourceFirstCommand) % kInputSourceCommandsPerItem;
  if (item >= int32_t(sources.size()) || part > kInputSourceAllChannels) return kErrNotHandled;
  InputSourceChoice choice{sources[size_t(item)], channelFilter};
  if (part == kInputSourceAllChannels) {
    choice.channelFilter = kEveryChannelPasses;
  } else if (part > 0) {
    // Channel 10 on the current source turns 0x0000 into 0x0200, which excludes it; on another
    // source the start is 0xFFFF and the result 0xFDFF, which passes channel 10 alone.
    const uint16_t start = choice.source == currentSource ? channelFilter : kNoChannelPasses;
    choice.channelFilter = uint16_t(start ^ ChannelBit(part));
  }
  if (choice.channelFilter == kNoChannelPasses) choice = {kNoSource, kNoChannelPasses};
  *result = choice;
  return noErr;
}
