// The file-open dialog object, shell items and the desktop folder: small
// counted objects over the folder chooser and item lists of ours.
#include "platform/win/choosers/file_dialog_object.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "platform/win/choosers/chooser_internal.h"

namespace {

// Asks for the size first, then converts. The length -1 makes the size count the terminator, so
// "ab" gives 3 and the resize trims it to 2. Null text and a failed conversion both end as an
// empty string.
std::string Narrow(const WCHAR* text) {
  if (text == nullptr) return "";
  const int32_t size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(size_t(size > 0 ? size : 1), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, -1, &narrow[0], size, nullptr, nullptr);
  narrow.resize(std::strlen(narrow.c_str()));
  return narrow;
}

class ShellItem final : public Counted<IShellItem> {
 public:
  explicit ShellItem(std::string path) : path_(std::move(path)) {}
  const std::string& Path() const { return path_; }
  HRESULT QueryInterface(const GUID& iid, void** out) override { return Answer(iid, IID_IShellItem, out); }
  HRESULT GetDisplayName(uint32_t form, WCHAR** name) override {
    if (name == nullptr) return E_POINTER;
    *name = nullptr;
    if (form != SIGDN_FILESYSPATH) return E_INVALIDARG;
    // The count includes the terminator, so the block needs no extra room and the second call ends
    // the text itself.
    const int32_t size = MultiByteToWideChar(CP_UTF8, 0, path_.c_str(), -1, nullptr, 0);
    auto* wide = static_cast<WCHAR*>(CoTaskMemAlloc(size_t(size) * sizeof(WCHAR)));
    if (wide == nullptr) return E_OUTOFMEMORY;
    MultiByteToWideChar(CP_UTF8, 0, path_.c_str(), -1, wide, size);
    *name = wide;
    return S_OK;
  }

 private:
  std::string path_;
};

class FileOpenDialog final : public Counted<IFileOpenDialog> {
 public:
  HRESULT QueryInterface(const GUID& iid, void** out) override { return Answer(iid, IID_IFileOpenDialog, out); }
  // The flags are kept whole, but only FOS_PICKFOLDERS changes what Show does; the others just
  // travel to the hook in the request.
  HRESULT SetOptions(uint32_t options) override {
    options_ = options;
    return S_OK;
  }
  HRESULT GetOptions(uint32_t* options) override {
    if (options == nullptr) return E_POINTER;
    *options = options_;
    return S_OK;
  }
  // Copies the path out, so the dialog does not depend on the item afterwards. Null clears the
  // folder. Whether the folder exists is tested only in Show.
  HRESULT SetFolder(IShellItem* folder) override {
    // Only our own items are handed in: the class is not published.
    folder_ = folder != nullptr ? static_cast<ShellItem*>(folder)->Path() : "";
    return S_OK;
  }
  HRESULT SetTitle(const WCHAR* title) override {
    title_ = Narrow(title);
    return S_OK;
  }
  // Builds a new item on each call, from the path the last successful Show stored.
  HRESULT GetResult(IShellItem** item) override {
    if (item == nullptr) return E_POINTER;
    *item = nullptr;
    if (result_.empty()) return E_UNEXPECTED;
    *item = new (std::nothrow) ShellItem(result_);
    return *item != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT Show(HWND owner) override {
    if (!(options_ & FOS_PICKFOLDERS)) return E_NOTIMPL;
    WinSetChooserError(0);
    // Cleared before any cancel can return, so that GetResult after a cancelled second Show fails
    // instead of giving the earlier folder. A Show refused with E_NOTIMPL returns above this and
    // keeps the old result.
    result_.clear();
    // The folder may never have been set, or may be gone since SetFolder, so it is tested now and
    // the current folder stands in.
    const std::string start = NormalFolder(IsFolder(folder_) ? folder_ : CurrentFolder());
    ChooserRequest request;
    request.kind = ChooserKind::kFolder;
    request.title = title_;
    request.initialFolder = start;
    request.flags = options_;
    ChooserAnswer answer;
    std::string chosen;
    // A true return means the hook has answered, which includes answering with a cancel; the
    // dialog runs only when it has not.
    if (WinAnswerChooser(request, &answer)) {
      if (!answer.chosen || answer.path.empty()) return kHresultCancelled;
      // Resolved against the same start folder that the request showed to the hook.
      chosen = NormalFolder(ResolveTyped(start, answer.path));
    } else if (!WinRunFolderDialog(owner, title_, start, nullptr, 0, &chosen)) {
      return kHresultCancelled;
    }
    result_ = chosen;
    return S_OK;
  }

 private:
  uint32_t options_ = 0;
  std::string folder_, title_, result_;
};

class DesktopFolder final : public Counted<IShellFolder> {
 public:
  HRESULT QueryInterface(const GUID& iid, void** out) override { return Answer(iid, IID_IUnknown, out); }
  HRESULT ParseDisplayName(HWND, void*, const WCHAR* name, uint32_t* eaten, PIDLIST_ABSOLUTE* list,
                           uint32_t* attributes) override {
    if (list == nullptr) return E_POINTER;
    *list = nullptr;
    if (name == nullptr) return E_INVALIDARG;
    const std::string path = Narrow(name);
    // Tested here because WinItemListFromPath only packs the text and never looks at the disk.
    if (!PathExists(path)) return kHresultFileNotFound;
    *list = WinItemListFromPath(path);
    if (*list == nullptr) return E_OUTOFMEMORY;
    // Counts the wide characters of the name as given, not the bytes of the UTF-8 copy: "é" counts
    // as 1 although it takes 2 bytes in path.
    if (eaten != nullptr) *eaten = uint32_t(std::char_traits<WCHAR>::length(name));
    if (attributes != nullptr) *attributes = 0;
    return S_OK;
  }
};

}  // namespace

HRESULT CoCreateInstance(const GUID& classId, IUnknown*, uint32_t, const GUID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (!(classId == CLSID_FileOpenDialog)) return REGDB_E_CLASSNOTREG;
  auto* dialog = new (std::nothrow) FileOpenDialog;
  if (dialog == nullptr) return E_OUTOFMEMORY;
  const HRESULT result = dialog->QueryInterface(iid, out);
  // Gives up the reference held since creation. On success the caller's own reference from
  // QueryInterface remains; if the id was refused, this is what frees the dialog.
  dialog->Release();
  return result;
}

// Makes a new object for each call and hands over its creation reference, which the caller must
// release.
HRESULT SHGetDesktopFolder(IShellFolder** out) {
  if (out == nullptr) return E_POINTER;
  *out = new (std::nothrow) DesktopFolder;
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT SHCreateItemFromIDList(const ITEMIDLIST* list, const GUID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Only this id is taken, because out receives an IShellItem pointer whatever the caller asked
  // for.
  if (!(iid == IID_IShellItem)) return E_NOINTERFACE;
  char path[MAX_PATH];
  if (!SHGetPathFromIDList(list, path)) return E_INVALIDARG;
  *out = static_cast<IShellItem*>(new (std::nothrow) ShellItem(path));
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}
