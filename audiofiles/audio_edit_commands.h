// The audio-file side of the menus: linked files, the audio edits of the
// Edit menu and the regions they work on.
#pragma once
#include <cstdint>

int32_t CountLinkedFiles();
// The "Links" dialog (552) with the count of linked files.
void RunLinksDialog(int32_t count);
// An item of Edit > Audio (1-based) on the time selection of the selected tracks.
void RunAudioEditCommand(int16_t item);
bool CurrentTrackHasRegions();
// 0 off, 1 loose, 2 medium, 3 tight.
extern uint8_t gZeroCrossingMode;
