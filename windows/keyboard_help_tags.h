// The Keyboard window's help tags: a tag per control from the window's
// string list, and over the step grid the step, its row and the row's
// value. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

constexpr int16_t kKeyboardHelpTags = 194;

// The tag of the part under a point of the window (its own coordinates):
// the title, the text (empty when the list has none) and the part's area.
bool KeyboardHelpTag(Point local, StringPtr title, StringPtr text, Rect* area);
