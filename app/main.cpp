// The program's entry. So far it starts the platform layer, puts the MIDI
// engine behind the record the song model reaches it through, opens the
// program's own resources (appended to this executable) read-only as the base
// of the resource chain, checks that they are usable, and ends. A program
// without its resources could show no message at all, so that failure is
// reported on stderr and ends the process with status 1.
// Accepted arguments: --headless (no window is shown yet, so it changes
// nothing); every other argument is ignored for now.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "midi/play_engine_install.h"
#include "platform/files.h"
#include "platform/layer.h"
#include "platform/resources.h"
#include "platform/types.h"

namespace {

constexpr int16_t kErrStringListId = 505;

bool DebugEnabled() {
  const char* debug = std::getenv("KESTEL_DEBUG");
  return debug && std::strcmp(debug, "1") == 0;
}

// Opens the executable's appended resources; -1 on failure, with the reason
// in `status`.
ResFileRef OpenProgramResources(OSErr* status) {
  char path[kMaxNativePath];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length < 0) {
    *status = kErrFileNotFound;
    return -1;
  }
  path[length] = '\0';
  FileSpec spec;
  *status = TbPathToFileSpec(path, &spec);
  if (*status != noErr) return -1;
  ResFileRef file = TbResourceFileOpen(&spec, kResPermRead);
  if (file < 0) *status = TbResourceLastError();
  return file;
}

int Fail(const char* what, OSErr status) {
  std::fprintf(stderr, "kestel: %s (status %d)\n", what, int(status));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  OSErr status = TbLayerInit(0x47);
  if (status != noErr) return Fail("cannot start the platform layer", status);
  InstallPlayEngineHooks();

  ResFileRef file = OpenProgramResources(&status);
  if (file < 0) {
    TbLayerTerm();
    return Fail("the program's resources are missing", status);
  }
  Handle messages = TbResourceGet(FourCC("STR#"), kErrStringListId);
  if (messages == 0) {
    status = TbResourceLastError();
    TbResourceFileClose(file);
    TbLayerTerm();
    return Fail("the program's resources are damaged: no message list", status);
  }
  if (DebugEnabled()) std::fprintf(stderr, "kestel: resources open (file %d)\n", int(file));
  TbResourceRelease(messages);
  TbResourceFileClose(file);
  TbLayerTerm();
  return 0;
}
