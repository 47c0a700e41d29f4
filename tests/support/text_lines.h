// The lines of a program's output or of a dump that hold a piece of text.
#pragma once
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(part) != std::string::npos) lines.push_back(line);
  return lines;
}
