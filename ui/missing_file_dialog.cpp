/*
 * Asks in a modal dialog what to do about a missing file and returns the id of the button that
 * closed it. AskMissingFile hands its message to the dialog procedure, which shows it beside the
 * alternate search folder. Choosing a folder updates that setting and leaves the dialog open for
 * an answer.
 */
#include "ui/missing_file_dialog.h"

#include <string>

#include "audiofiles/missing_files.h"
#include "core/ui_hooks.h"
#include "platform/files.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window.h"
#include "ui/file_choosers.h"

namespace {

constexpr size_t kFolderLineLength = 40;  // the folder's path wraps after this many characters
constexpr const char* kNoFolderSet = "<not set>";

// The folder's path as item 9 shows it: long paths break after the 39th
// character.
std::string FolderLines(const std::string& folder) {
  if (folder.empty()) return kNoFolderSet;
  if (folder.size() <= kFolderLineLength) return folder;
  // At most one break is made: 40 characters stay on one line, while 41 become lines of 39 and 2.
  return folder.substr(0, kFolderLineLength - 1) + "\n" + folder.substr(kFolderLineLength - 1);
}

intptr_t MissingFileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetDlgItemText(dialog, kMissingMessage, reinterpret_cast<const char*>(lParam));
    SetDlgItemText(dialog, kMissingFolderText, FolderLines(AlternateSearchFolder()).c_str());
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  if (item == kMissingSetFolder) {
    FileReply reply{};
    if (ChooseFolderDialog(&reply, kAudioFolderSlot) == noErr && reply.good != 0) {
      SetAlternateSearchFolder(SpecPath(&reply.spec));
      SetDlgItemText(dialog, kMissingFolderText, FolderLines(AlternateSearchFolder()).c_str());
    }
    return 1;
  }
  // Each id in this range closes the dialog and becomes the answer, so the constants between the
  // two ends must all be answers.
  if (item >= kMissingKeepSearching && item <= kMissingSearchAll) {
    EndDialog(dialog, item);
    return 1;
  }
  return 0;
}

}  // namespace

int32_t AskMissingFile(const char* message) {
  const int32_t savedModal = gModalActive;
  gModalActive = 1;
  const intptr_t answer = DialogBoxParam(0, kMissingFileDialog, gProgram.GetFrameWindow(), MissingFileDialogProc,
                                         reinterpret_cast<LPARAM>(message));
  // The earlier value is put back, not 0, so a call made while another modal state is active
  // leaves that state in force.
  gModalActive = savedModal;
  return int32_t(answer);
}
