// The front document window as the selection, the edit range and the time
// ruler ask about it: its kind, its redraw and its scroll bars, and the hold
// on window refreshes. No windows exist in this build: there is no front
// window, so there is nothing to redraw.
#pragma once
#include <cstdint>

// Window kinds that edit by time range.
constexpr int16_t kWindowKindSections = 2;
constexpr int16_t kWindowKindGraphicEditor = 4;
constexpr int16_t kWindowKindTracks = 5;
constexpr int16_t kWindowKindEventEditor = 7;
constexpr int16_t kWindowKindSectionEvents = 8;
constexpr int16_t kWindowKindConductorList = 15;

// The kind of the front document window, 0 when there is none.
int16_t GetFrontWindowKind();
// Redraws the front window by its kind.
void RefreshFrontWindow();
// Enables the scroll bars of the front window as its content asks.
void RefreshFrontScrollBars();

// Window refreshes are held while bit 0 is set.
extern uint8_t gWindowRefreshHold;
constexpr uint8_t kRefreshHoldBit = 0x01;
