// The command line: the program's own options, and the document it names,
// which a second instance hands to the first.
#include <cstring>
#include <string>

#include "app/file_opening.h"
#include "app/program_shell.h"
#include "core/ui_hooks.h"
#include "midi/playback/song_position.h"
#include "platform/files.h"

namespace {

constexpr size_t kMaxCommandLinePath = 255;

}  // namespace

ProgramArguments ParseProgramArguments(int argc, char** argv) {
  ProgramArguments arguments;
  int documents = 0;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--headless") == 0) {
      arguments.headless = true;
    } else if (std::strcmp(argument, "--help") == 0) {
      arguments.help = true;
    } else if (std::strcmp(argument, "--version") == 0) {
      arguments.version = true;
    } else if (std::strcmp(argument, "--script-help") == 0) {
      arguments.scriptHelp = true;
    } else if (std::strcmp(argument, "--list-stand-ins") == 0) {
      arguments.listStandIns = true;
    } else if (std::strcmp(argument, "--script") == 0 && i + 1 < argc) {
      arguments.script = argv[++i];
    } else if (std::strncmp(argument, "--", 2) == 0) {
      continue;  // an option of a later version
    } else if (++documents == 1) {
      arguments.document = argument;
    }
  }
  if (documents > 1)
    arguments.problem = "one document at a time: " + std::to_string(documents) +
                        " were given (a name with blanks goes in quotes)";
  return arguments;
}

std::string ProgramUsageText() {
  return "Usage: kestel [--headless] [--script FILE] [DOCUMENT]\n"
         "       kestel --help | --version | --script-help | --list-stand-ins\n"
         "\n"
         "Kestel, a multitrack MIDI sequencer. With a display it shows its window and\n"
         "opens DOCUMENT (a song or a MIDI file) when one is given. Without a display,\n"
         "or with --headless, it plays DOCUMENT to its MIDI outputs, shows bar and\n"
         "beat on stderr and quits at the song's end; a document that cannot be\n"
         "opened ends the run with its message and status 1.\n"
         "\n"
         "  --headless       run without a window even where a display exists\n"
         "  --script FILE    run the steps of FILE (see the README's \"Scripts\");\n"
         "                   the run ends with status 1 when a step fails\n"
         "  --script-help    show the steps a script may use and exit\n"
         "  --list-stand-ins show the hook slots still on their stand-ins (the\n"
         "                   subsystems still to come) and exit\n"
         "  --help           show this text and exit\n"
         "  --version        show the program's version and exit\n"
         "\n"
         "KESTEL_HOME: the folder for settings (default $XDG_DATA_HOME or ~/.local/share).\n"
         "KESTEL_DEBUG=1: say more on stderr, the hook slots still on stand-ins among it.\n";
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
  std::memset(spec, 0, sizeof *spec);
  spec->name[0] = uint8_t(path.size());
  std::memcpy(spec->name + 1, path.data(), path.size());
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
