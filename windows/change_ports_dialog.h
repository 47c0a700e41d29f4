// The "Change Ports" dialog (dialog 146): up to eight destinations of the
// song that are missing here (or that the user picks) mapped to new ones
// throughout the song and the program's settings. User-interface thread
// only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"

constexpr int16_t kChangePortsDialog = 146;
// Items: the old destinations' lists (3-10), the new ones' (11-18), the
// check boxes.
constexpr int32_t kFirstOldPortItem = 3, kFirstNewPortItem = 11;
constexpr int32_t kReplaceNamesItem = 31, kProgramNamePortsItem = 32, kOnlySelectedItem = 33;
constexpr int32_t kConformInputsItem = 34;
// The lists' mask: "Off", the MIDI ports (closed ones too), the audio
// devices, the soft synths and ReWire channels.
constexpr uint8_t kChangePortsMask = 239;

// flags: bit 0 presets "Replace output names", bit 1 keeps "Change only
// selected outputs" off, bit 2 applies the proposals at once (as if OK were
// pressed on opening), bit 3 makes the answer false. Whether the song
// changed.
bool RunChangePortsDialog(int16_t flags);
intptr_t ChangePortsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
