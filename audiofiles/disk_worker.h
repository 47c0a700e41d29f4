// What the record side asks of the engine's disk worker, which writes the
// record buffers while a take runs. The engine fills the record at start-up.
#pragma once

struct DiskWorkerHooks {
  // True while the disk worker still has commands queued.
  bool (*DiskRingBusy)();
};
// Until the engine is wired no disk worker exists, so nothing is queued.
extern DiskWorkerHooks gDiskWorkerHooks;
