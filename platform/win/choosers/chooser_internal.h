// What the choosers share: the hook and the error word, the list of
// entries private to the choosers, the folder listing and the pieces of
// their templates.
#pragma once
#include <string>
#include <vector>

#include "platform/win/choosers/common_dialogs.h"
#include "platform/win/dialogs/dialog.h"

// Asks the chooser hook; true with the answer when it answers.
bool WinChooserHookSet();
bool WinAnswerChooser(const ChooserRequest& request, ChooserAnswer* answer);
void WinSetChooserError(uint32_t error);

// The choosers' list: rows of text, one selected, drawn by the list itself;
// an entry whose data has kChooserEntryFolder set gets a folder mark. It
// takes LB_ADDSTRING, LB_RESETCONTENT, LB_SETITEMDATA and LB_GETITEMDATA
// beside the other list-box queries (list_controls.h), moves its selection with the
// arrows, Home, End, the page keys and a typed first letter, scrolls with
// the wheel, and tells its parent LBN_SELCHANGE, LBN_DBLCLK (also for Enter
// on a selected row) and, for Backspace, kChooserListBack.
constexpr const char* kChooserListClass = "KestelChooserList";
constexpr uint16_t kChooserListBack = 0x0100;
constexpr uintptr_t kChooserEntryFolder = 1;
void WinChooserListRegister();
// Fills the list with the texts (each with its data) and selects one (-1: none).
void WinChooserListFill(HWND list, const std::vector<std::string>& texts, const std::vector<uintptr_t>& data,
                        int32_t selected);

// A folder's entries: its folders (when wanted), then its files that one of
// the patterns ("*.mid;*.kst", case ignored, "*.*" for every name) matches
// (none when the patterns are empty), each sorted; hidden entries left out.
struct FolderEntry {
  std::string name;
  bool folder;
};
std::vector<FolderEntry> ListFolder(const std::string& folder, bool withFolders, const std::string& patterns);
// The folder a file or folder chooser shows, in its path field, and the
// folder's entries, in its list.
struct FolderView {
  std::string folder;
  std::vector<FolderEntry> entries;
  // Shows a folder with its folders and the files the patterns match.
  void Show(HWND dialog, const std::string& path, const std::string& patterns);
  const FolderEntry* Selected(HWND dialog) const;
  // The path of an entry of the folder shown.
  std::string PathOf(const std::string& name) const;
};
bool IsFolder(const std::string& path);
bool PathExists(const std::string& path);
// The path without '.' and '..' steps and without a trailing '/'; "/" stays.
std::string NormalFolder(const std::string& path);
// The folder holding a path ("/" for "/" itself).
std::string ParentFolder(const std::string& path);
// A name typed relative to a folder, or an absolute path as it is.
std::string ResolveTyped(const std::string& folder, const std::string& typed);
std::string CurrentFolder();

// An item of a chooser's template, at x, y in dialog pixels.
DialogItemRecord ChooserItem(const char* className, const std::string& text, int32_t id, uint32_t style,
                             int32_t x, int32_t y, int32_t width, int32_t height);
DialogRecord ChooserTemplate(const std::string& title, int32_t width, int32_t height);
// Adds OK and Cancel at the bottom right of the template.
void AddOkCancel(DialogRecord* dialogTemplate);

// The folder chooser's dialog, shared by its two forms: the title above the
// folders, starting in start; the callback (may be null) hears what
// SHBrowseForFolder's callback hears. True with the chosen folder.
bool WinRunFolderDialog(HWND owner, const std::string& title, const std::string& start, BFFCALLBACK callback,
                        LPARAM data, std::string* chosen);
// An item list holding a path (null for an empty path).
PIDLIST_ABSOLUTE WinItemListFromPath(const std::string& path);
