// The About window, which also serves as the splash while the program
// starts: the program's name and version over the style's colours, and
// three link areas. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win/controls/controls.h"
#include "platform/win/manager/win_types.h"

// The program's build number, which start-up reads from the version
// resource beside the version word.
extern uint32_t gProgramBuildNumber;

// The About text: with full, the program's name (without its product word
// when the current style has the alternative layout), the machine's
// architecture between blanks (" x86_64 ") and the version ("7.5", then
// ".revision" and ".build" when either is not 0), then a blank; without,
// the version alone (and its blank).
std::string BuildAboutText(bool full);
// Removes the first "Kestel " from the text: with the alternative layout
// the About text names the program without its product word.
void RemoveProductWord(std::string* text);
// The current style's About picture; 0 until a style names one, when the
// program's own picture stands in (AboutPictureId).
extern int16_t gAboutPictureId;
int16_t AboutPictureId();
// Whether the screen point lies in the item (client rectangle mapped to the
// screen); with the option modifier held every item counts as hit.
bool IsPointInAboutItem(HWND window, int32_t item, POINT screen);
// Shows or hides the picture that comes and goes while the window is up.
void ShowAboutBlinkItem(HWND window, bool show);
// Lays the window out and shows it above everything.
void ShowSplash();
// Hides the window and clears the About state.
void HideAboutWindow();
// Draws item 1 (the style's picture), 2 (name and version), 3 (the picture
// that comes and goes, while shown) or 4 (the year).
void DrawAboutItem(HWND window, int32_t item, const DRAWITEMSTRUCT* draw);
// WM_PAINT of the window: the items over the backdrop.
void PaintAboutWindow(HWND window);
// Help ▸ About: shows the window until the first click or key; a click in
// a link area opens that link. Playback goes on meanwhile.
void RunAboutWindow();
