// Fonts: font numbers and names through one stable table, the faces of the
// program's systems replaced by the bundled DejaVu faces, and the metrics
// of a port's text font. Text is drawn with cairo through FreeType and
// fontconfig; sizes are pixels (the Toolbox's points at 72 per inch).
// Like all drawing, these calls belong to the user-interface thread.
#pragma once
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/draw/port.h"
#include "platform/types.h"

struct TbFontInfo {
  int16_t ascent, descent, widMax, leading;
};

// The number of a length-prefixed font name (letter case ignored); a name
// outside the table gets a number of its own from 2048 up, kept while the
// program runs. 0 for an empty name.
void TbFontNumberGet(ConstStringPtr name, int16_t* out);
// The name of a font number as a length-prefixed string; empty for a
// number never given out.
void TbFontNameGet(int16_t number, StringPtr out);
// The face drawn for a font name: the DejaVu face that stands in for it, or
// the name itself for fontconfig to find.
std::string FontFaceFor(const std::string& name);
// The families a font chooser offers: the names of the font table and the
// families fontconfig knows, each once (case ignored), sorted.
std::vector<std::string> FontFamilyNames();
// Text in the Wingdings or Symbol font is bytes of that font's own
// encoding: for either font, true with *out the text as UTF-8 of the
// Unicode characters its glyphs show; false for any other font.
bool SymbolFontText(int16_t font, const uint8_t* bytes, int32_t count, std::string* out);
// Ascent, descent, widest advance and leading of the current port's font,
// size and style; zeros without a current port.
void TbFontInfoGet(TbFontInfo* out);

// The scaled font of a port's text font, size and style, kept for the
// program's lifetime; metrics are rounded to whole pixels.
cairo_scaled_font_t* FontForPort(const TbPort& port);
