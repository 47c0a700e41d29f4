// The background check of the audio file table: another program may change
// a file the song plays while Kestel is not in front.
#include <cstdint>
#include <vector>

#include "audiofiles/audio_file_entries.h"
#include "core/alias_records.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "docs/file_layer.h"
#include "model/audio_records.h"

namespace {

// One size per table entry (0 for an entry without an open file), present
// from deactivation to the next activation, or longer after a warning.
std::vector<uint64_t> gSizeSnapshot;
bool gHaveSnapshot = false;

bool IsWatched(const AudioFileEntry& entry) { return entry.alias != 0 && entry.file != kNoNativeFile; }

// 0, 113 for a file of another size, or the error that stopped the check.
OSErr CompareSizes() {
  for (int32_t index = 0; index < gAudioFileCount; ++index) {
    const AudioFileEntry* entry = AudioFileEntryAt(index);
    if (entry == nullptr) break;
    if (!IsWatched(*entry) || (entry->flags & kEntryNoAliasMatch)) continue;
    FileSpec spec = {};
    bool changed = false;
    // Only a resolution that reports a change is looked into; the
    // program's own alias records never report one.
    if (ResolveAliasToSpec(entry->alias, &spec, &changed) != noErr || !changed) continue;
    NativeFile file = kNoNativeFile;
    if (OSErr status = OpenFileSpec(&spec, kOpenRead, &file); status != noErr) return status;
    uint64_t size = 0;
    const OSErr status = GetFileSize64(file, &size);
    CloseFile(file);
    if (status != noErr) return status;
    if (size != gSizeSnapshot[size_t(index)]) return kMsgAudioFileChanged;
  }
  return noErr;
}

}  // namespace

void RememberAudioFileSizes() {
  if (gHaveSnapshot || gAudioFileCount == 0 || (gAppStateBits & kAppStateOpeningDocument)) return;
  gSizeSnapshot.assign(size_t(gAudioFileCount), 0);
  gHaveSnapshot = true;
  for (int32_t index = 0; index < gAudioFileCount; ++index) {
    const AudioFileEntry* entry = AudioFileEntryAt(index);
    if (entry == nullptr) break;
    if (!IsWatched(*entry)) continue;
    if (GetFileSize64(entry->file, &gSizeSnapshot[size_t(index)]) != noErr) {
      gSizeSnapshot.clear();
      gHaveSnapshot = false;
      return;
    }
  }
}

void CheckAudioFileSizes() {
  if (!gHaveSnapshot) return;
  OSErr status = noErr;
  if (gSizeSnapshot.size() == size_t(gAudioFileCount)) status = CompareSizes();
  if (status == noErr) {
    gSizeSnapshot.clear();
    gHaveSnapshot = false;
    return;
  }
  // The snapshot is held aside while the alert shows, so that an
  // activation the alert itself causes does not check again.
  gHaveSnapshot = false;
  ReportError(status);
  gHaveSnapshot = true;
}
