/*
 * Finds a word in length-prefixed text without ASCII case and without copying the text. The caller
 * folds the word once through FoldAsciiText; PStringHoldsFoldedWord then folds only text
 * characters, so a capital past the word's first letter never matches.
 */
#include "core/case_blind_search.h"

#include <cstring>

std::string FoldAsciiText(const std::string& text) {
  std::string folded = text;
  for (char& c : folded) c = FoldAsciiChar(c);
  return folded;
}

bool PStringHoldsFoldedWord(ConstStringPtr text, const std::string& word) {
  const char* chars = reinterpret_cast<const char*>(text + 1);
  const void* nul = std::memchr(chars, 0, text[0]);
  const size_t length = nul != nullptr ? size_t(static_cast<const char*>(nul) - chars) : size_t(text[0]);
  const size_t count = word.size();
  if (count == 0) return true;
  // The scan looks for the first character in both cases, without folding
  // each character it passes over.
  const char first = word[0];
  const char firstCapital = first >= 'a' && first <= 'z' ? char(first - 'a' + 'A') : first;
  // Adding count to start, instead of subtracting it from length, keeps a word longer than the
  // text from wrapping the unsigned difference.
  for (size_t start = 0; start + count <= length; ++start) {
    if (chars[start] != first && chars[start] != firstCapital) continue;
    size_t matched = 1;
    while (matched < count && FoldAsciiChar(chars[start + matched]) == word[matched]) ++matched;
    if (matched == count) return true;
  }
  return false;
}
