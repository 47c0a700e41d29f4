// The texts a window drew, as the scripts' dump-text step writes them: one
// a line, the rectangle each covers in the window's pixels, then the text.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_env.h"

struct DrawnText {
  int left, top, right, bottom;
  std::string text;
};

inline std::vector<DrawnText> DrawnTexts(const std::string& path) {
  std::vector<DrawnText> texts;
  std::istringstream lines(ReadFileBytes(path));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    DrawnText t{};
    if (!(words >> t.left >> t.top >> t.right >> t.bottom)) continue;
    std::getline(words >> std::ws, t.text);
    texts.push_back(t);
  }
  return texts;
}
