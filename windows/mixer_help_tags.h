// What the Mixer window says about the part of a strip under the pointer.
// User-interface thread only.
#pragma once

#include "platform/types.h"

// The help tag of a local point of the Mixer window (over a toolbar button
// its text): its text into title
// (a text of two parts, "click to select|edit plugin", gives its second
// part as text) and the part's local rectangle into area; false over no
// part that has one.
bool UpdateMixerHelpTag(Point local, StringPtr title, StringPtr text, Rect* area);
