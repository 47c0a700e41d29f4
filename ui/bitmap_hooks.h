// What the popups and lists need of the one-bit bitmap drawing, which comes
// after them: its owner fills gBitmapDrawing at start-up; until then the
// default answers (ui/standin_ui.cpp).
#pragma once
#include <cstdint>

// The 'BYBM' pictures of the note values 0 to 17 (the note lengths, longest
// first), 18 pixels high, one id after another from this one.
constexpr int16_t kNoteValueBitmaps = 180;
constexpr int16_t kNoteValuePictureHeight = 18;

struct BitmapDrawingHooks {
  // Draws 'BYBM' id in the current port's foreground colour with its
  // top-left at (h, v - lift), its clear pixels left as they are; the
  // bitmap's width, 0 when it is missing.
  int16_t (*DrawBitmapAt)(int16_t h, int16_t v, int16_t lift, int16_t id);
};
extern BitmapDrawingHooks gBitmapDrawing;
