// The command line: the program's options, and the document path a line
// names, with or without quotes, up to 255 characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program_shell.h"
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
    bool headless, help, version;
    const char* script;
    const char* document;
    bool problem;
  } cases[] = {
      {{"--headless", "--script", "run.ks", "My Song.bysq", "--later"}, true, false, false, "run.ks", "My Song.bysq",
       false},
      {{"--help"}, false, true, false, "", "", false},
      {{"--version", "a.bysq"}, false, false, true, "", "a.bysq", false},
      // Two words are two documents, never one path joined with a blank.
      {{"--headless", "My", "Song.bysq"}, true, false, false, "", "My", true},
      {{"a.bysq", "b.bysq", "c.mid"}, false, false, false, "", "a.bysq", true},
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
    EXPECT_EQ(arguments.script, c.script);
    EXPECT_EQ(arguments.document, c.document);
    EXPECT_EQ(!arguments.problem.empty(), c.problem) << arguments.problem;
  }
}

}  // namespace
