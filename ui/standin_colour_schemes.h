// STAND-IN(colour_schemes): what tests use of the colour schemes' defaults.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "ui/colour_hooks.h"

// Sets a field or a byte of the style record the defaults answer with (all
// 0 at first); ClearStandInStyle makes every one 0 again.
void SetStandInStyleWord(uint16_t offset, int16_t value);
void SetStandInStyleByte(uint16_t offset, uint8_t value);
void ClearStandInStyle();
// The editor colours last stored, and how many times they were.
void GetStandInEditorColors(TbRGBColor* first, TbRGBColor* second, int32_t* stores);
// Sets the window background colour the defaults answer with (all 0, none
// set, at first).
void SetStandInWindowBackColor(ColourSetting color);
