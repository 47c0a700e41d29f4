// The floor is checked in 64-bit arithmetic on the platform's figure, so
// neither a large free figure nor a large request can wrap around.
#include "core/memory_helpers.h"

#include "core/user_feedback.h"
#include "platform/memory.h"

OSErr gAllocStatus = noErr;
int16_t gMemoryErrorPending = 0;

int64_t GetFreeMemory() {
  int64_t free = TbMemoryFreeBytes();
  return free < 0 ? 0 : free;
}

namespace {
// With 40,000 bytes free, a request for 7,232 would leave exactly 32,768 and is refused, while
// 7,231 goes on to the allocator. Both outcomes overwrite gAllocStatus.
Handle NewBlockAboveFloor(int32_t size, Handle (*allocate)(int32_t)) {
  if (GetFreeMemory() - size <= kFreeMemoryFloor) {
    gAllocStatus = kErrMemFull;
    return 0;
  }
  Handle block = allocate(size);
  gAllocStatus = TbMemoryLastError();
  return block;
}
}  // namespace

Handle NewHandleChecked(int32_t size) { return NewBlockAboveFloor(size, TbHandleNewZeroed); }

Handle NewHandleCheckedUncleared(int32_t size) { return NewBlockAboveFloor(size, TbHandleNew); }

OSErr SetHandleSizeChecked(Handle block, int32_t size) {
  int32_t oldSize = TbHandleSize(block);
  // Only the growth counts against the floor: 10,000 to 12,000 bytes needs 2,000 more. Shrinking
  // skips the test, so memory can be given back even when little is left.
  if (size > oldSize && GetFreeMemory() + oldSize - size <= kFreeMemoryFloor) return kErrMemFull;
  TbHandleResize(block, size);
  return TbMemoryLastError();
}

OSErr CloneHandleChecked(Handle block, Handle* out) {
  *out = 0;
  if (GetFreeMemory() - TbHandleSize(block) <= kFreeMemoryFloor) return kErrMemFull;
  OSErr status = TbHandleDuplicate(block, out);
  if (status != noErr) *out = 0;
  return status;
}

OSErr DisposeHandleAndClear(Handle* variable) {
  if (*variable == 0) return noErr;
  OSErr status = TbHandleDispose(*variable);
  *variable = 0;
  // The variable is cleared even when the disposal reports an error, so a second call through it
  // does nothing.
  return status;
}

// h is the function's own copy, so the caller's field keeps the old handle until the returned 0 is
// stored there. The disposal's status is dropped.
Handle Disposed(Handle h) {
  DisposeHandleAndClear(&h);
  return h;
}

Handle ReportMemoryError() {
  gAllocStatus = TbMemoryErrorValue();
  ReportError(gAllocStatus);
  return 0;
}

// The flag is raised before the report, so code run by the report already sees it. The fatal
// reports leave it alone.
void ReportOutOfMemory(OSErr code) {
  gMemoryErrorPending = 1;
  gUserFeedback.Report(ErrorReport{code, nullptr, nullptr, ReportKind::kOutOfMemory});
}

void ReportFatalMemoryError(OSErr code) {
  gUserFeedback.Report(ErrorReport{code, nullptr, nullptr, ReportKind::kFatalOutOfMemory});
}

void ReportFatalMemoryError() { ReportFatalMemoryError(TbMemoryErrorValue()); }
