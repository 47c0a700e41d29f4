// The real program under a script (kestel --script FILE): one step per
// line, run from the frame timer after each service pass, so the program
// does exactly what it does for a user. A failing step ends the program
// with status 1 after naming the line on stderr.
#pragma once
#include <string>
#include <vector>

// Reads the script; false (with the reason on stderr) when it cannot be
// read, a line has an unclosed quote or an answer at its top fails. The
// steps start with the first frame tick; a line that is not a step fails
// when its turn comes.
bool StartScript(const std::string& path);
// Without anybody to answer them (no display, or a script that gave no
// answer), dialogs take their default answer (No where there is one, else
// OK) and their text goes to stderr; a script's `answer dialog` comes first.
void AnswerDialogsUnattended();
// 0, or 1 once a step failed.
int ScriptExitStatus();

// One line taken apart: the step's name and its words; a word may be quoted
// to hold blanks. Exposed for the tests of the language.
struct ScriptLine {
  int number = 0;
  std::string step;
  std::vector<std::string> words;
};
// The lines of a script text; blank lines and comments (#) are left out.
// False with the failing line's number when a line cannot be split (an
// unclosed quote).
bool SplitScript(const std::string& text, std::vector<ScriptLine>* lines, int* badLine);
// Why the line is no step the runner can run: not a step, a kind the step
// does not have, or the wrong number of words, each named in the text;
// empty when the step and its number of words are right.
std::string ScriptStepProblem(const ScriptLine& line);
// The reference of every step, as a Markdown table: what `kestel
// --script-help` prints and the README shows.
std::string ScriptStepReference();
