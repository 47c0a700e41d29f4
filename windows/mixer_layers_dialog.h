// The Layers dialog (dialog 132): the eight layers a MIDI output sends its
// events to, each a MIDI port and a channel, and the output's name. The
// dialog works on the mixer's current output (gCurrentOutputIndex); every
// change of a port or channel applies at once, Cancel puts the output back
// as it was. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/win/manager/win_types.h"

constexpr int16_t kLayersDialog = 132;
// Items: the layers' port lists (3-10) and channel fields (11-18, 1 to
// 16), the name.
constexpr int32_t kFirstLayerPortItem = 3, kFirstLayerChannelItem = 11, kLayerNameItem = 33;
constexpr int32_t kLayerCount = 8;
// What ShowLayersDialog answers for an output on an audio device or a
// plug-in instrument, which has no layers.
constexpr int16_t kLayersNotShown = -9874;

// 0, or kLayersNotShown (nothing done).
int16_t ShowLayersDialog();
intptr_t LayersDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
