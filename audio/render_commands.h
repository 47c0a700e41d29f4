// The commands that turn tracks into audio files: the mix and freeze
// dialogs (594 and 597) with what they remember between uses, Normalize
// Faders and Unfreeze. RenderAudioToFile and the job it prepares are
// declared with the render job (audio/render_job.h). User-interface thread
// only.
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

// Normalize Faders: a silent analysis of the selected tracks' mix over the
// edit range, then the faders scaled so that it peaks at full scale.
void NormalizeFaders();
// How the measured peak p scales the faders: the mix must grow by 1/p once,
// on every path, and never beyond full scale. Each output channel that
// `involved` marks (bit i of byte i / 8, main outputs only) starts a path;
// post-fader sends and the busses follow it, so the outputs take the factor,
// all the same one, as far as the one nearest unity allows. The master,
// which every path passes and whose level moves in fader steps, takes what
// they cannot: the first step at or above the rest, the outputs then taking
// exactly what remains (truncated). Aux busses keep their gains. Returns the
// factor the mix grows by (1 when nothing changed). A peak above 1 scales
// the outputs down alone: Normalize Faders checks its result with a second
// analysis and takes back what whole gain steps and rounded pans added.
double ScaleFadersForPeak(double peak, const uint8_t* involved);

// Unfreeze: the current track's frozen audio goes and its live sound comes
// back.
void UnfreezeTrack();
