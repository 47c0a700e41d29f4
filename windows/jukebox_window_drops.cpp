// Files dropped on the Jukebox's list: added at the insertion mark the drag
// showed (at the end without one), each after the one before, so that a
// drop keeps its order; the Jukebox's own entries dragged onto its list
// move there instead of being listed twice.
#include <algorithm>
#include <string>
#include <vector>

#include "jukebox/jukebox_folders.h"
#include "jukebox/jukebox_list.h"
#include "platform/files.h"
#include "platform/win/controls/listview.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"
#include "ui/window_records.h"
#include "windows/drag_drop.h"
#include "windows/jukebox_window.h"

namespace {

constexpr int32_t kNoJukeboxInsertionMark = -2;

// The play position the next dropped file goes to, kNoJukeboxInsertionMark when
// the drag shows no mark.
int32_t gJukeboxInsertionMark = kNoJukeboxInsertionMark;

int32_t FindListedJukeboxEntry(const std::string& path) {
  for (int32_t index = 0; index < JukeboxEntryCount(); ++index)
    if (SpecPath(&gJukeboxEntries[size_t(index)].file) == path) return index;
  return -1;
}

}  // namespace

void SetJukeboxInsertMark(int32_t row) {
  gJukeboxInsertionMark = row < 0 ? kNoJukeboxInsertionMark : row;
  const HWND list = JukeboxListView();
  if (list == 0) return;
  // A mark past the last row is drawn after it.
  LVINSERTMARK mark{sizeof(LVINSERTMARK), 0, -1, 0};
  if (row >= 0 && gJukeboxVisibleCount > 0) {
    mark.iItem = std::min(row, gJukeboxVisibleCount - 1);
    if (row >= gJukeboxVisibleCount) mark.dwFlags = LVIM_AFTER;
  }
  SendMessage(list, LVM_SETINSERTMARK, 0, LPARAM(&mark));
}

void TrackJukeboxDrop(POINT screen) {
  const HWND list = JukeboxListView();
  if (list == 0) return;
  POINT at = screen;
  ScreenToClient(list, &at);
  LVHITTESTINFO hit{at, 0, 0, 0, 0};
  const auto row = int32_t(SendMessage(list, LVM_HITTEST, 0, LPARAM(&hit)));
  SetJukeboxInsertMark(row >= 0 ? row : gJukeboxVisibleCount);
}

OSErr DragJukeboxSelection() {
  std::vector<FileSpec> files;
  for (int32_t position = 0; position < gJukeboxVisibleCount; ++position) {
    const JukeboxEntry& entry = gJukeboxEntries[size_t(JukeboxOrderToEntry(position))];
    if (entry.flags & kJukeboxEntrySelected) files.push_back(entry.file);
  }
  if (files.empty()) return noErr;
  const DragFlavorProc addFiles = [](Handle list, OSType, const void* data, int32_t size, const RECT*, uint8_t) {
    const auto* specs = static_cast<const FileSpec*>(data);
    for (int32_t i = 0; i < size / int32_t(sizeof(FileSpec)); ++i)
      if (const OSErr status = AddDragFlavor(list, kFlavorFile, &specs[i], int32_t(sizeof(FileSpec))); status != noErr)
        return status;
    return noErr;
  };
  return RunOleDrag(addFiles, 0, kFlavorFile, files.data(), int32_t(files.size() * sizeof(FileSpec)), kKindJukebox);
}

OSErr AddDroppedJukeboxFile(const FileSpec* spec, OSType, bool replace) {
  if (spec == nullptr) return kErrParam;
  const std::string path = SpecPath(spec);
  const int32_t insert = gJukeboxInsertionMark >= 0 ? std::min(gJukeboxInsertionMark, gJukeboxVisibleCount)
                                                    : gJukeboxVisibleCount;
  if (const int32_t listed = replace ? FindListedJukeboxEntry(path) : -1; listed >= 0) {
    for (JukeboxEntry& entry : gJukeboxEntries) entry.flags &= uint8_t(~kJukeboxEntrySelected);
    gJukeboxEntries[size_t(listed)].flags |= kJukeboxEntrySelected;
    MoveSelectedJukeboxEntries(insert);
    // An entry moved down leaves its place: the next one goes after it.
    const int32_t now = FindJukeboxOrderPosition(listed, gJukeboxOrder);
    if (gJukeboxInsertionMark >= 0) gJukeboxInsertionMark = now + 1;
    return noErr;
  }
  JukeboxWalk walk{};
  walk.totalSeconds = JukeboxTotalSeconds();
  const OSErr status = DropOnJukebox({path}, insert, &walk);
  if (status == noErr && gJukeboxInsertionMark >= 0) gJukeboxInsertionMark = walk.insertPosition;
  return status;
}
