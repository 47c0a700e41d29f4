// A style text is read word by word with one position and one line count.
// Every write into the style record is checked against the record's end
// before it happens, and every read of the text against the text's end, so
// a damaged or hostile file can only end its own reading early.
#include "ui/colour_scheme_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "core/program_folders.h"
#include "core/stored_records.h"
#include "docs/companion_files.h"
#include "docs/preferences_resources.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resource_records.h"
#include "platform/win/dialogs/dialog.h"
#include "ui/alerts.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/toolkit/app_messages.h"
#include "ui/toolkit/style_pictures.h"

namespace {

constexpr int16_t kFactorySchemeAlert = 520;
constexpr int16_t kFactorySchemeAlertKind = 2;
constexpr int32_t kIdSpan = 22762;
constexpr int32_t kLargestSum = 32767;
constexpr size_t kShortStringBytes = 32;
constexpr size_t kShortStringLength = 31;
constexpr int32_t kPathSize = 260;

const char* const kReasonTexts[] = {"", "parsed passed size of color scheme", "rect parameter error",
                                    "curly bracket expected"};

bool IsSeparator(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(uint8_t c) { return c == '\r' || c == '\n'; }

// One character on; a line ends at a carriage return, at a line feed not
// after one, and so at a pair of the two.
void Step(SchemeTextScan* scan) {
  const uint8_t c = scan->text[scan->at];
  if (c == '\r' || (c == '\n' && (scan->at == 0 || scan->text[scan->at - 1] != '\r'))) ++scan->line;
  ++scan->at;
}

void SkipSeparators(SchemeTextScan* scan) {
  while (scan->at < scan->size && IsSeparator(scan->text[scan->at])) Step(scan);
}

void SkipBlanks(SchemeTextScan* scan) {
  while (scan->at < scan->size && IsBlank(scan->text[scan->at])) ++scan->at;
}

struct Word {
  const uint8_t* bytes;
  size_t length;
  bool Is(const char* text) const {
    return length == std::strlen(text) && std::memcmp(bytes, text, length) == 0;
  }
};

Word NextWord(SchemeTextScan* scan) {
  SkipSeparators(scan);
  const size_t start = scan->at;
  while (scan->at < scan->size && !IsSeparator(scan->text[scan->at])) ++scan->at;
  return Word{scan->text + start, scan->at - start};
}

// A decimal number at *at of the bytes up to `end`: an optional sign and
// digits, saturating; no digits leave *at where it was and give 0.
int64_t ReadDecimal(const uint8_t* bytes, size_t end, size_t* at, bool* digits) {
  size_t i = *at;
  bool negative = false;
  if (i < end && (bytes[i] == '+' || bytes[i] == '-')) negative = bytes[i++] == '-';
  int64_t value = 0;
  *digits = false;
  while (i < end && bytes[i] >= '0' && bytes[i] <= '9') {
    value = std::min<int64_t>(value * 10 + (bytes[i++] - '0'), INT32_MAX);
    *digits = true;
  }
  if (!*digits) return 0;
  *at = i;
  return negative ? -value : value;
}

int64_t ReadNumber(SchemeTextScan* scan) {
  SkipBlanks(scan);
  bool digits = false;
  return ReadDecimal(scan->text, scan->size, &scan->at, &digits);
}

int32_t HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

uint32_t ReadHex(const uint8_t* bytes, size_t end, size_t at) {
  while (at < end && IsBlank(bytes[at])) ++at;
  bool negative = false;
  if (at < end && (bytes[at] == '+' || bytes[at] == '-')) negative = bytes[at++] == '-';
  uint32_t value = 0;
  for (int32_t digit; at < end && (digit = HexDigit(bytes[at])) >= 0; ++at) value = (value << 4) | uint32_t(digit);
  return negative ? uint32_t(0) - value : value;
}

enum class Key { kNone, kBits, kRsid, kRect, kWord, kByte, kClut, kShortString };

Key KeyOf(const Word& word, int64_t* bitCount) {
  if (word.length >= 4 && (word.bytes[0] == 'B' || word.bytes[0] == 'W') && word.bytes[1] == 'B') {
    size_t at = 2;
    bool digits = false;
    const bool allDigits =
        std::all_of(word.bytes + 2, word.bytes + word.length, [](uint8_t c) { return c >= '0' && c <= '9'; });
    if (allDigits) {
      *bitCount = ReadDecimal(word.bytes, word.length, &at, &digits);
      return Key::kBits;
    }
  }
  if (word.Is("RSID")) return Key::kRsid;
  if (word.Is("RECT")) return Key::kRect;
  if (word.Is("DWRD")) return Key::kWord;
  if (word.Is("DBYT")) return Key::kByte;
  if (word.Is("CLUT")) return Key::kClut;
  if (word.Is("ST31")) return Key::kShortString;
  return Key::kNone;
}

int32_t SizeOf(Key key) {
  switch (key) {
    case Key::kBits: case Key::kByte: return 1;
    case Key::kRsid: case Key::kWord: return 2;
    case Key::kRect: return 8;
    case Key::kShortString: return int32_t(kShortStringBytes);
    default: return 0;
  }
}

// Looks for "=" before the end of the key's line and moves past it: false
// at a line without one (the position then rests on its line end, or at
// the end of the text).
bool FindEquals(SchemeTextScan* scan) {
  size_t i = scan->at;
  while (i < scan->size && !IsLineEnd(scan->text[i]) && scan->text[i] != '=') ++i;
  const bool found = i < scan->size && scan->text[i] == '=';
  scan->at = found ? i + 1 : i;
  return found;
}

// The text between a quote at the position and the next quote, which must
// come before the end of the word when `oneWord`; false without it.
bool ReadQuoted(SchemeTextScan* scan, bool oneWord, size_t* start, size_t* length) {
  if (scan->at >= scan->size || scan->text[scan->at] != '"') return false;
  size_t i = scan->at + 1;
  while (i < scan->size && scan->text[i] != '"' && !(oneWord && IsSeparator(scan->text[i]))) ++i;
  if (i >= scan->size || scan->text[i] != '"') return false;
  *start = scan->at + 1;
  *length = i - *start;
  while (scan->at <= i) Step(scan);
  return true;
}

// "(" top "," left "," bottom "," right ")" as one word, each number
// followed at once by its separator.
bool ReadRect(SchemeTextScan* scan, int16_t* values) {
  SkipBlanks(scan);
  const size_t start = scan->at;
  while (scan->at < scan->size && !IsSeparator(scan->text[scan->at])) ++scan->at;
  const uint8_t* word = scan->text;
  const size_t end = scan->at;
  size_t at = start;
  if (at >= end || word[at++] != '(') return false;
  static const char kSeparators[] = {',', ',', ',', ')'};
  for (int i = 0; i < 4; ++i) {
    bool digits = false;
    values[i] = int16_t(ReadDecimal(word, end, &at, &digits));
    if (!digits || at >= end || word[at] != kSeparators[i]) return false;
    ++at;
  }
  return true;
}

void Store16(uint8_t* record, int32_t at, int64_t value) { StoreField<int16_t>(record, size_t(at), int16_t(value)); }

void FillColours(const SchemeTextScan& scan, size_t from, uint8_t* table) {
  std::memset(table, 0, size_t(kSchemeColorTableBytes));
  table[0] = uint8_t(kSchemeColorCount >> 8);
  table[1] = uint8_t(kSchemeColorCount);
  int32_t entry = 0;
  for (size_t at = from; at < scan.size && entry < kSchemeColorCount; ++at) {
    if (scan.text[at] != '#') continue;
    size_t end = at;
    while (end < scan.size && !IsSeparator(scan.text[end])) ++end;
    // A colour word needs its blank or line end: one at the very end of the
    // text is not taken.
    if (end >= scan.size) break;
    const uint32_t rgb = ReadHex(scan.text, scan.size, at + 1);
    uint8_t* colour = table + 2 + 4 * entry++;
    colour[0] = uint8_t(rgb >> 16);
    colour[1] = uint8_t(rgb >> 8);
    colour[2] = uint8_t(rgb);
  }
}

bool TextFollows(const SchemeTextScan& scan) {
  for (size_t at = scan.at; at < scan.size; ++at)
    if (!IsSeparator(scan.text[at])) return true;
  return false;
}

void ShowParseError(const SchemeTextParse& parse) {
  char text[256];
  std::snprintf(text, sizeof text, "Color scheme parsing Error on line %d, %s", int(parse.line),
                kReasonTexts[parse.reason]);
  ShowErrorText(CStringToPascal(text));
}

// Resource names compare without regard to ASCII case, as the resource
// layer's own look-up by name does.
bool SameName(ConstStringPtr a, ConstStringPtr b) {
  return a[0] == b[0] && std::equal(a + 1, a + 1 + a[0], b + 1, [](uint8_t x, uint8_t y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// The resource of the type and name in the current file itself.
Handle NamedInCurrent(ResType type, ConstStringPtr name) {
  for (int16_t index = 1, count = TbResourceCountInCurrent(type); index <= count; ++index) {
    const Handle resource = TbResourceGetIndexedInCurrent(type, index);
    if (resource == 0) continue;
    Str255 entry;
    TbResourceInfoGet(resource, nullptr, nullptr, entry);
    if (SameName(entry, name)) return resource;
    TbResourceRelease(resource);
  }
  return 0;
}

// Removes the resource from its file and frees it; false when the file
// keeps it (a file opened read-only).
bool RemoveAndFree(Handle resource) {
  TbResourceRemove(resource);
  if (TbResourceLastError() != noErr) {
    TbResourceRelease(resource);
    return false;
  }
  if (resource == gSchemeColorTable) gSchemeColorTable = 0;
  TbHandleDispose(resource);
  return true;
}

// Stores a copy of the bytes as the resource, replacing one of the same id
// in the current file; the resource status.
OSErr StoreResource(const uint8_t* bytes, int32_t size, ResType type, int16_t id, ConstStringPtr name) {
  Handle copy = 0;
  if (OSErr status = TbHandleFromBytes(bytes, &copy, size); status != noErr) return status;
  const OSErr status = SaveResourceRecord(copy, type, id, name, true);
  TbHandleDispose(copy);
  return status;
}

std::string TextOf(ConstStringPtr text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// What a picture import needs besides the name.
struct PictureContext {
  const FileSpec* schemeFile;
  ConstStringPtr schemeName;
};

int16_t ImportPictureOfScheme(void* context, ConstStringPtr pictureName) {
  const auto* picture = static_cast<const PictureContext*>(context);
  return ImportStyleJpeg(picture->schemeFile, pictureName, picture->schemeName);
}

// The whole file, or false when it cannot be opened or read.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
  NativeFile file = kNoNativeFile;
  if (NativeFileOpen(path, FileAccess::Read, FileShare::Read, FileDisposition::OpenExisting, &file) != noErr)
    return false;
  int64_t size = 0;
  bool read = NativeFileSize(file, &size) == noErr && size >= 0 && size < INT32_MAX;
  if (read) {
    bytes->assign(size_t(size) + 1, 0);
    int32_t got = 0;
    read = NativeFileRead(file, bytes->data(), int32_t(size), &got) == noErr && got == size;
    bytes->resize(size_t(size));
  }
  NativeFileClose(file);
  return read;
}

bool HasStyleSuffix(const char* name) {
  const size_t length = std::strlen(name), suffix = std::strlen(kStyleFileSuffix);
  return length > suffix && std::memcmp(name + length - suffix, kStyleFileSuffix, suffix) == 0;
}

bool IsFactoryScheme(ConstStringPtr name) {
  const ResFileRef saved = TbResourceFileCurrent();
  TbResourceFileUse(gProgramResFile != -1 ? gProgramResFile : saved);
  const Handle factory = TbResourceGetNamed(kColorSchemeType, name);
  if (factory != 0) TbResourceRelease(factory);
  TbResourceFileUse(saved);
  return factory != 0;
}

// The id the scheme's record keeps: that of the stored record of the name
// when it has the full size; otherwise a stored one is dropped and the
// name gives a new id.
int16_t SchemeRecordId(ConstStringPtr name) {
  const Handle stored = NamedInCurrent(kColorSchemeType, name);
  if (stored != 0) {
    int16_t id = 0;
    TbResourceInfoGet(stored, &id, nullptr, nullptr);
    if (TbHandleSize(stored) == kStyleRecordBytes && id != 0) {
      TbResourceRelease(stored);
      return id;
    }
    RemoveAndFree(stored);
  }
  return UniqueResourceId(kColorSchemeType, name);
}

void StoreScheme(uint8_t* record, const uint8_t* table, bool colours, int16_t id, ConstStringPtr name,
                 ScanContext* context) {
  if (colours) {
    RemoveNamedResources(kSchemeColorType, name);
    const int16_t tableId = UniqueResourceId(kSchemeColorType, name);
    StoreField<int16_t>(record, kStyleColorTableId, tableId);
    const OSErr status = tableId != 0 ? StoreResource(table, kSchemeColorTableBytes, kSchemeColorType, tableId, name)
                                      : kErrAddResFailed;
    if (status != noErr) ShowErrorAlert(status);
  }
  RemoveNamedResources(kColorSchemeType, name);
  const OSErr status =
      id != 0 ? StoreResource(record, kStyleRecordBytes, kColorSchemeType, id, name) : kErrAddResFailed;
  if (status != noErr) {
    ShowErrorAlert(status);
  } else {
    ++context->stored;
  }
}

}  // namespace

SchemeTextScan StartSchemeTextScan(const uint8_t* text, size_t size) {
  const void* nul = text != nullptr ? std::memchr(text, 0, size) : nullptr;
  const size_t length = nul != nullptr ? size_t(static_cast<const uint8_t*>(nul) - text) : size;
  return SchemeTextScan{text, text != nullptr ? length : 0, 0, 0};
}

bool ReadSchemeHeader(SchemeTextScan* scan, StringPtr name) {
  name[0] = 0;
  if (!NextWord(scan).Is(kSchemeTextMagic)) return false;
  while (scan->at < scan->size && scan->text[scan->at] != '"') Step(scan);
  size_t start = 0, length = 0;
  if (!ReadQuoted(scan, false, &start, &length) || length > 255) return false;
  name[0] = uint8_t(length);
  std::memcpy(name + 1, scan->text + start, length);
  return true;
}

SchemeTextParse ParseSchemeFields(SchemeTextScan* scan, uint8_t* record, uint8_t* table,
                                  SchemePictureImport importPicture, void* context) {
  std::memset(record, 0, size_t(kStyleRecordBytes));
  SchemeTextParse parse{0, 0, false};
  const auto fail = [&](int16_t reason) {
    parse.reason = reason;
    parse.line = scan->line;
    return parse;
  };
  const Word bracket = NextWord(scan);
  if (bracket.length == 0 || bracket.bytes[0] != '{') return fail(kSchemeReasonBracket);

  int32_t position = 0;
  int64_t bit = 0;
  for (;;) {
    int64_t bitCount = 0;
    const Word word = NextWord(scan);
    if (word.length == 0) return parse;
    const Key key = KeyOf(word, &bitCount);
    if (key == Key::kNone) continue;
    if (key == Key::kClut) break;
    if (position + SizeOf(key) > kStyleRecordBytes) return fail(kSchemeReasonPastRecord);
    const bool hasValue = FindEquals(scan);
    // The last line of a text without a line end has nowhere to go on to.
    if (!hasValue && scan->at >= scan->size) return parse;
    switch (key) {
      case Key::kBits: {
        if (hasValue) {
          const uint8_t mask = uint8_t(1u << bit);
          const bool set = ReadNumber(scan) != 0;
          record[position] = set ? uint8_t(record[position] | mask) : uint8_t(record[position] & ~mask);
        }
        bit += bitCount;
        if (bit >= 8) {
          ++position;
          bit = 0;
        }
        continue;
      }
      case Key::kRsid: {
        int16_t id = 0;
        SkipBlanks(scan);
        if (hasValue && scan->at < scan->size && scan->text[scan->at] == '"') {
          size_t start = 0, length = 0;
          if (!ReadQuoted(scan, true, &start, &length) || length > 255) return parse;
          Str255 picture;
          picture[0] = uint8_t(length);
          std::memcpy(picture + 1, scan->text + start, length);
          id = importPicture != nullptr ? importPicture(context, picture) : 0;
        } else if (hasValue) {
          id = int16_t(ReadNumber(scan));
        }
        if (hasValue) Store16(record, position, id);
        break;
      }
      case Key::kWord:
        if (hasValue) Store16(record, position, ReadNumber(scan));
        break;
      case Key::kByte:
        if (hasValue) record[position] = uint8_t(ReadNumber(scan));
        break;
      case Key::kRect: {
        int16_t values[4] = {};
        if (hasValue && !ReadRect(scan, values)) return fail(kSchemeReasonRect);
        if (hasValue)
          for (int i = 0; i < 4; ++i) Store16(record, position + 2 * i, values[i]);
        position += SizeOf(key);
        continue;
      }
      case Key::kShortString: {
        SkipBlanks(scan);
        if (hasValue && scan->at < scan->size && scan->text[scan->at] == '"') {
          size_t start = 0, length = 0;
          if (!ReadQuoted(scan, false, &start, &length)) return parse;
          if (length <= kShortStringLength) {
            record[position] = uint8_t(length);
            std::memcpy(record + position + 1, scan->text + start, length);
          }
        }
        position += SizeOf(key);
        continue;
      }
      default: continue;
    }
    // "RSID", "DWRD" and "DBYT" start a new byte of bits.
    position += SizeOf(key);
    bit = 0;
  }
  parse.colours = TextFollows(*scan);
  if (parse.colours) FillColours(*scan, scan->at, table);
  return parse;
}

OSErr OpenAddOnResourceFile() {
  if (gAddOnResFile != -1) return noErr;
  char folder[kPathSize];
  if (OSErr status = GetAddOnResourcesPath(folder); status != noErr) return status;
  const std::string path = std::string(folder) + kAddOnResourceFileName;
  FileSpec spec{};
  if (OSErr status = TbPathToFileSpec(path.c_str(), &spec); status != noErr) return status;
  ResFileRef file = -1;
  if (OSErr status = OpenPreferencesResourceFile(&spec, kResPermReadWrite, &file); status != noErr) return status;
  char pictures[kPathSize];
  OSErr status = StylePicturePath(pictures, kFirstAddOnPictureId, true);
  if (status == noErr) {
    std::string picturesFolder(pictures);
    picturesFolder.resize(picturesFolder.rfind('/'));
    status = CreateDirectoryWithFullControl(picturesFolder.c_str());
  }
  if (status != noErr && status != kErrDuplicateFile) {
    TbResourceFileClose(file);
    return status;
  }
  gAddOnResFile = file;
  ReleaseStylePictures();
  TbResourceFileUse(gAddOnResFile);
  RemoveAllResourcesOfType(kClutType);
  return noErr;
}

int16_t UniqueResourceId(ResType type, ConstStringPtr name) {
  std::set<int16_t> used;
  for (int16_t index = 1, count = TbResourceCount(type); index <= count; ++index) {
    int16_t id = 0;
    if (TbResourceIndexedInfoGet(type, index, &id, nullptr) == noErr) used.insert(id);
  }
  int32_t sum = 0;
  for (int i = 1; i <= name[0]; ++i) sum += name[i];
  // An empty name (a sum of 0) probes on like any other, so no two names
  // ever share an id.
  for (int32_t tries = 0; tries <= kIdSpan; ++tries) {
    const auto id = int16_t(sum % kIdSpan + kFirstAddOnPictureId);
    if (used.count(id) == 0) return id;
    sum = sum + 1 > kLargestSum ? 0 : sum + 1;
  }
  return 0;
}

void RemoveNamedResources(ResType type, ConstStringPtr name) {
  while (const Handle resource = NamedInCurrent(type, name))
    if (!RemoveAndFree(resource)) return;
}

void RemoveAllResourcesOfType(ResType type) {
  while (const Handle resource = TbResourceGetIndexedInCurrent(type, 1))
    if (!RemoveAndFree(resource)) return;
}

void DeleteStyleJpegs(ConstStringPtr schemeName) {
  int32_t failures = 0;
  OSErr lastError = noErr;
  bool lastFailed = false;
  while (const Handle marker = NamedInCurrent(kStylePictureMarkerType, schemeName)) {
    int16_t id = 0;
    TbResourceInfoGet(marker, &id, nullptr, nullptr);
    char path[kPathSize];
    // Only add-on pictures are the add-on file's to delete: a marker of a
    // damaged file that names a factory picture's id deletes nothing.
    OSErr status = id >= kFirstAddOnPictureId ? StylePicturePath(path, id, true) : kErrFileNotFound;
    // A picture already gone is as good as deleted.
    if (status == noErr) status = NativeFileDelete(path);
    lastFailed = status != noErr && status != kErrFileNotFound;
    if (lastFailed) {
      ++failures;
      lastError = status;
    }
    if (!RemoveAndFree(marker)) break;
  }
  if (!lastFailed) return;
  char text[256];
  std::snprintf(text, sizeof text, "%d errors including #%d while deleting style jpegs for \"%s\" scheme",
                int(failures), int(lastError), TextOf(schemeName).c_str());
  ShowErrorText(CStringToPascal(text));
}

int16_t ImportStyleJpeg(const FileSpec* schemeFile, ConstStringPtr pictureName, ConstStringPtr schemeName) {
  const std::string picture = TextOf(pictureName);
  // The picture is a file beside the scheme file, never one elsewhere.
  if (picture.empty() || picture.find('/') != std::string::npos || picture == "." || picture == "..") return 0;
  char schemePath[kMaxNativePath];
  if (TbFileSpecToPath(schemeFile, schemePath, sizeof schemePath, 0) != noErr) return 0;
  std::string source(schemePath);
  source.resize(source.rfind('/') == std::string::npos ? 0 : source.rfind('/') + 1);
  source += picture;
  const int16_t id = UniqueResourceId(kStylePictureMarkerType, pictureName);
  if (id == 0) return 0;
  if (NativeFileExists(source.c_str()) != noErr) return id;
  char destination[kPathSize];
  if (StylePicturePath(destination, id, true) != noErr) return 0;
  if (OSErr status = NativeFileCopy(source.c_str(), destination); status != noErr) {
    char text[3 * kPathSize];
    std::snprintf(text, sizeof text, "Err #%d copying %s to %s. Try to overwrite?", int(status), source.c_str(),
                  destination);
    if (MessageBox(0, text, "File Exists", MB_YESNO | MB_ICONWARNING | MB_SYSTEMMODAL) != IDYES) return 0;
    // The copy is made whole beside the old picture before it takes its
    // place, so a failed copy leaves the old one.
    const std::string fresh = std::string(destination) + ".new";
    NativeFileDelete(fresh.c_str());
    if (NativeFileCopy(source.c_str(), fresh.c_str()) != noErr) return 0;
    if (NativeFileReplace(fresh.c_str(), destination) != noErr) {
      NativeFileDelete(fresh.c_str());
      return 0;
    }
  }
  StylePictureMarker marker{};
  marker.tag = kStylePictureTag;
  uint8_t bytes[sizeof marker];
  std::memcpy(bytes, &marker, sizeof marker);
  return StoreResource(bytes, int32_t(sizeof bytes), kStylePictureMarkerType, id, schemeName) == noErr ? id : 0;
}

void GetCurrentSchemeName(StringPtr name) {
  name[0] = 0;
  const ResFileRef saved = TbResourceFileCurrent();
  if (gAddOnResFile != -1) TbResourceFileUse(gAddOnResFile);
  for (int16_t index = 1, count = TbResourceCount(kColorSchemeType); index <= count; ++index) {
    int16_t id = 0;
    Str255 entry;
    if (TbResourceIndexedInfoGet(kColorSchemeType, index, &id, entry) == noErr && id == gColorSchemeId) {
      CopyPascalString(entry, name);
      break;
    }
  }
  TbResourceFileUse(saved);
}

OSErr ImportColorSchemeFile(ScanContext* context) {
  context->status = noErr;
  const ScanFileInfo* file = context->fileInfo;
  if (file == nullptr || context->fileSpec == nullptr || !HasStyleSuffix(file->name)) return noErr;
  std::vector<uint8_t> text;
  if (!ReadWholeFile(file->path, &text)) return noErr;
  SchemeTextScan scan = StartSchemeTextScan(text.data(), text.size());
  if (!NextWord(&scan).Is(kSchemeTextMagic)) return noErr;
  if (OpenAddOnResourceFile() != noErr) return noErr;
  scan = StartSchemeTextScan(text.data(), text.size());
  Str255 name;
  if (!ReadSchemeHeader(&scan, name)) return noErr;
  if (IsFactoryScheme(name)) {
    char message[256];
    std::snprintf(message, sizeof message,
                  "Color scheme \"%s\" already exists as a factory preset. Use a different name for add on style!",
                  TextOf(name).c_str());
    SetAlertParams(CStringToPascal(message), nullptr, nullptr, nullptr);
    ShowAlert(kFactorySchemeAlert, kFactorySchemeAlertKind);
    return noErr;
  }
  const ResFileRef saved = TbResourceFileCurrent();
  TbResourceFileUse(gAddOnResFile);
  const int16_t id = SchemeRecordId(name);
  DeleteStyleJpegs(name);
  std::vector<uint8_t> record(kStyleRecordBytes), table(kSchemeColorTableBytes);
  PictureContext pictures{context->fileSpec, name};
  const SchemeTextParse parse = ParseSchemeFields(&scan, record.data(), table.data(), ImportPictureOfScheme, &pictures);
  if (parse.reason != 0) ShowParseError(parse);
  if (gAddOnResFile != -1) StoreScheme(record.data(), table.data(), parse.colours, id, name, context);
  TbResourceFileUse(saved);
  return noErr;
}
