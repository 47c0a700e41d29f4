// The fonts of the program's drawing: a font is given with its line height,
// which is the text size plus 2, and the lists draw in one shared font.
#pragma once
#include <cstdint>

#include "platform/draw/fonts.h"
#include "platform/draw/port.h"

extern int16_t gListFont;
extern int16_t gListFontLineHeight;
// The descent of the list font, set by UseListFont.
extern int16_t gListTextHeight;
// The measures of the list font at the current zoom step.
extern TbFontInfo gListFontMeasures;

// The current port's font and a text size of line height minus 2.
void SetTextFontAndHeight(int16_t font, int16_t lineHeight);
// The font of the port (null: the current port) and its text size plus 2;
// zeros without a port.
void GetPortFontAndLineHeight(const TbPort* port, int16_t* font, int16_t* lineHeight);
void UseListFont();
// Font 1 at size 7.
void UseSmallFont();
