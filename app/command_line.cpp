// The command line: the program's own options, and the document it names,
// which a second instance hands to the first.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/file_opening.h"
#include "app/program_shell.h"
#include "core/ui_hooks.h"
#include "midi/playback/song_position.h"
#include "platform/files.h"

namespace {

constexpr size_t kMaxCommandLinePath = 255;

// An option of the line: a switch sets its flag, an option with a value
// takes the next word into its text. The parse and --help both read this
// table, so that no option is taken without being described.
struct ProgramOption {
  const char* name;
  const char* valueName;  // nullptr for a switch
  bool ProgramArguments::*flag;
  std::string ProgramArguments::*value;
  const char* description;  // lines after the first start below it
};

constexpr ProgramOption kProgramOptions[] = {
    {"--headless", nullptr, &ProgramArguments::headless, nullptr,
     "run without a window even where a display exists"},
    {"--script", "FILE", nullptr, &ProgramArguments::script,
     "run the steps of FILE, then quit; the run ends with status 1\n"
     "when a step fails (the README's \"Scripts\" has examples)"},
    {"--script-help", nullptr, &ProgramArguments::scriptHelp, nullptr, "show the steps a script may use and exit"},
    {"--list-stand-ins", nullptr, &ProgramArguments::listStandIns, nullptr,
     "show the hook slots still on their stand-ins (the\nsubsystems still to come) and exit"},
    {"--help", nullptr, &ProgramArguments::help, nullptr, "show this text and exit"},
    {"--version", nullptr, &ProgramArguments::version, nullptr, "show the program's version and exit"},
};

constexpr const char* kUsageLine = "Usage: kestel [--headless] [--script FILE] [DOCUMENT]";
// --help's option lines: the option indented, its description in a column.
constexpr size_t kOptionIndent = 2;
constexpr size_t kOptionColumn = 17;

const ProgramOption* FindProgramOption(const char* word) {
  for (const ProgramOption& option : kProgramOptions)
    if (std::strcmp(word, option.name) == 0) return &option;
  return nullptr;
}

// The first mistake of the line is the one told.
void NoteProblem(ProgramArguments* arguments, const std::string& problem) {
  if (arguments->problem.empty()) arguments->problem = problem;
}

}  // namespace

ProgramArguments ParseProgramArguments(int argc, char** argv) {
  ProgramArguments arguments;
  int documents = 0;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (const ProgramOption* option = FindProgramOption(argument); option != nullptr) {
      if (option->flag != nullptr) {
        arguments.*option->flag = true;
      } else if (i + 1 < argc) {
        arguments.*option->value = argv[++i];
      } else {
        NoteProblem(&arguments, std::string(option->name) + " needs its " + option->valueName);
      }
    } else if (argument[0] == '-' && argument[1] != '\0') {
      // A mistyped option must neither pass for a document nor be dropped
      // while the run goes on without what it asked for.
      NoteProblem(&arguments, std::string("unknown option ") + argument);
    } else if (++documents == 1) {
      arguments.document = argument;
    }
  }
  if (documents > 1)
    NoteProblem(&arguments, "one document at a time: " + std::to_string(documents) +
                                " were given (a name with blanks goes in quotes)");
  return arguments;
}

std::string ProgramUsageText() {
  std::string text = std::string(kUsageLine) +
                     "\n"
                     "       kestel --help | --version | --script-help | --list-stand-ins\n"
                     "\n"
                     "Kestel, a multitrack MIDI and audio sequencer. A song holds MIDI tracks and\n"
                     "audio tracks; VST 2 and CLAP plug-ins (effects and instruments) play in the\n"
                     "racks of tracks, aux busses and outputs, and a song mixes down or renders\n"
                     "its tracks to audio files.\n"
                     "\n"
                     "With a display it shows its window and opens DOCUMENT (a song, a MIDI file\n"
                     "or an audio file) when one is given. Without a display, or with --headless,\n"
                     "it plays DOCUMENT to its outputs, shows bar and beat on stderr and quits at\n"
                     "the song's end; a document that cannot be opened ends the run with its\n"
                     "message and status 1.\n"
                     "\n"
                     "A script runs the program as a user would, step by step: it opens a song,\n"
                     "sets up tracks and mixer, puts plug-ins into racks, mixes or renders to a\n"
                     "file, saves and quits. With --headless it needs no display, as a build\n"
                     "script runs it: kestel --headless --script render.ks song.bysq\n"
                     "\n";
  for (const ProgramOption& option : kProgramOptions) {
    std::string name = option.name;
    if (option.valueName != nullptr) name += std::string(" ") + option.valueName;
    name.resize(std::max(name.size() + 1, kOptionColumn), ' ');
    std::string description = option.description;
    for (size_t at = description.find('\n'); at != std::string::npos; at = description.find('\n', at + 1))
      description.insert(at + 1, std::string(kOptionIndent + kOptionColumn, ' '));
    text += std::string(kOptionIndent, ' ') + name + description + "\n";
  }
  text +=
      "\n"
      "An unknown option, a missing FILE or a second document is a usage error\n"
      "(status 2).\n"
      "\n"
      "KESTEL_HOME: the folder for settings (default $XDG_DATA_HOME or ~/.local/share).\n"
      "KESTEL_DEBUG=1: say more on stderr, the hook slots still on stand-ins among it.\n"
      "VST_PATH, LXVST_PATH, CLAP_PATH: the system's plug-in folders (separated by\n"
      "colons; default /usr/lib/vst, /usr/lib/lxvst and /usr/lib/clap).\n";
  return text;
}

std::string UsageErrorText(const std::string& problem) {
  return "kestel: " + problem + "\n" + kUsageLine + " (see kestel --help)\n";
}

char OpenCommandLineDocument(const char* line, FileSpec* spec, bool open) {
  const char first = line[0];
  std::string path = line;
  if (const char* quote = std::strchr(line, '"'); quote != nullptr) {
    const char* last = std::strrchr(line, '"');
    path = last > quote ? std::string(quote + 1, last) : std::string();
  }
  // No path, no document: the caller must not take the spec for one.
  if (path.empty() || path.size() > kMaxCommandLinePath) return 0;
  // A name relative to the folder the program runs in ("song.bysq") is
  // made whole here: the song's folder, where its mixes and backups go, is
  // read from the spec, and a bare name would name none.
  FileSpec named{};
  if (TbPathToFileSpec(path.c_str(), &named) != noErr) return 0;
  *spec = named;
  if (!open) return first;
  gPendingOpen.spec = *spec;
  gPendingOpen.fallBack = 0;
  gPendingOpen.confirmed = 0;
  gPendingOpen.status = noErr;
  gAppStateBits |= kAppStateOpeningDocument;
  if (!OpenFileByType(0)) ActivateStartSection(true);
  gAppStateBits &= uint8_t(~kAppStateOpeningDocument);
  return first;
}
