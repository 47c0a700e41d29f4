// The modeless "Searching For Matching Plug-In..." window a song's plug-in
// search shows: the candidate tried now and a bar of the place reached,
// with a Cancel that raises gStopPluginSearch. One search at a time.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Opens the window over the frame, its bar ranging over the candidates.
void BeginPluginSearchWindow(int32_t candidates);
// Shows the candidate's name (length-prefixed), drawn at once when drawNow.
void ShowPluginSearchCandidate(ConstStringPtr name, bool drawNow);
// Moves the bar to `reached` and lets every pending message run, so that a
// Cancel pressed meanwhile is seen.
void StepPluginSearchWindow(int32_t reached);
// Closes the window and has the frame drawn again.
void EndPluginSearchWindow();
