// The Note Pad's text between documents. Plain text becomes RTF when it is
// written: control characters of RTF are escaped, line ends become
// paragraphs and characters outside ASCII become \u escapes, so the text
// reads back the same through any RTF reader.
#include "docs/document_note_pad.h"

#include <string>

#include "platform/memory.h"

Handle gNotePadText = 0;
uint8_t gNotePadIsRtf = 0;

namespace {
// The code point of the UTF-8 sequence at text[*i] (advancing *i); a
// malformed byte stands for itself.
uint32_t NextCodePoint(const uint8_t* text, int32_t size, int32_t* i) {
  const uint8_t lead = text[*i];
  int32_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (*i + extra >= size) extra = 0;
  uint32_t cp = extra == 0 ? lead : uint32_t(lead & (0x3F >> extra));
  for (int32_t k = 1; k <= extra; ++k) {
    const uint8_t next = text[*i + k];
    if ((next & 0xC0) != 0x80) {
      extra = 0;
      cp = lead;
      break;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  *i += extra + 1;
  return cp;
}

std::string PlainTextAsRtf(const uint8_t* text, int32_t size) {
  std::string rtf = "{\\rtf1\\ansi\\uc1 ";
  for (int32_t i = 0; i < size;) {
    if (text[i] == 0) break;  // the terminator older documents carry
    if (text[i] == '\r' && i + 1 < size && text[i + 1] == '\n') ++i;
    const uint32_t cp = NextCodePoint(text, size, &i);
    if (cp == '\\' || cp == '{' || cp == '}') {
      rtf += '\\';
      rtf += char(cp);
    } else if (cp == '\r' || cp == '\n') {
      rtf += "\\par\n";
    } else if (cp < 0x80) {
      rtf += char(cp);
    } else if (cp < 0x10000) {
      rtf += "\\u" + std::to_string(int16_t(cp)) + "?";
    } else {  // a surrogate pair
      const uint32_t v = cp - 0x10000;
      rtf += "\\u" + std::to_string(int16_t(0xD800 + (v >> 10))) + "?";
      rtf += "\\u" + std::to_string(int16_t(0xDC00 + (v & 0x3FF))) + "?";
    }
  }
  rtf += "}";
  return rtf;
}
}  // namespace

Handle StreamNotePadOut() {
  if (gNotePadText == 0) return 0;
  Handle out = 0;
  if (gNotePadIsRtf) {
    TbHandleDuplicate(gNotePadText, &out);
    return out;
  }
  const std::string rtf = PlainTextAsRtf(static_cast<const uint8_t*>(TbHandleDeref(gNotePadText)),
                                         TbHandleSize(gNotePadText));
  TbHandleFromBytes(rtf.data(), &out, int32_t(rtf.size()));
  return out;
}

void SetNotePadText(Handle text, bool isRtf) {
  EmptyNotePad();
  gNotePadText = text;
  gNotePadIsRtf = isRtf ? 1 : 0;
}

void EmptyNotePad() {
  if (gNotePadText != 0) TbHandleDispose(gNotePadText);
  gNotePadText = 0;
  gNotePadIsRtf = 0;
}
