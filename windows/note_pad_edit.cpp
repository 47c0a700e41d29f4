// The Note Pad's rich edit. The stream callbacks work on a block position
// kept in the cookie; the block is read through its current address at each
// call, so it may move between calls.
#include "windows/note_pad_edit.h"

#include <algorithm>
#include <cstring>

#include "platform/memory.h"
#include "platform/win/controls/richedit.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"
#include "ui/window_records.h"

namespace {

// The stream callbacks get a single integer cookie, which carries the address of this record.
struct BlockCursor {
  Handle block;
  int32_t offset;
  OSErr status;
};

// The edit calls this until no bytes are moved: a block of 10000 bytes read with a capacity of
// 4096 gives 4096, 4096, 1808 and then 0. An unreadable block gives 0 at once, which ends the
// stream the same way.
uint32_t ReadFromBlock(uintptr_t cookie, uint8_t* buffer, int32_t capacity, int32_t* moved) {
  auto* cursor = reinterpret_cast<BlockCursor*>(cookie);
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(cursor->block, &size));
  *moved = bytes == nullptr ? 0 : std::clamp(size - cursor->offset, 0, capacity);
  if (*moved > 0) std::memcpy(buffer, bytes + cursor->offset, size_t(*moved));
  cursor->offset += *moved;
  return 0;
}

// A nonzero return stops the stream at the first failed append. The status stays in the cursor,
// where StreamRtfOutOfEdit looks for it after the message.
uint32_t AppendToBlock(uintptr_t cookie, uint8_t* buffer, int32_t count, int32_t* moved) {
  auto* cursor = reinterpret_cast<BlockCursor*>(cookie);
  cursor->status = TbHandleAppendBytes(buffer, cursor->block, count);
  *moved = cursor->status == noErr ? count : 0;
  return cursor->status == noErr ? 0 : 1;
}

}  // namespace

void FitNotePadEdit() {
  if (gNotePadEdit == 0 || gNotePadWindow == nullptr || gNotePadWindow->window == 0) return;
  RECT client{};
  GetClientRect(gNotePadWindow->window, &client);
  SetWindowPos(gNotePadEdit, 0, 0, 0, client.right, client.bottom, SWP_NOZORDER);
}

OSErr StreamRtfIntoEdit(Handle block) {
  if (gNotePadEdit == 0 || !TbHandleIsValid(block)) return kErrNilHandle;
  // The cursor may live on the stack because SendMessage returns after the last callback.
  BlockCursor cursor{block, 0, noErr};
  EDITSTREAM stream{reinterpret_cast<uintptr_t>(&cursor), 0, ReadFromBlock};
  SendMessage(gNotePadEdit, EM_STREAMIN, SF_RTF, LPARAM(&stream));
  return noErr;
}

OSErr StreamRtfOutOfEdit(Handle block) {
  if (gNotePadEdit == 0 || !TbHandleIsValid(block)) return kErrNilHandle;
  // The offset plays no part here: text is added at the block's end, behind whatever it already
  // holds.
  BlockCursor cursor{block, 0, noErr};
  EDITSTREAM stream{reinterpret_cast<uintptr_t>(&cursor), 0, AppendToBlock};
  SendMessage(gNotePadEdit, EM_STREAMOUT, SF_RTF, LPARAM(&stream));
  return cursor.status == noErr ? noErr : kErrMemFull;
}
