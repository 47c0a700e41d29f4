// Moving the song position and the views that show it to a time together.
// User-interface thread only.
#pragma once
#include <cstdint>

// The views a locate brings along, by window kind.
constexpr uint32_t kLocateGraphicEditor = 1u << 4;
constexpr uint32_t kLocateTracksWindow = 1u << 5;
constexpr uint32_t kLocateEventList = 1u << 7;
constexpr uint32_t kLocateConductorList = 1u << 8;
constexpr uint32_t kLocateMarkersWindow = 1u << 11;
// With the editor: scroll it to the time even when the time is in view.
constexpr uint32_t kLocateEditorDirectly = 0x1000000;
constexpr uint32_t kLocateAllViews =
    kLocateGraphicEditor | kLocateTracksWindow | kLocateEventList | kLocateConductorList | kLocateMarkersWindow;

// The song position set to the tick (0: the selection's start) and the
// shown views of the mask brought to it; a mask of 0 means the front
// window's own view. Counts as the user's scroll: the views do not turn
// pages by themselves for a while after it.
void LocateViewsToTime(int32_t tick, uint32_t viewMask);
// The transport's relocate: choice 0 to the edit selection's start, any
// other to the start of the song, with every shown view brought along.
void LocateViewsForRelocate(int32_t choice);
