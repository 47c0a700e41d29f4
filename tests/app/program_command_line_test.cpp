// The built program as a newcomer first meets it on a command line: --help
// and --version, unknown options, a run without a display and without a
// document, documents that cannot be opened, a line with two documents, a
// MIDI file opened as a new song, the messages of failing script steps and alerts, the step
// reference of --script-help against the README's table of steps, and the
// README's own example script run as it is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "tests/app/readme_scripts.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

using Home = ProgramHome;

// A settings home of its own, and no display whatever the machine has.
Home FreshHome(const std::string& name) {
  Home home = FreshProgramHome(name);
  home.environment.insert(home.environment.end(), {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="});
  return home;
}

struct Outcome {
  int status;
  std::string out, err;
};

Outcome RunKestel(const Home& home, const std::vector<std::string>& arguments) {
  ProgramRun run = StartProgram(arguments, home.environment);
  Outcome outcome;
  outcome.status = WaitForProgram(&run);
  outcome.out = ReadFileBytes(run.out);
  outcome.err = ReadFileBytes(run.err);
  return outcome;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A MIDI file whose one track chunk claims far more bytes than follow.
std::string DamagedMidi() {
  static constexpr char kBytes[] = "MThd\0\0\0\6\0\1\0\1\0\x60MTrk\0\0\x10\0\0\x90\x3C";
  return std::string(kBytes, sizeof kBytes - 1);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ProgramCommandLine, HelpAndVersionAnswerOnStdoutAndStartNothing) {
  const Home home = FreshHome("help");
  const Outcome help = RunKestel(home, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: kestel [--headless] [--script FILE] [DOCUMENT]\n", 0), 0u) << help.out;
  for (const char* option : {"--headless", "--script FILE", "--help", "--version", "--script-help", "--list-stand-ins"})
    EXPECT_TRUE(Has(help.out, "\n  " + std::string(option) + " ")) << option;
  // What the program does today, not a MIDI sequencer alone.
  for (const char* does : {"MIDI and audio sequencer", "audio tracks", "plug-ins", "renders", "A script runs",
                           "--headless it needs no display"})
    EXPECT_TRUE(Has(help.out, does)) << does;

  const Outcome version = RunKestel(home, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_TRUE(std::regex_match(version.out, std::regex("kestel [0-9]+\\.[0-9]+\\.[0-9]+ \\(build [0-9]+\\)\n")))
      << version.out;
  // Neither started the program: no settings, no socket for a second start.
  EXPECT_FALSE(fs::exists(home.path + "/DevuvaRuzirudeda"));
  EXPECT_FALSE(fs::exists(home.path + "/kestel.sock"));
}

// A word the program does not take stops the run before anything starts:
// an unknown option (a typo of one, say) does not pass for the song nor
// leave the song to play without what it asked for.
TEST(ProgramCommandLine, AnUnknownOptionOrAMissingScriptFileIsAUsageError) {
  const Home home = FreshHome("usage");
  const struct Case {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{"--bogus", DemoSongPath()}, "kestel: unknown option --bogus\n"},
      {{"--headless", "-v", DemoSongPath()}, "kestel: unknown option -v\n"},
      {{"--help", "--bogus"}, "kestel: unknown option --bogus\n"},
      {{"--headless", DemoSongPath(), "--script"}, "kestel: --script needs its FILE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const Outcome outcome = RunKestel(home, c.arguments);
    EXPECT_EQ(outcome.status, 2) << outcome.err;
    EXPECT_EQ(outcome.err, std::string(c.says) + "Usage: kestel [--headless] [--script FILE] [DOCUMENT] (see kestel --help)\n");
    EXPECT_EQ(outcome.out, "");
  }
  // Nothing started: no settings, no socket for a second start.
  EXPECT_FALSE(fs::exists(home.path + "/DevuvaRuzirudeda"));
  EXPECT_FALSE(fs::exists(home.path + "/kestel.sock"));
}

// The slots still on their stand-ins once start-up has wired the program:
// listed on request, and one debug line each in a real run. The slots the
// layers and the shell fill are off the list; the audio engine's slots that
// are still to come are on it.
TEST(ProgramCommandLine, TheSlotsStillOnStandInsAreListedOnRequestAndUnderDebug) {
  Home home = FreshHome("stand-ins");
  const Outcome listed = RunKestel(home, {"--list-stand-ins"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, "");
  const std::vector<std::string> slots = Lines(listed.out);
  for (const std::string& slot : slots) EXPECT_TRUE(std::regex_match(slot, std::regex("g[A-Za-z0-9]+\\.[A-Za-z0-9]+"))) << slot;
  const auto listedOnce = [&slots](const std::string& slot) {
    return std::count(slots.begin(), slots.end(), slot) == 1;
  };
  for (const char* wired : {"gPlayEngine.TempoWord", "gModalDialogs.RunModalDialog", "gSectionView.ApplySectionView",
                            "gSchemeDrawing.SetSchemeForeColor", "gWindows.UpdateTempoSlider",
                            "gWindows.SetSectionsWindowTitle", "gProgram.QuitProgram", "gBitmapDrawing.DrawBitmapAt",
                            "gWindowLayoutHooks.SetTrackRowHeight", "gAudioFilesHooks.IsCurrentTrackAudio",
                            "gAudioFilesHooks.GetCurrentAudioData", "gAudioFilesHooks.SetAudioNodeFlags",
                            "gAudioEngine.StartAudioEngine", "gAudioEngine.GetTrackOutputDriver",
                            "gAudioEngine.AnyTrackNeedsAudioEngine", "gAudioFilesHooks.LastAudioRegionEnd",
                            "gAudioEngine.StepSourceStreams", "gAudioFilesHooks.MakeDerivedFileSpec",
                            "gSchemeWindows.InvalidateWindowContent", "gAudioFilesHooks.IsFlacFile",
                            "gAudioFilesHooks.FormatSecondsHms", "gGeneratorWindowCalls.UpdateGeneratorControls",
                            "gGenerators.ConfirmGeneratorTrackChange", "gAudioEngine.GetSynthPortTrack",
                            "gTransposeScales.ScaleCount", "gTransposeScales.ScaleOfId",
                            "gPresetFolders.MakePresetFolderSpec", "gAudioEngine.OutputLayoutFitsDevice",
                            "gGenerators.IsDefaultScaleInUse",
                            "gHighlightColours.PaintHighlightTextColor", "gPlayViews.EditorShowsAudioScrubLane",
                            "gRecordingHooks.RefreshAudioTakes", "gWindowLayoutHooks.IsGeneratorToolWindow",
                            "gDialogShell.ResetRecordInputSelection", "gProgram.ReallocateMidiInputBuffer"})
    EXPECT_FALSE(listedOnce(wired)) << wired;
  for (const char* waiting : {"gAudioEngine.AudioPrimingAllowed"})
    EXPECT_TRUE(listedOnce(waiting)) << waiting;
  // Every slot still listed is named in the README, with its reason.
  std::ifstream readmeFile(TestDataPath("../../README.md"));
  ASSERT_TRUE(readmeFile.good());
  const std::string readme((std::istreambuf_iterator<char>(readmeFile)), std::istreambuf_iterator<char>());
  for (const std::string& slot : slots) EXPECT_TRUE(Has(readme, "`" + slot + "`")) << slot << " is not in the README";

  home.environment.push_back("KESTEL_DEBUG=1");
  const std::string script = WriteScript(home.path, "quit.ks", "quit\n");
  const Outcome run = RunKestel(home, {"--headless", "--script", script});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> debugged;
  const std::string prefix = "kestel: stand-in ";
  for (const std::string& line : Lines(run.err))
    if (line.rfind(prefix, 0) == 0) debugged.push_back(line.substr(prefix.size()));
  EXPECT_EQ(debugged, slots);
}

// Without a display a run with neither a song nor a script has nothing to
// do: it says so in one line and ends instead of idling until killed.
TEST(ProgramCommandLine, WithoutADisplayOrADocumentTheRunEndsSayingWhy) {
  const Home home = FreshHome("nothing-to-do");
  const struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* says;
  } cases[] = {
      {{}, 1, "no display could be opened, and without one there is nothing to do"},
      {{"--headless"}, 2, "--headless needs a song to play or a --script to run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const Outcome outcome = RunKestel(home, c.arguments);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    const std::vector<std::string> lines = Lines(outcome.err);
    ASSERT_EQ(lines.size(), 1u) << outcome.err;
    EXPECT_TRUE(Has(lines[0], c.says)) << lines[0];
    EXPECT_TRUE(Has(lines[0], "kestel --help")) << lines[0];
    EXPECT_EQ(outcome.out, "");
  }
}

// A document that cannot be opened is refused with its message on stderr,
// naming the file and saying what is wrong in words, and a non-zero exit;
// nothing plays. Two documents are a mistake of the line.
TEST(ProgramCommandLine, ADocumentThatCannotBeOpenedEndsTheHeadlessRunWithItsMessage) {
  const Home home = FreshHome("refused");
  const std::string damagedMidi = home.path + "/damaged.mid";
  WriteFileBytes(damagedMidi, DamagedMidi());
  const std::string picture = home.path + "/picture.png";
  WriteFileBytes(picture, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(64, '\x11'));
  const std::string song = ReadFileBytes(DemoSongPath());
  ASSERT_GT(song.size(), 200u);
  const std::string cut = home.path + "/cut.bysq";
  WriteFileBytes(cut, song.substr(0, song.size() / 2));
  const std::string garbage = home.path + "/garbage.bysq";
  WriteFileBytes(garbage, std::string(song.size(), '\x7f'));

  const struct Case {
    std::string path;
    std::vector<const char*> says;
  } cases[] = {
      {home.path + "/missing.bysq", {"\"missing.bysq\" cannot be opened. The file was not found."}},
      {damagedMidi, {"MIDI file is not valid or complete", "damaged.mid"}},
      {picture, {"\"picture.png\" cannot be opened."}},
      {cut, {"\"cut.bysq\" cannot be opened."}},
      {garbage, {"\"garbage.bysq\" cannot be opened."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Outcome outcome = RunKestel(home, {"--headless", c.path});
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    for (const char* part : c.says) EXPECT_TRUE(Has(outcome.err, part)) << outcome.err;
    EXPECT_FALSE(Has(outcome.err, "Bar ")) << "nothing plays: " << outcome.err;
    EXPECT_FALSE(std::regex_search(outcome.err, std::regex("Error +-?[0-9]"))) << "a bare number: " << outcome.err;
  }

  const Outcome two = RunKestel(home, {"--headless", DemoSongPath(), DemoSongPath()});
  EXPECT_EQ(two.status, 2);
  EXPECT_TRUE(Has(two.err, "one document at a time: 2 were given")) << two.err;
  EXPECT_FALSE(Has(two.err, "Bar ")) << two.err;
}

// Under a script the alerts go to stderr too, before the failing step's line.
TEST(ProgramCommandLine, ScriptedAlertsWriteTheirTextToStderr) {
  const Home home = FreshHome("alerts");
  const std::string damagedMidi = home.path + "/damaged.mid";
  WriteFileBytes(damagedMidi, DamagedMidi());
  const struct Case {
    std::string path;
    const char* says;
  } cases[] = {
      {home.path + "/missing.bysq", "kestel: \"missing.bysq\" cannot be opened. The file was not found.\n"},
      {damagedMidi, "kestel: MIDI file is not valid or complete: damaged.mid\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string script = WriteScript(home.path, "open.ks", "open \"" + c.path + "\"\nquit\n");
    const Outcome outcome = RunKestel(home, {"--headless", "--script", script});
    EXPECT_EQ(outcome.status, 1);
    const size_t alert = outcome.err.find(c.says), failed = outcome.err.find("script line 1 failed: open");
    EXPECT_NE(alert, std::string::npos) << outcome.err;
    EXPECT_NE(failed, std::string::npos) << outcome.err;
    EXPECT_LT(alert, failed) << outcome.err;
  }
}

// A MIDI file opened as a new song is titled after it, with the document
// extension, from the command line and from File ▸ Open alike, until it is
// saved elsewhere; Save As proposes that name.
TEST(ProgramCommandLine, AMidiFileOpenedAsANewSongIsTitledAfterTheFile) {
  const Home home = FreshHome("midi-title");
  const std::string tune = home.path + "/My Tune.MID";
  fs::copy_file(DemoMidiPath(), tune);
  const std::string seen = home.path + "/seen.txt", copy = home.path + "/Kept.bysq";
  const auto titled = [&seen](const std::string& title) { return "dump-place \"" + title + "\" " + seen + "\n"; };
  const std::string script = WriteScript(
      home.path, "title.ks",
      "wait passes 2\n" + titled("My Tune.bysq") + "answer dialog 3\nmenu File New\nwait passes 2\n" + titled("KestelDemoDoc.bysq") +
          "answer chooser \"" + tune + "\"\nmenu File \"Open...\"\nwait passes 2\n" + titled("My Tune.bysq") +
          "answer chooser \"" + copy + "\"\nmenu File \"Save As...\"\nwait document Kept.bysq\n" +
          titled("Kept.bysq") + "quit\n");
  const Outcome outcome = RunKestel(home, {"--headless", "--script", script, tune});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(Lines(ReadFileBytes(seen)).size(), 4u);
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(home.path + "/My Tune.bysq")) << "the title is no file until saved";
}

// A menu step that finds nothing says what it looked for and what there is.
TEST(ProgramCommandLine, AFailingMenuStepNamesTheMenuTheItemAndWhatTheMenuHolds) {
  const Home home = FreshHome("menu-step");
  const struct Case {
    const char* step;
    std::vector<const char*> says;
  } cases[] = {
      {"menu File \"Open Sesame\"",
       {"menu \"File\" has no command \"Open Sesame\"; its items are New, Open (a menu), \"Close Window\",",
        "\"Save As...\""}},
      {"menu Fiel New", {"no menu \"Fiel\"; the menu bar has File, Edit,"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const std::string script = WriteScript(home.path, "menu.ks", std::string(c.step) + "\nquit\n");
    const Outcome outcome = RunKestel(home, {"--headless", "--script", script});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(Has(outcome.err, "script line 1 failed: menu (")) << outcome.err;
    for (const char* part : c.says) EXPECT_TRUE(Has(outcome.err, part)) << outcome.err;
  }
}

// A line that names no step, or gives a step the wrong number of words,
// fails the script at that line, naming the step and what it takes; the
// steps before it have run.
TEST(ProgramCommandLine, AScriptLineThatIsNoStepFailsNamingTheStep) {
  const Home home = FreshHome("bad-steps");
  const struct Case {
    const char* line;
    const char* says;
  } cases[] = {
      {"jump 3", "script line 2 failed: jump (not a step; the steps are menu, command,"},
      {"menu File", "script line 2 failed: menu (menu takes 2 words (menu MENU ITEM), not 1)"},
      {"dump-sent 3 sent.txt", "script line 2 failed: dump-sent (no loopback port \"3\"; the ports are 1 to 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string reached = home.path + "/reached.txt";
    const std::string script =
        WriteScript(home.path, "bad.ks", "dump-windows \"" + reached + "\"\n" + c.line + "\nquit\n");
    fs::remove(reached);
    const Outcome outcome = RunKestel(home, {"--headless", "--script", script});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(Has(outcome.err, c.says)) << outcome.err;
    EXPECT_TRUE(fs::exists(reached)) << "the step before ran";
  }
  // An answer at the top is given before the program starts: a wrong one
  // ends the run there, with the same words.
  const std::string script = WriteScript(home.path, "answer.ks", "answer dialog\nquit\n");
  const Outcome outcome = RunKestel(home, {"--headless", "--script", script});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(Has(outcome.err, "script line 1 failed: answer (answer dialog takes 1 word (answer dialog N), not 0)"))
      << outcome.err;
}

// `kestel --script-help` prints the steps the runner takes, and the
// README's table of script steps is that text, row for row.
TEST(ProgramCommandLine, TheReadmeTableOfScriptStepsIsWhatScriptHelpPrints) {
  const Home home = FreshHome("script-help");
  const Outcome help = RunKestel(home, {"--script-help"});
  ASSERT_EQ(help.status, 0) << help.err;
  EXPECT_EQ(help.err, "");
  const std::vector<std::string> printed = Lines(help.out);
  ASSERT_GT(printed.size(), 2u) << help.out;
  EXPECT_EQ(printed[0], "| step | what it does |");

  std::vector<std::string> readme;
  for (const std::string& line : Lines(ReadFileBytes(TestDataPath("../../README.md")))) {
    if (line == printed[0]) readme.push_back(line);
    else if (!readme.empty() && line.rfind("|", 0) == 0) readme.push_back(line);
    else if (!readme.empty()) break;
  }
  ASSERT_FALSE(readme.empty()) << "the README has no table of script steps";
  for (const std::string& row : printed)
    EXPECT_NE(std::find(readme.begin(), readme.end(), row), readme.end()) << "not in the README: " << row;
  for (const std::string& row : readme)
    EXPECT_NE(std::find(printed.begin(), printed.end(), row), printed.end()) << "not a step of the program: " << row;
  if (!HasFailure()) EXPECT_EQ(readme, printed) << "the same rows in another order";
}

// The example script of the README's "Scripts", run word for word from the
// folder it is written for (where "build" is the build folder).
TEST(ProgramCommandLine, TheReadmeExampleScriptRunsAsWritten) {
  const std::string example = ReadmeScriptOf("Scripts");
  ASSERT_TRUE(Has(example, "menu File \"Open...\"")) << example;
  const Home home = FreshHome("readme-example");
  fs::create_directory_symlink(TestBinaryDir(), home.path + "/build");
  const std::string script = WriteScript(home.path, "example.ks", example);
  const fs::path kept = fs::current_path();
  fs::current_path(home.path);
  const Outcome outcome = RunKestel(home, {"--headless", "--script", "example.ks"});
  fs::current_path(kept);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_FALSE(ReadFileBytes(home.path + "/sent.txt").empty());
  EXPECT_EQ(ReadFileBytes(home.path + "/copy.bysq").substr(0, 4), ReadFileBytes(DemoSongPath()).substr(0, 4));
}

// Every example script of the README is run word for word by a test: the
// one of "Scripts" above, those of "Rendering a song to a file" and
// "Plug-ins" by the render tests, on a song of theirs as the example names
// it. An example anywhere else has no test yet.
TEST(ProgramCommandLine, EveryExampleScriptOfTheReadmeHasATestThatRunsIt) {
  const std::vector<std::string> run = {"Scripts", "Rendering a song to a file", "Plug-ins"};
  std::vector<std::string> found;
  for (const ReadmeScript& script : ReadmeScripts()) found.push_back(script.section);
  EXPECT_EQ(found, run) << "an example script no test runs, or one the tests look for in vain";
}

}  // namespace
