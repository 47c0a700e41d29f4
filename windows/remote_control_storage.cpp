// The remote-control lists in files: preset and preferences files, and the
// song document's block.
#include "windows/remote_control_storage.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "docs/preferences_resources.h"
#include "midi/input/remote_control_entry.h"
#include "midi/input/remote_control_list_file.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resource_fork_io.h"
#include "platform/status.h"
#include "ui/alerts.h"

std::string gRemotePresetName;

namespace {

// No remote-control file comes near this: a larger one is not read.
constexpr uint64_t kRemoteFileLimit = uint64_t(1) << 24;

OSErr Refuse(const std::string& path, OSErr status, const std::string& why) {
  ShowErrorString("The remote control file \"" + path + "\" cannot be read: " + why + ".");
  return status;
}

}  // namespace

OSErr ReadRemoteControlFile(int32_t list, const std::string& path, bool keepName, bool append) {
  std::error_code error;
  const uint64_t size = std::filesystem::file_size(path, error);
  if (error) return Refuse(path, kErrFileNotFound, error.message());
  if (size > kRemoteFileLimit) return Refuse(path, kErrRecordBadSize, "it is larger than any remote control file");
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  std::ifstream file(path, std::ios::binary);
  if (!file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) return Refuse(path, kErrIo, "reading failed");
  std::vector<uint8_t> entries;
  std::string why;
  if (const OSErr status = ParseRemoteListFile(bytes.data(), bytes.size(), &entries, &why); status != noErr)
    return Refuse(path, status, why);
  if (const OSErr status = InstallRemoteList(list, entries, append); status != noErr) {
    ShowErrorAlert(status);
    return status;
  }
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

void RemoteControlPreferences(int16_t read) {
  const std::string path = RemotePreferencesPath();
  if (path.empty()) return;
  if (read != 0) {
    std::error_code error;
    if (std::filesystem::exists(path, error)) ReadRemoteControlFile(kRemoteListGlobal, path, true, false);
    return;
  }
  // Another instance that owns the preferences keeps them: this one only
  // read them.
  if (!OwnsPreferences()) return;
  if (const OSErr status = WriteRemoteControlFile(kRemoteListGlobal, path); status != noErr)
    ShowErrorString("The remote control preferences \"" + path + "\" cannot be written.");
}

OSErr BuildDocumentRemoteList(Handle* out) {
  const std::vector<uint8_t> entries = CopyRemoteList(kRemoteListDocument);
  if (*out != 0) {
    TbHandleDispose(*out);
    *out = 0;
  }
  if (entries.empty()) return noErr;
  const std::vector<uint8_t> block = DocumentRemoteBlock(entries.data(), int32_t(entries.size()));
  return TbHandleFromBytes(block.data(), out, int32_t(block.size()));
}

OSErr TakeDocumentRemoteList(Handle* block, uint16_t version) {
  std::vector<uint8_t> entries;
  if (*block != 0) {
    int32_t size = 0;
    const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(*block, &size));
    if (bytes == nullptr) return kErrNilHandle;
    if (const OSErr status = ParseDocumentRemoteBlock(bytes, size_t(size), version, &entries); status != noErr)
      return status;
  }
  if (const OSErr status = InstallRemoteList(kRemoteListDocument, entries, false); status != noErr) return status;
  if (*block != 0) {
    TbHandleDispose(*block);
    *block = 0;
  }
  return noErr;
}
