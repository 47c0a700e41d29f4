// The list font every list draws in, the smaller font of the tool buttons
// made from it, the Jukebox list's own font, Setup ▸ Font... and the font
// dialog it runs, and the text styles of the Jukebox and the Note Pad.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/win_types.h"
#include "ui/window_records.h"

// A font as the font dialog takes and gives it: number, size in points,
// style bits and the face's name (length-prefixed).
struct FontSpec {
  int16_t number = 0;
  int16_t size = 0;
  int16_t style = 0;
  uint8_t name[64] = {};
};

// The list font's style: bit 0 bold, bit 1 italic.
constexpr int16_t kListStyleBold = 0x01, kListStyleItalic = 0x02;
extern int16_t gListFontStyle;
// The Jukebox list's font: number 0 follows the list font; the style is of
// bits 1 bold, 2 italic, 4 underline, 8 outline, 16 shadow, 32 condense,
// 64 extend.
struct JukeboxFont {
  int16_t number, size, style;
};
extern JukeboxFont gJukeboxFont;
// The fonts made from the list font; 0 when they could not be made.
extern HFONT gListFontObject;
extern HFONT gToolButtonFontObject;

// The list size value of the document header, as the list font uses it:
// below 1 it is 9, above 16 it is 16.
int16_t ListFontSize(uint16_t listSizeValue);
// The points of the tool buttons' font for a list font size: from at most
// 10 points down, one point at a time, until `title` fits `buttonWidth`
// pixels; a font below 7 points is not measured, so 6 is the smallest.
int16_t ToolButtonFontPoints(const char* face, int32_t weight, int16_t listSize, const char* title,
                             int32_t buttonWidth);
// Font number n (0: the default font at the default size) becomes the list
// font: its fonts are made again and given to the lists and tool buttons,
// the sizes derived from it recomputed and every window redrawn.
void ApplyListFont(int16_t number);

// Setup ▸ Font...: the Note Pad's selected text in front, else the Jukebox
// list's font, else the list font.
void FontCommand();
// The font dialog, owned by the frame: on a rich edit's selection (spec
// unused), or on the spec (sizes 1 to sizeLimit when that is not 0). True
// when the user confirmed, with the selection's format or the spec changed;
// a cancel changes nothing.
bool ChooseTextFont(HWND richEdit, FontSpec* spec, int16_t sizeLimit);
// For the Jukebox (kind 22; kind 0 asks for the front window's kind): its
// font and alignment 0. False for any other window.
bool GetJukeboxFontSpec(int16_t kind, int16_t* number, int16_t* size, int16_t* style, int16_t* alignment);
// The Jukebox's lists take the font at the Jukebox style, when it exists.
void ApplyJukeboxFont(int16_t number, int16_t size);
// The Style popup: item 1 Plain clears the Jukebox style, items 2 to 8
// toggle one style bit; the Jukebox takes it when it is the front window
// and no text field is being edited.
void ToggleJukeboxTextStyle(int16_t item);
// The Justification popup: the text edit target's paragraphs are aligned
// left (1), centred (2) or right (3; any other item: left).
void SetParagraphAlignment(int16_t item);
// The window keeps its content width and takes the height.
void SetWindowPortHeight(WindowRecord* record, int16_t height);
