// Accelerator tables: key combinations turned into WM_COMMAND before the
// key reaches its window.
#include "platform/win/manager/message.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/win/manager/input.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"

namespace {

// Keeps accelerator tables in one shared map behind a mutex and matches key messages against them.
// Creating a table stores a copy of the entries under a new handle, which the other calls look up.
// TranslateAccelerator copies the table out, releases the lock, then sends WM_COMMAND for the
// first entry that matches.
struct Tables {
  std::mutex mutex;
  std::map<HACCEL, std::vector<ACCEL>> tables;
  HACCEL next = 1;
};

Tables& AllTables() {
  // Never deleted, so the map and its mutex stay usable while static objects are destroyed.
  static Tables* tables = new Tables;
  return *tables;
}

bool ModifiersMatch(uint8_t flags) {
  // Modifiers must match exactly: an entry with only FCONTROL does not fire while Shift is also
  // down.
  return KeyStateDown(VK_SHIFT) == ((flags & FSHIFT) != 0) && KeyStateDown(VK_CONTROL) == ((flags & FCONTROL) != 0) &&
         KeyStateDown(VK_MENU) == ((flags & FALT) != 0);
}

}  // namespace

HACCEL CreateAcceleratorTable(const ACCEL* entries, int32_t count) {
  if (entries == nullptr || count <= 0) return 0;
  Tables& all = AllTables();
  std::lock_guard<std::mutex> lock(all.mutex);
  const HACCEL id = all.next++;
  all.tables[id].assign(entries, entries + count);
  return id;
}

bool DestroyAcceleratorTable(HACCEL table) {
  Tables& all = AllTables();
  std::lock_guard<std::mutex> lock(all.mutex);
  return all.tables.erase(table) != 0;
}

int32_t CopyAcceleratorTable(HACCEL table, ACCEL* out, int32_t count) {
  Tables& all = AllTables();
  std::lock_guard<std::mutex> lock(all.mutex);
  const auto found = all.tables.find(table);
  if (found == all.tables.end()) return 0;
  const int32_t size = int32_t(found->second.size());
  if (out == nullptr) return size;
  // A negative count copies nothing.
  const int32_t copied = std::clamp(count, 0, size);
  std::copy_n(found->second.begin(), copied, out);
  return copied;
}

bool TranslateAccelerator(HWND window, HACCEL table, MSG* message) {
  if (message == nullptr || window == 0) return false;
  const UINT kind = message->message;
  const bool keyDown = kind == WM_KEYDOWN || kind == WM_SYSKEYDOWN;
  const bool character = kind == WM_CHAR || kind == WM_SYSCHAR;
  if (!keyDown && !character) return false;
  // A copy lets SendMessage run without the lock; a handler that creates or destroys a table would
  // otherwise block on this non-recursive mutex.
  std::vector<ACCEL> entries;
  {
    Tables& all = AllTables();
    std::lock_guard<std::mutex> lock(all.mutex);
    auto found = all.tables.find(table);
    if (found == all.tables.end()) return false;
    entries = found->second;
  }
  for (const ACCEL& entry : entries) {
    const bool virtualKey = (entry.fVirt & FVIRTKEY) != 0;
    if (virtualKey ? !(keyDown && message->wParam == entry.key && ModifiersMatch(entry.fVirt))
                   : !(character && message->wParam == entry.key))
      continue;
    // The 1 in the high word marks the command as coming from an accelerator.
    SendMessage(window, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
    return true;
  }
  return false;
}
