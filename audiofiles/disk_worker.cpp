/*
 * Gives the hook table a default reporting no queued commands.
 */
#include "audiofiles/disk_worker.h"

namespace {
bool NoDiskWorker() { return false; }
}  // namespace

DiskWorkerHooks gDiskWorkerHooks = {NoDiskWorker};
