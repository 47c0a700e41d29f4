// The search fields of the Plug-Ins window and the Jukebox: rich edits of
// the frame window, placed over their window's top right while it is wide
// enough, each with a button inside at its right that shows a magnifier
// while the field is empty (or shows its grey placeholder) and a clear mark
// while it holds a search; a click on the button empties the field.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/controls/richedit.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/win_types.h"

constexpr uint32_t kPluginSearchFieldId = 703, kJukeboxSearchFieldId = 707;
constexpr uint32_t kSearchButtonIdOffset = 400;  // the button's id is the field's + 400
constexpr int16_t kMagnifierBitmap = 540, kClearBitmap = 541;
constexpr COLORREF kPlaceholderColour = RGB(0x88, 0x88, 0x88), kSearchTextColour = RGB(0, 0, 0);
constexpr COLORREF kSearchButtonFace = RGB(240, 240, 240), kSearchButtonHover = RGB(208, 238, 254);
// What a field reports to the frame.
constexpr uint32_t kSearchFieldEvents = ENM_CHANGE | ENM_KEYEVENTS | ENM_MOUSEEVENTS;

// The fields; 0 until made.
extern HWND gPluginSearchField;
extern HWND gJukeboxSearchField;

// A hidden search field on the frame window (195 x 26 at 400, 6) with the
// given id, showing its placeholder, with its button; 0 without a frame.
HWND CreateSearchField(uint32_t id);
// Puts the field directly above the owner in the frame's z-order and, while
// the owner is visible and its client area wider than the right limit,
// shows it at min(client width - 205, right limit), y of the owner; hides
// it otherwise. Nothing while the window overview shows, before the frame
// exists, or without the field.
void PlaceSearchField(HWND owner, HWND field, int32_t x, int32_t y, int32_t rightLimit, int32_t height, UINT flags);
// The flags of a search field that moves with its window without
// disturbing the stacking or repainting what it uncovers.
constexpr UINT kSearchFieldFollows = SWP_NOZORDER | SWP_NOCOPYBITS | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
void PlacePluginSearchField(UINT flags);
void PlaceJukeboxSearchField(UINT flags);

// The placeholder of a field: the Plug-Ins window's text for id 703,
// "Search" for any other.
void GetPlaceholderText(HWND field, char* out, int32_t capacity);
bool ShowsPlaceholder(HWND field);
void SelectAllText(HWND field);
void SetFieldTextColor(HWND field, COLORREF colour);
// An empty field (or one showing its placeholder) shows the placeholder in
// grey again, without telling the frame.
void RestorePlaceholderIfEmpty(HWND field);
// The edit's text in gPascalScratch (at most 255 bytes), empty while it
// shows its placeholder; returns gPascalScratch.
StringPtr GetEditTextUnlessPlaceholder(HWND edit);
