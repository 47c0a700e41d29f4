// Commands and windows of the program shell that the menus reach: the
// list font, the text styles of the Jukebox and the Note Pad, the scroll
// bars of the Event Editor and the Markers window, and the Windows-menu
// item of each window.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"

void FontCommand();
void ToggleJukeboxTextStyle(int16_t item);
void SetParagraphAlignment(int16_t item);
void UpdateEventEditorScrollBar();
void UpdateMarkersScrollBar();
// The Tracks window's scroll bars after its rows or time zoom changed.
void UpdateTrackScrollBars();
// The window's item in the Windows menu: a fixed number by kind, 20 plus
// the plug-in window index for a plug-in editor window, 0 for none.
int16_t WindowMenuItem(const TbPort* port);
