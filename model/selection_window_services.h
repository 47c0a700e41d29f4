// What the selection, the edit range, the locators and the markers ask of
// the windows: the front window's kind and its refresh, the transport's
// locator buttons, the graphic editor, the sections window's row and the
// editors' selected pitch range.
#pragma once
#include <cstdint>

// Window kinds that edit by time range.
constexpr int16_t kWindowKindSections = 2;
constexpr int16_t kWindowKindGraphicEditor = 4;
constexpr int16_t kWindowKindTracks = 5;
constexpr int16_t kWindowKindEventEditor = 7;
constexpr int16_t kWindowKindSectionEvents = 8;
constexpr int16_t kWindowKindConductorList = 15;

// The pitch range selected in the editors; high 127 and low 0 mean none.
extern int16_t gNoteRangeLow;
extern int16_t gNoteRangeHigh;

// The kind of the front document window, 0 when there is none.
int16_t GetFrontWindowKind();
// Redraws the front window by its kind.
void RefreshFrontWindow();
// Redraws the transport's items of the mask: bits 0-3 the locator buttons,
// bit 4 the range item.
void RedrawTransportLocators(uint8_t mask);
// Marks the graphic editor for redraw.
void InvalidateGraphicEditor();
// Selects the section's row in the sections window (scrolled into view with
// the flag).
void SelectSectionRow(int32_t sectionIndex, bool scroll);
