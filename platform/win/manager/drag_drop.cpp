// The drag loop follows the polled mouse and keys as the move and size loop
// does, with input turned into state only: the windows under a drag hear of
// it through their targets, never as mouse messages. Targets and the
// drops waiting for delivery belong to the user-interface thread.
#include "platform/win/manager/drag_drop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>

#include "platform/files.h"
#include "platform/memory.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_internal.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

// Each entry holds one reference to its target, taken by RegisterDragDrop and given up by
// RevokeDragDrop. The map is never freed, so no destructor runs on it at exit.
std::map<HWND, IDropTarget*>& Targets() {
  static auto* targets = new std::map<HWND, IDropTarget*>;
  return *targets;
}

// Set for the whole of DoDragDrop; a drag started from one of its callbacks is refused with
// E_UNEXPECTED.
bool gDragLoopRunning = false;

// The state a drag reports: the buttons and modifier keys down now.
uint32_t KeyStateNow() {
  uint32_t state = 0;
  if (WinKeyDownNow(VK_LBUTTON)) state |= MK_LBUTTON;
  if (WinKeyDownNow(VK_RBUTTON)) state |= MK_RBUTTON;
  if (WinKeyDownNow(VK_MBUTTON)) state |= MK_MBUTTON;
  if (WinKeyDownNow(VK_SHIFT)) state |= MK_SHIFT;
  if (WinKeyDownNow(VK_CONTROL)) state |= MK_CONTROL;
  if (WinKeyDownNow(VK_MENU)) state |= MK_ALT;
  return state;
}

// The target a drag is over, held while it is.
class CurrentTarget {
 public:
  ~CurrentTarget() { Set(nullptr, 0); }
  IDropTarget* target() const { return target_; }
  HWND window() const { return window_; }
  void Set(IDropTarget* target, HWND window) {
    // The new target is referenced before the old one is released. If both are the same object,
    // the reverse order could destroy it in between.
    if (target != nullptr) target->AddRef();
    if (target_ != nullptr) target_->Release();
    target_ = target;
    window_ = window;
  }

 private:
  IDropTarget* target_ = nullptr;
  HWND window_ = 0;
};

struct DesktopDrop {
  std::vector<std::string> paths;
  POINT screen{};
};

std::vector<DesktopDrop>& WaitingDrops() {
  static auto* drops = new std::vector<DesktopDrop>;
  return *drops;
}

// True while a delivery is posted and has not yet run, so that several drops share one message.
bool gDeliveryPosted = false;

// One desktop drop: the target there enters and drops at once. The file
// list goes into a data object of its own, released with it.
void DeliverDrop(const DesktopDrop& drop) {
  HWND window = 0;
  // The target is looked up again at delivery, because the one seen when the drop was queued may
  // have been revoked since; the drop is then forgotten.
  IDropTarget* target = WinDropTargetAt(drop.screen, &window);
  if (target == nullptr) return;
  Handle list = 0;
  // Only a lack of memory gives up the whole drop. A name that DropFilesAppend rejects is skipped,
  // and if none is left the list stays 0 and nothing is delivered.
  for (const std::string& path : drop.paths)
    if (DropFilesAppend(&list, path) == E_OUTOFMEMORY) {
      TbHandleDispose(list);
      return;
    }
  if (list == 0) return;
  const FORMATETC format{CF_HDROP, 0, 0, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{TYMED_HGLOBAL, list, 0};
  CDataObject* data = CDataObject::Create(&format, &medium, 1);
  if (data == nullptr) {
    TbHandleDispose(list);
    return;
  }
  // Keeps the target alive even if it revokes its own registration during one of the calls below.
  target->AddRef();
  // A drop happens with the left button up, so it is masked out whatever the polled state says.
  const uint32_t keys = KeyStateNow() & ~uint32_t(MK_LBUTTON);
  uint32_t effect = DROPEFFECT_COPY;
  if (target->DragEnter(data, keys, drop.screen, &effect) == S_OK) {
    // The effect is both input and output: the target overwrites it, so the allowed effect is set
    // afresh before each call.
    effect = DROPEFFECT_COPY;
    target->DragOver(keys, drop.screen, &effect);
    effect = DROPEFFECT_COPY;
    target->Drop(data, keys, drop.screen, &effect);
  } else {
    target->DragLeave();
  }
  target->Release();
  data->Release();
  // The data object was given the same handle, not a copy of the block, so the list is disposed of
  // only after the object's reference is given up.
  ReleaseStgMedium(&medium);
}

void DeliverWaitingDrops(HWND, UINT, uintptr_t, uint32_t) {
  // Cleared before anything is delivered, so that a drop arriving during delivery posts a message
  // of its own.
  gDeliveryPosted = false;
  std::vector<DesktopDrop> drops;
  // Swapping empties the queue first; a target that causes new drops then cannot disturb the loop
  // below.
  drops.swap(WaitingDrops());
  for (const DesktopDrop& drop : drops) DeliverDrop(drop);
}

}  // namespace

// formats and media are parallel arrays: entry i of one describes entry i of the other. The media
// are copied as values, handles included, without duplicating the blocks. The caller gets the
// object's first reference, or null on bad arguments or lack of memory.
CDataObject* CDataObject::Create(const FORMATETC* formats, const STGMEDIUM* media, int32_t count) {
  if (count < 0 || (count > 0 && (formats == nullptr || media == nullptr))) return nullptr;
  auto* object = new (std::nothrow) CDataObject;
  if (object == nullptr) return nullptr;
  try {
    object->formats_.assign(formats, formats + count);
    object->media_.assign(media, media + count);
  } catch (const std::bad_alloc&) {
    // Nobody else has seen the object yet, so it is deleted directly instead of through Release.
    delete object;
    return nullptr;
  }
  return object;
}

HRESULT CDataObject::QueryInterface(const GUID& iid, void** out) { return Answer(iid, IID_IDataObject, out); }

// The first entry wins whose tymed shares a bit with the request and whose format and aspect are
// equal. A stored lindex of -1 answers any index, so it matches a request for 3; a stored 0 does
// not match a request for -1.
int32_t CDataObject::Find(const FORMATETC* format) const {
  if (format == nullptr) return -1;
  for (size_t i = 0; i < formats_.size(); ++i)
    if ((formats_[i].tymed & format->tymed) != 0 && formats_[i].cfFormat == format->cfFormat &&
        formats_[i].dwAspect == format->dwAspect && (formats_[i].lindex == -1 || formats_[i].lindex == format->lindex))
      return int32_t(i);
  return -1;
}

// The caller gets a duplicate of the block and must free it with ReleaseStgMedium. On failure the
// medium is left untouched.
HRESULT CDataObject::GetData(const FORMATETC* format, STGMEDIUM* medium) {
  if (medium == nullptr) return E_INVALIDARG;
  const int32_t index = Find(format);
  // Find accepts any overlap of tymed bits, so the stored entry is checked again: only a plain
  // memory block can be duplicated here.
  if (index < 0 || formats_[index].tymed != TYMED_HGLOBAL || media_[index].tymed != TYMED_HGLOBAL)
    return DV_E_FORMATETC;
  Handle copy = 0;
  if (TbHandleDuplicate(media_[index].hGlobal, &copy) != noErr) return E_OUTOFMEMORY;
  *medium = STGMEDIUM{TYMED_HGLOBAL, copy, 0};
  return S_OK;
}

HRESULT CDataObject::GetDataHere(const FORMATETC*, STGMEDIUM*) { return DV_E_FORMATETC; }

// S_FALSE is not negative, so SUCCEEDED accepts it; callers must compare with S_OK.
HRESULT CDataObject::QueryGetData(const FORMATETC* format) { return Find(format) < 0 ? S_FALSE : S_OK; }

HRESULT CDataObject::GetCanonicalFormatEtc(const FORMATETC*, FORMATETC* out) {
  // COM asks for a null ptd even when the call is not implemented.
  if (out != nullptr) out->ptd = 0;
  return E_NOTIMPL;
}

HRESULT CDataObject::SetData(const FORMATETC*, STGMEDIUM*, bool) { return E_NOTIMPL; }

// The medium is reset after the block is freed, so a second call on it does nothing.
void ReleaseStgMedium(STGMEDIUM* medium) {
  if (medium == nullptr) return;
  if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal != 0) TbHandleDispose(medium->hGlobal);
  *medium = STGMEDIUM{TYMED_NULL, 0, 0};
}

// The block is a DROPFILES head, the names with a NUL after each, and one more NUL to close the
// list. Adding "a" and then "bc" gives a 0 0 and then a 0 b c 0 0 after the head. An empty name or
// one with a NUL inside would read as the end of the list, so both are refused.
HRESULT DropFilesAppend(Handle* list, const std::string& name) {
  if (list == nullptr || name.empty() || name.find('\0') != std::string::npos) return E_INVALIDARG;
  const int32_t grow = int32_t(name.size()) + 1;
  if (*list == 0) {
    const DROPFILES head{sizeof(DROPFILES), POINT{0, 0}, 0, 0};
    // The zeroed block supplies both closing NULs; the extra byte is the one that ends the list.
    Handle made = TbHandleNewZeroed(int32_t(sizeof head) + grow + 1);
    if (made == 0) return E_OUTOFMEMORY;
    auto* bytes = static_cast<uint8_t*>(TbHandleDeref(made));
    std::memcpy(bytes, &head, sizeof head);
    std::memcpy(bytes + sizeof head, name.data(), name.size());
    *list = made;
    return S_OK;
  }
  const int32_t size = TbHandleSize(*list);
  if (size < int32_t(sizeof(DROPFILES)) + 1) return E_INVALIDARG;
  // The outcome is read from TbMemoryLastError, so no other memory call may come between the two.
  // The block is dereferenced only afterwards, since resizing may move it. On failure the caller
  // still owns the list.
  TbHandleResize(*list, size + grow);
  if (TbMemoryLastError() != noErr) return E_OUTOFMEMORY;
  // The new name takes the place of the list's closing NUL and brings its own.
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(*list));
  std::memcpy(bytes + size - 1, name.data(), name.size());
  bytes[size - 1 + name.size()] = 0;
  bytes[size + grow - 1] = 0;
  return S_OK;
}

// Names are gathered aside and swapped in at the end, so after any failure the caller's vector is
// empty, never half filled.
HRESULT DropFilesRead(Handle list, std::vector<std::string>* names) {
  if (names == nullptr) return E_INVALIDARG;
  names->clear();
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(list, &size));
  if (bytes == nullptr || size < int32_t(sizeof(DROPFILES))) return E_INVALIDARG;
  DROPFILES head;
  std::memcpy(&head, bytes, sizeof head);
  // Only lists of single-byte names are read. The offset must lie past the head and inside the
  // block, which makes the loop's first look at bytes[at] valid; the check inside the loop does
  // the same for each later one.
  if (head.fWide != 0 || head.pFiles < sizeof head || head.pFiles >= uint32_t(size)) return E_INVALIDARG;
  std::vector<std::string> found;
  for (uint32_t at = head.pFiles; bytes[at] != 0;) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(bytes + at, 0, size_t(size) - at));
    // A name must end inside the block, and the list after it.
    if (end == nullptr || end + 1 >= bytes + size) return E_INVALIDARG;
    found.emplace_back(reinterpret_cast<const char*>(bytes + at), size_t(end - (bytes + at)));
    at = uint32_t(end + 1 - bytes);
  }
  names->swap(found);
  return S_OK;
}

// A window has at most one target; a second registration fails and leaves the first in place.
HRESULT RegisterDragDrop(HWND window, IDropTarget* target) {
  if (window == 0 || !IsWindow(window) || target == nullptr) return DRAGDROP_E_INVALIDHWND;
  auto& targets = Targets();
  if (targets.count(window) != 0) return DRAGDROP_E_ALREADYREGISTERED;
  targets[window] = target;
  target->AddRef();
  return S_OK;
}

HRESULT RevokeDragDrop(HWND window) {
  auto& targets = Targets();
  auto found = targets.find(window);
  if (found == targets.end()) return DRAGDROP_E_NOTREGISTERED;
  IDropTarget* target = found->second;
  // The entry goes before the reference does, because Release may destroy the target and run code
  // that looks at the map.
  targets.erase(found);
  target->Release();
  return S_OK;
}

// Climbs from the window under the point to the nearest one with a target, stopping at the first
// window that is not a child. No reference is added, so a caller that keeps the target across
// callbacks must take its own.
IDropTarget* WinDropTargetAt(POINT screen, HWND* window) {
  if (window != nullptr) *window = 0;
  const auto& targets = Targets();
  for (HWND at = WindowFromPoint(screen); at != 0;
       at = (GetWindowLongPtr(at, GWL_STYLE) & WS_CHILD) ? GetParent(at) : 0) {
    auto found = targets.find(at);
    if (found == targets.end()) continue;
    if (window != nullptr) *window = at;
    return found->second;
  }
  return nullptr;
}

bool WinDragLoopRunning() { return gDragLoopRunning; }

namespace {

std::string& DesktopFolder() {
  static auto* folder = new std::string;
  return *folder;
}

// A name the desktop takes as it stands: one part, no way up or out.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

// The bytes of one file, written beside its place and moved there whole.
HRESULT WriteDesktopFile(const std::string& path, Handle bytes) {
  int32_t size = 0;
  const void* at = TbHandleDerefSized(bytes, &size);
  const std::string temporary = path + ".part";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return E_FAIL;
  // An empty file needs no write, so a null address is accepted when the size is 0.
  const bool written = size == 0 || (at != nullptr && std::fwrite(at, 1, size_t(size), file) == size_t(size));
  // Closing flushes the buffer, so a full disk may show only here. The file is closed before it is
  // moved or removed, whatever the write returned.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || NativeFileReplace(temporary.c_str(), path.c_str()) != noErr) {
    std::remove(temporary.c_str());
    return E_FAIL;
  }
  return S_OK;
}

}  // namespace

void WinSetDesktopDropFolder(const std::string& folder) { DesktopFolder() = folder; }

const std::string& WinDesktopDropFolder() { return DesktopFolder(); }

// Asks for the list of names first and then for each file's contents, with its place in the list
// as lindex. S_FALSE means there was nothing for the desktop to take; other failures are returned
// as errors.
HRESULT WinDropOnDesktop(IDataObject* data) {
  if (data == nullptr || DesktopFolder().empty()) return S_FALSE;
  const FORMATETC asked{uint16_t(CF_FILE_NAMES), 0, 0, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (data->GetData(&asked, &medium) != S_OK) return S_FALSE;
  std::vector<std::string> names;
  const HRESULT read = DropFilesRead(medium.hGlobal, &names);
  ReleaseStgMedium(&medium);
  if (read != S_OK) return read;
  if (names.empty()) return S_FALSE;
  // All names are checked before the first file is written, so one bad name leaves the folder
  // untouched.
  if (!std::all_of(names.begin(), names.end(), IsPlainFileName)) return E_INVALIDARG;
  for (size_t i = 0; i < names.size(); ++i) {
    const FORMATETC contents{uint16_t(CF_FILE_CONTENTS), 0, 0, DVASPECT_CONTENT, int32_t(i), TYMED_HGLOBAL};
    STGMEDIUM bytes{};
    if (data->GetData(&contents, &bytes) != S_OK) return DV_E_FORMATETC;
    const HRESULT written = WriteDesktopFile(DesktopFolder() + "/" + names[i], bytes.hGlobal);
    ReleaseStgMedium(&bytes);
    if (written != S_OK) return written;
  }
  return S_OK;
}

// Each pass asks the source whether to go on, finds the target under the pointer, sends it enter,
// over or leave, reports the effect to the source and waits for input. The result stays
// DRAGDROP_S_CANCEL unless a drop is made.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, uint32_t okEffects, uint32_t* effect) {
  if (data == nullptr || source == nullptr || effect == nullptr) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  if (gDragLoopRunning) return E_UNEXPECTED;
  gDragLoopRunning = true;
  // Both references are held until the loop is over, since callbacks may give up the others.
  data->AddRef();
  source->AddRef();
  WinInputSuppressMessages(true);
  CurrentTarget over;
  // The effect the target last agreed to, limited to okEffects. If it is DROPEFFECT_NONE when the
  // button is released, the target gets DragLeave instead of Drop.
  uint32_t shown = DROPEFFECT_NONE;
  HRESULT result = DRAGDROP_S_CANCEL;
  for (;;) {
    const uint32_t keys = KeyStateNow();
    const HRESULT asked = source->QueryContinueDrag(WinKeyDownNow(VK_ESCAPE), keys);
    const POINT at = WinCursorNow();
    if (asked == DRAGDROP_S_DROP) {
      // The drop goes to the target entered on an earlier pass; the pointer's window is not looked
      // up again at release.
      if (over.target() != nullptr && shown != DROPEFFECT_NONE) {
        uint32_t taken = okEffects;
        if (over.target()->Drop(data, keys, at, &taken) == S_OK) *effect = taken & okEffects;
        result = DRAGDROP_S_DROP;
      } else if (over.target() != nullptr) {
        over.target()->DragLeave();
      } else if (WindowFromPoint(at) == 0 && (okEffects & DROPEFFECT_COPY) != 0 &&
                 WinDropOnDesktop(data) == S_OK) {
        *effect = DROPEFFECT_COPY;
        result = DRAGDROP_S_DROP;
      }
      break;
    }
    if (asked != S_OK) {
      if (over.target() != nullptr) over.target()->DragLeave();
      break;
    }
    HWND window = 0;
    IDropTarget* under = WinDropTargetAt(at, &window);
    // Windows are compared, not targets, so moving between two windows that share a target still
    // sends it DragLeave and DragEnter.
    if (window != over.window()) {
      if (over.target() != nullptr) over.target()->DragLeave();
      over.Set(under, window);
      shown = DROPEFFECT_NONE;
      if (under != nullptr) {
        uint32_t wanted = okEffects;
        if (under->DragEnter(data, keys, at, &wanted) == S_OK) shown = wanted & okEffects;
      }
    } else if (under != nullptr) {
      uint32_t wanted = okEffects;
      shown = under->DragOver(keys, at, &wanted) == S_OK ? wanted & okEffects : DROPEFFECT_NONE;
    }
    source->GiveFeedback(shown);
    // No more input can come, so the drag ends as cancelled and the target is told to leave.
    if (!WinAwaitPointerInput()) {
      if (over.target() != nullptr) over.target()->DragLeave();
      break;
    }
  }
  WinInputSuppressMessages(false);
  source->Release();
  data->Release();
  // Cleared after the releases, so that a drag started from within them is still refused.
  gDragLoopRunning = false;
  return result;
}

// True means that the drop was queued, not that the target took it; DeliverDrop finds that out
// later. The paths are copied, so the caller's list need not outlive the call.
bool WinDropFilesOnTarget(const std::vector<std::string>& paths, POINT screen) {
  if (paths.empty() || WinDropTargetAt(screen, nullptr) == nullptr) return false;
  try {
    WaitingDrops().push_back(DesktopDrop{paths, screen});
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Delivered from the message loop, never from inside the backend's pump:
  // a posted WM_TIMER with its routine, which DispatchMessage calls.
  if (!gDeliveryPosted)
    gDeliveryPosted = PostThreadMessage(GetCurrentThreadId(), WM_TIMER, 0, LPARAM(&DeliverWaitingDrops));
  return true;
}
