// The end of a session and the auto-saved document. SIGTERM and SIGHUP end
// the session: the handler only raises a flag, and the frame timer, on the
// user-interface thread, saves a changed document as "shutdown.ksd" in the
// temporary folder before the program quits. The next start offers that
// document; whatever the answer, the file goes at the end of that run, so
// it is offered once.
#include <signal.h>

#include <cstring>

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
// How soon a session ended by a signal is noticed while a dialog is open.
constexpr uint32_t kSessionWatchMs = 100;

void OnSessionEndSignal(int) { gSessionEnding.store(true); }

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
  struct sigaction action {};
  action.sa_handler = OnSessionEndSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  // The frame timer runs only from the main loop on: the questions of the
  // start come before it.
  SetTimer(gFrameWindow, kSessionWatchTimerId, kSessionWatchMs, nullptr);
}

bool EndSessionWhenSignalled() {
  if (!gSessionEnding.load() || gQuitRequested) return false;
  SendMessage(gFrameWindow, WM_ENDSESSION, 1, 0);
  return true;
}
