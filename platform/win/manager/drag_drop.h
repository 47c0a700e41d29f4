// Drag and drop on the desktop of the window layer. A window that takes
// drops registers a drop target. DoDragDrop runs a drag as a modal loop of
// its own: it follows the held mouse, tells the target under the pointer
// (the window there or its nearest registered parent) what comes and where,
// asks the source after every input whether to go on, and ends with a drop
// or a cancel. Files dropped from other programs reach a registered window
// the same way, as a data object holding the shell's file list; a window
// without a target gets WM_DROPFILES when it accepts files
// (platform/win/backend/backend_drop.h).
//
// There is no system drag manager behind it: data objects, sources and
// targets are the interfaces below, with the methods the program calls.
// Global memory is a relocatable block of platform/memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"
#include "platform/win/backend/clipboard.h"
#include "platform/win/manager/com_objects.h"
#include "platform/win/manager/win_types.h"

// Text is the clipboard's CF_TEXT (platform/win/backend/clipboard.h).
constexpr UINT CF_HDROP = 15;
// Files a source makes only when a drop outside the program asks for them:
// the names in one block laid out as the shell's file list, and, by the
// index of its name, each file's bytes. Numbers of this layer's own, in the
// range of formats a program registers.
constexpr UINT CF_FILE_NAMES = 0xC0F1, CF_FILE_CONTENTS = 0xC0F2;
constexpr uint32_t DVASPECT_CONTENT = 1;
constexpr uint32_t TYMED_NULL = 0, TYMED_HGLOBAL = 1, TYMED_FILE = 2, TYMED_ISTREAM = 4;
constexpr uint32_t DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4;
constexpr HRESULT S_FALSE = 1, DRAGDROP_S_DROP = 0x00040100, DRAGDROP_S_CANCEL = 0x00040101,
                  DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102, DV_E_FORMATETC = HRESULT(0x80040064),
                  OLE_E_ADVISENOTSUPPORTED = HRESULT(0x80040003), DRAGDROP_E_NOTREGISTERED = HRESULT(0x80040100),
                  DRAGDROP_E_ALREADYREGISTERED = HRESULT(0x80040101), DRAGDROP_E_INVALIDHWND = HRESULT(0x80040102);
// MK_ALT of the key state that drags report beside the MK_* mouse flags.
constexpr uint32_t MK_ALT = 0x0020;

constexpr GUID IID_IDataObject{0x0000010E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID IID_IDropSource{0x00000121, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID IID_IDropTarget{0x00000122, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// A format: clipboard format, target device (0: none), aspect, index (-1:
// all) and the storage kinds offered or asked for (TYMED_* bits).
struct FORMATETC {
  uint16_t cfFormat;
  uint16_t padding;
  uint32_t ptd;
  uint32_t dwAspect;
  int32_t lindex;
  uint32_t tymed;
};
static_assert(sizeof(FORMATETC) == 20);

// A stored medium: its kind, the block for TYMED_HGLOBAL and the release
// word (always 0: the taker owns what it is given).
struct STGMEDIUM {
  uint32_t tymed;
  Handle hGlobal;
  uint32_t pUnkForRelease;
};
static_assert(sizeof(STGMEDIUM) == 12);

// The head of the shell's file list: the offset of the names, the drop
// point, whether it lies in the non-client area and whether the names are
// wide. Narrow names follow, each ended by a NUL, the list by one more.
struct DROPFILES {
  uint32_t pFiles;
  POINT pt;
  int32_t fNC;
  int32_t fWide;
};
static_assert(sizeof(DROPFILES) == 20);

class IDataObject : public IUnknown {
 public:
  // A fresh copy of the data in the format (the caller releases it).
  virtual HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT GetDataHere(const FORMATETC* format, STGMEDIUM* medium) = 0;
  // S_OK when GetData would give the format.
  virtual HRESULT QueryGetData(const FORMATETC* format) = 0;
  virtual HRESULT GetCanonicalFormatEtc(const FORMATETC* in, FORMATETC* out) = 0;
  virtual HRESULT SetData(const FORMATETC* format, STGMEDIUM* medium, bool release) = 0;

 protected:
  ~IDataObject() = default;
};

class IDropSource : public IUnknown {
 public:
  // S_OK to go on, DRAGDROP_S_DROP to drop, DRAGDROP_S_CANCEL to cancel.
  virtual HRESULT QueryContinueDrag(bool escapePressed, uint32_t keyState) = 0;
  // DRAGDROP_S_USEDEFAULTCURSORS leaves the pointer to the drag loop.
  virtual HRESULT GiveFeedback(uint32_t effect) = 0;

 protected:
  ~IDropSource() = default;
};

// The methods get the key state (MK_* flags and MK_ALT), the pointer in
// screen coordinates and, in and out, the effect: the effects the source
// allows on the way in, the one the target would take on the way out.
class IDropTarget : public IUnknown {
 public:
  virtual HRESULT DragEnter(IDataObject* data, uint32_t keyState, POINT screen, uint32_t* effect) = 0;
  virtual HRESULT DragOver(uint32_t keyState, POINT screen, uint32_t* effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* data, uint32_t keyState, POINT screen, uint32_t* effect) = 0;

 protected:
  ~IDropTarget() = default;
};

// A data object over arrays of formats and their media, copied in; the
// media stay the caller's, who releases them once the object is done with
// (a drag's end). A format matches a request whose storage kinds overlap its own and whose
// clipboard format and aspect are equal, and whose index is equal when the
// format has one (not -1); GetData gives a fresh copy of a
// matching block, any other storage DV_E_FORMATETC. Counted by AddRef and
// Release, it starts at 1.
class CDataObject final : public Counted<IDataObject> {
 public:
  // Null when there is no memory for it.
  static CDataObject* Create(const FORMATETC* formats, const STGMEDIUM* media, int32_t count);

  HRESULT QueryInterface(const GUID& iid, void** out) override;
  HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT GetDataHere(const FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT QueryGetData(const FORMATETC* format) override;
  HRESULT GetCanonicalFormatEtc(const FORMATETC* in, FORMATETC* out) override;
  HRESULT SetData(const FORMATETC* format, STGMEDIUM* medium, bool release) override;

 private:
  CDataObject() = default;
  ~CDataObject() override = default;
  // The index of the format that matches the request, -1 for none.
  int32_t Find(const FORMATETC* format) const;

  std::vector<FORMATETC> formats_;
  std::vector<STGMEDIUM> media_;
};

// Disposes a medium's block and clears it.
void ReleaseStgMedium(STGMEDIUM* medium);

// Adds a name to a shell file list, making the list (with its header)
// when *list is 0. E_OUTOFMEMORY when the block cannot grow (the list is
// left as it was), E_INVALIDARG for a name with a NUL or an empty name.
HRESULT DropFilesAppend(Handle* list, const std::string& name);
// The names of a shell file list, read within the block: a header that
// does not fit, an offset past the block, wide names or a name without its
// NUL inside the block give E_INVALIDARG and no names.
HRESULT DropFilesRead(Handle list, std::vector<std::string>* names);

// Registers the target for the window (the window layer holds a reference
// until RevokeDragDrop). DRAGDROP_E_INVALIDHWND for no window,
// DRAGDROP_E_ALREADYREGISTERED when the window has one.
HRESULT RegisterDragDrop(HWND window, IDropTarget* target);
// DRAGDROP_E_NOTREGISTERED when the window has none. A window that is
// destroyed loses its target too.
HRESULT RevokeDragDrop(HWND window);
// The registered target that takes a drop at a screen point: the one of the
// window under it or of its nearest parent; null when none.
IDropTarget* WinDropTargetAt(POINT screen, HWND* window);

// The folder that stands for the desktop, where files dropped outside every
// window of the program land; empty (the default) when no desktop takes
// drops, as on a display whose drags cannot leave the program.
void WinSetDesktopDropFolder(const std::string& folder);
const std::string& WinDesktopDropFolder();
// A drop outside the program's windows on that desktop: the data's files
// (CF_FILE_NAMES and CF_FILE_CONTENTS) written into the folder, each under
// the last part of its name, through a temporary file so that a failure
// leaves no half-written file over one of the same name. S_OK when every
// file was written; S_FALSE when the data offers none or no desktop takes
// drops; E_INVALIDARG for a name that is not a plain file name (nothing of
// it written); the error of the first write that failed otherwise.
HRESULT WinDropOnDesktop(IDataObject* data);

// Runs a drag until the source drops or cancels, or no more input can come
// (headless, the script run out: a cancel). A drop outside every window of
// the program goes to the desktop (WinDropOnDesktop) and counts as a copy
// when it wrote files. Returns DRAGDROP_S_DROP or
// DRAGDROP_S_CANCEL, with the effect the target took (DROPEFFECT_NONE on a
// cancel); E_INVALIDARG without data, source or effect.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, uint32_t okEffects, uint32_t* effect);
// True while DoDragDrop runs.
bool WinDragLoopRunning();

// Files dropped from another program at a screen point, handed to the
// registered target there as one drag that enters and drops at once, with
// copy allowed. False when no registered target is there (the caller then
// falls back to WM_DROPFILES) or when the list cannot be made.
bool WinDropFilesOnTarget(const std::vector<std::string>& paths, POINT screen);
