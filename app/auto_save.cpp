// The end of a session and the auto-saved document. SIGTERM and SIGHUP end
// the session: the handler only raises a flag and writes to an eventfd; a
// watching thread, asleep on that descriptor until then, posts the frame a
// message, and the frame, on the user-interface thread, saves a changed
// document as "shutdown.ksd" in the temporary folder before the program
// quits. The next start offers that document; whatever the answer, the
// file goes at the end of that run, so it is offered once.
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "app/program_shell.h"
#include "core/ui_hooks.h"
#include "docs/document_reader.h"
#include "docs/document_save.h"
#include "docs/document_save_state.h"
#include "docs/file_stream.h"
#include "midi/playback/song_position.h"
#include "model/document_header.h"
#include "platform/files.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/dialogs/string_table.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "ui/window_creation.h"

std::atomic<bool> gSessionEnding{false};

namespace {

constexpr char kAutoSaveName[] = "shutdown.ksd";
constexpr uint32_t kAutoSaveQuestion = 128;
// Written by the signal handler (write is safe there, a condition variable
// is not); -1 until the watch starts.
std::atomic<int> gSessionWakeFd{-1};
// The frame the watch tells, set at each install.
std::atomic<HWND> gSessionFrame{0};
// The watching thread, and its order to end at the teardown. Never
// destroyed: a process that ends without the teardown (an exit from a
// quit) leaves it running, as a joinable std::thread may not be destroyed.
std::thread& SessionWatch() {
  static auto* watch = new std::thread;
  return *watch;
}
std::atomic<bool> gSessionWatchEnding{false};

void OnSessionEndSignal(int) {
  const int saved = errno;
  gSessionEnding.store(true);
  const int fd = gSessionWakeFd.load();
  const uint64_t one = 1;
  if (fd >= 0) (void)!write(fd, &one, sizeof one);
  errno = saved;
}

// Sleeps until a signal came, then has the frame look at the session: the
// message is taken by whichever message loop runs, a dialog's too, so the
// program wakes only when there is something to do.
void WatchSessionEndSignals(int fd) {
  pthread_setname_np(pthread_self(), "session watch");
  for (;;) {
    uint64_t count = 0;
    if (read(fd, &count, sizeof count) != ssize_t(sizeof count)) {
      if (errno == EINTR) continue;
      return;
    }
    if (gSessionWatchEnding.load()) return;
    PostMessage(gSessionFrame.load(), kSessionEndingMessage, 0, 0);
  }
}

}  // namespace

bool GetAutoSaveFileSpec(FileSpec* spec) {
  char folder[kMaxNativePath];
  if (PlatformFolderPath(FolderKind::Temporary, folder, sizeof folder) != noErr) return false;
  const size_t length = std::strlen(folder);
  if (length == 0 || length > 260) return false;
  const std::string path = std::string(folder) + "/" + kAutoSaveName;
  return TbPathToFileSpec(path.c_str(), spec) == noErr;
}

bool OfferAutoSavedDocument() {
  FileSpec spec;
  if (!GetAutoSaveFileSpec(&spec) || NativeFileExists(SpecPath(&spec).c_str()) != noErr) return false;
  char question[256] = "An auto-saved document exists. Load it?";
  LoadString(gAppInstance, kAutoSaveQuestion, question, sizeof question);
  const int32_t answer = MessageBox(gFrameWindow, question, gAppName,
                                    MB_YESNO | MB_ICONWARNING | MB_SYSTEMMODAL);
  if (answer == IDYES) {
    ReadDocument(&spec, false, false);
    if (gFileError == noErr && gFileFullError == noErr) {
      ActivateStartSection(true);
      // Saved under a name of the user's own, never over the auto-save file.
      gDocumentDirty = 1;
    }
  }
  return true;
}

void SaveDocumentForSessionEnd() {
  if (!gDocumentDirty) return;
  FileReply reply{};
  if (!GetAutoSaveFileSpec(&reply.spec)) return;
  TbFileDelete(&reply.spec);
  reply.fileType = kDocumentType;
  SaveDocument(&reply, 1);
}

void InstallSessionEndSignals() {
  gSessionFrame.store(gFrameWindow);
  // The descriptor, once made, stays for the process: the handler may be
  // writing to it at any time.
  if (gSessionWakeFd.load() < 0) gSessionWakeFd.store(eventfd(0, EFD_CLOEXEC));
  const int fd = gSessionWakeFd.load();
  if (fd >= 0 && !SessionWatch().joinable()) SessionWatch() = std::thread(WatchSessionEndSignals, fd);
  struct sigaction action {};
  action.sa_handler = OnSessionEndSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

void StopSessionEndSignalWatch() {
  if (!SessionWatch().joinable()) return;
  gSessionWatchEnding.store(true);
  const uint64_t one = 1;
  (void)!write(gSessionWakeFd.load(), &one, sizeof one);
  SessionWatch().join();
  gSessionWatchEnding.store(false);
}

bool EndSessionWhenSignalled() {
  if (!gSessionEnding.load() || gQuitRequested) return false;
  SendMessage(gFrameWindow, WM_ENDSESSION, 1, 0);
  return true;
}
