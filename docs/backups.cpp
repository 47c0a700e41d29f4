// Backups rotate within one folder. The previous document gets its backup
// name as a second name before the new one is renamed over the target, so
// the target's name is never missing: a rename away from it followed by a
// crash would leave the document under a name nothing looks for.
#include "docs/backups.h"

#include <cstring>

#include "core/pascal_strings.h"
#include "docs/companion_files.h"
#include "docs/file_layer.h"
#include "platform/files.h"

namespace {

constexpr auto kBackupSuffix = PStringLiteral("bu.ksd");
constexpr auto kLastSaveName = PStringLiteral("LastSave.ksd");
constexpr size_t kMaxFileName = 255;  // bytes of one path component

SaveStepHook gSaveStepHook = nullptr;

void Reach(SaveStep step) {
  if (gSaveStepHook != nullptr) gSaveStepHook(step);
}

size_t NameStart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

std::string BackupPathFor(const FileSpec* target) {
  std::string base = SpecPath(target).substr(0, size_t(FindExtensionDot(target->name)));
  size_t nameStart = NameStart(base);
  size_t room = kMaxFileName - kBackupSuffix[0];
  if (base.size() - nameStart > room) {
    size_t cut = nameStart + room;
    // Never cut a UTF-8 character in two.
    while (cut > nameStart && (uint8_t(base[cut]) & 0xC0) == 0x80) --cut;
    base.resize(cut);
  }
  return base + std::string(reinterpret_cast<const char*>(kBackupSuffix + 1), kBackupSuffix[0]);
}

std::string LastSavePathFor(const FileSpec* target) {
  std::string path = SpecPath(target);
  gPascalScratch[0] = 0;
  TruncateNameTo31(CStringToPascal(gAppName));
  TruncateNameTo31(kLastSaveName);
  return path.substr(0, NameStart(path)) +
         std::string(reinterpret_cast<const char*>(gPascalScratch + 1), gPascalScratch[0]);
}

void SetSaveStepHook(SaveStepHook hook) { gSaveStepHook = hook; }

OSErr ReplaceTargetKeepingBackup(const char* written, const FileSpec* target, bool keepBackup, bool* backupMade) {
  *backupMade = false;
  Reach(SaveStep::FreshFileComplete);
  std::string targetPath = SpecPath(target);
  std::string backup = BackupPathFor(target);
  if (keepBackup) {
    // A backup still in the way is one a failed save left behind: the target
    // now holds the newer version, so the stale copy gives way.
    OSErr status = NativeFileDelete(backup.c_str());
    if (status != noErr && status != kErrFileNotFound) return status;
    if (status = NativeFileLinkOrCopy(targetPath.c_str(), backup.c_str()); status != noErr) return status;
    Reach(SaveStep::BackupMade);
  }
  if (OSErr status = NativeFileReplace(written, targetPath.c_str()); status != noErr) {
    // The backup is the target's own content: nothing is lost with it.
    if (keepBackup) NativeFileDelete(backup.c_str());
    return status;
  }
  *backupMade = keepBackup;
  Reach(SaveStep::TargetReplaced);
  return noErr;
}

OSErr KeepBackupAsLastSave(const FileSpec* target) {
  std::string backup = BackupPathFor(target);
  std::string lastSave = LastSavePathFor(target);
  // A document saved under the last-save name itself keeps its backup
  // instead: the copy would replace the document just written.
  if (lastSave == SpecPath(target)) return noErr;
  return NativeFileReplace(backup.c_str(), lastSave.c_str());
}
