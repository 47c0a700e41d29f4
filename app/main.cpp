// The program's entry. So far it starts the platform layer, puts the MIDI
// engine behind the record the song model reaches it through and the real
// dialogs, alerts and error alert behind the user interface's (and the
// opener of files behind the program's record), opens the
// program's own resources (appended to this executable) read-only as the base
// of the resource chain, checks that they are usable, and ends. A program
// without its resources could show no message at all, so that failure is
// reported on stderr and ends the process with status 1.
// The desktop is shown in a native window unless --headless is given or
// there is no display, when the program runs with nothing shown, as its
// end-to-end tests do; every other argument is ignored for now.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/file_opening.h"
#include "core/ui_hooks.h"
#include "docs/preferences_resources.h"
#include "midi/play_engine_install.h"
#include "platform/files.h"
#include "platform/layer.h"
#include "platform/resources.h"
#include "platform/types.h"
#include "platform/win/backend.h"
#include "ui/modal_dialogs.h"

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

bool HeadlessAsked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--headless") == 0) return true;
  return false;
}

// SDL falls back to a video driver that shows nothing (and complains on
// stderr) when there is no display, so the program looks for one first;
// a driver named by the user is taken as they ask.
bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// Every way out closes the native window before the platform layer goes.
void Stop() {
  WinBackendStop();
  TbLayerTerm();
}

int Fail(const char* what, OSErr status) {
  std::fprintf(stderr, "kestel: %s (status %d)\n", what, int(status));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  OSErr status = TbLayerInit(0x47);
  if (status != noErr) return Fail("cannot start the platform layer", status);
  InstallPlayEngineHooks();
  InstallDialogs();
  gProgram.OpenOrDeferFile = OpenOrDeferFile;
  // When the SDL backend cannot start the headless one stays.
  const bool shown = !HeadlessAsked(argc, argv) && DisplayAvailable() && WinBackendStart(kWinBackendSdl);
  if (DebugEnabled()) std::fprintf(stderr, "kestel: %s\n", shown ? "shown in a window" : "headless");

  ResFileRef file = OpenProgramResources(&status);
  if (file < 0) {
    Stop();
    return Fail("the program's resources are missing", status);
  }
  gProgramResFile = file;
  Handle messages = TbResourceGet(FourCC("STR#"), kErrStringListId);
  if (messages == 0) {
    status = TbResourceLastError();
    TbResourceFileClose(file);
    Stop();
    return Fail("the program's resources are damaged: no message list", status);
  }
  if (DebugEnabled()) std::fprintf(stderr, "kestel: resources open (file %d)\n", int(file));
  TbResourceRelease(messages);
  TbResourceFileClose(file);
  Stop();
  return 0;
}
