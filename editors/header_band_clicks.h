// What a press on the graphic editor's header band does: its tool buttons
// choose the tool, its zoom buttons zoom (step by step while shift holds
// them), its pitch-bend button bends the current pane's notes or not, its
// duration-modifier boxes toggle "3", ".", "5" and "7", its velocity
// and legato fields are dragged, and its note-duration, channel, program,
// bank, rest and swing boxes act as header_boxes.h says. User-interface
// thread only.
#pragma once
#include <cstdint>

// The waits between fine zoom steps while shift holds a zoom button, in
// platform ticks: the first, each next one half of it, down to none.
constexpr uint32_t kFirstZoomRepeatWait = 8;

// The press at gMousePoint (the editor's port) with its modifiers; false
// when it met no part of the band.
bool HandleHeaderBandClick(uint16_t modifiers);
