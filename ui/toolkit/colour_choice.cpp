/*
 * Converts a three-byte colour to a COLORREF for the system's colour chooser, and a confirmed
 * choice back again.
 */
#include "ui/toolkit/colour_choice.h"

#include "platform/win/choosers/common_dialogs.h"

namespace {

// ChooseColor writes edited custom colours back through this pointer, so the array must outlive
// each call.
COLORREF* RunCustomColours() {
  static COLORREF custom[16] = {};
  return custom;
}

}  // namespace

bool ChooseColorRgb(HWND owner, Rgb8* colour) {
  CHOOSECOLOR record{};
  record.lStructSize = sizeof record;
  record.hwndOwner = owner;
  record.rgbResult = RGB(colour->red, colour->green, colour->blue);
  record.lpCustColors = RunCustomColours();
  record.Flags = CC_RGBINIT | CC_FULLOPEN;
  if (!ChooseColor(&record)) return false;
  *colour = Rgb8{GetRValue(record.rgbResult), GetGValue(record.rgbResult), GetBValue(record.rgbResult)};
  return true;
}
