// Tests that show files in the file manager put a recording opener in the
// desktop's place: the folders handed to it, in order.
#pragma once
#include <string>
#include <vector>

#include "platform/shell.h"

inline std::vector<std::string>& PathsShownInExplorer() {
  static std::vector<std::string> paths;
  return paths;
}

// Empties the record and puts the recording opener in place; the test's
// end puts the desktop's back with SetDesktopOpener(nullptr).
inline void RecordShownFolders() {
  PathsShownInExplorer().clear();
  SetDesktopOpener([](const std::string& folder) {
    PathsShownInExplorer().push_back(folder);
    return noErr;
  });
}
