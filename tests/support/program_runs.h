// Running the built kestel program from a test: each run in a settings home
// of the test's choosing, with its output kept in files, waited for with a
// bound (a run that overstays is killed and fails the test).
#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// A settings home of a test's own: a fresh folder, with a temporary folder
// inside it, and the environment entries that send the program to both.
struct ProgramHome {
  std::string path;
  std::vector<std::string> environment;
};
ProgramHome FreshProgramHome(const std::string& name);

struct ProgramRun {
  pid_t pid = -1;
  std::string out, err;  // the files stdout and stderr went to
};

// Starts the program with the arguments; `environment` entries (NAME=value)
// replace or join the test's own. The sanitizers stop the run with status
// 86 unless `environment` sets their options; KESTEL_DEBUG is left out so
// that the program's output is only its own.
ProgramRun StartProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment);
// The same with another copy of the program: one in a folder of the test's
// own, which the program takes as its folder.
ProgramRun StartProgramAt(const std::string& program, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment);
// The exit status, or -1 when the run ended by a signal or overstayed.
int WaitForProgram(ProgramRun* run, std::chrono::milliseconds bound = std::chrono::seconds(60));
// StartProgram and WaitForProgram.
int RunProgramToEnd(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                    std::string* err = nullptr);
// The built program and the demo song the build makes.
std::string ProgramPath();
std::string DemoSongPath();
std::string DemoMidiPath();
// How many times `part` stands in `text` (what a run wrote, say).
size_t TimesIn(const std::string& text, const std::string& part);
// Writes the script text to a file in the folder and returns its path.
std::string WriteScript(const std::string& folder, const std::string& name, const std::string& text);
