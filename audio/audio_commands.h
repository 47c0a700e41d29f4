// The audio engine's commands as the menus and the frame reach them:
// rendering and freezing tracks, the mixer's faders, thawing and ReWire.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/types.h"

// The render-to-file dialogs: 594 mix or render, 597 freeze. The dialogs
// are the windows' (windows/render_dialog.h); NormalizeFaders and
// UnfreezeTrack are in audio/render_commands.h.
constexpr int16_t kRenderDialog = 594, kFreezeDialog = 597;
// The Rewire menu's item: 0 (at start-up) applies ReWire On as stored, 1
// ReWire On, 2 Connect Transports, 3 Show All Rewire Channels, 4 Quit
// Rewire and Stop Panels (also when the frame closes), 6 and up a device.
constexpr int16_t kReWireItemQuitAndStopPanels = 4;
void ReWireCommand(int16_t item);
// ReWire: bit 4 on, bit 3 transports connected, bit 2 all channels shown;
// the chosen device (-1 none) and the open device's handle. The audio
// thread reads the first two with each block.
extern std::atomic<uint8_t> gReWireOptions;
extern std::atomic<int16_t> gReWireDevice;
extern void* gReWireDeviceHandle;

