// Script lines run one by one from a test, as the runner runs them, and
// tables of lines a step must refuse with its reason.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/script_steps.h"

// Runs the line: empty when the step is done, else its reason (or
// "waiting").
inline std::string RunScriptLine(const std::string& text) {
  std::vector<ScriptLine> lines;
  int badLine = 0;
  if (!SplitScript(text, &lines, &badLine) || lines.size() != 1) return "not one line";
  const StepResult result = RunScriptStep(lines[0]);
  ScriptStepFinished();
  if (result.outcome == StepOutcome::kWaiting) return "waiting";
  return result.outcome == StepOutcome::kDone ? "" : result.reason;
}

struct RefusedLine {
  const char* line;
  const char* reason;
};
inline void ExpectRefused(std::initializer_list<RefusedLine> cases) {
  for (const RefusedLine& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(RunScriptLine(c.line), c.reason);
  }
}
