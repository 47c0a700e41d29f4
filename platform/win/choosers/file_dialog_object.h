// The file-open dialog object in its folder-picking form, and the shell
// items and desktop-folder parsing its callers use to hand it a start
// folder and take its result. Objects are made by CoCreateInstance from
// their published class and interface ids; the interfaces are C++ classes
// with the methods the callers call, counted by AddRef and Release.
// Results are HRESULTs with their published values; strings are wide.
#pragma once
#include <cstdint>

#include "platform/win/choosers/common_dialogs.h"
#include "platform/win/gdi/wide_text.h"
#include "platform/win/manager/com_objects.h"

constexpr GUID CLSID_FileOpenDialog{0xDC1C5A9C, 0xE88A, 0x4DDE, {0xA5, 0xA1, 0x60, 0xF8, 0x2A, 0x20, 0xAE, 0xF7}};
constexpr GUID IID_IFileOpenDialog{0xD57C7288, 0xD4AD, 0x4768, {0xBE, 0x02, 0x9D, 0x96, 0x95, 0x32, 0xD9, 0x60}};
constexpr GUID IID_IShellItem{0x43826D1E, 0xE718, 0x42EE, {0xBC, 0x55, 0xA1, 0xE2, 0x61, 0xC3, 0x7B, 0xFE}};
constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;

constexpr uint32_t FOS_PICKFOLDERS = 0x20, FOS_FORCEFILESYSTEM = 0x40;
constexpr uint32_t SIGDN_FILESYSPATH = 0x80058000;

class IShellItem : public IUnknown {
 public:
  // SIGDN_FILESYSPATH: the path, in a block the caller frees with
  // CoTaskMemFree; other forms give E_INVALIDARG.
  virtual HRESULT GetDisplayName(uint32_t form, WCHAR** name) = 0;

 protected:
  ~IShellItem() = default;
};

// Only the folder-picking form is offered: Show without FOS_PICKFOLDERS
// gives E_NOTIMPL. Show runs the folder chooser (or asks the chooser hook)
// starting in the folder set; cancel gives kHresultCancelled. GetResult
// gives E_UNEXPECTED until a folder was chosen.
class IFileOpenDialog : public IUnknown {
 public:
  virtual HRESULT Show(HWND owner) = 0;
  virtual HRESULT SetOptions(uint32_t options) = 0;
  virtual HRESULT GetOptions(uint32_t* options) = 0;
  virtual HRESULT SetFolder(IShellItem* folder) = 0;
  virtual HRESULT SetTitle(const WCHAR* title) = 0;
  virtual HRESULT GetResult(IShellItem** item) = 0;

 protected:
  ~IFileOpenDialog() = default;
};

class IShellFolder : public IUnknown {
 public:
  // The item list of a path that exists (kHresultFileNotFound otherwise);
  // eaten and attributes, when given, are set to the characters taken and 0.
  virtual HRESULT ParseDisplayName(HWND owner, void* bindContext, const WCHAR* name, uint32_t* eaten,
                                   PIDLIST_ABSOLUTE* list, uint32_t* attributes) = 0;

 protected:
  ~IShellFolder() = default;
};

// CLSID_FileOpenDialog with IID_IFileOpenDialog (or IID_IUnknown) in
// process; any other class gives REGDB_E_CLASSNOTREG.
HRESULT CoCreateInstance(const GUID& classId, IUnknown* outer, uint32_t context, const GUID& iid, void** out);
HRESULT SHGetDesktopFolder(IShellFolder** out);
// A shell item of the path an item list holds (IID_IShellItem).
HRESULT SHCreateItemFromIDList(const ITEMIDLIST* list, const GUID& iid, void** out);
