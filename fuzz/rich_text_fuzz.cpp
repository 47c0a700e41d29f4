// The RTF reader over arbitrary bytes: it must never read past its input or
// fail, its runs must cover its text exactly, the text must be UTF-8, and
// what the writer makes of it must read back to the same text and runs.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/text.h"
#include "platform/win/gdi/rich_text.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckShape(const StyledText& text) {
  size_t covered = 0;
  for (const TextRun& run : text.runs) {
    Check(run.length > 0);
    covered += run.length;
  }
  Check(covered == text.text.size());
  Check(TextIsValidUtf8(reinterpret_cast<const uint8_t*>(text.text.data()), int32_t(text.text.size())));
}

}  // namespace

KESTEL_FUZZ_TARGET(rich_text_fuzz) {
  // An exact copy, so that a read past the end is caught.
  std::vector<uint8_t> input(data, data + size);
  const StyledText read = RtfRead(input.data(), input.size());
  CheckShape(read);
  const std::string written = RtfWrite(read);
  const StyledText again = RtfRead(reinterpret_cast<const uint8_t*>(written.data()), written.size());
  CheckShape(again);
  Check(again.text == read.text);
  Check(again.runs.size() == read.runs.size());
  for (size_t i = 0; i < read.runs.size(); ++i)
    Check(again.runs[i].length == read.runs[i].length && again.runs[i].style == read.runs[i].style);
  return 0;
}
