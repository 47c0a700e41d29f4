// Drops keep their file lists in a table by handle until the receiver
// finishes them; a drop never finished lives until the process ends.
#include "platform/win/backend/backend_drop.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/win/manager/drag_drop.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

// One drop as its receiver will read it; `client` and `inClient` are fixed when the drop is made,
// so moving the window later doesn't change them.
struct PendingDrop {
  std::vector<std::string> paths;
  POINT client{};
  bool inClient = false;
};

struct DropTable {
  std::mutex mutex;
  std::map<HDROP, PendingDrop> drops;
  // Counts up and is never handed out again after DragFinish, so a stale handle finds no entry.
  HDROP next = 1;
};

DropTable& Drops() {
  // Never deleted, so threads still running while the process exits can use it.
  static DropTable* table = new DropTable;
  return *table;
}

HWND Acceptor(HWND window) {
  // Climbs only out of WS_CHILD windows: the first window without that style is the last one
  // asked.
  for (; window != 0; window = (GetWindowLongPtr(window, GWL_STYLE) & WS_CHILD) ? GetParent(window) : 0)
    if (GetWindowLongPtr(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) return window;
  return 0;
}

}  // namespace

UINT DragQueryFile(HDROP handle, UINT index, char* path, UINT capacity) {
  DropTable& table = Drops();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto found = table.drops.find(handle);
  if (found == table.drops.end()) return 0;
  const std::vector<std::string>& paths = found->second.paths;
  if (index == 0xFFFFFFFF) return UINT(paths.size());
  if (index >= paths.size()) return 0;
  const std::string& chosen = paths[index];
  if (path == nullptr || capacity == 0) return UINT(chosen.size());
  // Cut by bytes, keeping one for the terminator: a 10-byte path with capacity 8 copies 7 bytes
  // and returns 7.
  const size_t copied = std::min<size_t>(chosen.size(), capacity - 1);
  std::memcpy(path, chosen.data(), copied);
  path[copied] = '\0';
  return UINT(copied);
}

bool DragQueryPoint(HDROP handle, POINT* point) {
  DropTable& table = Drops();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto found = table.drops.find(handle);
  if (found == table.drops.end() || point == nullptr) return false;
  *point = found->second.client;
  return found->second.inClient;
}

void DragFinish(HDROP handle) {
  DropTable& table = Drops();
  std::lock_guard<std::mutex> lock(table.mutex);
  table.drops.erase(handle);
}

bool WinDropFiles(const std::vector<std::string>& paths, POINT screenPoint) {
  if (WinDropFilesOnTarget(paths, screenPoint)) return true;
  const HWND window = Acceptor(WindowFromPoint(screenPoint));
  if (window == 0 || paths.empty()) return false;
  PendingDrop drop;
  drop.paths = paths;
  drop.client = screenPoint;
  ScreenToClient(window, &drop.client);
  RECT client{};
  GetClientRect(window, &client);
  // Right and bottom edges are outside: a client area 100 wide takes x from 0 to 99.
  drop.inClient = drop.client.x >= client.left && drop.client.x < client.right && drop.client.y >= client.top &&
                  drop.client.y < client.bottom;
  HDROP handle = 0;
  {
    // Stored before the message is posted, since a receiver on another thread may query the handle
    // at once. The lock ends with this block because DragFinish below takes it again.
    DropTable& table = Drops();
    std::lock_guard<std::mutex> lock(table.mutex);
    handle = table.next++;
    table.drops.emplace(handle, std::move(drop));
  }
  if (PostMessage(window, WM_DROPFILES, WPARAM(handle), 0)) return true;
  // No receiver will learn of this handle, so its entry is removed here.
  DragFinish(handle);
  return false;
}
