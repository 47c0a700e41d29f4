/*
 * Sets the current port's text font and size from a font and line height; the list defaults, line
 * height 11, give text size 9.
 */
#include "ui/drawing_fonts.h"

int16_t gListFont = 1;
int16_t gListFontLineHeight = 11;
int16_t gListTextHeight = 0;
TbFontInfo gListFontMeasures = {0, 0, 0, 0};

void SetTextFontAndHeight(int16_t font, int16_t lineHeight) {
  TbTextFontSet(font);
  TbTextSizeSet(int16_t(lineHeight - 2));
}

void GetPortFontAndLineHeight(const TbPort* port, int16_t* font, int16_t* lineHeight) {
  if (port == nullptr) port = TbPortCurrentGet();
  *font = port == nullptr ? 0 : port->textFont;
  *lineHeight = port == nullptr ? 0 : int16_t(port->textSize + 2);
}

void UseListFont() {
  SetTextFontAndHeight(gListFont, gListFontLineHeight);
  // A copy: new measures reach gListTextHeight at the next call.
  gListTextHeight = gListFontMeasures.descent;
}

void UseSmallFont() {
  TbTextFontSet(1);
  TbTextSizeSet(7);
}
