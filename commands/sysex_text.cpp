// The text is parsed whole before the event is touched, so a rejected text
// leaves the event exactly as it was.
#include "commands/sysex_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory_helpers.h"
#include "core/user_feedback.h"
#include "midi/input/remote_control_entry.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/midi_bytes.h"
#include "model/sysex_records.h"
#include "model/track_event.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "ui/toolkit/app_messages.h"

Handle gSysExText = 0;
SysExPlaceholders gSysExPlaceholders;

namespace {

constexpr int32_t kCharsPerByte = 3;
constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The byte at position i is a placeholder: its letters, upper or lower case.
bool IsPlaceholder(const char* text, int32_t length, int32_t i, char letter) {
  const int32_t at = i * kCharsPerByte;
  return at + 1 < length && std::toupper(uint8_t(text[at])) == letter && std::toupper(uint8_t(text[at + 1])) == letter;
}

bool IsWholeMessage(const std::vector<uint8_t>& message) {
  if (message.size() < 2 || message.front() != kSysexStart || message.back() != kSysexEnd) return false;
  return std::all_of(message.begin() + 1, message.end() - 1, [](uint8_t b) { return b < 0x80; });
}

// The byte written in the next (up to) three characters of text[*at..end),
// blanks skipped; *at moves past them. A character that is no hex digit
// sets *bad and reads as 0.
uint8_t ParseHexByte(const char* text, int32_t end, int32_t* at, bool* bad) {
  int32_t value = 0;
  for (int32_t taken = 0; taken < kCharsPerByte && *at < end; ++taken, ++*at) {
    const char c = text[*at];
    if (c == ' ') continue;
    const int digit = HexValue(c);
    if (digit < 0) {
      *bad = true;
      return 0;
    }
    value = (value << 4) | digit;
  }
  return uint8_t(value);
}

// The current track's first SysEx record at the tick, as a byte offset in
// its list; -1 when there is none.
int32_t FindSysExAt(int32_t tick) {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return -1;
  auto* e = FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end, tick);
  while (e != nullptr && e->time == tick && EventHeadInBlock(e, block.end)) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) return -1;
    if ((e->status & 0xF0) == kEventKindSysex) return int32_t(reinterpret_cast<uint8_t*>(e) - block.start);
    e = reinterpret_cast<TrackEvent*>(reinterpret_cast<uint8_t*>(e) + length);
  }
  return -1;
}

}  // namespace

OSErr SysExEventToHexText(const uint8_t* event, Handle* text, int32_t* count) {
  SysexMessageHead head;
  std::memcpy(&head, event, sizeof head);
  if ((head.status & 0xF0) != kEventKindSysex) return kErrParam;
  // A message length read from a file is bounded by the record holding it.
  const int64_t room = int64_t(head.totalSize) - int64_t(sizeof head) - kSysexTailSize;
  if (int64_t(head.messageLength) > room) return kErrParam;
  const int32_t bytes = int32_t(head.messageLength);
  std::vector<char> chars;
  chars.reserve(size_t(kCharsPerByte) * size_t(bytes + 1));
  auto put = [&chars](uint8_t b) {
    chars.push_back(kHexDigits[b >> 4]);
    chars.push_back(kHexDigits[b & 15]);
    chars.push_back(' ');
  };
  put(kSysexStart);
  for (int32_t i = 0; i < bytes; ++i) put(event[sizeof head + size_t(i)]);
  Handle made = 0;
  if (TbHandleFromBytes(chars.data(), &made, int32_t(chars.size())) != noErr) return kErrMemFull;
  *text = made;
  *count = bytes;
  return noErr;
}

namespace {

// The SysEx record at the offset rewritten to hold the message (F0 first),
// keeping its time, flags and name field (which may carry more than a
// name).
OSErr WriteSysExMessageAt(int32_t offset, const std::vector<uint8_t>& message) {
  const auto count = int32_t(message.size()) - 1;
  if (const OSErr resized = ResizeCurrentSysExEvent(offset, count); resized != noErr) return resized;
  WriteSysExBytes(CurrentTrackEventBlock().start + offset, message.data() + 1, count);
  return noErr;
}

// The bytes the text handle writes (placeholders read as 00 and noted when
// asked); false for a text that is no whole message.
bool ParseSysExHandle(Handle source, bool notePlaceholders, std::vector<uint8_t>* message) {
  int32_t length = 0;
  const auto* chars = source != 0 ? static_cast<const char*>(TbHandleDerefSized(source, &length)) : nullptr;
  std::string text(chars != nullptr ? chars : "", chars != nullptr ? size_t(length) : 0);
  if (notePlaceholders) {
    SysExPlaceholders found;
    text = FindSysExPlaceholders(text, &found);
    gSysExPlaceholders = found;
  }
  length = int32_t(text.size());
  bool bad = false;
  const int32_t bytes = (length + 1) / kCharsPerByte;
  for (int32_t i = 0, at = 0; i < bytes && !bad; ++i) message->push_back(ParseHexByte(text.data(), length, &at, &bad));
  return !bad && IsWholeMessage(*message);
}

bool ParseSysExText(bool notePlaceholders, std::vector<uint8_t>* message) {
  return ParseSysExHandle(gSysExText, notePlaceholders, message);
}

}  // namespace

std::string FindSysExPlaceholders(const std::string& text, SysExPlaceholders* found) {
  *found = SysExPlaceholders{};
  std::string plain = text;
  const auto length = int32_t(text.size());
  const int32_t bytes = (length + 1) / kCharsPerByte;
  for (int32_t i = 0; i < bytes; ++i) {
    int32_t* position = IsPlaceholder(text.data(), length, i, 'V')   ? &found->value
                        : IsPlaceholder(text.data(), length, i, 'N') ? &found->channel
                        : IsPlaceholder(text.data(), length, i, 'S') ? &found->checksum
                                                                     : nullptr;
    if (position == nullptr) continue;
    *position = i;
    plain[size_t(i * kCharsPerByte)] = '0';
    plain[size_t(i * kCharsPerByte + 1)] = '0';
  }
  return plain;
}

OSErr ValidateSysExText(std::vector<uint8_t>* message, bool notePlaceholders) {
  message->clear();
  if (ParseSysExText(notePlaceholders, message)) return noErr;
  ShowAppMessage(kMsgSysexInvalid);
  return kMsgSysexInvalid;
}

OSErr ResizeCurrentSysExEvent(int32_t offset, int32_t count) {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr || offset < 0 || offset >= block.end - block.start) return kErrParam;
  const auto* event = reinterpret_cast<const TrackEvent*>(block.start + offset);
  const int32_t oldSize = CheckedEventLength(event, block.end);
  if ((event->status & 0xF0) != kEventKindSysex || oldSize == 0 || count < 1) return kErrParam;
  const int32_t change = SysexRecordSize(count) - oldSize;
  if (change == 0) return noErr;
  // Everything after the record (the rest of the list and its spare room)
  // moves by the difference.
  const Handle list = gCurrentTrack->eventList;
  const int32_t listSize = TbHandleSize(list);
  const int32_t after = offset + oldSize;
  if (change > 0 && SetHandleSizeChecked(list, listSize + change) != noErr) return kErrMemFull;
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(list));
  std::memmove(bytes + after + change, bytes + after, size_t(listSize - after));
  if (change < 0) SetHandleSizeChecked(list, listSize + change);
  CacheTrackEventBytes(nullptr);
  return noErr;
}

bool SysExTextMessage(std::vector<uint8_t>* message, bool notePlaceholders) {
  message->clear();
  return ParseSysExText(notePlaceholders, message);
}

OSErr PrepareSysExText(int32_t tick, bool notePlaceholders) {
  std::vector<uint8_t> message;
  if (const OSErr valid = ValidateSysExText(&message, notePlaceholders); valid != noErr) return valid;
  const int32_t offset = FindSysExAt(tick);
  if (offset < 0) return kErrParam;
  return WriteSysExMessageAt(offset, message);
}

OSErr ApplySysExTextToEvent(int32_t offset) {
  std::vector<uint8_t> message;
  if (const OSErr valid = ValidateSysExText(&message); valid != noErr) return valid;
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr || offset < 0 || offset >= block.end - block.start ||
      (reinterpret_cast<const TrackEvent*>(block.start + offset)->status & 0xF0) != kEventKindSysex ||
      CheckedEventLength(reinterpret_cast<const TrackEvent*>(block.start + offset), block.end) == 0)
    return kErrParam;
  return WriteSysExMessageAt(offset, message);
}

int32_t InsertSysExPlaceholder(int32_t tick) {
  // A list the track already has is used as it is: the dummy track that
  // dialogs lend a list to must not make the section grow a track.
  if (gCurrentTrack->eventList == 0 && CreateTrackEventList() != noErr) return -1;
  static constexpr uint8_t kEmpty[] = {0x00, kSysexEnd};
  std::vector<uint8_t> record(size_t(SysexRecordSize(int32_t(sizeof kEmpty))));
  WriteSysexRecord(record.data(), tick, kEmpty, int32_t(sizeof kEmpty));
  const auto size = int32_t(record.size());
  if (GrowTrackEvents(size) != noErr || InsertEventBytes(tick, record.data(), size) != noErr) return -1;
  return gInsertedEventOffset;
}

int32_t InsertSysExFromText(Handle text, int32_t tick) {
  std::vector<uint8_t> message;
  if (!ParseSysExHandle(text, false, &message)) {
    ShowAppMessage(kMsgSysexInvalid);
    return -1;
  }
  Handle bytes = 0;
  if (TbHandleFromBytes(message.data(), &bytes, int32_t(message.size())) != noErr) {
    ReportError(kErrMemFull);
    return -1;
  }
  const int32_t offset = InsertSysexEvent(bytes, std::max(tick, 1));
  TbHandleDispose(bytes);
  return offset;
}

Handle BuildSysExFromRemoteEntry(const uint8_t* entry) {
  const int32_t count = RemoteArgumentNumber(entry);
  if (count < 1 || count > kRemoteDisplayMessageMost) return 0;
  const uint8_t* message = entry + kRemoteDisplayMessageAt;
  if (message[0] != kSysexStart) return 0;
  const int32_t size = SysexRecordSize(count - 1);
  Handle record = NewHandleChecked(size);
  if (record == 0) return 0;
  WriteSysexRecord(static_cast<uint8_t*>(TbHandleDeref(record)), 0, message + 1, count - 1);
  return record;
}
