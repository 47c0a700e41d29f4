// The mutex is asked for once per process and kept: whoever got it first
// writes, and an instance that started second stays a reader until it ends,
// even after the first one quit, so two instances never both believe they
// own the files.
#include "docs/preferences_resources.h"

#include <cstring>
#include <string>

#include "core/stored_records.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "docs/companion_files.h"
#include "docs/file_stream.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/threads.h"

ResFileRef gProgramResFile = -1;

namespace {

// A refusal is as lasting as a grant: both stop AskForMutexOnce from asking again, and only
// ClosePreferencesResources returns to kNotAsked.
enum class MutexState { kNotAsked, kOwned, kRefused };
MutexState gMutexState = MutexState::kNotAsked;
NamedMutex* gPrefsMutex = nullptr;

void AskForMutexOnce() {
  if (gMutexState != MutexState::kNotAsked) return;
  // The claim guards the preferences of one settings folder: instances
  // that keep their settings apart (another $KESTEL_HOME) never refuse each
  // other.
  const std::string name = std::string("Global\\") + gAppName + "PRFMTX";
  char folder[kMaxNativePath];
  if (SettingsFolderPath(folder, sizeof folder) == noErr) gPrefsMutex = NamedMutexCreateIn(folder, name.c_str());
  // A wait of 0 returns at once, so a second instance does not hang here; a missing folder path or
  // a mutex that could not be made counts as refused too.
  if (gPrefsMutex != nullptr && NamedMutexWait(gPrefsMutex, 0) == WaitResult::Signaled) {
    gMutexState = MutexState::kOwned;
    return;
  }
  if (gPrefsMutex != nullptr) NamedMutexClose(gPrefsMutex);
  gPrefsMutex = nullptr;
  gMutexState = MutexState::kRefused;
}

// Runs `body` with the preferences resource part current (opened when
// needed), then puts the previous current file back.
template <typename Body>
void WithPreferencesCurrent(Body body) {
  // The body is skipped when the part could not be opened, so callers set their result beforehand
  // to what a skipped body should mean.
  const ResFileRef previous = TbResourceFileCurrent();
  UsePreferencesFile(kResPermReadWrite);
  if (gPrefsResFile != -1 && TbResourceFileCurrent() == gPrefsResFile) body();
  if (previous != -1) TbResourceFileUse(previous);
}

}  // namespace

bool OwnsPreferences() { return gMutexState == MutexState::kOwned; }

OSErr OpenPreferencesResourceFile(const FileSpec* spec, int8_t permission, ResFileRef* out) {
  AskForMutexOnce();
  // The caller's permission gives way here, so a reader may ask for read-write and still gets the
  // part read-only.
  if (!OwnsPreferences()) permission = kResPermRead;
  *out = TbResourceFileOpen(spec, permission);
  if (*out != -1) return noErr;
  // Only the writer may create the part; a reader without one has nothing
  // to read.
  if (!OwnsPreferences()) return TbResourceLastError();
  if (OpenOrCreatePreferencesFile(spec) == noErr) {
    CloseFile(gCurrentFile);
    gCurrentFile = kNoNativeFile;
  }
  TbResourceFileCreate(spec, kKestelCreator, kPreferencesFileType);
  *out = TbResourceFileOpen(spec, kResPermReadWrite);
  return *out == -1 ? TbResourceLastError() : noErr;
}

void UsePreferencesFile(int8_t permission) {
  // Runs at most twice: a failed read-write open is reported and lowers the permission, and a
  // failed read-only one returns before the current file changes. Once gPrefsResFile is set the
  // loop is skipped, so a later call's permission has no effect.
  while (gPrefsResFile == -1) {
    ResFileRef opened = -1;
    const OSErr status = OpenPreferencesResourceFile(GetPreferencesFileSpec(), permission, &opened);
    if (status == noErr) {
      gPrefsResFile = opened;
      break;
    }
    if (permission == kResPermRead) return;
    ReportError(status);
    permission = kResPermRead;
  }
  TbResourceFileUse(gPrefsResFile);
}

void UsePreferencesFileReadWrite() { UsePreferencesFile(kResPermReadWrite); }

void UseAppResourceFile(ResFileRef file) {
  if (file != -1 && file != gPrefsResFile && file != gProgramResFile) TbResourceFileClose(file);
  if (gProgramResFile != -1) TbResourceFileUse(gProgramResFile);
}

void ClosePreferencesResources() {
  // The file is closed before the mutex is given up, so that another instance cannot become the
  // writer while this one still has the part open.
  if (gPrefsResFile != -1) TbResourceFileClose(gPrefsResFile);
  gPrefsResFile = -1;
  if (gPrefsMutex != nullptr) NamedMutexClose(gPrefsMutex);
  gPrefsMutex = nullptr;
  gMutexState = MutexState::kNotAsked;
}

OSErr SavePrefsRecord(ResType type, int16_t id, const void* record, int32_t size, ConstStringPtr name, bool flush) {
  // Ownership is unknown until the first open, so a save that comes first opens the part to settle
  // it; otherwise the check below would refuse the rightful writer.
  if (gMutexState == MutexState::kNotAsked) UsePreferencesFile(kResPermReadWrite);
  if (!OwnsPreferences()) return kErrPermission;
  // Stays the result when the lambda does not run, which is how ReportPrefsRecordWrite knows that
  // the open has already shown the failure.
  OSErr status = kErrResFileNotFound;
  WithPreferencesCurrent([&] {
    Handle copy = 0;
    status = TbHandleFromBytes(record, &copy, size);
    if (status != noErr) return;
    status = SaveResourceRecord(copy, type, id, name, true);
    TbHandleDispose(copy);
  });
  if (status == noErr && flush) status = FlushPreferencesResources();
  return status;
}

OSErr ReportPrefsRecordWrite(OSErr status) {
  if (status != noErr && status != kErrResFileNotFound) ReportFileError(GetPreferencesFileSpec(), status);
  return status;
}

void RemoveBmidRecord(int16_t id, bool flush) {
  // Unlike SavePrefsRecord this does not ask for the mutex, so before the first open of the part
  // nothing is removed.
  if (!OwnsPreferences()) return;
  bool removed = false;
  WithPreferencesCurrent([&] {
    Handle old = RemoveResourceIfPresent(kBmidType, id, nullptr, true);
    if (old == 0) return;
    TbHandleDispose(old);
    removed = true;
  });
  if (removed && flush) FlushPreferencesResources();
}

OSErr FlushPreferencesResources() {
  if (!OwnsPreferences() || gPrefsResFile == -1) return kErrPermission;
  TbResourceFileUpdate(gPrefsResFile);
  return TbResourceLastError();
}

Handle LoadPrefsRecord(ResType type, int16_t id) {
  Handle copy = 0;
  WithPreferencesCurrent([&] {
    Handle resource = TbResourceGetInCurrent(type, id);
    if (resource == 0) return;
    // The bytes are copied because the resource itself is released below; a failed copy looks the
    // same to the caller as a missing record, 0.
    if (TbHandleFromBytes(TbHandleDeref(resource), &copy, TbHandleSize(resource)) != noErr) copy = 0;
    TbResourceRelease(resource);
  });
  return copy;
}

Handle GetBmidResource(int16_t id) {
  const Handle record = TbResourceGet(kBmidType, id);
  if (record == 0) return 0;
  // Detaching separates the block from its resource file, so closing that file later leaves the
  // caller's handle valid; purging is switched off first so that the bytes cannot be discarded.
  TbHandlePurgeOff(record);
  TbResourceDetach(record);
  return record;
}

bool LoadPrefsRecordOfSize(ResType type, int16_t id, void* into, int32_t size, bool* present) {
  const Handle record = LoadPrefsRecord(type, id);
  // Set before the size check: a 12-byte record asked for as 16 gives false with *present true and
  // leaves `into` untouched.
  if (present != nullptr) *present = record != 0;
  if (record == 0) return false;
  const bool fits = TbHandleSize(record) == size;
  if (fits) std::memcpy(into, TbHandleDeref(record), size_t(size));
  TbHandleDispose(record);
  return fits;
}
