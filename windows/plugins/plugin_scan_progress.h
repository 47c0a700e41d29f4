// The progress window of a plug-in scan: over the Plug-Ins window when it
// is shown (at start-up no window owns it), one line per file, Escape or
// its button cancelling.
#pragma once
#include <cstdint>

#include "platform/types.h"

// True when the window shows.
bool BeginPluginScanProgress();
// The same window for a scan of a plug-in's folder for its presets: over
// the front window, with no message but the file's line.
bool BeginPresetScanProgress();
// The file's line and the count of files so far; -128 when the user
// cancelled.
OSErr StepPluginScanProgress(ConstStringPtr text, int32_t count);
void EndPluginScanProgress();
