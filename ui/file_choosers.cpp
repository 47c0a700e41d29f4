// A slot holds the spec of what was chosen last (a file or a folder); the
// system chooser starts in the folder holding it. The folder chooser keeps
// the modal flag at 1 while it shows and gives back what it found.
#include "ui/file_choosers.h"

#include <cstring>
#include <new>
#include <string>

#include "core/pascal_strings.h"
#include "core/stored_records.h"
#include "docs/companion_files.h"
#include "docs/file_types.h"
#include "docs/preferences_resources.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/win/choosers/common_dialogs.h"
#include "platform/win/choosers/file_dialog_object.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/gdi/wide_text.h"
#include "platform/win/manager/message.h"
#include "ui/file_dialogs.h"

// A null entry is a slot nothing has been chosen for; SetRememberedFolder allocates it on first
// use.
std::array<std::unique_ptr<FileSpec>, kRememberedFolderCount> gRememberedFolders;

namespace {
constexpr int16_t kNavigationList = 169;
constexpr int16_t kSaveTitleList = 149;
constexpr int16_t kBundleClass = 2, kMidiClass = 3;
constexpr int16_t kVistaVersion = 0x60;
constexpr size_t kPathLimit = MAX_PATH;
// The first byte of a Str255 is its length, which leaves 255 characters for the path.
constexpr size_t kSpecPathLimit = sizeof(Str255) - 1;

// Set once the preset folder has been proposed for the slot; from then on the chooser starts where
// the user last chose.
bool gArpeggiatorPresetsOffered = false;
bool gArtistPresetsOffered = false;

// Returns null for a slot out of range as well as for an empty one, so callers need only the null
// test.
const FileSpec* Remembered(int16_t slot) {
  return slot >= 0 && slot < kRememberedFolderCount ? gRememberedFolders[size_t(slot)].get() : nullptr;
}

// Entry `slot` of the "Navigation" list (slot 0 has none).
void NavigationTitle(int16_t slot, StringPtr title) {
  // The text is appended, so the title must be a valid empty string first. Slot 1 takes index 0 of
  // the list.
  title[0] = 0;
  if (slot > 0) AppendIndexedString(kNavigationList, int16_t(slot - 1), title);
}

// The chooser's start for the open slots that begin in a preset folder.
const FileSpec* PresetStart(const OSType* types, int16_t typeCount, const FileReply* reply, int16_t slot,
                            FileSpec* preset) {
  if (slot == kPresetFolderSlot) {
    // Types other than the arpeggiator's start in the preset folder itself each time, whatever was
    // remembered.
    if (typeCount <= 0 || types[0] != kArpeggiatorPresetFileType) {
      return gPresetFolders.MakePresetFolderSpec(preset, nullptr) == noErr ? preset : nullptr;
    }
    if (gArpeggiatorPresetsOffered) return Remembered(slot);
    // Set before the folder is looked up, so a failed lookup is not tried again; that call returns
    // null and the next uses the remembered slot.
    gArpeggiatorPresetsOffered = true;
    return gPresetFolders.MakePresetFolderSpec(preset, kArpeggiatorPresetFolder) == noErr ? preset : nullptr;
  }
  if (gArtistPresetsOffered) return Remembered(slot);
  gArtistPresetsOffered = true;
  // Here the reply is also an input: a name the caller left in its spec is the first starting
  // point.
  if (reply->spec.name[0] != 0) {
    *preset = reply->spec;
    return preset;
  }
  return gPresetFolders.MakePresetFolderSpec(preset, kGeneratorPresetFolder) == noErr ? preset : nullptr;
}

// The chosen folder's path as a spec, with a trailing '/' when the spec
// has room for it; -2110 for a path no spec holds.
OSErr FolderReply(std::string path, FileReply* reply, int16_t slot) {
  // A path of 254 characters still gets the slash and becomes 255; one of 255 is left without it.
  if (!path.empty() && path.back() != '/' && path.size() < kSpecPathLimit) path += '/';
  if (OSErr status = TbPathToFileSpec(path.c_str(), &reply->spec); status != noErr) return status;
  reply->good = 1;
  SetRememberedFolder(&reply->spec, slot);
  return noErr;
}

// Keeps the low 16 bits of the result, its code field, and moves them into the errno range:
// 0x80070005 gives 505.
OSErr StatusOf(HRESULT result) { return OSErr(kErrnoBase + (result & 0xFFFF)); }

template <typename T>
void Release(T*& object) {
  // Clearing the pointer makes a second call on it do nothing.
  if (object != nullptr) object->Release();
  object = nullptr;
}

// Starts the dialog in the slot's folder, through the desktop's parsing of
// its path; a folder that is gone leaves the dialog where it starts.
void SetStartFolder(IFileOpenDialog* dialog, const FileSpec* start) {
  if (start == nullptr) return;
  IShellFolder* desktop = nullptr;
  if (!SUCCEEDED(SHGetDesktopFolder(&desktop))) return;
  // Room for the name's characters, counted by its length byte, and for the terminator that the
  // length of -1 makes the conversion write.
  std::u16string wide(size_t(start->name[0]) + 1, u'\0');
  MultiByteToWideChar(CP_ACP, 0, SpecPath(start).c_str(), -1, wide.data(), int32_t(wide.size()));
  PIDLIST_ABSOLUTE list = nullptr;
  if (SUCCEEDED(desktop->ParseDisplayName(0, nullptr, wide.c_str(), nullptr, &list, nullptr))) {
    IShellItem* item = nullptr;
    if (SUCCEEDED(SHCreateItemFromIDList(list, IID_IShellItem, reinterpret_cast<void**>(&item)))) {
      dialog->SetFolder(item);
      Release(item);
    }
    // ParseDisplayName allocated the list for the caller, so it is freed here whether or not an
    // item came of it.
    CoTaskMemFree(list);
  }
  Release(desktop);
}

// The file-open dialog object picking folders. A result without a path on
// disk is refused and the dialog shown again.
OSErr ChooseFolderWithDialogObject(const std::string& title, FileReply* reply, int16_t slot) {
  // Each turn makes a new dialog object. Only E_INVALIDARG from the steps after creation goes
  // round again; the other outcomes return.
  for (;;) {
    IFileOpenDialog* dialog = nullptr;
    HRESULT result = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                      reinterpret_cast<void**>(&dialog));
    if (!SUCCEEDED(result)) return StatusOf(result);
    std::u16string wideTitle(title.size() + 1, u'\0');
    MultiByteToWideChar(CP_ACP, 0, title.c_str(), -1, wideTitle.data(), int32_t(wideTitle.size()));
    dialog->SetTitle(wideTitle.c_str());
    uint32_t options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS);
    SetStartFolder(dialog, Remembered(slot));
    result = dialog->Show(gProgram.GetFrameWindow());
    // Cancelling is not an error: the status is noErr and reply->good stays 0, so the caller has
    // to test good to know whether a folder was chosen.
    if (result == kHresultCancelled) {
      Release(dialog);
      return noErr;
    }
    IShellItem* item = nullptr;
    // Each step runs only if the one before succeeded, so result keeps the first failure, and item
    // and path stay null when they were not obtained.
    if (SUCCEEDED(result)) result = dialog->GetResult(&item);
    WCHAR* path = nullptr;
    if (SUCCEEDED(result)) result = item->GetDisplayName(SIGDN_FILESYSPATH, &path);
    // The path is its own allocation and outlives the item; it is freed separately after the
    // conversion.
    Release(item);
    Release(dialog);
    if (result == E_INVALIDARG) {
      MessageBox(0, "Please select a valid folder", gAppName, MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
      continue;
    }
    if (!SUCCEEDED(result)) return StatusOf(result);
    char narrow[kPathLimit] = {};
    // The conversion returns 0 when the path does not fit in the buffer, which is reported as
    // kErrPathTooLong.
    const bool fits = WideCharToMultiByte(CP_ACP, 0, path, -1, narrow, int32_t(sizeof narrow), nullptr, nullptr) > 0;
    CoTaskMemFree(path);
    return fits ? FolderReply(narrow, reply, slot) : kErrPathTooLong;
  }
}

OSErr ChooseFolderWithBrowser(const std::string& title, FileReply* reply, int16_t slot) {
  BROWSEINFO info{};
  char name[kPathLimit] = {};
  info.hwndOwner = gProgram.GetFrameWindow();
  info.pszDisplayName = name;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = BrowseFolderCallback;
  // Windows hands this value back to BrowseFolderCallback as its data argument, which is how the
  // callback knows the slot.
  info.lParam = slot;
  PIDLIST_ABSOLUTE list = SHBrowseForFolder(&info);
  if (list == nullptr) return kErrUnimplemented;
  char path[kPathLimit] = {};
  const OSErr status = SHGetPathFromIDList(list, path) ? FolderReply(path, reply, slot) : kErrPathTooLong;
  CoTaskMemFree(list);
  return status;
}

}  // namespace

// Stores a copy, so the caller's spec may go away afterwards; spec must not be null.
OSErr SetRememberedFolder(const FileSpec* spec, int16_t slot) {
  if (slot < 0 || slot >= kRememberedFolderCount) return kErrParam;
  std::unique_ptr<FileSpec>& place = gRememberedFolders[size_t(slot)];
  // The nothrow form turns a memory shortage into kErrMemFull instead of an exception.
  if (!place) place.reset(new (std::nothrow) FileSpec);
  if (!place) return kErrMemFull;
  *place = *spec;
  return noErr;
}

void ReadRememberedFoldersRecord(const uint8_t* record, int32_t size) {
  constexpr auto kEntry = int32_t(sizeof(FileSpec));
  // A size that is not a whole number of entries drops the entire record and leaves the slots as
  // they were.
  if (size <= 0 || size % kEntry != 0) return;
  const int32_t count = size == kRememberedFoldersSize ? kRememberedFolderCount : size / kEntry;
  // A shorter record fills only the slots it covers, and entries beyond the last slot are ignored.
  for (int32_t slot = 0; slot < count && slot < kRememberedFolderCount; ++slot) {
    FileSpec spec;
    // Copied out first because the record is plain bytes with no promise of alignment for a
    // FileSpec.
    std::memcpy(&spec, record + slot * kEntry, sizeof spec);
    // An empty name is how WriteRememberedFoldersRecord stores an unused slot; it does not
    // overwrite what the slot holds.
    if (spec.name[0] != 0) SetRememberedFolder(&spec, int16_t(slot));
  }
}

// The record must have room for kRememberedFoldersSize bytes. Clearing it first gives unused slots
// an empty name and leaves no stray stack bytes in what is saved.
void WriteRememberedFoldersRecord(uint8_t* record) {
  std::memset(record, 0, kRememberedFoldersSize);
  for (int16_t slot = 0; slot < kRememberedFolderCount; ++slot)
    if (const FileSpec* spec = Remembered(slot)) std::memcpy(record + slot * sizeof(FileSpec), spec, sizeof *spec);
}

void LoadRememberedFolders() {
  if (const Handle record = LoadBmidRecord(kRememberedFoldersId); record != 0) {
    int32_t size = 0;
    if (const void* bytes = TbHandleDerefSized(record, &size)) ReadRememberedFoldersRecord(static_cast<const uint8_t*>(bytes), size);
    TbHandleDispose(record);
  }
}

OSErr SaveRememberedFolders() {
  uint8_t record[kRememberedFoldersSize];
  WriteRememberedFoldersRecord(record);
  // The resource file in use is noted and made current again whatever the save returns, so callers
  // carry on with theirs.
  const ResFileRef current = TbResourceFileCurrent();
  const OSErr status = SaveBmidRecord(kRememberedFoldersId, record, kRememberedFoldersSize, nullptr);
  TbResourceFileUse(current);
  return status;
}

// Picks a title and a starting place by slot, runs the dialog and remembers the choice. A status
// of noErr alone does not mean a file was chosen; reply->good does.
OSErr ChooseFileToOpen(const OSType* types, int16_t typeCount, FileReply* reply, int16_t slot) {
  Str255 title;
  title[0] = 0;
  FileSpec preset{};
  const FileSpec* start = Remembered(slot);
  if (slot == kPresetFolderSlot || slot == kArtistPresetSlot) {
    start = PresetStart(types, typeCount, reply, slot, &preset);
  } else if (slot == kEncoderLibrarySlot) {
    CopyPascalString(PStringLiteral("Find LAME Encoding DLL"), title);
  } else {
    NavigationTitle(slot, title);
  }
  const OSErr status = RunFileDialog(types, typeCount, title, nullptr, reply, start, 0);
  if (reply->good == 0) return status;
  int16_t remember = slot;
  OSType type = 0;
  // The general open slot sorts its choice by what the file is: a MIDI file updates
  // kImportMidiSlot and leaves kOpenFolderSlot unchanged.
  if (slot == kOpenFolderSlot) {
    const int16_t documentClass = ClassifyFile(&reply->spec, &type);
    if (documentClass == kBundleClass) remember = kBundleFolderSlot;
    if (documentClass == kMidiClass) remember = kImportMidiSlot;
  }
  // The result is ignored: failing to remember the place does not fail the opening.
  SetRememberedFolder(&reply->spec, remember);
  return status;
}

OSErr ChooseFileToSave(const OSType* types, int16_t typeCount, int16_t titleIndex, ConstStringPtr defaultName,
                       FileReply* reply, const FileSpec* startSpec, int16_t slot, SaveRoutine save,
                       uint8_t* context) {
  Str255 title;
  title[0] = 0;
  // The sign selects the source of the title: a positive index is a miscellaneous string, -1 is
  // index 0 of the save titles, -3 is index 2, and 0 leaves the title empty.
  if (titleIndex > 0) GetMiscString(titleIndex, title);
  if (titleIndex < 0) AppendIndexedString(kSaveTitleList, int16_t(-titleIndex - 1), title);
  const FileSpec* start = startSpec != nullptr ? startSpec : Remembered(slot);
  const OSErr status = RunFileDialog(types, typeCount, title, defaultName, reply, start, 1);
  // A dialog closed without a choice or an error becomes kErrUserCanceled, so noErr is returned
  // only when the save routine returned it.
  if (reply->good == 0) return status != noErr ? status : kErrUserCanceled;
  // Tells the save routine through the first context byte whether filter 0 was chosen; context
  // must therefore not be null.
  context[0] = reply->filterIndex == 0 ? 1 : 0;
  // Remembered before saving, so the slot moves even when the save routine fails.
  SetRememberedFolder(&reply->spec, slot);
  return save(reply, context);
}

OSErr ChooseFolderDialog(FileReply* reply, int16_t slot) {
  // Cleared here because the choosers below only ever set it, in FolderReply, once the path has
  // become a spec.
  reply->good = 0;
  Str255 title;
  if (slot == kPluginFolderSlot) {
    CopyPascalString(PStringLiteral("Select VST Plug-ins Path"), title);
  } else {
    NavigationTitle(slot, title);
  }
  const int32_t modal = gModalActive;
  gModalActive = 1;
  const OSErr status = gOsVersion >= kVistaVersion ? ChooseFolderWithDialogObject(StringFromPascal(title), reply, slot)
                                                   : ChooseFolderWithBrowser(StringFromPascal(title), reply, slot);
  gModalActive = modal;
  return status;
}

int32_t BrowseFolderCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
  const FileSpec* spec = Remembered(int16_t(data));
  // The selection can be set only once the dialog exists, which this message announces. The 1 says
  // that the last argument is a path string, not an item list.
  if (message == BFFM_INITIALIZED && spec != nullptr)
    SendMessage(dialog, BFFM_SETSELECTION, 1, LPARAM(SpecPath(spec).c_str()));
  return 0;
}
