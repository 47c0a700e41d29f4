// The Effects window's own menu, the right button over its header: what
// feeds the rack shown and what it feeds, and the side-chain sources of
// its input pairs. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/win/manager/menu.h"

struct PluginInstance;

// The commands of its lists: the Inputs and Outputs entries in order from
// these; a side-chain choice is the pair's base (pairs from 0, a base
// apart) plus its item in the pair's submenu: 1 "None", 3 "Post", from 5
// the tracks of the section by their places, then (for a bus's rack),
// after a separator, the aux busses.
constexpr uint32_t kEfxMenuInputsFirst = 0x7600, kEfxMenuOutputsFirst = 0x7700;
// "Use Rotary Pan Knobs", checked while on: the option shared with the
// mixer (gUseRotaryPanKnobs).
constexpr uint32_t kEfxMenuRotaryPan = 0x7F01;
// "Retro EFX Editor", the menu's sixth item, checked in the retro look:
// turns the window's look over (RetroEfxEditor).
constexpr uint32_t kEfxMenuRetroLook = 0x7F00;
constexpr uint32_t kEfxSideChainFirst = 0x8000, kEfxSideChainPairStep = 0x100;
constexpr uint32_t kEfxSideChainNone = 1, kEfxSideChainPost = 3, kEfxSideChainFirstTrack = 5;
// The side-chain tables of a rack hold this many input pairs.
constexpr int32_t kEfxSideChainPairs = 13;

// The menu for a rack (null: none), its items checked as the options
// stand; the caller destroys it.
HMENU BuildEfxContextMenu(PluginInstance* head);
// Opens the menu and runs the choice: an entry of the lists opens what it
// names (as the mixer's lists do); a side-chain item sets the pair's
// source (a track, or a bus for a bus's rack), clears it, or toggles
// whether the pair takes the source after its fader. The engine takes a
// pair's source when it next starts. "Use Rotary Pan Knobs" turns the
// rotary option on or off; "Retro EFX Editor" turns the look over and
// fits the window to its rack.
void RunEfxContextMenu();
