// The example scripts of the README, as a reader copies them: every
// indented block whose lines are all steps of the script language, with
// the heading of the section it stands in. A test runs each word for word;
// the README's other blocks (command lines) are no scripts.
#pragma once
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/script_steps.h"
#include "tests/support/test_env.h"

struct ReadmeScript {
  std::string section;  // the "## " heading above it
  std::string text;     // the block, its indent taken off
};

// True when every line of the text is a step the runner takes.
inline bool IsScriptText(const std::string& text) {
  std::vector<ScriptLine> lines;
  int badLine = 0;
  if (!SplitScript(text, &lines, &badLine) || lines.empty()) return false;
  for (const ScriptLine& line : lines)
    if (!ScriptStepProblem(line).empty()) return false;
  return true;
}

inline std::vector<ReadmeScript> ReadmeScripts() {
  constexpr const char* kIndent = "    ";
  std::vector<ReadmeScript> scripts;
  std::istringstream readme(ReadFileBytes(TestDataPath("../../README.md")));
  std::string section, block;
  const auto endBlock = [&] {
    if (!block.empty() && IsScriptText(block)) scripts.push_back({section, block});
    block.clear();
  };
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind(kIndent, 0) == 0) {
      block += line.substr(4) + "\n";
      continue;
    }
    endBlock();
    if (line.rfind("## ", 0) == 0) section = line.substr(3);
  }
  endBlock();
  return scripts;
}

// The one example script of a section of the README; fails the test when
// the section holds none or more than one.
inline std::string ReadmeScriptOf(const std::string& section) {
  std::string found;
  int count = 0;
  for (const ReadmeScript& script : ReadmeScripts()) {
    if (script.section != section) continue;
    found = script.text;
    ++count;
  }
  EXPECT_EQ(count, 1) << "example scripts in the README's \"" << section << "\"";
  return found;
}
