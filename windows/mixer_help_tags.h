// What the Mixer window says about the part of a strip under the pointer.
// User-interface thread only.
#pragma once

#include "platform/types.h"

// The toolbar's buttons: child windows of the Mixer with these ids, in
// order (all notes off, the page, automation playback and recording, the
// snapshot, a new output, a new aux bus).
constexpr int32_t kMixerToolButtonFirst = 7012, kMixerToolButtonCount = 7;

// The help tag of a local point of the Mixer window (over a toolbar button
// its text): its text into title
// (a text of two parts, "click to select|edit plugin", gives its second
// part as text) and the part's local rectangle into area; false over no
// part that has one.
bool MixerHelpTag(Point local, StringPtr title, StringPtr text, Rect* area);
