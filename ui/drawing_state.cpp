/*
 * Copies the current port's pen, text mode, colours and patterns into a caller's record and puts
 * them back. SaveDrawingState notes the display depth in colorFlag, and that flag decides which
 * half of the record RestoreDrawingState applies.
 */
#include "ui/drawing_state.h"

#include "platform/draw/classic_colors.h"
#include "ui/colours.h"

void SaveDrawingState(DrawingState* state) {
  const TbPort* port = TbPortCurrentGet();
  if (state == nullptr || port == nullptr) return;
  *state = DrawingState{};
  state->colorFlag = (gOptionBits & kOptionDeepDisplay) != 0 ? 1 : 0;
  state->backPattern = port->backPattern;
  state->classicForeColor = TbClassicForeColorGet();
  state->classicBackColor = TbClassicBackColorGet();
  if (state->colorFlag != 0) {
    TbColorForeGet(&state->foreColor);
    TbColorBackGet(&state->backColor);
    const TbPixPattern* pen = TbPenPixPatternGet();
    // A patType of 0 marks a one-bit pattern; the plain pattern in penState then serves, and the
    // field stays null.
    if (pen != nullptr && pen->patType != 0) state->penPixPattern = pen;
    const TbPixPattern* back = TbBackPixPatternGet();
    if (back != nullptr && back->patType != 0) {
      state->backPixPattern = back;
    } else if (back != nullptr) {
      // A one-bit pixel pattern erases as its plain pattern.
      state->backPattern = back->pattern1;
    }
  }
  TbPenStateGet(&state->penState);
  state->textMode = port->textMode;
}

void RestoreDrawingState(const DrawingState* state) {
  if (state == nullptr || TbPortCurrentGet() == nullptr) return;
  // Setting the plain pen pattern and the plain background pattern replaces
  // any pixel pattern a routine left in their place.
  TbPenPixPatternSet(nullptr);
  // Comes before the saved pixel pattern is set below, because the plain pattern in the pen state
  // would replace it.
  TbPenStateSet(&state->penState);
  // Tests the saved flag, not the present gOptionBits, since the RGB fields were filled only if it
  // was set.
  if (state->colorFlag != 0) {
    TbColorForeSet(&state->foreColor);
    TbColorBackSet(&state->backColor);
    if (state->penPixPattern != nullptr) TbPenPixPatternSet(state->penPixPattern);
    TbBackPixPatternSet(state->backPixPattern);
    if (state->backPixPattern == nullptr) TbBackPatternSet(&state->backPattern);
  } else {
    TbBackPixPatternSet(nullptr);
    TbBackPatternSet(&state->backPattern);
    TbClassicForeColorSet(state->classicForeColor);
    TbClassicBackColorSet(state->classicBackColor);
  }
  TbTextModeSet(state->textMode);
}
