// The path menu of the Sections window's caption: where the document lies,
// level by level, each level shown in the file manager when chosen.
// User-interface thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/manager/win_types.h"

constexpr size_t kMaxDocumentPathLevels = 16;
constexpr UINT kFirstDocumentPathItem = 100;  // the deepest level's item id

struct DocumentPathLevel {
  std::string path;   // the level's own full path
  std::string label;  // its last component ("/" for the root)
};
// The levels of a full path, deepest first: the file itself, then each
// folder holding it up to the root; at most kMaxDocumentPathLevels. None for
// a path that is not a full one.
std::vector<DocumentPathLevel> DocumentPathLevels(const std::string& path);

// Runs the menu at the window's client top left when the document has been
// given a file; a chosen level is shown in the file manager.
void RunDocumentPathMenu(HWND window);
