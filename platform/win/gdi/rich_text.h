// Rich text: UTF-8 text with runs of character styles, and its RTF form.
// The reader takes the subset the program's notes use (\rtf1, \ansi,
// \deff, the font and colour tables, \f, \fs, \b, \i, \ul, \ulnone, \cf,
// \plain, \par, \line, \tab, \'hh as Windows-1252, \uN with \ucN, groups)
// and skips every other control word and destination. It never reads past
// its input and never fails: damaged RTF (unbalanced groups, huge numbers,
// cut-off escapes) gives what could be read. The writer writes simple RTF
// that the reader reads back to the same text and runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/gdi/gdi.h"

struct TextStyle {
  bool bold = false, italic = false, underline = false;
  bool autoColour = true;  // the control's text colour; colour otherwise
  COLORREF colour = 0;
  std::string face;        // empty: the control's font
  int32_t halfPoints = 0;  // 0: the control's size
  bool operator==(const TextStyle& other) const;
  bool operator!=(const TextStyle& other) const { return !(*this == other); }
};

struct TextRun {
  size_t length;  // bytes of the text
  TextStyle style;
};

// The runs cover the text, in order, and no run is empty. Lines break at '\n'.
struct StyledText {
  std::string text;
  std::vector<TextRun> runs;
};

StyledText RtfRead(const uint8_t* data, size_t size);
std::string RtfWrite(const StyledText& text);
// Appends a run, joining it to the last one when their styles agree.
void StyledTextAppend(StyledText* text, const std::string& bytes, const TextStyle& style);
