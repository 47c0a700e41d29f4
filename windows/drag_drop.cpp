// A dropped name is input from anywhere: a pseudo name is taken for the
// program's own data only when it is whole and well formed, every other
// name is a file, and a file list or text is read within its block.
#include "windows/drag_drop.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "windows/jukebox_window.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "docs/file_types.h"
#include "editors/dropped_files.h"
#include "editors/selection_drop.h"
#include "generators/arpeggiator_capture.h"
#include "generators/keyboard_window.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/time.h"
#include "platform/win/manager/activation.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/window_ports.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/toolbox_windows.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "plugins/plugin_service.h"
#include "ui/toolkit/key_map.h"
#include "ui/window_records.h"
#include "windows/keyboard_window.h"
#include "windows/main_windows.h"

// Runs drag and drop in both directions through OLE. For a drag out, RunOleDrag has a flavour
// routine fill a list of format and medium records, turns them into a data object and blocks in
// DoDragDrop. For a drop, the CDropTarget registered for a window decides on entry whether it
// accepts the data, shows feedback while the pointer moves and passes the data to HandleDrop,
// which sorts text, files and pseudo names to the window's kind. Both sides share gDragState: the
// source describes the dragged item there, and the target keeps its insert row and its over-target
// flag.
DragState gDragState;
uint32_t gIdleHoldOffTick = 0;

namespace {

// One flavour of the list: its format and medium, 32 bytes.
struct FlavorRecord {
  FORMATETC format;
  STGMEDIUM medium;
};
// A list is a 32-bit count followed by records at offset 4 + i * 32, so the record size is part of
// the layout. Records are copied out with memcpy rather than read in place.
static_assert(sizeof(FlavorRecord) == 32);

constexpr FORMATETC kFileListFormat{CF_HDROP, 0, 0, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};

// These three types travel as pseudo names inside a file list; AddDragFlavor encodes them and
// DecodePseudoName refuses other codes.
bool IsOwnFlavor(OSType type) { return type == kFlavorEditorSelection || type == kFlavorPlugin || type == kFlavorSection; }

// The four bytes of a code as a 32-bit value in memory order.
void AppendCode(std::string* name, OSType code) {
  for (int shift = 0; shift < 32; shift += 8) name->push_back(char((code >> shift) & 0xFF));
}

OSType CodeAt(const std::string& name, size_t at) {
  OSType code = 0;
  // The cast to an unsigned byte keeps a character above 127 from sign-extending over the other
  // bytes. The caller must make sure that four characters exist at this position.
  for (int i = 0; i < 4; ++i) code |= OSType(uint8_t(name[at + i])) << (8 * i);
  return code;
}

// The list's flavour that holds the file list, -1 for none.
int32_t FileListFlavor(Handle list) {
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(list, &size));
  if (bytes == nullptr || size < 4) return -1;
  uint32_t count = 0;
  std::memcpy(&count, bytes, 4);
  // The count is not taken at its word: a record is read only if it lies wholly inside the block.
  // A 68-byte block yields at most two records, even with a count of 5.
  for (uint32_t i = 0; i < count && 4 + (i + 1) * sizeof(FlavorRecord) <= uint32_t(size); ++i) {
    FlavorRecord record;
    std::memcpy(&record, bytes + 4 + i * sizeof record, sizeof record);
    if (record.format.cfFormat == CF_HDROP) return int32_t(i);
  }
  return -1;
}

// One more record in a flavour list, owning the block; the block is let go
// when the list cannot take it.
OSErr AppendFlavorRecord(Handle list, const FORMATETC& format, Handle block) {
  // With no release object in the medium, ReleaseStgMedium frees the block itself; RunOleDrag
  // relies on this when it lets go of the media.
  const FlavorRecord record{format, STGMEDIUM{TYMED_HGLOBAL, block, 0}};
  if (TbHandleAppendBytes(&record, list, sizeof record) != noErr) {
    TbHandleDispose(block);
    return kErrMemFull;
  }
  // The address is taken after the append because growing a block may move it. The count rises
  // last, so a failed append leaves it matching the records present.
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(list));
  uint32_t count = 0;
  std::memcpy(&count, bytes, 4);
  ++count;
  std::memcpy(bytes, &count, 4);
  return noErr;
}

// Fits AddDragFlavor to the flavour routine's signature; RunOleDrag uses it when the caller passes
// no routine of its own.
OSErr DefaultFlavor(Handle list, OSType type, const void* data, int32_t size, const RECT*, uint8_t) {
  return AddDragFlavor(list, type, data, size);
}

// The drop source of the program's drags: Escape cancels, letting the left
// button go drops.
class CDropSource final : public Counted<IDropSource> {
 public:
  HRESULT QueryInterface(const GUID& iid, void** out) override { return Answer(iid, IID_IDropSource, out); }
  HRESULT QueryContinueDrag(bool escapePressed, uint32_t keyState) override {
    // Escape is tested first, so it cancels even when the button is released at the same moment.
    if (escapePressed) return DRAGDROP_S_CANCEL;
    if (!(keyState & MK_LBUTTON)) return DRAGDROP_S_DROP;
    return S_OK;
  }
  HRESULT GiveFeedback(uint32_t) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
  ~CDropSource() = default;
};

// Which of text, a file list and the private format the data offers first;
// 0 for none.
UINT FirstOfferedFormat(IDataObject* data) {
  // The order matters when several formats are offered: text is reported before a file list, and
  // the private format only when neither is there.
  for (UINT format : {CF_TEXT, CF_HDROP, kPrivateDragFormat}) {
    const FORMATETC asked{uint16_t(format), 0, 0, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    if (data->QueryGetData(&asked) == S_OK) return format;
  }
  return 0;
}

// Format 0 is refused for every kind first, since the graphic editor's case would otherwise accept
// data with no known format.
bool Accepts(int16_t kind, UINT format) {
  if (format == 0) return false;
  switch (kind) {
    case kKindEffects:
    case kKindJukebox:
    case kKindArpeggiatorOptions:
    case kKindKeyboard: return format == CF_HDROP;
    case kKindGraphicEditor: return true;
    default: return format == CF_TEXT || format == CF_HDROP;
  }
}

// The modifier word of a drop's key state, as an event's would be: the
// drag's own loop fills no event record, so the word left from the press
// that began the drag would otherwise stand for the keys at the drop.
uint16_t ModifiersOfDropKeys(uint32_t keyState) {
  // Control stands for the command modifier and the right button for the control modifier, so
  // Control with Alt held gives kModifierCommand | kModifierOption.
  uint16_t modifiers = 0;
  if ((keyState & MK_CONTROL) != 0) modifiers |= kModifierCommand;
  if ((keyState & MK_SHIFT) != 0) modifiers |= kModifierShift;
  if ((keyState & MK_ALT) != 0) modifiers |= kModifierOption;
  if ((keyState & MK_RBUTTON) != 0) modifiers |= kModifierControl;
  return modifiers;
}

// What the target window shows of the place a drop would land.
void UpdateDropFeedback(int16_t kind, POINT client) {
  if (kind == kKindMixer) ShowMixerDropFeedback();
  if (kind == kKindGraphicEditor) {
    // Point takes the vertical coordinate first, the reverse of POINT, hence y before x.
    const Point where{int16_t(client.y), int16_t(client.x)};
    DragOverEditor(gDragState.flavorType == kFlavorSection, where);
  }
  if (kind == kKindEffects && gDragState.flavorType == kFlavorPlugin) {
    const int16_t index = GetPluginInsertIndex(client.y);
    // Stored one higher than the index so that 0 can mean no row. HandleOwnData subtracts 1 again:
    // index 3 is kept as 4 and read back as 3, and a cleared row reads as -1.
    gDragState.targetRow = int16_t(index + 1);
  }
}

// Judges the data once, in DragEnter, and keeps the answer in accepted_, because OLE passes no
// data object to DragOver. Between entry and the end of the drag the target sees either DragLeave
// or Drop, so both clear the over-target flag.
class CDropTarget final : public Counted<IDropTarget> {
 public:
  CDropTarget(HWND window, int16_t kind) : window_(window), kind_(kind) {}

  HRESULT QueryInterface(const GUID& iid, void** out) override { return Answer(iid, IID_IDropTarget, out); }

  HRESULT DragEnter(IDataObject* data, uint32_t keyState, POINT screen, uint32_t* effect) override {
    if (effect == nullptr) return E_INVALIDARG;
    accepted_ = data != nullptr && Accepts(kind_, FirstOfferedFormat(data));
    if (!accepted_) {
      *effect = DROPEFFECT_NONE;
      // A refusal is still a successful call; it is the effect of none that tells the source
      // nothing can be dropped here.
      return S_OK;
    }
    *effect = ChooseDropEffect(keyState, *effect);
    gDragState.feedback |= kDropFeedbackOverTarget;
    SetFocus(window_);
    UpdateDropFeedback(kind_, Client(screen));
    // The jukebox is given the screen point, while UpdateDropFeedback works with the window's
    // client coordinates.
    if (kind_ == kKindJukebox) TrackJukeboxDrop(screen);
    return S_OK;
  }

  HRESULT DragOver(uint32_t keyState, POINT screen, uint32_t* effect) override {
    if (effect == nullptr) return E_INVALIDARG;
    if (!accepted_) {
      *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    *effect = ChooseDropEffect(keyState, *effect);
    UpdateDropFeedback(kind_, Client(screen));
    if (kind_ == kKindJukebox) TrackJukeboxDrop(screen);
    // The windows that show the drop place come forward to show it.
    const bool comesForward = kind_ == kKindGraphicEditor || kind_ == kKindJukebox || kind_ == kKindTracks;
    // A child window is compared with its parent's other children, a top-level window with all
    // top-level windows. DragOver is called repeatedly, so the window is raised only when it is
    // not in front already.
    const HWND siblings = (GetWindowLongPtr(window_, GWL_STYLE) & WS_CHILD) ? GetParent(window_) : 0;
    if (comesForward && GetTopWindow(siblings) != window_) {
      BringWindowToTop(window_);
      UpdateWindow(window_);
    }
    return S_OK;
  }

  HRESULT DragLeave() override {
    if (kind_ == kKindJukebox) SetJukeboxInsertMark(-2);
    // Clears the insert row, so that a later drop cannot take over a position left from this
    // window.
    gDragState.targetRow = 0;
    gDragState.feedback &= uint8_t(~kDropFeedbackOverTarget);
    gDragState.lastLeaveTick = TbTicks();
    gIdleHoldOffTick = gDragState.lastLeaveTick;
    return S_OK;
  }

  HRESULT Drop(IDataObject* data, uint32_t keyState, POINT screen, uint32_t* effect) override {
    if (effect == nullptr) return E_INVALIDARG;
    // Takes the insert row from the final pointer position before HandleDrop reads it.
    if (accepted_) UpdateDropFeedback(kind_, Client(screen));
    // The image and the flag are cleared before acceptance is checked, so a refused drop leaves
    // neither behind.
    EndDragImage();
    gDragState.feedback &= uint8_t(~kDropFeedbackOverTarget);
    if (!accepted_ || data == nullptr) {
      *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    // Alt let go before the drop moves a dropped selection; held, copies.
    const uint16_t keptModifiers = gKeyModifiers;
    // The global holds the drop's keys only while HandleDrop runs and then gets its former value
    // back, so later code sees the word it had before.
    gKeyModifiers = ModifiersOfDropKeys(keyState);
    HandleDrop(window_, kind_, data);
    gKeyModifiers = keptModifiers;
    *effect = ChooseDropEffect(keyState, *effect);
    return S_OK;
  }

 private:
  ~CDropTarget() = default;
  POINT Client(POINT screen) const {
    ScreenToClient(window_, &screen);
    return screen;
  }

  HWND window_;
  bool accepted_ = false;
  int16_t kind_;
};

// The data of one format as a fresh block; 0 when the data does not give it.
Handle TakeFormat(IDataObject* data, UINT format) {
  const FORMATETC asked{uint16_t(format), 0, 0, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (data->GetData(&asked, &medium) != S_OK) return 0;
  // The block now belongs to the caller, which disposes of it after use as HandleDrop does; a
  // medium of another kind is released here.
  if (medium.tymed == TYMED_HGLOBAL) return medium.hGlobal;
  ReleaseStgMedium(&medium);
  return 0;
}

void HandleDroppedText(HWND window, Handle block) {
  int32_t size = 0;
  const auto* text = static_cast<const char*>(TbHandleDerefSized(block, &size));
  if (text == nullptr || size <= 0) return;
  // The text becomes the window's title or content. It ends at the first zero byte or at the end
  // of the block, so text without a terminator is not read past its block.
  SetWindowText(window, std::string(text, strnlen(text, size_t(size))).c_str());
}

// A pseudo name goes to the window it is meant for.
void HandleOwnData(int16_t kind, OSType type, const std::vector<uint8_t>& bytes) {
  // A plug-in is handed on for any window kind, together with the insert index, or -1 if no row
  // was marked. The other two types do nothing in windows that have no use for them.
  if (type == kFlavorPlugin) {
    DropPluginData(kind, int16_t(gDragState.targetRow - 1), bytes.data(), int32_t(bytes.size()));
  } else if (type == kFlavorSection) {
    // Only the graphic editor takes a section, as a subsection of a track.
    if (kind == kKindGraphicEditor) DropSectionData(bytes.data(), int32_t(bytes.size()));
  } else if (type == kFlavorEditorSelection) {
    if (kind == kKindGraphicEditor)
      DropEditorSelection();
    else if ((kind == kKindArpeggiatorOptions || kind == kKindKeyboard) && CaptureSelectionIntoArp(1) == noErr)
      RefreshArpeggiatorPanel();
  }
}

void HandleDroppedFiles(int16_t kind, Handle block) {
  std::vector<std::string> names;
  if (DropFilesRead(block, &names) != S_OK) return;
  int32_t queued = 0;
  for (const std::string& name : names) {
    OSType type = 0;
    std::vector<uint8_t> bytes;
    // Decoding is tried first because pseudo names and real paths arrive in the same list; a name
    // that fails any of its checks is treated as a path.
    if (DecodePseudoName(name, &type, &bytes)) {
      HandleOwnData(kind, type, bytes);
      continue;
    }
    FileSpec spec;
    if (TbPathToFileSpec(name.c_str(), &spec) != noErr) continue;
    if (kind == kKindGraphicEditor || kind == kKindTracks || kind == kKindFrame) {
      // Counts only the files the queue accepted, so that no open command is posted when there is
      // nothing to open.
      if (QueueDroppedFile(kind, int16_t(gDragState.targetRow - 1), &spec) == noErr) ++queued;
    } else if (kind == kKindJukebox) {
      FinderInfo info;
      AddDroppedJukeboxFile(&spec, GetExtensionType(&spec, &info), gDragState.sourceKind == kKindJukebox);
    } else if (kind == kKindArpeggiatorOptions || kind == kKindKeyboard) {
      // A MIDI file's notes become the pattern; a file that is none, or a
      // damaged one, is named in the message and changes nothing.
      const OSErr captured = CaptureMidiFileIntoArp(&spec);
      if (captured == noErr) {
        RefreshArpeggiatorPanel();
      } else {
        ReportFileError(&spec, captured);
      }
    }
  }
  // Done once after the loop rather than for each added file.
  if (kind == kKindJukebox) RefreshJukeboxWindow();
  if (queued == 0) return;
  // The files are opened from the frame's command, outside the drop.
  const HWND frame = gProgram.GetFrameWindow();
  BringWindowToTop(frame);
  PostMessage(frame, WM_COMMAND, kCommandOpenQueuedDocuments, 0);
}

}  // namespace

OSErr MakePseudoName(OSType type, const uint8_t* data, int32_t size, std::string* name) {
  if (name == nullptr || size < 0 || (size > 0 && data == nullptr)) return kErrParam;
  // Eight characters of codes plus two per byte must stay below the limit. The sum is made in 64
  // bits because doubling a large size would overflow 32.
  if (8 + 2 * int64_t(size) >= kDropNameLimit) return kErrParam;
  std::string made;
  AppendCode(&made, kPseudoNameCreator);
  AppendCode(&made, type);
  for (int32_t i = 0; i < size; ++i) {
    // Each byte becomes two characters, the low half first and the high half as a signed number
    // from -8 to 7. 0xA5 gives '5' and then '*', as its high half is -6 and '0' - 6 is '*'.
    made.push_back(char((data[i] & 15) + '0'));
    made.push_back(char((int8_t(data[i]) >> 4) + '0'));
  }
  *name = made;
  return noErr;
}

bool DecodePseudoName(const std::string& name, OSType* type, std::vector<uint8_t>* data) {
  // The shortest valid name is ten characters: two codes and one byte. An odd length means that
  // half a byte is missing.
  if (name.size() < 10 || name.size() >= size_t(kDropNameLimit) || name.size() % 2 != 0) return false;
  if (CodeAt(name, 0) != kPseudoNameCreator) return false;
  const OSType found = CodeAt(name, 4);
  if (!IsOwnFlavor(found)) return false;
  std::vector<uint8_t> bytes;
  for (size_t at = 8; at < name.size(); at += 2) {
    const int low = name[at] - '0', high = name[at + 1] - '0';
    if (low < 0 || low > 15 || high < -8 || high > 7) return false;
    // Masking with 15 turns the signed high half back into four bits: '5' and '*' give 5 and -6,
    // -6 & 15 is 10, and the byte is 0xA5 again.
    bytes.push_back(uint8_t(low | ((high & 15) << 4)));
  }
  // The outputs are written only after the whole name has passed, so a refused name leaves them as
  // they were. Either pointer may be null.
  if (type != nullptr) *type = found;
  if (data != nullptr) data->swap(bytes);
  return true;
}

OSErr AddDragFlavor(Handle list, OSType type, const void* data, int32_t size) {
  std::string name;
  if (type == kFlavorFile) {
    if (data == nullptr || size < int32_t(sizeof(FileSpec))) return kErrParam;
    char path[1024];
    if (TbFileSpecToPath(static_cast<const FileSpec*>(data), path, sizeof path, 0) != noErr) return kErrParam;
    name = path;
    if (int32_t(name.size()) >= kDropNameLimit) return kErrParam;
  } else if (IsOwnFlavor(type)) {
    const OSErr made = MakePseudoName(type, static_cast<const uint8_t*>(data), size, &name);
    if (made != noErr) return made;
  } else {
    return kErrUnimplemented;
  }
  // Files and pseudo names share a single CF_HDROP record: the first name creates it, and later
  // calls find it here and add no second one.
  const int32_t index = FileListFlavor(list);
  if (index >= 0) {
    FlavorRecord record;
    std::memcpy(&record, static_cast<const uint8_t*>(TbHandleDeref(list)) + 4 + index * sizeof record, sizeof record);
    Handle files = record.medium.hGlobal;
    const HRESULT added = DropFilesAppend(&files, name);
    return added == S_OK ? noErr : added == E_OUTOFMEMORY ? kErrMemFull : kErrParam;
  }
  Handle files = 0;
  const HRESULT made = DropFilesAppend(&files, name);
  if (made != S_OK) return made == E_OUTOFMEMORY ? kErrMemFull : kErrParam;
  return AppendFlavorRecord(list, kFileListFormat, files);
}

OSErr RunOleDrag(DragFlavorProc addFlavor, HIMAGELIST image, OSType type, const void* data, int32_t size,
                 int16_t sourceKind) {
  gDragState.imageList = image;
  gDragState.flavorType = type;
  gDragState.data = data;
  gDragState.dataSize = size;
  gDragState.sourceKind = sourceKind;
  gDragState.targetRow = 0;
  OSErr status = kErrMemFull;
  // Four zero bytes are an empty list, that is, a count of 0 with no records after it.
  const Handle list = TbHandleNewZeroed(4);
  if (list != 0) {
    const uint8_t ownFlavor = type != kFlavorFile && type != kFlavorEditorSelection ? 1 : 0;
    status = (addFlavor != nullptr ? addFlavor : DefaultFlavor)(list, type, data, size, nullptr, ownFlavor);
    int32_t bytes = 0;
    auto* records = static_cast<uint8_t*>(TbHandleDerefSized(list, &bytes));
    uint32_t count = 0;
    std::memcpy(&count, records, 4);
    // Limits the count to the records that the block can hold: 68 bytes give (68 - 4) / 32 = 2.
    count = std::min<uint32_t>(count, uint32_t(bytes - 4) / sizeof(FlavorRecord));
    std::vector<FORMATETC> formats(count);
    std::vector<STGMEDIUM> media(count);
    // The media are gathered even when the flavour routine failed, so that the blocks it had
    // already added are released below.
    for (uint32_t i = 0; i < count; ++i) {
      FlavorRecord record;
      std::memcpy(&record, records + 4 + i * sizeof record, sizeof record);
      formats[i] = record.format;
      media[i] = record.medium;
    }
    if (status == noErr) {
      CDataObject* object = CDataObject::Create(formats.data(), media.data(), int32_t(count));
      auto* source = new (std::nothrow) CDropSource;
      if (object != nullptr && source != nullptr) {
        uint32_t effect = DROPEFFECT_NONE;
        // Blocks until the drop or the cancel. Copy is the only effect allowed, so
        // ChooseDropEffect answers copy here whichever keys are held. The outcome is not part of
        // the status returned.
        DoDragDrop(object, source, DROPEFFECT_COPY, &effect);
      }
      if (source != nullptr) source->Release();
      if (object != nullptr) object->Release();
    }
    for (STGMEDIUM& medium : media) ReleaseStgMedium(&medium);
    TbHandleDispose(list);
  }
  gDragState.flavorType = 0;
  gDragState.data = nullptr;
  gDragState.dataSize = 0;
  gDragState.sourceKind = 0;
  EndDragImage();
  if (gDragState.imageList != 0) ImageList_Destroy(gDragState.imageList);
  gDragState.imageList = 0;
  return status;
}

namespace {

// The editor's own item, then the selection's files for a drop outside the
// program: their names as one list and each file's bytes by its index.
OSErr EditorSelectionFlavors(Handle list, OSType type, const void* data, int32_t size, const RECT*, uint8_t) {
  if (const OSErr status = AddDragFlavor(list, type, data, size); status != noErr) return status;
  const std::vector<SelectionFile> files = SelectionExportFiles();
  // Without files to export, the editor's own item is enough for a drag inside the program.
  if (files.empty()) return noErr;
  Handle names = 0;
  for (const SelectionFile& file : files) {
    if (const HRESULT added = DropFilesAppend(&names, file.name); added != S_OK) {
      TbHandleDispose(names);
      return added == E_OUTOFMEMORY ? kErrMemFull : kErrParam;
    }
  }
  // From here the list owns the names block; AppendFlavorRecord disposes of it on failure, so it
  // must not be disposed of again.
  if (const OSErr status = AppendFlavorRecord(
          list, FORMATETC{uint16_t(CF_FILE_NAMES), 0, 0, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, names);
      status != noErr)
    return status;
  for (size_t i = 0; i < files.size(); ++i) {
    Handle bytes = 0;
    if (TbHandleFromBytes(files[i].bytes.data(), &bytes, int32_t(files[i].bytes.size())) != noErr) return kErrMemFull;
    // The index in the format tells the files' contents apart and follows the order of the names:
    // index 0 belongs to the first name.
    const FORMATETC format{uint16_t(CF_FILE_CONTENTS), 0, 0, DVASPECT_CONTENT, int32_t(i), TYMED_HGLOBAL};
    if (const OSErr status = AppendFlavorRecord(list, format, bytes); status != noErr) return status;
  }
  return noErr;
}

}  // namespace

void RunEditorSelectionDrag(const Rect* area) {
  // What a drop on the editor needs the editor keeps while the drag runs;
  // the name carries one byte because a pseudo name holds data.
  static const uint8_t kSelectionMark = 1;
  RunOleDrag(EditorSelectionFlavors, CreateDragImage(area), kFlavorEditorSelection, &kSelectionMark, 1,
             kKindGraphicEditor);
}

HIMAGELIST CreateDragImage(const Rect* area) {
  TbPort* port = TbPortCurrentGet();
  if (area == nullptr || port == nullptr) return 0;
  const int32_t width = area->right - area->left, height = area->bottom - area->top;
  if (width <= 0 || height <= 0) return 0;
  const HDC portDc = TbPortDcGetOrCreate(port);
  if (portDc == 0) return 0;
  const HDC copyDc = CreateCompatibleDC(portDc);
  const HBITMAP picture = CreateCompatibleBitmap(portDc, width, height);
  HIMAGELIST list = 0;
  if (copyDc != 0 && picture != 0) {
    const HGDIOBJ before = SelectObject(copyDc, picture);
    BitBlt(copyDc, 0, 0, width, height, portDc, area->left, area->top, SRCCOPY);
    // The bitmap is taken out of the device context first, because an image list cannot add one
    // that is still selected.
    SelectObject(copyDc, before);
    list = ImageList_Create(width, height, ILC_COLOR32, 1, 0);
    if (list != 0 && ImageList_Add(list, picture, 0) < 0) {
      ImageList_Destroy(list);
      list = 0;
    }
  }
  // The image list holds its own copy of the picture, so the bitmap can go whether or not the add
  // succeeded.
  if (picture != 0) DeleteObject(picture);
  if (copyDc != 0) DeleteDC(copyDc);
  POINT pointer{};
  GetCursorPos(&pointer);
  ScreenToClient(TbHwndFromPort(port), &pointer);
  // The pointer's offset within the dragged area: a pointer at (130, 45) over an area starting at
  // (100, 40) gives (30, 5).
  gDragState.hotSpot = POINT{pointer.x - area->left, pointer.y - area->top};
  return list;
}

void EndDragImage() {
  // Drop and RunOleDrag both call this for a drag inside the program; the flag makes the second
  // call do nothing.
  if (!gDragState.imageDragging) return;
  gDragState.imageDragging = false;
  ReleaseCapture();
}

// Control prefers copy and falls back to move; without it move comes before copy. With both
// allowed, Control gives copy and no key gives move; with neither allowed the answer is none.
uint32_t ChooseDropEffect(uint32_t keyState, uint32_t allowed) {
  if (keyState & MK_CONTROL) {
    if (allowed & DROPEFFECT_COPY) return DROPEFFECT_COPY;
    return (allowed & DROPEFFECT_MOVE) ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
  }
  if ((keyState & MK_SHIFT) && (allowed & DROPEFFECT_MOVE)) return DROPEFFECT_MOVE;
  if (allowed & DROPEFFECT_MOVE) return DROPEFFECT_MOVE;
  return (allowed & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

void* RegisterDropTarget(HWND window) {
  auto* target = new (std::nothrow) CDropTarget(window, GetWindowKindProp(window));
  if (target == nullptr) return nullptr;
  if (RegisterDragDrop(window, target) != S_OK) {
    target->Release();
    return nullptr;
  }
  // Converted to the interface pointer before it becomes void*, because RevokeDropTarget casts it
  // back to exactly that type. The caller keeps the pointer and the reference until then.
  return static_cast<IDropTarget*>(target);
}

void RevokeDropTarget(HWND window, void* target) {
  if (target == nullptr) return;
  // OLE lets go of the target first; then the reference kept since registration is released.
  RevokeDragDrop(window);
  static_cast<IDropTarget*>(target)->Release();
}

bool IsDragOverProgram() { return (gDragState.feedback & kDropFeedbackOverTarget) != 0; }

void HandleDrop(HWND window, int16_t kind, IDataObject* data) {
  if (data == nullptr) return;
  // Text and files are taken independently, so data that offers both has both handled, the text
  // first.
  if (Handle text = TakeFormat(data, CF_TEXT)) {
    HandleDroppedText(window, text);
    TbHandleDispose(text);
  }
  if (Handle files = TakeFormat(data, CF_HDROP)) {
    HandleDroppedFiles(kind, files);
    TbHandleDispose(files);
  }
}
