// The real program under a script (kestel --script FILE): one step per
// line (see script_steps.h), run from the frame timer after each service
// pass, so the program does exactly what it does for a user. A failing step
// ends the program with status 1 after naming the line on stderr; the end
// of the script ends it with status 0.
#pragma once
#include <string>

// Reads the script; false (with the reason on stderr) when it cannot be
// read, a line has an unclosed quote or an answer at its top fails. The
// steps start with the first frame tick; a line that is not a step fails
// when its turn comes.
bool StartScript(const std::string& path);
// Without anybody to answer them (no display, or a script that gave no
// answer), dialogs take their default answer (No where there is one, else
// OK) and their text goes to stderr; a script's `answer dialog` comes first.
void AnswerDialogsUnattended();
// The quit step has asked the program to quit: the script ends, and a
// program still there some passes later (a question kept it) is made to.
void ScriptQuitPosted();
// 0, or 1 once a step failed.
int ScriptExitStatus();
