// The command line: the program's own options, and the document it names,
// which a second instance hands to the first.
#include <cstring>

#include "app/file_opening.h"
#include "app/program_shell.h"
#include "core/ui_hooks.h"
#include "midi/song_position.h"
#include "platform/files.h"

namespace {

constexpr size_t kMaxCommandLinePath = 255;

}  // namespace

ProgramArguments ParseProgramArguments(int argc, char** argv) {
  ProgramArguments arguments;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--headless") == 0) {
      arguments.headless = true;
    } else if (std::strcmp(argument, "--script") == 0 && i + 1 < argc) {
      arguments.script = argv[++i];
    } else if (std::strncmp(argument, "--", 2) == 0) {
      continue;  // an option of a later version
    } else {
      if (!arguments.document.empty()) arguments.document += ' ';
      arguments.document += argument;
    }
  }
  return arguments;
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
