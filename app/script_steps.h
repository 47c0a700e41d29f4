// The script language (kestel --script FILE): one step per line, words
// separated by blanks, a word in double quotes may hold blanks, '#' starts
// a comment. Every step is one entry of one table, which runs it and prints
// the reference of all of them (kestel --script-help, the README's table).
// All of it runs on the user-interface thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/script_dialog_answers.h"

// One line taken apart: the step's name (lower case) and its words.
struct ScriptLine {
  int number = 0;
  std::string step;
  std::vector<std::string> words;
};
// The lines of a script text; blank lines and comments (#) are left out.
// False with the failing line's number when a line cannot be split (an
// unclosed quote).
bool SplitScript(const std::string& text, std::vector<ScriptLine>* lines, int* badLine);

enum class StepOutcome { kDone, kWaiting, kFailed };
struct StepResult {
  StepOutcome outcome;
  std::string reason;  // why the step failed
};
inline StepResult StepDone() { return {StepOutcome::kDone, {}}; }
inline StepResult StepWaiting() { return {StepOutcome::kWaiting, {}}; }
inline StepResult StepFailed(const std::string& reason) { return {StepOutcome::kFailed, reason}; }
// Runs the step a line names. A waiting step is run again on each pass
// until it is done; ScriptStepFinished then lets the next wait start anew.
StepResult RunScriptStep(const ScriptLine& line);
void ScriptStepFinished();
// What `answer dialog` and `answer chooser` gave for the next dialog and
// chooser, taken once: 0 and empty when none was given.
intptr_t TakeScriptDialogAnswer();
std::string TakeScriptChooserAnswer();
// What `answer font` gave for the next font chooser, taken once: false
// when none was given.
bool TakeScriptFontAnswer(std::string* face, int32_t* points);
// What `answer field`, `answer check`, `answer choice`, `answer radio` and
// `answer slider` gave the items of the next dialog, in the script's order,
// taken once.
std::vector<ScriptItemAnswer> TakeScriptItemAnswers();
// The next dialog has taken the script's answers to its items and runs with
// them: `wait rendered` then waits until it has closed.
void ScriptDialogAnswered(HWND dialog);

// A word read as a number (decimal, or hexadecimal after 0x); false when
// it is not one.
bool ScriptNumber(const std::string& word, long* out);
// A track number as the tracks window shows it (1 to 32), as the number the
// song keeps (0 to 31); false, with the problem, when the word names no
// track of the current section.
bool ScriptTrackNumber(const std::string& word, int32_t* number, std::string* problem);

// The step as the reference names it: its word, and its kind for the steps
// that come in kinds (`wait rendered`).
std::string ScriptStepName(const ScriptLine& line);
// Why the line is no step the runner can run: not a step, a kind the step
// does not have, or the wrong number of words, each named in the text;
// empty when the step and its number of words are right.
std::string ScriptStepProblem(const ScriptLine& line);
// The reference of every step, as a Markdown table: what `kestel
// --script-help` prints and the README shows.
std::string ScriptStepReference();
