// STAND-IN(ui, the track rows): the layout is empty until the Tracks window
// is built on it; every cell is an empty rectangle, no lamp or label is
// drawn and no output is resolved.
#include "ui/track_rows.h"

#include "core/win32_helpers.h"

TracksLayout gTracksLayout = {};

bool IsCompactTrackHeader() { return gTracksLayout.buttonEdges[3] < gTracksLayout.nameLeft; }
void LoadTrackRowHeaderLayout() {}
void LoadTracksColumnEdges() {}
void StoreTracksColumnEdges() {}
int16_t TracksFirstVisibleRow() { return 0; }
int16_t TracksVisibleRowCount() { return 0; }
int32_t TracksRowTopOf(int32_t) { return 0; }
int16_t NameColumnRight() { return 0; }
int16_t NameCellRight() { return 0; }
int16_t OutputColumnStart() { return 0; }
int16_t RowInset() { return 0; }
int16_t HalfScratchRectHeight() { return 0; }
void SetDrawRectToTrackRow() { gScratchRect = {}; }
void SetDrawRectToTrackNameCell() { gScratchRect = {}; }
void SetDrawRectToTrackColumn(int16_t) { gScratchRect = {}; }
void SetDrawRectToTrackOutputCell() { gScratchRect = {}; }
void SetDrawRectToTrackNumberColumn() { gScratchRect = {}; }
void SetDrawRectToTrackSoloCell() { gScratchRect = {}; }
void SetDrawRectToTrackMuteCell() { gScratchRect = {}; }
void SetDrawRectToTrackRecordCell() { gScratchRect = {}; }
void SetDrawRectToTrackBarsCell() { gScratchRect = {}; }
Rect TrackWindowContentRect() { return {}; }
void SetDrawRectToTrackList() { gScratchRect = {}; }
void FocusTrackWindowPort() {}
void ClipToScratchRect() {}
void DrawRowLamp(const uint8_t*) {}
void DrawRowLampOn() {}
void DrawRowLampOff() {}
void DrawCenteredBitmapInRow(const Track*, bool, bool) {}
void DrawTrackOutputCell() {}
void DrawTrackOutputText() {}
void DrawTrackStateTab() {}
void ResolveCurrentTrackOutput() {}
StringPtr PStringWithNumber(ConstStringPtr text, int32_t) { return const_cast<StringPtr>(text); }
void ResolvePortSlots(OutputChannel*) {}
bool IsTickInSelection(int32_t) { return false; }
void ForEachVisibleTrack(void (*)(void*), void*) {}
