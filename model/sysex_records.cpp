#include "model/sysex_records.h"

#include <cstring>

#include "model/track_event.h"

namespace {
constexpr char kSysexName[] = "SysEx";
}  // namespace

int32_t SysexRecordSize(int32_t messageBytes) {
  return int32_t(sizeof(SysexMessageHead)) + messageBytes + (messageBytes & 1) + kSysexTailSize;
}

void WriteSysexRecord(uint8_t* at, int32_t tick, const uint8_t* message, int32_t messageBytes) {
  const int32_t total = SysexRecordSize(messageBytes);
  uint8_t* body = at + sizeof(SysexMessageHead);
  std::memmove(body, message, size_t(messageBytes));
  if (messageBytes & 1) body[messageBytes] = 0;
  SysexMessageHead head = {};
  head.time = tick;
  head.status = kEventKindSysex;
  head.totalSize = total;
  head.messageLength = uint32_t(messageBytes);
  head.name[0] = uint8_t(sizeof kSysexName - 1);
  std::memcpy(head.name + 1, kSysexName, sizeof kSysexName - 1);
  std::memcpy(at, &head, sizeof head);
  SysexEventTail tail = {total, 0, kEventSysexMarker, {0, 0}};
  std::memcpy(at + total - kSysexTailSize, &tail, sizeof tail);
}
