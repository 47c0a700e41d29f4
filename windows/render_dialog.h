// "Mix or Render Audio Tracks" (dialog 594) and "Freeze Tracks" (dialog
// 597) with what they remember between uses, and the render's progress as
// the user sees it and stops it (gRenderProgress, audio/render_progress.h).
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/manager/win_types.h"

// The choices of the dialogs' combos.
constexpr int32_t kRenderPacketChoices[] = {64, 128, 192, 256, 384, 512, 768, 1024, 1536, 2048};
constexpr int32_t kRenderPacketChoiceCount = 10;
constexpr int32_t kRenderDefaultPacketIndex = 3;  // 256 frames
constexpr int32_t kRenderRateChoices[] = {44100, 48000, 88200, 96000};
constexpr int32_t kRenderRateChoiceCount = 4;
constexpr int32_t kRenderBitChoices[] = {16, 24, 32};
constexpr int32_t kRenderBitChoiceCount = 3;

// What the dialogs keep between uses while the program runs. -1 (or 0 for
// the rate) means not chosen yet.
struct RenderDialogChoices {
  uint8_t destinationAndBits;  // destination in the low nibble, bit-depth index in the high
  int8_t packetIndex;
  int8_t quality;
  uint8_t rateIndexPlus1;
  uint8_t groupFreeze;
  uint8_t mixUntilSilence;
};
extern RenderDialogChoices gRenderChoices;

// The items of the two dialogs.
enum RenderDialogItem : int32_t {
  kRenderItemStart = 1,  // "Mix" or "Freeze"
  kRenderItemCancel = 2,
  kRenderItemDestination = 3,
  kRenderItemRate = 4,
  kRenderItemBits = 5,
  kRenderItemPacket = 6,
  kRenderItemRender = 7,
  kRenderItemQuality = 10,
  kRenderItemGroupFreeze = 11,
  kRenderItemMultiCore = 12,
  kRenderItemMixerChannels = 13,
  kRenderItemUntilSilence = 14,
};

// The dialog procedure of 594 and 597; the context's flags: [0] group,
// [1] freeze, [2] whether the MP3 encoder library was found.
intptr_t RenderDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Runs dialog 594 (mix or render) or 597 (freeze) over the current song.
void RunRenderDialog(int16_t templateId);

// Fills gRenderProgress with the progress window, the Option key and the
// message pump; start-up calls it once.
void WireRenderProgress();
