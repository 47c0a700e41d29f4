// The open and save choosers: a modal dialog that walks the folders and
// fills the caller's OPENFILENAME with the path chosen. A typed name or a
// hook's answer goes through the same completion and the same writing of
// the result, so both meet the same buffer rules.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/win/choosers/chooser_internal.h"
#include "platform/win/controls/controls_internal.h"
#include "platform/win/dialogs/dialog_internal.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

constexpr int32_t kWidth = 480, kHeight = 340;

struct FileChooser {
  OPENFILENAME* record;
  bool save;
  std::vector<ChooserFilter> filters;
  uint32_t filterIndex;  // 1-based
  FolderView view;
  std::string chosen;
};

// The filter pairs of the caller's double-NUL list.
std::vector<ChooserFilter> ParseFilters(const char* list) {
  std::vector<ChooserFilter> filters;
  if (list == nullptr) return filters;
  while (*list != '\0') {
    const char* patterns = list + std::strlen(list) + 1;
    if (*patterns == '\0') break;
    filters.push_back({list, patterns});
    list = patterns + std::strlen(patterns) + 1;
  }
  return filters;
}

std::string Patterns(const FileChooser& chooser) {
  if (chooser.filters.empty()) return "*.*";
  return chooser.filters[chooser.filterIndex - 1].patterns;
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The extension a name without one takes: the chosen filter's first pattern
// when it names one ("*.mid"), else the caller's default; only when the
// caller gives a default at all. A file chosen to be opened that exists
// under the name as given is that file: many have no extension.
std::string WithExtension(const std::string& path, const FileChooser& chooser) {
  const char* defaultExtension = chooser.record->lpstrDefExt;
  const std::string name = NameOf(path);
  if (defaultExtension == nullptr || name.empty() || name.find('.') != std::string::npos) return path;
  struct stat info;
  if (!chooser.save && stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) return path;
  std::string extension = defaultExtension;
  const std::string patterns = Patterns(chooser);
  const std::string first = patterns.substr(0, patterns.find(';'));
  if (first.size() > 2 && first.compare(0, 2, "*.") == 0 && first.find_first_of("*?", 2) == std::string::npos)
    extension = first.substr(2);
  return extension.empty() ? path : path + "." + extension;
}

// Writes the chosen path into the caller's record; a path that does not
// fit writes only the size it needs.
bool WriteFileChooserResult(OPENFILENAME* record, const std::string& path, uint32_t filterIndex) {
  const size_t needed = path.size() + 1;
  if (needed > record->nMaxFile) {
    if (record->nMaxFile >= 2) {
      const auto size = uint16_t(std::min<size_t>(needed, 0xFFFF));
      std::memcpy(record->lpstrFile, &size, sizeof size);
    }
    WinSetChooserError(FNERR_BUFFERTOOSMALL);
    return false;
  }
  std::memcpy(record->lpstrFile, path.c_str(), needed);
  const size_t nameOffset = path.rfind('/') + 1;
  const size_t dot = path.rfind('.');
  record->nFileOffset = uint16_t(std::min<size_t>(nameOffset, 0xFFFF));
  if (dot == std::string::npos || dot < nameOffset) record->nFileExtension = uint16_t(std::min<size_t>(path.size(), 0xFFFF));
  else record->nFileExtension = dot + 1 == path.size() ? 0 : uint16_t(std::min<size_t>(dot + 1, 0xFFFF));
  const std::string name = path.substr(nameOffset);
  if (record->lpstrFileTitle != nullptr && name.size() < record->nMaxFileTitle)
    std::memcpy(record->lpstrFileTitle, name.c_str(), name.size() + 1);
  record->nFilterIndex = filterIndex;
  if (!(record->Flags & OFN_NOCHANGEDIR)) {
    // The chosen path stands whether or not its folder can be made current.
    [[maybe_unused]] const int changed = chdir(ParentFolder(path).c_str());
  }
  WinSetChooserError(0);
  return true;
}

FileChooser* FileChooserOf(HWND dialog) { return reinterpret_cast<FileChooser*>(GetWindowLongPtr(dialog, DWLP_USER)); }

void ShowFileChooserFolder(HWND dialog, FileChooser& chooser, const std::string& folder) {
  chooser.view.Show(dialog, folder, Patterns(chooser));
}

std::string DialogTitle(const FileChooser& chooser) {
  if (chooser.record->lpstrTitle != nullptr && chooser.record->lpstrTitle[0] != '\0') return chooser.record->lpstrTitle;
  return chooser.save ? "Save As" : "Open";
}

// Ends the dialog with the path unless the caller's flags refuse it or the
// user does not want to replace a file.
void Accept(HWND dialog, FileChooser& chooser, const std::string& typedPath) {
  const std::string path = WithExtension(typedPath, chooser);
  const std::string title = DialogTitle(chooser);
  const uint32_t flags = chooser.record->Flags;
  if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(ParentFolder(path))) {
    MessageBox(dialog, (path + "\nPath does not exist.\nCheck the path and try again.").c_str(), title.c_str(), MB_OK);
    return;
  }
  const bool exists = PathExists(path);
  if (!chooser.save && (flags & OFN_FILEMUSTEXIST) && !exists) {
    MessageBox(dialog, (NameOf(path) + "\nFile not found.\nCheck the file name and try again.").c_str(), title.c_str(),
               MB_OK);
    return;
  }
  if (chooser.save && (flags & OFN_OVERWRITEPROMPT) && exists &&
      MessageBox(dialog, (NameOf(path) + " already exists.\nDo you want to replace it?").c_str(), title.c_str(),
                 MB_YESNO) != IDYES)
    return;
  chooser.chosen = path;
  EndDialog(dialog, IDOK);
}

// Opens a folder or accepts a file.
void OpenPath(HWND dialog, FileChooser& chooser, const std::string& path) {
  if (IsFolder(path)) {
    ShowFileChooserFolder(dialog, chooser, path);
    SetDlgItemText(dialog, kChooserNameId, "");
  } else {
    Accept(dialog, chooser, path);
  }
}

// Enter in the path field goes to the folder typed; otherwise Enter and OK
// open or accept the name typed (Enter in the list is the list's).
void FileChooserOk(HWND dialog, FileChooser& chooser) {
  if (GetFocus() == GetDlgItem(dialog, kChooserPathId)) {
    const std::string typed = chooser.view.PathOf(WinControlText(GetDlgItem(dialog, kChooserPathId)));
    if (IsFolder(typed)) ShowFileChooserFolder(dialog, chooser, typed);
    return;
  }
  const std::string name = WinControlText(GetDlgItem(dialog, kChooserNameId));
  if (!name.empty()) OpenPath(dialog, chooser, chooser.view.PathOf(name));
}

void ChooseFilter(HWND dialog, FileChooser& chooser) {
  if (chooser.filters.empty()) return;
  const HMENU menu = CreatePopupMenu();
  for (size_t index = 0; index < chooser.filters.size(); ++index)
    AppendMenu(menu, MF_STRING | (index + 1 == chooser.filterIndex ? MF_CHECKED : 0), index + 1,
               chooser.filters[index].name.c_str());
  RECT button;
  GetWindowRect(GetDlgItem(dialog, kChooserFilterId), &button);
  const auto chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, button.left, button.bottom, 0, dialog,
                                          nullptr));
  DestroyMenu(menu);
  if (chosen == 0) return;
  chooser.filterIndex = chosen;
  SetDlgItemText(dialog, kChooserFilterId, chooser.filters[chosen - 1].name.c_str());
  ShowFileChooserFolder(dialog, chooser, chooser.view.folder);
}

void FileChooserCommand(HWND dialog, FileChooser& chooser, int32_t id, uint16_t code) {
  switch (id) {
    case IDOK: FileChooserOk(dialog, chooser); break;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); break;
    case kChooserUpId: ShowFileChooserFolder(dialog, chooser, ParentFolder(chooser.view.folder)); break;
    case kChooserFilterId: ChooseFilter(dialog, chooser); break;
    case kChooserListId: {
      const FolderEntry* selected = chooser.view.Selected(dialog);
      if (code == kChooserListBack) {
        ShowFileChooserFolder(dialog, chooser, ParentFolder(chooser.view.folder));
      } else if (code == LBN_SELCHANGE && selected != nullptr && !selected->folder) {
        SetDlgItemText(dialog, kChooserNameId, selected->name.c_str());
      } else if (code == LBN_DBLCLK && selected != nullptr) {
        OpenPath(dialog, chooser, chooser.view.PathOf(selected->name));
      }
      break;
    }
    default: break;
  }
}

intptr_t FileChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* chooser = reinterpret_cast<FileChooser*>(lParam);
    SetWindowLongPtr(dialog, DWLP_USER, lParam);
    if (!chooser->filters.empty())
      SetDlgItemText(dialog, kChooserFilterId, chooser->filters[chooser->filterIndex - 1].name.c_str());
    ShowFileChooserFolder(dialog, *chooser, chooser->view.folder);
    OPENFILENAME* record = chooser->record;
    if ((record->Flags & OFN_ENABLEHOOK) && record->lpfnHook != nullptr) {
      // The caller's hook sees a child of the dialog, as the Explorer-style dialog gives it.
      const HWND child = CreateWindowEx(0, WC_STATIC, "", WS_CHILD, 0, 0, 0, 0, dialog, 0, 0, nullptr);
      record->lpfnHook(child, WM_INITDIALOG, 0, LPARAM(record));
      OFNOTIFY done{{dialog, 0, CDN_INITDONE}, record, nullptr};
      record->lpfnHook(child, WM_NOTIFY, 0, LPARAM(&done));
    }
    return 1;
  }
  FileChooser* chooser = FileChooserOf(dialog);
  if (message != WM_COMMAND || chooser == nullptr) return 0;
  FileChooserCommand(dialog, *chooser, LOWORD(wParam), HIWORD(wParam));
  return 1;
}

DialogRecord FileChooserTemplate(const FileChooser& chooser, const std::string& defaultName) {
  DialogRecord record = ChooserTemplate(DialogTitle(chooser), kWidth, kHeight);
  const uint32_t field = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  // The name field is the first Tab stop, so that it has the focus at first;
  // Tab goes on to the buttons, then the path, Up and the list.
  record.items = {
      ChooserItem(WC_STATIC, "File name:", IDC_STATIC, SS_LEFT, 10, 252, 100, 16),
      ChooserItem(WC_EDIT, defaultName, kChooserNameId, field, 115, 248, 355, 22),
      ChooserItem(WC_STATIC, "Files of type:", IDC_STATIC, SS_LEFT, 10, 280, 100, 16),
      ChooserItem(WC_BUTTON, "", kChooserFilterId, WS_TABSTOP | BS_PUSHBUTTON, 115, 276, 160, 23),
  };
  AddOkCancel(&record);
  record.items.push_back(ChooserItem(WC_STATIC, "Look in:", IDC_STATIC, SS_LEFT, 10, 12, 60, 16));
  record.items.push_back(ChooserItem(WC_EDIT, "", kChooserPathId, field, 75, 8, 310, 22));
  record.items.push_back(ChooserItem(WC_BUTTON, "Up", kChooserUpId, WS_TABSTOP | BS_PUSHBUTTON, 395, 8, 75, 23));
  record.items.push_back(
      ChooserItem(kChooserListClass, "", kChooserListId, WS_TABSTOP | WS_BORDER, 10, 40, 460, 198));
  return record;
}

bool RunFileChooser(OPENFILENAME* record, bool save) {
  WinSetChooserError(0);
  if (record == nullptr || record->lStructSize != sizeof(OPENFILENAME)) {
    WinSetChooserError(CDERR_STRUCTSIZE);
    return false;
  }
  if (record->lpstrFile == nullptr || record->nMaxFile == 0) {
    WinSetChooserError(CDERR_INITIALIZATION);
    return false;
  }
  FileChooser chooser{record, save, ParseFilters(record->lpstrFilter), record->nFilterIndex, {}, ""};
  if (chooser.filterIndex == 0 || chooser.filterIndex > chooser.filters.size()) chooser.filterIndex = 1;
  // A path given as the default name says where to start; then the initial folder; then the current one.
  const std::string given(record->lpstrFile, strnlen(record->lpstrFile, record->nMaxFile));
  std::string defaultName = NameOf(given);
  const size_t slash = given.rfind('/');
  if (slash != std::string::npos && IsFolder(given.substr(0, slash + 1))) chooser.view.folder = given.substr(0, slash + 1);
  else if (record->lpstrInitialDir != nullptr && IsFolder(record->lpstrInitialDir)) chooser.view.folder = record->lpstrInitialDir;
  else chooser.view.folder = CurrentFolder();
  chooser.view.folder = NormalFolder(chooser.view.folder);

  ChooserRequest request;
  request.kind = save ? ChooserKind::kSaveFile : ChooserKind::kOpenFile;
  request.title = DialogTitle(chooser);
  request.initialFolder = chooser.view.folder;
  request.filters = chooser.filters;
  request.filterIndex = chooser.filterIndex;
  request.defaultName = defaultName;
  request.defaultExtension = record->lpstrDefExt != nullptr ? record->lpstrDefExt : "";
  request.flags = record->Flags;
  ChooserAnswer answer;
  if (WinAnswerChooser(request, &answer)) {
    if (!answer.chosen || answer.path.empty()) return false;
    if (answer.filterIndex >= 1 && answer.filterIndex <= chooser.filters.size()) chooser.filterIndex = answer.filterIndex;
    return WriteFileChooserResult(record, WithExtension(chooser.view.PathOf(answer.path), chooser), chooser.filterIndex);
  }
  const intptr_t result =
      WinRunModalDialog(0, FileChooserTemplate(chooser, defaultName), record->hwndOwner, FileChooserProc,
                             LPARAM(&chooser));
  if (result < 0) WinSetChooserError(CDERR_DIALOGFAILURE);
  if (result != IDOK) return false;
  return WriteFileChooserResult(record, chooser.chosen, chooser.filterIndex);
}

}  // namespace

bool GetOpenFileName(OPENFILENAME* record) { return RunFileChooser(record, false); }

bool GetSaveFileName(OPENFILENAME* record) { return RunFileChooser(record, true); }
