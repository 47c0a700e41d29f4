// Colour-scheme text files from arbitrary bytes: whatever the text says,
// the parser writes inside the style record and the colour table it is
// given (both exactly as large as the rules allow, so that the address
// sanitizer sees any byte past them), reads inside the text, and stops
// with one of its reasons.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "ui/colour_scheme_files.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

int16_t PictureId(void*, ConstStringPtr name) { return int16_t(name[0] + 10005); }

void ParseFields(SchemeTextScan* scan) {
  std::vector<uint8_t> record(kStyleRecordBytes), table(kSchemeColorTableBytes);
  const SchemeTextParse parse = ParseSchemeFields(scan, record.data(), table.data(), PictureId, nullptr);
  Check(parse.reason >= 0 && parse.reason <= kSchemeReasonBracket);
  Check(scan->at <= scan->size);
  Check(parse.line >= 0 && parse.line <= scan->line);
  Check(!parse.colours || parse.reason == 0);
  if (parse.colours) Check(((table[0] << 8) | table[1]) == kSchemeColorCount);
}

}  // namespace

KESTEL_FUZZ_TARGET(style_text_fuzz) {
  // A copy of exactly the input's size: a read past the text is seen.
  const std::vector<uint8_t> text(data, data + size);
  SchemeTextScan scan = StartSchemeTextScan(text.data(), text.size());
  Str255 name;
  if (ReadSchemeHeader(&scan, name)) ParseFields(&scan);
  // The field lines on their own too, so that the fuzzer need not find the
  // header first.
  SchemeTextScan fields = StartSchemeTextScan(text.data(), text.size());
  ParseFields(&fields);
  return 0;
}
