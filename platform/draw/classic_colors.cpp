#include "platform/draw/classic_colors.h"

// A new port is zero-filled, so 0 in a colour field stands for the default
// colour until the program sets one.

void TbClassicForeColorSet(int32_t color) {
  if (TbPort* port = TbPortCurrentGet()) port->classicForeColor = color;
}

int32_t TbClassicForeColorGet() {
  const TbPort* port = TbPortCurrentGet();
  return port == nullptr || port->classicForeColor == 0 ? kTbClassicBlack : port->classicForeColor;
}

void TbClassicBackColorSet(int32_t color) {
  if (TbPort* port = TbPortCurrentGet()) port->classicBackColor = color;
}

int32_t TbClassicBackColorGet() {
  const TbPort* port = TbPortCurrentGet();
  return port == nullptr || port->classicBackColor == 0 ? kTbClassicWhite : port->classicBackColor;
}

void TbPenPixPatternSet(const TbPixPattern* pattern) {
  if (TbPort* port = TbPortCurrentGet()) port->penPixPattern = pattern;
}

const TbPixPattern* TbPenPixPatternGet() {
  const TbPort* port = TbPortCurrentGet();
  return port == nullptr ? nullptr : port->penPixPattern;
}
