// STAND-IN(preferences): what tests use of the preferences' defaults for
// the colours a scheme hands on.
#pragma once
#include <cstdint>

#include "ui/colour_hooks.h"

// The editor colours last stored, and how many times they were.
void GetStandInEditorColors(TbRGBColor* first, TbRGBColor* second, int32_t* stores);
// The four bytes last stored for scheme colour entry n (zeros when never).
ColourSetting GetStandInSchemeColor(int16_t entry);
