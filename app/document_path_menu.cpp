// The document's path menu. The menu lives only while it is tracked; the
// file manager is asked to show the chosen level with it selected.
#include "app/document_path_menu.h"

#include <algorithm>

#include "audiofiles/jukebox_files.h"
#include "docs/document_save_state.h"
#include "platform/files.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/window.h"

std::vector<DocumentPathLevel> DocumentPathLevels(const std::string& path) {
  std::vector<DocumentPathLevel> levels;
  if (path.empty() || path[0] != '/') return levels;
  // Each level's path is rebuilt from the components, so doubled or
  // trailing slashes make no levels of their own.
  std::string levelPath;
  for (size_t start = 1; start <= path.size();) {
    const size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) {
      const std::string component = path.substr(start, slash - start);
      levels.push_back({levelPath += "/" + component, component});
    }
    start = slash + 1;
  }
  levels.insert(levels.begin(), {"/", "/"});
  std::reverse(levels.begin(), levels.end());
  if (levels.size() > kMaxDocumentPathLevels) levels.resize(kMaxDocumentPathLevels);
  return levels;
}

void RunDocumentPathMenu(HWND window) {
  // An untitled document has no file to show.
  const std::vector<DocumentPathLevel> levels = DocumentPathLevels(SpecPath(&gSaveSpec));
  if (levels.empty()) return;
  const HMENU menu = CreatePopupMenu();
  if (menu == 0) return;
  for (size_t i = 0; i < levels.size(); ++i)
    AppendMenu(menu, MF_STRING, kFirstDocumentPathItem + i, levels[i].label.c_str());
  POINT corner{0, 0};
  ClientToScreen(window, &corner);
  const intptr_t chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, corner.x, corner.y, 0, window, nullptr);
  DestroyMenu(menu);
  if (chosen >= intptr_t(kFirstDocumentPathItem) && chosen < intptr_t(kFirstDocumentPathItem + levels.size()))
    ShowInExplorer(levels[size_t(chosen) - kFirstDocumentPathItem].path.c_str());
}
