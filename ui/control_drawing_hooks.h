// What the custom-drawn controls need of the subsystems that come after
// them: the scheme-colour and style-picture drawing of the editors, and the
// action routines of the windows whose buttons are custom-drawn. Their
// owners fill these records at start-up; until then the defaults answer
// (ui/standin_editors.cpp, ui/standin_windows.cpp).
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/manager/win_types.h"

// Modes of DrawStylePictureInRect: how the picture is aligned across the
// rectangle (it is always centred down it).
constexpr int16_t kStylePictureCentred = 1;

struct SchemeDrawingHooks {
  // The current port's foreground or background colour becomes entry n of
  // the loaded scheme colour table, when colour drawing is on and a table
  // is loaded; otherwise nothing changes.
  void (*SetSchemeForeColor)(int16_t entry);
  void (*SetSchemeBackColor)(int16_t entry);
  // Draws picture id of the current style at its own size in the rectangle
  // of the current port, aligned by the mode; nothing when it is wider.
  void (*DrawStylePictureInRect)(int16_t pictureId, const Rect* rect, int16_t mode);
  // Draws the caption in gPascalScratch right-aligned in gScratchRect, with
  // the mark of a button that opens a menu.
  void (*DrawRightAlignedCaption)();
};
extern SchemeDrawingHooks gSchemeDrawing;

// The action of a button of a custom-drawn group: its index in the group
// and a flag word (0 for a click).
using CustomButtonAction = void (*)(int16_t index, int16_t flag);

struct CustomButtonHooks {
  // The action routine of the button's group and, in *index, the button's
  // index within it; null for a button of no group.
  CustomButtonAction (*FindCustomButtonHandler)(HWND button, int16_t* index);
};
extern CustomButtonHooks gCustomButtons;
