// WPL playlists. Paths are resolved against the playlist's own folder
// explicitly: the process's working folder is never changed, since other
// threads (the disk worker, the overview builder) open files meanwhile.
#include "jukebox/wpl_playlists.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "docs/callback_files.h"
#include "docs/file_stream.h"
#include "docs/file_types.h"
#include "jukebox/jukebox_folders.h"
#include "midi/files/error_texts.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

// Turns the jukebox's visible entries into a WPL playlist and such a playlist back into list
// entries. Export collects the title and paths in a WplExport first and hands it to a write
// callback, which escapes each text while writing and counts the paths it had to drop. Import
// reads the whole file into memory, scans it for media sources, and touches the list only after
// the scan has succeeded. Escaping and decoding work on plain strings and know nothing of the
// list.
constexpr char kWplHead[] =
    "<?wpl version=\"1.0\"?>\n<smil>\n<head>\n<meta name=\"Generator\" content=\"Kestel -- 12.0.7601.17514\"/>\n"
    "<meta name=\"ItemCount\" content=\"0\"/>\n<title>";
constexpr char kWplBodyStart[] = "</title>\n</head>\n<body>\n<seq>\n";
constexpr char kWplMediaStart[] = "<media src=\"";
constexpr char kWplMediaEnd[] = "\"/>\n";
constexpr char kWplTail[] = "</seq>\n</body>\n</smil>";
// A playlist longer than this is no playlist the jukebox keeps.
constexpr int64_t kLargestPlaylistBytes = int64_t(16) << 20;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr int kDecimalBase = 10, kHexBase = 16;

struct WplExport {
  std::string title;               // as it stands, escaped while written
  std::vector<std::string> paths;  // in play order, likewise
  int32_t skipped = 0;             // paths XML cannot hold, left out
};

// Names no file: the bytes go to whichever file is current, so this is a helper for the write
// callback.
void WriteText(const std::string& text) { WriteCurrentFile(text.data(), int32_t(text.size())); }

// Writes head, the text escaped and tail; nothing at all, and false, when
// the text cannot be escaped.
bool WriteEscapedXmlText(const char* head, const std::string& text, const char* tail) {
  std::string escaped;
  // Escaping comes before the first write, so a refused path leaves no half-open media element
  // behind.
  if (!EscapeWplText(text, &escaped)) return false;
  WriteText(head + escaped + tail);
  return true;
}

void WriteWplPlaylist(void* data) {
  auto* playlist = static_cast<WplExport*>(data);
  // Counted from 0 on each call, so the number belongs to this pass over the paths.
  playlist->skipped = 0;
  // A title XML cannot hold is left empty.
  if (!WriteEscapedXmlText(kWplHead, playlist->title, kWplBodyStart)) WriteText(std::string(kWplHead) + kWplBodyStart);
  for (const std::string& path : playlist->paths)
    if (!WriteEscapedXmlText(kWplMediaStart, path, kWplMediaEnd)) ++playlist->skipped;
  WriteText(kWplTail);
}

// The characters XML 1.0 allows besides tab, line feed and return.
bool IsXmlCharacter(char32_t c) {
  return (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= kLastCodePoint);
}

// The next UTF-8 character of text at *at, or false when none starts there.
bool NextCharacter(const std::string& text, size_t* at, char32_t* out) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t lead = bytes[*at];
  // The lead byte's top bits give the length: 0xxxxxxx is 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4. A
  // continuation byte such as 0xA9 fits none of them and gives 0.
  int32_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  // The length is held against the size before the validity check, so a character cut off by the
  // end of the text is refused without reading past it.
  if (length == 0 || *at + size_t(length) > text.size() || !TextIsValidUtf8(bytes + *at, length)) return false;
  // The shifted mask leaves the lead byte's payload bits. For C3 A9 the mask is 0x1F, the lead
  // gives 3, and 3 << 6 | 0x29 is 0xE9.
  char32_t c = length == 1 ? lead : char32_t(lead & (0x7F >> length));
  for (int32_t i = 1; i < length; ++i) c = c << 6 | (bytes[*at + size_t(i)] & 0x3F);
  *at += size_t(length);
  *out = c;
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "/music/a.wpl" gives "/music", "/a.wpl" gives "/" and a bare "a.wpl" gives ".".
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// The paths of the playlist's media elements, decoded; false when the file
// is no playlist.
bool ScanMediaSources(const std::string& text, std::vector<std::string>* paths) {
  if (text.find('\0') != std::string::npos) return false;
  std::string lower = text;
  // Lowered byte by byte, so the copy keeps its length and offsets found in it hold in text as
  // well. Tags match in either case, while the paths are cut from text with their case intact.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (lower.find("<smil") == std::string::npos) return false;
  constexpr char kMediaSource[] = "<media src=";
  const size_t openerLength = std::strlen(kMediaSource);
  for (size_t at = lower.find(kMediaSource); at != std::string::npos; at = lower.find(kMediaSource, at + 1)) {
    const size_t quoteAt = at + openerLength;
    // A source with no quote right after the equals sign is skipped, and the search goes on.
    if (quoteAt >= text.size() || (text[quoteAt] != '"' && text[quoteAt] != '\'')) continue;
    // The closing quote must be of the opening kind, so a double-quoted path may hold an
    // apostrophe.
    const size_t end = text.find(text[quoteAt], quoteAt + 1);
    if (end == std::string::npos) return false;
    paths->push_back(DecodeWplReferences(text.substr(quoteAt + 1, end - quoteAt - 1)));
  }
  return true;
}

}  // namespace

bool EscapeWplText(const std::string& text, std::string* out) {
  out->clear();
  size_t at = 0;
  while (at < text.size()) {
    char32_t c = 0;
    const size_t start = at;
    if (!NextCharacter(text, &at, &c)) {
      out->clear();
      return false;
    }
    switch (c) {
      // Both kinds of quote are replaced too, so one result fits between tags as well as inside
      // the quoted src. '&' comes out as "&#38;".
      case '&': case '<': case '>': case '"': case '\'': case '\t': case '\n': case '\r':
        *out += "&#" + std::to_string(uint32_t(c)) + ";";
        break;
      default:
        if (!IsXmlCharacter(c)) {
          out->clear();
          return false;
        }
        // Copies the bytes NextCharacter has just stepped over instead of encoding c again.
        out->append(text, start, at - start);
    }
  }
  return true;
}

std::string DecodeWplReferences(const std::string& text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t amp = text.find('&', at);
    if (amp == std::string::npos) break;
    out.append(text, at, amp - at);
    const size_t semicolon = text.find(';', amp + 1);
    // With no ';' left nothing further can be a reference; the rest, from this '&' on, is appended
    // after the loop.
    if (semicolon == std::string::npos) {
      at = amp;
      break;
    }
    const std::string name = text.substr(amp + 1, semicolon - amp - 1);
    std::string replacement;
    if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string digits = name.substr(hex ? 2 : 1);
      char* end = nullptr;
      // Without digits end stays null and the test below fails. strtoul stops at the first
      // character it cannot use, so "12z" leaves end on the 'z' and is kept as text.
      const unsigned long value = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, hex ? kHexBase : kDecimalBase);
      if (end != nullptr && *end == 0 && value != 0 && value <= kLastCodePoint) TextAppendUtf8(char32_t(value), &replacement);
    } else if (name == "amp") {
      replacement = "&";
    } else if (name == "apos") {
      replacement = "'";
    } else if (name == "lt") {
      replacement = "<";
    } else if (name == "gt") {
      replacement = ">";
    } else if (name == "quot") {
      replacement = "\"";
    }
    if (replacement.empty()) {
      // Only the '&' is copied and the search resumes right behind it, so in "a&b&#38;" the later
      // reference is still found and the result is "a&b&".
      out.push_back('&');
      at = amp + 1;
    } else {
      out += replacement;
      at = semicolon + 1;
    }
  }
  out.append(text, at, std::string::npos);
  return out;
}

OSErr ExportWplPlaylist(const FileSpec* spec, int32_t* skipped) {
  *skipped = 0;
  WplExport playlist;
  std::string title = SpecFileName(spec);
  // Cuts the last extension only: "Set.v2.wpl" gives the title "Set.v2".
  if (const size_t dot = title.rfind('.'); dot != std::string::npos) title.resize(dot);
  playlist.title = title;
  // gJukeboxOrder maps a visible position to an index in gJukeboxEntries, so the entries must not
  // be walked directly.
  for (int32_t p = 0; p < gJukeboxVisibleCount; ++p)
    playlist.paths.push_back(SpecPath(&gJukeboxEntries[size_t(gJukeboxOrder[size_t(p)])].file));
  const OSErr status = WriteFileWithCallback(spec, kWplFileType, WriteWplPlaylist, &playlist);
  *skipped = playlist.skipped;
  return status;
}

OSErr ImportWplPlaylist(const FileSpec* spec, bool replace, JukeboxWalk* walk, std::string* message) {
  const std::string path = SpecPath(spec);
  std::string text;
  NativeFile file = kNoNativeFile;
  OSErr status = NativeFileOpen(path.c_str(), FileAccess::Read, FileShare::ReadWrite, FileDisposition::OpenExisting,
                                &file);
  if (status == noErr) {
    int64_t size = 0;
    status = NativeFileSize(file, &size);
    // Tested before the buffer is sized; the limit also keeps the size within the int32_t that the
    // read takes.
    if (status == noErr && size > kLargestPlaylistBytes) status = kErrPlaylistUnreadable;
    if (status == noErr) {
      text.resize(size_t(size));
      int32_t got = 0;
      if (size > 0) status = NativeFileReadAt(file, 0, text.data(), int32_t(size), &got);
      // A short read counts as a failure, so a partly filled text is not scanned.
      if (status == noErr && got != size) status = kErrRecordTooShort;
    }
    NativeFileClose(file);
  }
  std::vector<std::string> paths;
  if (status == noErr && !ScanMediaSources(text, &paths)) status = kErrPlaylistUnreadable;
  if (status != noErr) {
    if (message != nullptr) *message = FileErrorText(spec, status);
    return status;
  }
  // The checks of the playlist itself all lie above. Clearing any earlier would lose the list to a
  // file that is then refused.
  if (replace) ClearJukeboxList();
  const std::string folder = FolderOf(path);
  for (std::string media : paths) {
    if (media.empty()) continue;
    // Joining also guarantees a slash in media, so the search below finds one and slash + 1 is
    // where the file name starts.
    if (media[0] != '/') media = folder + "/" + media;
    const size_t slash = media.rfind('/');
    FileSpec mediaSpec = {};
    if (TbPathToFileSpec(media.c_str(), &mediaSpec) != noErr) continue;
    FileInfo info = {};
    if (TbFileInfoGet(&mediaSpec, &info) != noErr || info.folder) continue;
    const OSType type = GetExtensionType(&mediaSpec, nullptr);
    if (OSErr added = AddJukeboxFile(media.c_str(), media.c_str() + slash + 1, type, 0, walk); added != noErr)
      return added;
  }
  return noErr;
}
