// The program's colours: the gated setters that let the same drawing code
// run on a one-bit display, the highlight colours, and the fixed colours the
// drawing code shares. Colours are three 16-bit components (TbRGBColor,
// 0xFFFF full intensity) or, where they come from tables and palettes,
// three bytes.
#pragma once
#include <cstdint>

#include "ui/toolkit/colour_choice.h"
#include "platform/draw/port.h"

// The program option byte: colour drawing is on, and the display shows more
// than one bit per pixel (set at start-up from the display found).
extern uint8_t gOptionBits;
constexpr uint8_t kOptionColorDrawing = 0x80;
constexpr uint8_t kOptionDeepDisplay = 0x08;
// The bits per pixel of the display found at start-up.
extern int16_t gScreenDepth;

extern const TbRGBColor gWhiteColor;
extern const TbPattern gZeroPattern;
// The colour behind the windows; black until the program sets it.
extern TbRGBColor gBackdropColor;

// Set the current port's colours only while colour drawing is on.
void SetForeColorIfColor(const TbRGBColor* color);
void SetBackColorIfColor(const TbRGBColor* color);
// A plain white background: the zero pattern always, white only in colour.
void ResetBackgroundToWhite();
// Highlights gScratchRect: through the highlight mode on a deep display,
// else by inverting it.
void HiliteScratchRect();
void PaintScratchRectHiliteMode();
// The selection highlight the Tracks window's bands and the editors'
// selections share: gScratchRect in the highlight mode with the system's
// selection colour over the current background colour. The port's own
// highlight colour is kept.
void PaintSelectionHilite();
// The system's selection colours as background and a readable foreground
// (on displays deeper than two bits), then text mode copy.
void UseSystemHighlightColors();

void Rgb8ToRgb16(const Rgb8* in, TbRGBColor* out);  // each byte b becomes b * 256
void SetForeColorRgb8(const Rgb8* color);
void SetBackColorRgb8(const Rgb8* color);
// Makes the current foreground readable over the current background: when
// the two differ too little in brightness, the text is lightened over a
// dark background and darkened over a light one.
void EnsureTextContrast();
