// The sources of MIDI input a track (or another listener) can take its input
// from, their shown names, and the input-source menu with its channel
// filters. A listener stores a source id: the hash of an input record's
// device, kKeyboardSource, the id of a plug-in that produces MIDI, a track's
// output (kTrackOutputSource + the track's 1-based number) or kNoSource.
// User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/types.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/win_types.h"

constexpr int32_t kNoSource = 0;
constexpr int32_t kKeyboardSource = -1;
constexpr int32_t kAllInputsSource = -2;
constexpr int32_t kTrackOutputSource = -200;
constexpr int16_t kInputSourceMenuId = 31924;

// A channel filter: bit n set excludes channel n + 1.
constexpr uint16_t kEveryChannelPasses = 0x0000, kNoChannelPasses = 0xFFFF;

struct InputSourceChoice {
  int32_t source;
  uint16_t channelFilter;
};

// The name of a source for menus and labels: "Keyboard", a plug-in's name,
// an input record's stored name (in brackets when no present input has its
// hash); empty for none and for ids that name nothing.
void GetPortDisplayName(int32_t source, StringPtr out);

// The menu's command ids: the k-th source item (from 0, in the menu's
// order) itself, its channels 1 to 16, and its "all".
constexpr UINT kInputSourceFirstCommand = 0x6000;
constexpr int32_t kInputSourceCommandsPerItem = 32;
constexpr int32_t kInputSourceAllChannels = 17;
constexpr UINT InputSourceCommand(int32_t item, int32_t part) {
  return kInputSourceFirstCommand + UINT(item * kInputSourceCommandsPerItem + part);
}

// The menu of the sources, each source's place in it going to *sources.
HMENU BuildInputSourceMenu(int32_t currentSource, uint16_t channelFilter, bool menuContext,
                           std::vector<int32_t>* sources);
// Shows the menu at the screen point: every source, each (with a menu
// context) with a channel submenu checked by the current filter; the
// current source checked. -128 when nothing was chosen, -9874 for a choice
// that names no source, else 0 with the choice: channel c of the current
// source toggles c in the filter, of another source lets c alone pass;
// "all" passes every channel; a filter that passes none chooses no source.
OSErr RunInputSourceMenu(int32_t currentSource, uint16_t channelFilter, bool menuContext, POINT at,
                         InputSourceChoice* result);
