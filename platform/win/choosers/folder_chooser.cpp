// The folder chooser: the folders of the current folder in the choosers'
// list, the caller's callback told when it starts and when the selection
// changes, and the chosen folder handed back as an item list of ours.
#include <cstdlib>
#include <cstring>

#include "platform/win/choosers/chooser_internal.h"
#include "platform/win/controls/controls_internal.h"
#include "platform/win/dialogs/dialog_internal.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

constexpr const char* kProbeClass = "KestelFolderProbe";
constexpr int32_t kTitleId = 0x3742;

// The state of one run. It lives on the stack of WinRunFolderDialog and the dialog holds only a
// pointer to it, which is valid because that function waits for the modal dialog to end.
struct FolderChooser {
  BFFCALLBACK callback;  // may be null
  LPARAM data;
  std::string title;
  FolderView view;
  // Set only by FolderChooserOk, just before it ends the dialog with IDOK.
  std::string chosen;
};

// Where BFFM_SETSELECTION points: a path, or an item list with wParam false.
std::string SelectionPath(WPARAM isPath, LPARAM target) {
  // An empty result stands for no usable selection; both callers test the path with IsFolder
  // before acting on it.
  if (target == 0) return "";
  if (isPath) return reinterpret_cast<const char*>(target);
  char path[MAX_PATH];
  return SHGetPathFromIDList(reinterpret_cast<const ITEMIDLIST*>(target), path) ? path : "";
}

// Null until WM_INITDIALOG has stored the pointer, so FolderChooserProc leaves earlier messages
// unhandled.
FolderChooser* FolderChooserOf(HWND dialog) {
  return reinterpret_cast<FolderChooser*>(GetWindowLongPtr(dialog, DWLP_USER));
}

// The folder OK would choose: the one selected in the list, else the current one.
std::string Target(HWND dialog, const FolderChooser& chooser) {
  // With /home shown and no row selected, the target is /home itself; with a row selected it is
  // that row's folder inside /home.
  const FolderEntry* selected = chooser.view.Selected(dialog);
  return selected != nullptr ? chooser.view.PathOf(selected->name) : chooser.view.folder;
}

void TellSelection(HWND dialog, const FolderChooser& chooser) {
  if (chooser.callback == nullptr) return;
  // The list is only lent to the callback: it is freed as soon as the callback returns, so a
  // callback that wants to keep it must copy it. It is null when the path is empty or too long to
  // pack.
  PIDLIST_ABSOLUTE list = WinItemListFromPath(Target(dialog, chooser));
  chooser.callback(dialog, BFFM_SELCHANGED, LPARAM(list), chooser.data);
  CoTaskMemFree(list);
}

// Every change of folder goes through here. The view must be changed first, because TellSelection
// works out its target from the view.
void ShowChosenFolder(HWND dialog, FolderChooser& chooser, const std::string& folder) {
  chooser.view.Show(dialog, folder, "");
  TellSelection(dialog, chooser);
}

// Enter in the path field goes to the folder typed; otherwise OK chooses
// (Enter in the list is the list's).
void FolderChooserOk(HWND dialog, FolderChooser& chooser) {
  if (GetFocus() == GetDlgItem(dialog, kChooserPathId)) {
    const std::string typed = chooser.view.PathOf(WinControlText(GetDlgItem(dialog, kChooserPathId)));
    // Text that names no folder is ignored and the dialog stays open with its present folder.
    if (IsFolder(typed)) ShowChosenFolder(dialog, chooser, typed);
    // Returns in both cases, so OK never closes the dialog while the path field has the focus.
    return;
  }
  chooser.chosen = Target(dialog, chooser);
  EndDialog(dialog, IDOK);
}

void FolderChooserCommand(HWND dialog, FolderChooser& chooser, int32_t id, uint16_t code) {
  switch (id) {
    case IDOK: FolderChooserOk(dialog, chooser); break;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); break;
    case kChooserUpId: ShowChosenFolder(dialog, chooser, ParentFolder(chooser.view.folder)); break;
    case kChooserListId:
      // The list's own request to go back does the same as the Up button. A double click needs a
      // selected row, since Target would otherwise fall back to the current folder and show it
      // again.
      if (code == kChooserListBack) ShowChosenFolder(dialog, chooser, ParentFolder(chooser.view.folder));
      else if (code == LBN_SELCHANGE) TellSelection(dialog, chooser);
      else if (code == LBN_DBLCLK && chooser.view.Selected(dialog) != nullptr)
        ShowChosenFolder(dialog, chooser, Target(dialog, chooser));
      break;
    default: break;
  }
}

intptr_t FolderChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* chooser = reinterpret_cast<FolderChooser*>(lParam);
    // Must come before the callback can run: a callback may send BFFM_SETSELECTION at once, and
    // that message finds the chooser through this slot.
    SetWindowLongPtr(dialog, DWLP_USER, lParam);
    // This already tells the callback BFFM_SELCHANGED for the start folder, ahead of
    // BFFM_INITIALIZED.
    ShowChosenFolder(dialog, *chooser, chooser->view.folder);
    // Sent after the start folder is shown, so that a selection the callback makes in reply
    // replaces it and is not overwritten by it.
    if (chooser->callback != nullptr) chooser->callback(dialog, BFFM_INITIALIZED, 0, chooser->data);
    return 1;
  }
  FolderChooser* chooser = FolderChooserOf(dialog);
  if (chooser == nullptr) return 0;
  switch (message) {
    case WM_COMMAND: FolderChooserCommand(dialog, *chooser, LOWORD(wParam), HIWORD(wParam)); return 1;
    case BFFM_SETSELECTION: {
      // Copied into a string first, as showing the folder calls the callback again, which may
      // reuse the buffer it passed.
      const std::string path = SelectionPath(wParam, lParam);
      if (IsFolder(path)) ShowChosenFolder(dialog, *chooser, path);
      return 1;
    }
    case BFFM_ENABLEOK: EnableWindow(GetDlgItem(dialog, IDOK), lParam != 0); return 1;
    // Accepted and dropped: the template has no status line to show it in.
    case BFFM_SETSTATUSTEXT: return 1;
    default: return 0;
  }
}

// The caller's title becomes the text above the path field; the window caption is fixed.
DialogRecord FolderChooserTemplate(const std::string& title) {
  DialogRecord record = ChooserTemplate("Browse For Folder", 400, 350);
  record.items = {
      ChooserItem(kChooserListClass, "", kChooserListId, WS_TABSTOP | WS_BORDER, 10, 74, 380, 224),
      ChooserItem(WC_STATIC, title, kTitleId, SS_LEFT, 10, 8, 380, 30),
      ChooserItem(WC_EDIT, "", kChooserPathId, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 10, 44, 300, 22),
      ChooserItem(WC_BUTTON, "Up", kChooserUpId, WS_TABSTOP | BS_PUSHBUTTON, 320, 44, 70, 23),
  };
  AddOkCancel(&record);
  return record;
}

// A hidden window that takes what the caller's callback selects when it is
// told the chooser starts, for a chooser the hook answers.
LRESULT ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == BFFM_SETSELECTION) {
    // The slot is null until FolderTheCallbackSelects fills it after creating the window.
    auto* folder = reinterpret_cast<std::string*>(GetWindowLongPtr(window, 0));
    const std::string path = SelectionPath(wParam, lParam);
    if (folder != nullptr && IsFolder(path)) *folder = NormalFolder(path);
    return 1;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

std::string FolderTheCallbackSelects(const BROWSEINFO& info, const std::string& start) {
  std::string folder = start;
  if (info.lpfn == nullptr) return folder;
  // Registered once per process. A failure is remembered too, and every later call then returns
  // the start folder.
  static const bool registered = [] {
    // The extra window bytes hold one pointer, at offset 0, where ProbeProc reads it.
    WNDCLASS probe{0, ProbeProc, 0, int32_t(sizeof(LONG_PTR)), 0, 0, 0, 0, nullptr, kProbeClass};
    return RegisterClass(&probe) != 0;
  }();
  const HWND window = registered ? CreateWindowEx(0, kProbeClass, "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr) : 0;
  if (window == 0) return folder;
  // The pointer must be in place before the callback runs. It refers to a local, so a selection
  // counts only if it is sent during the callback; the window is destroyed straight afterwards.
  SetWindowLongPtr(window, 0, LONG_PTR(&folder));
  info.lpfn(window, BFFM_INITIALIZED, 0, info.lParam);
  DestroyWindow(window);
  return folder;
}

PIDLIST_ABSOLUTE Chosen(BROWSEINFO* info, const std::string& path) {
  if (info->pszDisplayName != nullptr) {
    // Takes the part after the last slash: in "/home/docs" that slash is at 5, so the name is
    // "docs". The root is kept as it is because the same step would leave it empty.
    const std::string name = path == "/" ? path : path.substr(path.rfind('/') + 1);
    // The caller's buffer must hold MAX_PATH characters; a longer name is cut to leave room for
    // the terminator.
    const size_t count = std::min<size_t>(name.size(), MAX_PATH - 1);
    std::memcpy(info->pszDisplayName, name.data(), count);
    info->pszDisplayName[count] = '\0';
  }
  return WinItemListFromPath(path);
}

}  // namespace

PIDLIST_ABSOLUTE SHBrowseForFolder(BROWSEINFO* info) {
  WinSetChooserError(0);
  if (info == nullptr) return nullptr;
  const std::string start = NormalFolder(CurrentFolder());
  const std::string title = info->lpszTitle != nullptr ? info->lpszTitle : "";
  ChooserRequest request;
  request.kind = ChooserKind::kFolder;
  request.title = title;
  request.flags = info->ulFlags;
  // The hook is asked before any dialog exists: the callback's selection
  // is taken on a window of its own, only when there is a hook to see it.
  request.initialFolder = WinChooserHookSet() ? FolderTheCallbackSelects(*info, start) : start;
  ChooserAnswer answer;
  if (WinAnswerChooser(request, &answer)) {
    if (!answer.chosen || answer.path.empty()) return nullptr;
    // Resolved against the folder the hook was shown, which may be the callback's selection rather
    // than the current folder.
    return Chosen(info, NormalFolder(ResolveTyped(request.initialFolder, answer.path)));
  }
  std::string chosen;
  // Gets the plain start folder, because here the callback makes its selection on the real dialog
  // when told BFFM_INITIALIZED.
  if (!WinRunFolderDialog(info->hwndOwner, title, start, info->lpfn, info->lParam, &chosen)) return nullptr;
  return Chosen(info, chosen);
}

bool WinRunFolderDialog(HWND owner, const std::string& title, const std::string& start, BFFCALLBACK callback,
                        LPARAM data, std::string* chosen) {
  FolderChooser chooser{callback, data, title, {NormalFolder(start), {}}, ""};
  const intptr_t result =
      WinRunModalDialog(0, FolderChooserTemplate(title), owner, FolderChooserProc, LPARAM(&chooser));
  // Only a negative result records an error. A cancel leaves the code at the 0 set by the callers,
  // which is how the two are told apart.
  if (result < 0) WinSetChooserError(CDERR_DIALOGFAILURE);
  if (result != IDOK) return false;
  *chosen = chooser.chosen;
  return true;
}

PIDLIST_ABSOLUTE WinItemListFromPath(const std::string& path) {
  // The entry size must fit 16 bits with its own 2 bytes and the terminator, so the longest path
  // is 65532 bytes.
  if (path.empty() || path.size() + 3 > 0xFFFF) return nullptr;
  // One entry is a size, the path and its terminator. "/home" gives 2 + 5 + 1 = 8, and the block
  // takes 10 with the closing zero size. SHGetPathFromIDList reads this same layout, so the two
  // must change together.
  const auto entryBytes = uint16_t(sizeof(uint16_t) + path.size() + 1);
  auto* block = static_cast<uint8_t*>(CoTaskMemAlloc(entryBytes + sizeof(uint16_t)));
  if (block == nullptr) return nullptr;
  const uint16_t end = 0;
  std::memcpy(block, &entryBytes, sizeof entryBytes);
  std::memcpy(block + sizeof entryBytes, path.c_str(), path.size() + 1);
  std::memcpy(block + entryBytes, &end, sizeof end);
  return reinterpret_cast<PIDLIST_ABSOLUTE>(block);
}

bool SHGetPathFromIDList(const ITEMIDLIST* list, char* path) {
  if (path == nullptr) return false;
  // Emptied first, so every failure below leaves an empty string. The caller's buffer must hold
  // MAX_PATH characters.
  path[0] = '\0';
  if (list == nullptr) return false;
  uint16_t entryBytes = 0;
  std::memcpy(&entryBytes, list, sizeof entryBytes);
  // Refuses an empty list, whose first size is the closing zero, and an entry with nothing after
  // its size. This also keeps the subtraction for room from wrapping.
  if (entryBytes <= sizeof entryBytes) return false;
  const auto* text = reinterpret_cast<const char*>(list) + sizeof entryBytes;
  const size_t room = entryBytes - sizeof entryBytes;
  const size_t length = strnlen(text, room);
  // A length equal to room means no terminator was found inside the entry. The second test keeps a
  // place for the terminator in the caller's buffer.
  if (length == room || length >= size_t(MAX_PATH)) return false;
  std::memcpy(path, text, length + 1);
  return true;
}

// Item lists and display names both come from here, so both are given back through CoTaskMemFree.
void* CoTaskMemAlloc(size_t bytes) { return std::malloc(bytes); }

void CoTaskMemFree(void* block) { std::free(block); }
