// Every offset, count and length in the error resources is checked against
// the resource's size: a damaged table gives no text rather than an
// over-read.
#include "midi/files/error_texts.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/pascal_strings.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace {

constexpr ResType kErrorTextType = FourCC("SERR");
constexpr int16_t kMiscOutOfMemory = 71;  // "Misc" entry 72

void SetText(StringPtr out, const uint8_t* text, size_t length) {
  out[0] = uint8_t(std::min<size_t>(length, 255));
  std::memcpy(out + 1, text, out[0]);
}

// A word of the table: in memory order once the program's swapper has
// converted it, in the file's big-endian order where no swapper is set.
uint16_t TableWord(const uint8_t* at, bool converted) {
  if (!converted) return ReadBE16(at);
  uint16_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The table: a count, a spare word, then (code, offset) pairs; each text
// ends at its NUL or at the table's end.
bool FindInTable(const uint8_t* table, size_t size, OSErr code, StringPtr out) {
  if (size < 4) return false;
  const bool converted = TbResourceSwapperRegistered(kErrorTextType);
  const int16_t declared = int16_t(TableWord(table, converted));
  const size_t count = std::min<size_t>(declared < 0 ? 0 : size_t(declared), (size - 4) / 4);
  for (size_t index = 0; index < count; ++index) {
    const uint8_t* entry = table + 4 + index * 4;
    if (int16_t(TableWord(entry, converted)) != code) continue;
    const size_t offset = TableWord(entry + 2, converted);
    if (offset >= size) return false;
    const uint8_t* text = table + offset;
    const auto* end = static_cast<const uint8_t*>(std::memchr(text, 0, size - offset));
    SetText(out, text, end != nullptr ? size_t(end - text) : size - offset);
    return true;
  }
  return false;
}

// A string list whose first entry stands for the code of its id.
bool FindInList(const uint8_t* list, size_t size, int16_t firstCode, OSErr code, StringPtr out) {
  const int32_t index = int32_t(code) - firstCode + 1;
  return index >= 1 && index <= INT16_MAX && TbStringListEntry(list, size, int16_t(index), out);
}

template <typename Search>
bool SearchResource(Handle resource, Search search) {
  TbHandleLock(resource);
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(resource, &size));
  const bool found = bytes != nullptr && size > 0 && search(bytes, size_t(size));
  TbHandleUnlock(resource);
  TbResourceRelease(resource);
  return found;
}

bool FindInLists(OSErr code, StringPtr out) {
  const int16_t count = TbResourceCount(kErrorTextType);
  for (int16_t index = 1; index <= count; ++index) {
    const Handle list = TbResourceGetIndexed(kErrorTextType, index);
    if (list == 0) continue;
    int16_t id = 0;
    ResType type = 0;
    Str255 name;
    TbResourceInfoGet(list, &id, &type, name);
    if (id >= 0) {
      TbResourceRelease(list);
      continue;
    }
    if (SearchResource(list, [&](const uint8_t* bytes, size_t size) { return FindInList(bytes, size, id, code, out); }))
      return true;
  }
  return false;
}

}  // namespace

StringPtr GetSystemErrorText(int32_t error, StringPtr out) {
  const char* text = error > 0 ? strerrordesc_np(error) : nullptr;
  SetText(out, reinterpret_cast<const uint8_t*>(text != nullptr ? text : ""), text != nullptr ? std::strlen(text) : 0);
  return out;
}

StringPtr GetErrorText(OSErr code, StringPtr out) {
  out[0] = 0;
  const Handle table = TbResourceGet(kErrorTextType, kErrorTableId);
  if (table == 0) return GetMiscString(kMiscOutOfMemory, out);
  if (SearchResource(table, [&](const uint8_t* bytes, size_t size) { return FindInTable(bytes, size, code, out); }) ||
      FindInLists(code, out))
    return out;
  GetSystemErrorText(int32_t(code) - kErrnoBase, out);
  if (out[0] != 0) return out;
  TbNumberToString(code, out);
  if (out[0] < 255) out[++out[0]] = '\r';
  return out;
}

namespace {

// The program's words for statuses the error table has no text for, as
// they come from reading a document or a settings file.
struct OwnText {
  OSErr code;
  const char* text;
};
constexpr OwnText kOwnTexts[] = {
    {kErrRecordBadSize, "The file is damaged: a record in it has the wrong size."},
    {kErrRecordTooShort, "The file is damaged: a record in it is cut short."},
    {kErrStoredRecordShort, "The file is damaged: a record in it is cut short."},
    {kErrId3TagVersion, "Its tag is of ID3 version 2.4, which this program cannot write: the file was left as it was."},
    {kErrPlaylistUnreadable, "It is no playlist this program reads, or it is damaged."},
    {kErrPresetVersion, "It was saved by a version of the program this one does not read."},
};
constexpr char kUnknownProblem[] = "The file is damaged or is not a file this program reads";

// What is wrong, in words.
std::string ProblemText(OSErr code) {
  Str255 text;
  text[0] = 0;
  if (code > kLastAppMessage) return StringFromPascal(GetSystemErrorText(code - kErrnoBase, text));
  if (code >= 1) {
    AppendIndexedString(kErrStringList, code, text);
    return StringFromPascal(text);
  }
  for (const OwnText& own : kOwnTexts)
    if (own.code == code) return own.text;
  // The table's last resort is the code's digits: a number says nothing.
  Str255 digits;
  TbNumberToString(code, digits);
  const std::string found = StringFromPascal(GetErrorText(code, text));
  if (found.compare(0, digits[0], StringFromPascal(digits)) != 0) return found;
  return std::string(kUnknownProblem) + " (status " + std::to_string(code) + ").";
}

}  // namespace

namespace {

// Texts of the lists may end in a line break; the message goes on one line.
std::string OneLineProblem(OSErr code) {
  std::string problem = ProblemText(code);
  while (!problem.empty() && (problem.back() == '\r' || problem.back() == '\n' || problem.back() == ' '))
    problem.pop_back();
  return problem;
}

}  // namespace

std::string FileErrorText(const FileSpec* spec, OSErr code) {
  return "\"" + SpecFileName(spec) + "\" cannot be opened. " + OneLineProblem(code);
}

std::string FileNotWrittenText(const std::string& path, OSErr code) {
  return "\"" + path + "\" was not written. " + OneLineProblem(code);
}
