// The user interface's and the program shell's flags that the engine reads
// and sets. They are program state whether or not the windows exist, so
// they live here rather than with the records' defaults.
#include "core/ui_hooks.h"

int32_t gModalActive = 0;
uint8_t gAppStateBits = 0;
uint8_t gShellOptionFlags = 0;
int16_t gOsVersion = kWindows10Version;
uint8_t gQuitRequested = 0;
uint8_t gBeepPending = 0;
uint8_t gWindowRefreshHold = 0;
std::atomic<uint32_t> gPendingWindowUpdates{0};
EventRecord gEventRecord = {};
