// STAND-IN(editors): until drops onto the editors place files where they
// land, the files waiting are opened as documents, wherever they were
// dropped.
#include "editors/dropped_files.h"

#include <new>
#include <vector>

#include "core/ui_hooks.h"

namespace {

std::vector<FileSpec>& PendingDrops() {
  static std::vector<FileSpec> drops;
  return drops;
}

}  // namespace

OSErr QueueDroppedFile(int16_t, int16_t, const FileSpec* file) {
  if (file == nullptr) return kErrParam;
  try {
    PendingDrops().push_back(*file);
  } catch (const std::bad_alloc&) {
    return kErrMemFull;
  }
  return noErr;
}

void OpenQueuedDocuments() {
  // Opening may queue further files (a drop while a dialog runs): take the
  // list first so that those wait for the next round.
  std::vector<FileSpec> drops;
  drops.swap(PendingDrops());
  for (const FileSpec& spec : drops) gProgram.OpenOrDeferFile(&spec, 1, 0);
}
