// The command line: the program's options, and the document path a line
// names, with or without quotes, up to 255 characters; and the lines of a
// script, which name a step and give it its words.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/program_shell.h"
#include "app/script_steps.h"
#include "platform/files.h"

namespace {

TEST(CommandLine, TheDocumentPathOfALine) {
  const std::string longest = "/" + std::string(254, 'a');
  const struct Case {
    const char* name;
    std::string line;
    bool named;  // a path was taken
    std::string path;
  } cases[] = {
      {"plain", "/songs/a.bysq", true, "/songs/a.bysq"},
      {"blanks, unquoted", "/my songs/a b.bysq", true, "/my songs/a b.bysq"},
      {"quoted with blanks", "\"/my songs/a b.bysq\" --x", true, "/my songs/a b.bysq"},
      {"one quote", "\"", false, ""},
      {"255 characters", longest, true, longest},
      {"256 characters", longest + "b", false, ""},
      {"empty", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileSpec spec{};
    spec.name[0] = 0;
    // A line that names no document answers 0, so nobody queues the spec.
    EXPECT_EQ(OpenCommandLineDocument(c.line.c_str(), &spec, false), c.named ? c.line[0] : '\0');
    EXPECT_EQ(SpecPath(&spec), c.named ? c.path : std::string());
  }
}

TEST(CommandLine, OptionsAndTheDocument) {
  const struct Case {
    std::vector<std::string> words;  // after the program's name
    bool headless, help, version, scriptHelp;
    const char* script;
    const char* document;
    bool problem;
  } cases[] = {
      {{"--headless", "--script", "run.ks", "My Song.bysq"}, true, false, false, false, "run.ks", "My Song.bysq",
       false},
      // An option the program does not know, or one without its value, is
      // a mistake of the line, never a document nor a word to drop.
      {{"--headless", "--script", "run.ks", "My Song.bysq", "--later"}, true, false, false, false, "run.ks",
       "My Song.bysq", true},
      {{"-x", "a.bysq"}, false, false, false, false, "", "a.bysq", true},
      {{"--headless", "--script"}, true, false, false, false, "", "", true},
      {{"-"}, false, false, false, false, "", "-", false},
      {{"--help"}, false, true, false, false, "", "", false},
      {{"--version", "a.bysq"}, false, false, true, false, "", "a.bysq", false},
      {{"--script-help"}, false, false, false, true, "", "", false},
      {{"--script", "--script-help"}, false, false, false, false, "--script-help", "", false},
      // Two words are two documents, never one path joined with a blank.
      {{"--headless", "My", "Song.bysq"}, true, false, false, false, "", "My", true},
      {{"a.bysq", "b.bysq", "c.mid"}, false, false, false, false, "", "a.bysq", true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"kestel"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    SCOPED_TRACE(words.size() > 1 ? words[1] : "");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    const ProgramArguments arguments = ParseProgramArguments(int(argv.size()), argv.data());
    EXPECT_EQ(arguments.headless, c.headless);
    EXPECT_EQ(arguments.help, c.help);
    EXPECT_EQ(arguments.version, c.version);
    EXPECT_EQ(arguments.scriptHelp, c.scriptHelp);
    EXPECT_EQ(arguments.script, c.script);
    EXPECT_EQ(arguments.document, c.document);
    EXPECT_EQ(!arguments.problem.empty(), c.problem) << arguments.problem;
  }
}

// What the runner says of a script of one line.
std::string StepProblem(const std::string& text) {
  std::vector<ScriptLine> lines;
  int badLine = 0;
  if (!SplitScript(text, &lines, &badLine) || lines.size() != 1) return "not one line";
  return ScriptStepProblem(lines[0]);
}

// A line with a word that names no step, a kind the step lacks or the
// wrong number of words is refused, and the refusal names the step and
// what it takes; the step word's case does not matter.
TEST(ScriptSteps, WrongWordsAndCountsAreRefusedNamingTheStep) {
  const std::string steps =
      "menu, command, key, type, click, drag, move, close, answer, open, save, drop, desktop, play, record, stop, wait, select, track, rows, editor, "
      "event-editor, section-events, "
      "plugin, picture, dump-editor, dump-windows, dump-place, expect-text, dump-text, expect-sent, dump-sent, dump-ports, dump-audio, "
      "fail, quit";
  const std::string waits = "passes, ms, bar, stopped, document, rendered";
  const struct Case {
    const char* line;
    std::string problem;
  } cases[] = {
      {"jump 1", "not a step; the steps are " + steps},
      {"menus File New", "not a step; the steps are " + steps},
      {"menu File", "menu takes 2 words (menu MENU ITEM), not 1"},
      {"menu File New Old", "menu takes 2 words (menu MENU ITEM), not 3"},
      {"move frame 1 2 3", "move takes 5 words (move WINDOW X Y W H), not 4"},
      {"play now", "play takes 0 words (play), not 1"},
      {"quit 1", "quit takes 0 words (quit), not 1"},
      {"type", "type takes 1 word (type TEXT), not 0"},
      {"wait", "no wait is named; the kinds are " + waits},
      {"wait forever", "no wait \"forever\"; the kinds are " + waits},
      {"wait passes", "wait passes takes 1 word (wait passes N), not 0"},
      {"wait stopped now", "wait stopped takes 0 words (wait stopped), not 1"},
      {"answer dialog 6 7", "answer dialog takes 1 word (answer dialog N), not 2"},
      {"answer menu 1", "no answer \"menu\"; the kinds are dialog, chooser, font, popup, field, check, choice, radio, "
                        "slider, press"},
      {"answer check 12", "answer check takes 2 words (answer check ITEM on|off), not 1"},
      {"answer radio 3 on", "answer radio takes 1 word (answer radio ITEM), not 2"},
      {"answer slider 10", "answer slider takes 2 words (answer slider ITEM N), not 1"},
      {"select 1", "no select \"1\"; the kinds are track, tracks, bars, ticks"},
      {"select tracks 1", "select tracks takes 2 words (select tracks FIRST LAST), not 1"},
      {"select bars 1 2 3", "select bars takes 2 words (select bars FIRST LAST), not 3"},
      {"wait rendered 1", "wait rendered takes 0 words (wait rendered), not 1"},
      {"track fader 1 100", "no track \"fader\"; the kinds are level, pan, send, mute, arm, solo, loop, output"},
      {"track send 1 100", "track send takes 3 words (track send N AUX VALUE), not 2"},
      {"plugin add track:1 tp_gain.so", "no plugin \"add\"; the kinds are insert, param, bypass, remove"},
      {"plugin insert track:1 tp_gain.so", "plugin insert takes 3 words (plugin insert RACK FILE POSITION), not 2"},
      {"plugin param track:1 1 0", "plugin param takes 4 words (plugin param RACK POSITION INDEX VALUE), not 3"},
      {"plugin remove track:1 1", ""},
      {"answer choice 3 \"To File\"", ""},
      {"answer font Tahoma", "answer font takes 2 words (answer font FACE POINTS), not 1"},
      {"MENU File \"Save As...\"", ""},
      {"Wait passes 3", ""},
      {"answer chooser cancel", ""},
      {"expect-text * \"two words\"", ""},
      {"fail \"never here\"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(StepProblem(c.line), c.problem);
  }
}

// Every step of the reference, written as the reference writes it, is a
// step the runner takes with that number of words.
TEST(ScriptSteps, EveryStepOfTheReferenceIsOneTheRunnerTakes) {
  std::istringstream reference(ScriptStepReference());
  size_t rows = 0;
  for (std::string row; std::getline(reference, row);) {
    if (row.rfind("| `", 0) != 0) continue;
    const std::string usage = row.substr(3, row.find('`', 3) - 3);
    SCOPED_TRACE(row);
    EXPECT_EQ(StepProblem(usage), "");
    ++rows;
  }
  EXPECT_GT(rows, 0u) << ScriptStepReference();
}

}  // namespace
