// The remote-control lists in files: preset and preferences files, and the
// song document's block.
#include "windows/remote_control_storage.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"

#include "docs/preferences_resources.h"
#include "midi/input/remote_control_entry.h"
#include "midi/input/remote_control_list_file.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resource_fork_io.h"
#include "platform/status.h"
#include "ui/alerts.h"
#include "ui/file_choosers.h"

// Moves remote-control lists between memory and preset files, the preferences file and the song's
// block. Reading parses everything into a temporary vector before InstallRemoteList is called, so
// data that does not parse leaves the list alone. Writing works from a copy of the list.
// gRemotePresetName changes after a preset is loaded or saved successfully, and supplies the name
// proposed at the next save.
std::string gRemotePresetName;

namespace {

// No remote-control file comes near this: a larger one is not read.
constexpr uint64_t kRemoteFileLimit = uint64_t(1) << 24;

// Hands the status back so that a caller can report and return in one statement.
OSErr Refuse(const std::string& path, OSErr status, const std::string& why) {
  ShowErrorString("The remote control file \"" + path + "\" cannot be read: " + why + ".");
  return status;
}

// A preset file's extension, which also says its type.
constexpr char kRemotePresetExtension[] = ".rc";

bool IsPresetFileName(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  // The lambda takes an unsigned char because std::tolower is not defined for the negative values
  // a plain char can have. With the case folded, "Lead.RC" counts as a preset just like "Lead.rc".
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension == kRemotePresetExtension;
}

// The save chooser's routine: the list's number is its context.
OSErr SaveChosenRemotePreset(FileReply* reply, uint8_t* context) {
  char path[kMaxNativePath] = {};
  if (const OSErr status = TbFileSpecToPath(&reply->spec, path, int32_t(sizeof path), 0); status != noErr)
    return status;
  // WriteRemoteControlFile shows no message itself, so this caller does. On failure the shown
  // preset name stays as it was.
  if (const OSErr status = WriteRemoteControlFile(int32_t(*context), path); status != noErr) {
    ShowErrorString(std::string("The remote control preset \"") + path + "\" cannot be written.");
    return status;
  }
  gRemotePresetName = std::filesystem::path(path).filename().string().substr(0, kRemotePresetNameLimit);
  return noErr;
}

}  // namespace

OSErr ReadRemoteControlFile(int32_t list, const std::string& path, bool keepName, bool append) {
  std::error_code error;
  // The error_code form reports a missing file as a value instead of throwing.
  const uint64_t size = std::filesystem::file_size(path, error);
  if (error) return Refuse(path, kErrFileNotFound, error.message());
  // Tested before the buffer is allocated, so an oversized file costs no memory. A file of exactly
  // 16777216 bytes still passes.
  if (size > kRemoteFileLimit) return Refuse(path, kErrRecordBadSize, "it is larger than any remote control file");
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  std::ifstream file(path, std::ios::binary);
  // This also catches a file that did not open, because reading from a failed stream fails, and
  // one that became shorter after its size was taken.
  if (!file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) return Refuse(path, kErrIo, "reading failed");
  std::vector<uint8_t> entries;
  std::string why;
  if (const OSErr status = ParseRemoteListFile(bytes.data(), bytes.size(), &entries, &why); status != noErr)
    return Refuse(path, status, why);
  if (const OSErr status = InstallRemoteList(list, entries, append); status != noErr) {
    ShowErrorAlert(status);
    return status;
  }
  // Set last, so a failed load keeps the old name. The extension counts towards the 32 characters.
  if (!keepName) gRemotePresetName = std::filesystem::path(path).filename().string().substr(0, kRemotePresetNameLimit);
  return noErr;
}

OSErr WriteRemoteControlFile(int32_t list, const std::string& path) {
  const std::vector<uint8_t> entries = CopyRemoteList(list);
  return ResourceForkWriteAtomic(path, RemoteListFileBytes(entries.data(), int32_t(entries.size())), false);
}

std::string RemotePreferencesPath() {
  char folder[kMaxNativePath];
  if (SettingsFolderPath(folder, sizeof folder) != noErr) return std::string();
  return std::string(folder) + "/" + kRemotePreferencesName;
}

void RemoteControlPreferences(int16_t read) { LoadRemotePreferences(read != 0); }

void LoadRemotePreferences(bool read) {
  const std::string path = RemotePreferencesPath();
  if (path.empty()) return;
  if (read) {
    std::error_code error;
    // keepName is true so that the preferences file's name is not shown as a preset; append is
    // false so that its entries replace the list. The status is dropped because
    // ReadRemoteControlFile has already shown a failure.
    if (std::filesystem::exists(path, error)) ReadRemoteControlFile(kRemoteListGlobal, path, true, false);
    return;
  }
  // Another instance that owns the preferences keeps them: this one only
  // read them.
  if (!OwnsPreferences()) return;
  if (const OSErr status = WriteRemoteControlFile(kRemoteListGlobal, path); status != noErr)
    ShowErrorString("The remote control preferences \"" + path + "\" cannot be written.");
}

std::string RemotePresetFolderPath() {
  FileSpec folder{};
  if (gPresetFolders.MakePresetFolderSpec(&folder, PStringLiteral(kRemotePresetFolderName)) != noErr) return "";
  char path[kMaxNativePath] = {};
  if (TbFileSpecToPath(&folder, path, int32_t(sizeof path), 0) != noErr) return "";
  std::string text = path;
  if (!text.empty() && text.back() != '/') text += '/';
  return text;
}

std::vector<RemotePresetFile> RemotePresetFiles() {
  std::vector<RemotePresetFile> files;
  const std::string folder = RemotePresetFolderPath();
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) return files;
  // If the folder cannot be opened, the iterator starts at its end and the result is empty.
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    if (!item.is_regular_file(error) || !IsPresetFileName(item.path())) continue;
    files.push_back({item.path().stem().string(), item.path().string()});
  }
  // Names compare byte by byte, so capitals come before small letters: "Zoom" precedes "alto".
  std::sort(files.begin(), files.end(),
            [](const RemotePresetFile& a, const RemotePresetFile& b) { return a.name < b.name; });
  return files;
}

OSErr SaveRemotePresetAs(int32_t list) {
  // The check also ensures that the list number fits the single context byte it is passed in.
  if (list < 0 || list >= kRemoteListCount) return kErrParam;
  static const OSType kTypes[] = {kRemotePresetFileType};
  FileSpec start{};
  const bool hasFolder =
      gPresetFolders.MakePresetFolderSpec(&start, PStringLiteral(kRemotePresetFolderName)) == noErr;
  Str255 proposed;
  // The extension is removed and added again so that it does not double: "Lead.rc" is proposed as
  // "Lead.rc", and with no name yet the proposal is "Remote Control.rc".
  const std::string shown = std::filesystem::path(gRemotePresetName).stem().string();
  PascalFromString((shown.empty() ? std::string("Remote Control") : shown) + kRemotePresetExtension, proposed);
  FileReply reply{};
  uint8_t context = uint8_t(list);
  return gUserInterface.ChooseFileToSave(kTypes, 1, 0, proposed, &reply, hasFolder ? &start : nullptr,
                                         kPresetFolderSlot, SaveChosenRemotePreset, &context);
}

// On entry *out must be 0 or a handle that may be disposed of here. An empty list leaves it at 0,
// which ReadDocumentRemoteList takes as an empty list.
OSErr WriteDocumentRemoteList(Handle* out) {
  const std::vector<uint8_t> entries = CopyRemoteList(kRemoteListDocument);
  if (*out != 0) {
    TbHandleDispose(*out);
    *out = 0;
  }
  if (entries.empty()) return noErr;
  const std::vector<uint8_t> block = DocumentRemoteBlock(entries.data(), int32_t(entries.size()));
  return TbHandleFromBytes(block.data(), out, int32_t(block.size()));
}

// Takes the block over on success alone: it is then disposed of and set to 0. On an error return
// the handle is still the caller's to dispose of.
OSErr ReadDocumentRemoteList(Handle* block, uint16_t version) {
  std::vector<uint8_t> entries;
  if (*block != 0) {
    int32_t size = 0;
    const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(*block, &size));
    if (bytes == nullptr) return kErrNilHandle;
    if (const OSErr status = ParseDocumentRemoteBlock(bytes, size_t(size), version, &entries); status != noErr)
      return status;
  }
  // With no block, `entries` is still empty here, so the previous document's list is replaced by
  // nothing.
  if (const OSErr status = InstallRemoteList(kRemoteListDocument, entries, false); status != noErr) return status;
  if (*block != 0) {
    TbHandleDispose(*block);
    *block = 0;
  }
  return noErr;
}
