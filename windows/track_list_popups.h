// The popups of the track list's cells: the record input (InpSel), the
// quantize length (Q) and the status cell's subsections, and the bank and
// program boxes the graphic editor shares with the list. Each acts on the
// current track. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/manager/menu.h"

// The record input of the current track: the MIDI input destinations
// ("All" for the one that takes every input), the track's own checked; a
// choice records from that destination. With a menu, the items go into it
// (the context menu's submenu) with commands from kInputSelectFirstCommand,
// which the menu's owner hands to ApplyTrackInputChoice; without one the
// popup opens over gScratchRect (the cell, local to the current port).
constexpr UINT kInputSelectFirstCommand = 0x7300;
constexpr int32_t kInputSelectMaxItems = 64;
void RunInputSelectPopup(HMENU menu);
// The current track records from input destination `destination` (its
// index in the list), its shown name that destination's input's.
void ApplyTrackInputChoice(int32_t destination);
// The quantize length of the current track from the note lengths (or none).
void RunTrackQuantizePopup();
// STAND-IN(editors): the graphic editor's bank and program boxes; a press
// on the Bank or Pgm cell changes nothing until the editor's header is
// built.
void RunTrackBankBox();
void RunTrackProgramBox();
// True when the current track plays through the outputs table.
bool TrackUsesOutputChannels();
