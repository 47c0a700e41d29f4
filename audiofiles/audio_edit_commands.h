// The audio-file side of the menus: linked files and the regions the audio
// edits of the Edit menu work on.
#pragma once
#include <cstdint>

int32_t CountLinkedFiles();
// The "Links" dialog (552) with the count of linked files.
void RunLinksDialog(int32_t count);
bool CurrentTrackHasRegions();
// 0 off, 1 loose, 2 medium, 3 tight.
extern uint8_t gZeroCrossingMode;
