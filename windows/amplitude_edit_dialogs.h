// Edit > Audio: each item's dialog and the edit it starts. Normalize and
// Group Normalize (one dialog, its title telling them apart), Scale
// Amplitude, Fade and Create Gaps ask for their values first; Combine Regions and
// Remove Silence run at once; Define Silence measures the selection's peak
// and offers it as the level of silence. The dialogs show the values of their last use. User-interface
// thread only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"

constexpr int16_t kNormalizeDialog = 546, kScaleAmplitudeDialog = 551, kFadeDialog = 557, kDefineSilenceDialog = 596,
                  kCreateGapsDialog = 598;
// Items of the dialogs: the percent field and its arrows (Fade: the "From"
// and "to" fields share the arrows).
constexpr int32_t kEditPercentItem = 3, kEditPercentArrows = 4;
constexpr int32_t kNormalizePeaksItem = 5, kNormalizeIndependentItem = 6;
constexpr int32_t kFadeToItem = 4, kFadeArrows = 5;
constexpr int32_t kFadeFirstCurveItem = 9, kFadeLastCurveItem = 11;
constexpr int32_t kFadeInItem = 20, kFadeOutItem = 21, kFadeSpecifyItem = 22;
// Define Silence: the level in decibels, the spacing in seconds, the slider.
constexpr int32_t kSilenceDecibelsItem = 3, kSilenceSpacingItem = 4, kSilenceSliderItem = 5;
// Create Gaps: the period, the pass and fade percents, the length kept.
constexpr int32_t kGapTimeItem = 3, kGapPassItem = 4, kGapFadeItem = 5, kGapPreserveItem = 6, kGapArrows = 7,
                  kGapSyncItem = 8;

// The items of the Audio submenu, from 1, in menu order.
enum AudioMenuItem : int16_t {
  kAudioNormalize = 1,
  kAudioGroupNormalize = 2,
  kAudioScaleAmplitude = 4,
  kAudioFade = 5,
  kAudioSplitStereo = 7,
  kAudioCombine = 8,
  kAudioDefineSilence = 9,
  kAudioRemoveSilence = 10,
  kAudioExtractTiming = 11,
  kAudioCreateGaps = 12,
};

// Runs the item on the time selection of the selected tracks (the caller
// has checked that there is audio and a selection).
void RunAudioEditCommand(int16_t item);

intptr_t NormalizeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
intptr_t ScaleAmplitudeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
intptr_t FadeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
intptr_t CreateGapsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
intptr_t DefineSilenceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
