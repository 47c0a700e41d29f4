// STAND-IN(windows): the windows' defaults until the window layer fills
// gWindows at start-up. No window is shown yet: there is nothing to redraw,
// lay out or meter, the sections window asks for no chain (a song plays its
// play section alone), no track is renumbered, and a saved rack holds no live
// plug-ins, so freeing it frees only its block. What the engine reads back
// is kept: the scroll bars are plain values with their range, and the
// tracks window's title and the effects window's frame are stored. Without
// the output dialogs a track given an output takes the pair as its own
// destination and plays to it without the outputs table.
#include "model/standin_windows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/hook_slots.h"
#include "core/ui_hooks.h"
#include "model/section.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"

uint8_t gTracksWindowTitle[256] = {0};

namespace {

constexpr uint8_t kAudioUsesTable = 0x10;  // track byte 121, bit 4

int32_t gTracksScrollValue = 0;
int32_t gTracksScrollMaximum = 0;
int16_t gEffectsWindowFrame[4] = {};

void InvalidateTracksWindowStandIn() {}
void BuildTrackEventSummaryStandIn() {}
void RebuildAllTrackSummariesStandIn() {}

int32_t GetTracksScrollValueStandIn() { return gTracksScrollValue; }

void SetTracksScrollValueStandIn(int32_t bars) { gTracksScrollValue = std::clamp(bars, 0, gTracksScrollMaximum); }

void SetTracksScrollRangeStandIn(int32_t maximumBars) {
  gTracksScrollMaximum = std::max(maximumBars, 0);
  SetTracksScrollValueStandIn(gTracksScrollValue);
}

bool TrackMetersShownStandIn() { return false; }
void UpdateTrackActivityStandIn(void*) {}
void TracksWindowPlayStartsStandIn() {}
void TracksFollowPlaybackStandIn() {}
void EraseTrackPlayCursorsStandIn() {}
void RevealTracksTimeStandIn(int32_t) {}
void DrawTrackMeterLevelsStandIn(int32_t, int32_t) {}
void StartTrackMeterPassStandIn() {}
void EndTrackMeterPassStandIn() {}

void SetTracksWindowTitleStandIn(ConstStringPtr title) {
  std::memcpy(gTracksWindowTitle, title, size_t(title[0]) + 1);
}

uint8_t RenumberTrackReferenceStandIn(const TrackRenumberContext*, uint8_t reference) { return reference; }

void InvalidateMixerWindowStandIn() {}
void LayoutMixerPanesStandIn() {}
void FitEfxWindowToRackStandIn() {}
void RefreshMixerLayoutStandIn() {}
// Without the mixer's strips the widths every window has: at least the
// common minimum, no limit of its own.
constexpr int16_t kCommonMinimumWidth = 63;
int16_t MixerMinWidthStandIn() { return kCommonMinimumWidth; }
int16_t MixerMaxWidthStandIn() { return INT16_MAX; }

void UpdateTransportStatusStandIn() {}
void RedrawTransportLocatorsStandIn(uint8_t) {}
void UpdateTempoSliderStandIn() {}
void RedrawTransportSyncFieldStandIn() {}
void RefreshTransportPartStandIn() {}
void InvalidateTransportRecordButtonStandIn() {}

void GetNextChainSectionStandIn(int32_t* mode, int32_t* pauseSeconds) {
  *mode = 0;
  *pauseSeconds = 0;
}
void StepChainSectionStandIn(int32_t) {}
uint8_t GetSectionsWindowOptionStandIn() { return 0; }
void RedrawSectionsWindowStandIn() {}
void SelectSectionRowStandIn(int32_t, bool) {}
void CountDownSectionTimesStandIn() {}
void SetSectionsWindowTitleStandIn(ConstStringPtr) {}

void RedrawMarkersWindowStandIn() {}

void GetEffectsWindowFrameStandIn(int16_t frame[4]) {
  std::memcpy(frame, gEffectsWindowFrame, sizeof gEffectsWindowFrame);
}
void SetEffectsWindowFrameStandIn(const int16_t frame[4]) {
  std::memcpy(gEffectsWindowFrame, frame, sizeof gEffectsWindowFrame);
}

void DisposeSavedRackStandIn(Handle* rack) {
  if (*rack) TbHandleDispose(*rack);
  *rack = 0;
}

void AssignOutputToTrackStandIn(Track* track, int32_t type, int32_t port, bool forSlot7) {
  if (forSlot7) return;
  track->deviceType = uint8_t(type);
  track->outputPort = uint8_t(port);
  track->playFlags &= uint8_t(~kTrackMultiOutput);
  track->audioFlags &= uint8_t(~kAudioUsesTable);
}

void AssignNewOutputToTrackStandIn(Track* track, int32_t type, int32_t port, int32_t) {
  if (track != nullptr) AssignOutputToTrackStandIn(track, type, port, false);
}

// Without the dialog the song keeps its destinations as they are.
bool RunChangePortsDialogStandIn(int16_t) { return false; }
// Without the dialog a loop stays as it is: the click is cancelled.
int32_t RunLoopDialogForLoopStandIn(int32_t) { return kItemCancel; }

// Without the effects window no parameter edit is ever pending.
void FlushParameterEditRecordingStandIn() {}
// Without the effects window the pending edit stays as it is until that
// window writes or drops it.
void WritePendingAutomationRangeStandIn() {}
void ResetParameterEditRecordingStandIn() {}
// Without the effects window the settings the plug-in switched to are not
// applied again.
void ApplyNewPluginDefaultsStandIn(void*, const void*) {}
void ApplyPresetProgramToPortStandIn(void*, const void*) {}

// Without the window layer no movie is shown: the picture follows the song
// all the same.
void ShowMovieWindowStandIn() {}
void InvalidateMovieWindowStandIn() {}

// Without the mixer's menus an assignment reads as its port's name.
void GetOutputNameStandIn(ConstStringPtr, int32_t, StringPtr text, int32_t, ConstStringPtr portName, int32_t,
                          int32_t) {
  const uint8_t length = portName != nullptr ? portName[0] : 0;
  text[0] = length;
  if (length > 0) std::memcpy(text + 1, portName + 1, length);
}

constexpr auto kWindowsSlots = [](auto&& slot) {
  slot("InvalidateTracksWindow", &WindowsHooks::InvalidateTracksWindow, InvalidateTracksWindowStandIn);
  slot("BuildTrackEventSummary", &WindowsHooks::BuildTrackEventSummary, BuildTrackEventSummaryStandIn);
  slot("RebuildAllTrackSummaries", &WindowsHooks::RebuildAllTrackSummaries, RebuildAllTrackSummariesStandIn);
  slot("GetTracksScrollValue", &WindowsHooks::GetTracksScrollValue, GetTracksScrollValueStandIn);
  slot("SetTracksScrollValue", &WindowsHooks::SetTracksScrollValue, SetTracksScrollValueStandIn);
  slot("SetTracksScrollRange", &WindowsHooks::SetTracksScrollRange, SetTracksScrollRangeStandIn);
  slot("TrackMetersShown", &WindowsHooks::TrackMetersShown, TrackMetersShownStandIn);
  slot("UpdateTrackActivity", &WindowsHooks::UpdateTrackActivity, UpdateTrackActivityStandIn);
  slot("TracksWindowPlayStarts", &WindowsHooks::TracksWindowPlayStarts, TracksWindowPlayStartsStandIn);
  slot("TracksFollowPlayback", &WindowsHooks::TracksFollowPlayback, TracksFollowPlaybackStandIn);
  slot("EraseTrackPlayCursors", &WindowsHooks::EraseTrackPlayCursors, EraseTrackPlayCursorsStandIn);
  slot("RevealTracksTime", &WindowsHooks::RevealTracksTime, RevealTracksTimeStandIn);
  slot("DrawTrackMeterLevels", &WindowsHooks::DrawTrackMeterLevels, DrawTrackMeterLevelsStandIn);
  slot("StartTrackMeterPass", &WindowsHooks::StartTrackMeterPass, StartTrackMeterPassStandIn);
  slot("EndTrackMeterPass", &WindowsHooks::EndTrackMeterPass, EndTrackMeterPassStandIn);
  slot("SetTracksWindowTitle", &WindowsHooks::SetTracksWindowTitle, SetTracksWindowTitleStandIn);
  slot("RenumberTrackReference", &WindowsHooks::RenumberTrackReference, RenumberTrackReferenceStandIn);
  slot("InvalidateMixerWindow", &WindowsHooks::InvalidateMixerWindow, InvalidateMixerWindowStandIn);
  slot("LayoutMixerPanes", &WindowsHooks::LayoutMixerPanes, LayoutMixerPanesStandIn);
  slot("FitEfxWindowToRack", &WindowsHooks::FitEfxWindowToRack, FitEfxWindowToRackStandIn);
  slot("RefreshMixerLayout", &WindowsHooks::RefreshMixerLayout, RefreshMixerLayoutStandIn);
  slot("MixerMinWidth", &WindowsHooks::MixerMinWidth, MixerMinWidthStandIn);
  slot("MixerMaxWidth", &WindowsHooks::MixerMaxWidth, MixerMaxWidthStandIn);
  slot("UpdateTransportStatus", &WindowsHooks::UpdateTransportStatus, UpdateTransportStatusStandIn);
  slot("RedrawTransportLocators", &WindowsHooks::RedrawTransportLocators, RedrawTransportLocatorsStandIn);
  slot("UpdateTempoSlider", &WindowsHooks::UpdateTempoSlider, UpdateTempoSliderStandIn);
  slot("RedrawTransportSyncField", &WindowsHooks::RedrawTransportSyncField, RedrawTransportSyncFieldStandIn);
  slot("RefreshTransportPart", &WindowsHooks::RefreshTransportPart, RefreshTransportPartStandIn);
  slot("InvalidateTransportRecordButton", &WindowsHooks::InvalidateTransportRecordButton,
       InvalidateTransportRecordButtonStandIn);
  slot("GetNextChainSection", &WindowsHooks::GetNextChainSection, GetNextChainSectionStandIn);
  slot("StepChainSection", &WindowsHooks::StepChainSection, StepChainSectionStandIn);
  slot("GetSectionsWindowOption", &WindowsHooks::GetSectionsWindowOption, GetSectionsWindowOptionStandIn);
  slot("RedrawSectionsWindow", &WindowsHooks::RedrawSectionsWindow, RedrawSectionsWindowStandIn);
  slot("SelectSectionRow", &WindowsHooks::SelectSectionRow, SelectSectionRowStandIn);
  slot("CountDownSectionTimes", &WindowsHooks::CountDownSectionTimes, CountDownSectionTimesStandIn);
  slot("SetSectionsWindowTitle", &WindowsHooks::SetSectionsWindowTitle, SetSectionsWindowTitleStandIn);
  slot("RedrawMarkersWindow", &WindowsHooks::RedrawMarkersWindow, RedrawMarkersWindowStandIn);
  slot("GetEffectsWindowFrame", &WindowsHooks::GetEffectsWindowFrame, GetEffectsWindowFrameStandIn);
  slot("SetEffectsWindowFrame", &WindowsHooks::SetEffectsWindowFrame, SetEffectsWindowFrameStandIn);
  slot("DisposeSavedRack", &WindowsHooks::DisposeSavedRack, DisposeSavedRackStandIn);
  slot("AssignOutputToTrack", &WindowsHooks::AssignOutputToTrack, AssignOutputToTrackStandIn);
  slot("AssignNewOutputToTrack", &WindowsHooks::AssignNewOutputToTrack, AssignNewOutputToTrackStandIn);
  slot("RunChangePortsDialog", &WindowsHooks::RunChangePortsDialog, RunChangePortsDialogStandIn);
  slot("RunLoopDialogForLoop", &WindowsHooks::RunLoopDialogForLoop, RunLoopDialogForLoopStandIn);
  slot("FlushParameterEditRecording", &WindowsHooks::FlushParameterEditRecording,
       FlushParameterEditRecordingStandIn);
  slot("WritePendingAutomationRange", &WindowsHooks::WritePendingAutomationRange,
       WritePendingAutomationRangeStandIn);
  slot("ResetParameterEditRecording", &WindowsHooks::ResetParameterEditRecording,
       ResetParameterEditRecordingStandIn);
  slot("ApplyNewPluginDefaults", &WindowsHooks::ApplyNewPluginDefaults, ApplyNewPluginDefaultsStandIn);
  slot("ApplyPresetProgramToPort", &WindowsHooks::ApplyPresetProgramToPort, ApplyPresetProgramToPortStandIn);
  slot("GetOutputName", &WindowsHooks::GetOutputName, GetOutputNameStandIn);
  slot("ShowMovieWindow", &WindowsHooks::ShowMovieWindow, ShowMovieWindowStandIn);
  slot("InvalidateMovieWindow", &WindowsHooks::InvalidateMovieWindow, InvalidateMovieWindowStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(WindowsHooks, gWindows, kWindowsSlots);
