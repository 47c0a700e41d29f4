// The RTF reader is a single pass over the bytes with a stack of group
// states; every read checks the end first, so a block cut anywhere simply
// ends the text there. Numbers are clamped while they are read, and the
// group depth, the tables and the skipped \u fallbacks are bounded, so no
// input makes it allocate more than a few times its own size.
#include "platform/win/gdi/rich_text.h"

#include <algorithm>
#include <cstdio>

#include "platform/text.h"

// Converts between RTF bytes and UTF-8 text with style runs. On the way in, the Reader's loop
// takes a byte at a time: braces push and pop group states, backslashes lead to a symbol or a
// word, and the rest is text or table content. Text waits in one buffer, which is flushed with the
// current group's style before that style or the group changes. On the way out, RtfWrite first
// gathers the distinct faces and colours, then writes each run as a group that refers to them by
// index.
bool TextStyle::operator==(const TextStyle& other) const {
  // The colour counts only when it is not automatic, so a leftover value in an automatic style
  // does not split a run.
  return bold == other.bold && italic == other.italic && underline == other.underline &&
         autoColour == other.autoColour && (autoColour || colour == other.colour) && face == other.face &&
         halfPoints == other.halfPoints;
}

// Keeps the run lengths adding up to the text's size: empty bytes add no run, and "ab" then "c" in
// one style become a single run of 3.
void StyledTextAppend(StyledText* text, const std::string& bytes, const TextStyle& style) {
  if (bytes.empty()) return;
  text->text += bytes;
  if (!text->runs.empty() && text->runs.back().style == style) {
    text->runs.back().length += bytes.size();
  } else {
    text->runs.push_back(TextRun{bytes.size(), style});
  }
}

namespace {

// Windows-1252's characters for the bytes 0x80 to 0x9F (0: unassigned,
// read as the byte itself); the other bytes are Latin-1.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t FromWindows1252(uint8_t byte) {
  // 0x80 finds 0x20AC at index 0; 0x81 finds a zero and stays 0x81.
  if (byte >= 0x80 && byte < 0xA0 && kWindows1252High[byte - 0x80] != 0) return kWindows1252High[byte - 0x80];
  return byte;
}

// The Windows-1252 byte of a character, 0 when it has none.
uint8_t ToWindows1252(char32_t character) {
  // Character 0 is answered here, so the loop below never matches it against the zeros of the
  // unassigned entries.
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) return uint8_t(character);
  for (int i = 0; i < 32; ++i)
    if (kWindows1252High[i] == character) return uint8_t(0x80 + i);
  return 0;
}

constexpr size_t kMaxDepth = 256;        // deeper groups are read as one
constexpr size_t kMaxTableEntries = 4096;  // fonts or colours
// The largest int32_t, so a clamped number still fits after its sign is changed.
constexpr int32_t kMaxNumber = 0x7FFFFFFF;
constexpr int32_t kMaxFallbackSkip = 16;

enum class Destination { kText, kFontTable, kColourTable, kSkip };

// The state a brace saves and restores. Font and colour stay indexes here and are looked up only
// when text is flushed.
struct Group {
  Destination destination = Destination::kText;
  // -1 until \f chooses one; the \deff font applies meanwhile.
  int32_t font = -1;    // index into the font table
  int32_t colour = 0;   // index into the colour table, 0 automatic
  TextStyle style;
  int32_t fallbackSkip = 1;  // \uc
  bool starred = false;      // after \*: an unknown word makes it skipped
};

struct Font {
  int32_t number;
  std::string name;
};

// Points into the caller's bytes without owning them, and serves a single Read, which moves the
// result out.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}

  StyledText Read() {
    // The base group, which Close never pops, so Current() always has a group to return.
    groups_.emplace_back();
    while (at_ < end_) {
      const uint8_t byte = *at_++;
      switch (byte) {
        case '{': Open(); break;
        case '}': Close(); break;
        case '\\': Control(); break;
        // Bare line breaks are not text in RTF, and they do not use up a pending fallback
        // character either.
        case '\r':
        case '\n': break;
        default: Byte(byte); break;
      }
    }
    // May add U+FFFD to the pending text, so it has to come before the last Flush.
    DropLoneSurrogate();
    Flush();
    return std::move(out_);
  }

 private:
  Group& Current() { return groups_.back(); }

  void Open() {
    // The base group counts too, so the 256th nested brace is the first that is only counted; its
    // text and style words act on the group at the limit.
    if (groups_.size() >= kMaxDepth) {
      ++excessDepth_;
      return;
    }
    Flush();
    // A nested group starts with everything its parent has, including a skipped destination; only
    // the star is not inherited.
    Group inner = Current();
    inner.starred = false;
    groups_.push_back(inner);
  }

  void Close() {
    // Braces that were only counted are closed first, which keeps the later ones paired with the
    // groups that were pushed.
    if (excessDepth_ > 0) {
      --excessDepth_;
      return;
    }
    if (groups_.size() <= 1) return;  // a stray brace closes nothing
    // The pending text belongs to the group being closed, so it must go out before the pop brings
    // back the outer style.
    Flush();
    const Group closed = Current();
    groups_.pop_back();
    // Saves a last entry that had no semicolon. Closing {\f0 Arial;} inside the table does not
    // count as leaving it, since the parent is a font table as well.
    if (closed.destination == Destination::kFontTable && Current().destination != Destination::kFontTable)
      EndFontEntry();
  }

  // A byte of text, or of a table's entry.
  void Byte(uint8_t byte) {
    if (skipAfterUnicode_ > 0) {
      --skipAfterUnicode_;
      return;
    }
    switch (Current().destination) {
      case Destination::kSkip: return;
      case Destination::kColourTable:
        // A semicolon ends each entry, so the usual leading one stores an unset colour at index 0
        // and the first real colour gets index 1.
        if (byte == ';') {
          pendingColour_.value = RGB(pendingColour_.red, pendingColour_.green, pendingColour_.blue);
          if (colours_.size() < kMaxTableEntries) colours_.push_back(pendingColour_);
          pendingColour_ = Colour{};
        }
        return;
      case Destination::kFontTable:
        if (byte == ';') {
          EndFontEntry();
        } else if (byte >= 0x20 && fontName_.size() < 256) {
          // The limit is tested before appending, so a name can end slightly above 256 bytes.
          TextAppendUtf8(FromWindows1252(byte), &fontName_);
        }
        return;
      case Destination::kText:
        // Ordinary text here means that the low half of a waiting surrogate did not come.
        DropLoneSurrogate();
        if (byte == '\t') {
          pending_ += '\t';
        } else if (byte >= 0x20) {
          TextAppendUtf8(FromWindows1252(byte), &pending_);
        }
        return;
    }
  }

  // A high surrogate not followed by its low half shows as U+FFFD.
  void DropLoneSurrogate() {
    if (highSurrogate_ == 0) return;
    highSurrogate_ = 0;
    Character(0xFFFD);
  }

  // Control characters other than line breaks and tabs are dropped, and
  // names keep none.
  void Character(char32_t character) {
    const bool control = character < 0x20;
    // For a colour table or a skipped destination neither branch applies, and the character
    // vanishes.
    if (Current().destination == Destination::kText) {
      if (!control || character == '\n' || character == '\t') TextAppendUtf8(character, &pending_);
    } else if (Current().destination == Destination::kFontTable && !control && fontName_.size() < 256) {
      TextAppendUtf8(character, &fontName_);
    }
  }

  void EndFontEntry() {
    // Without an open entry (-1) nothing is stored, so calling this again after a semicolon has no
    // effect.
    if (fontNumber_ >= 0 && fonts_.size() < kMaxTableEntries) {
      std::string name = fontName_;
      while (!name.empty() && name.back() == ' ') name.pop_back();
      fonts_.push_back(Font{fontNumber_, name});
    }
    fontNumber_ = -1;
    fontName_.clear();
  }

  // The text read since the last change of style joins the output.
  void Flush() {
    if (pending_.empty()) return;
    // A copy, so the face and colour found below do not stick to the group and are looked up
    // afresh at the next flush.
    TextStyle style = Current().style;
    const Group& group = Current();
    if (group.font >= 0) {
      // The loop runs to the end, so the last entry with a repeated number wins.
      for (const Font& font : fonts_)
        if (font.number == group.font) style.face = font.name;
    } else if (defaultFont_ >= 0) {
      for (const Font& font : fonts_)
        if (font.number == defaultFont_) style.face = font.name;
    }
    // Index 0, an index past the table and an entry without components all leave the colour
    // automatic.
    if (group.colour > 0 && size_t(group.colour) < colours_.size() && colours_[size_t(group.colour)].set) {
      style.autoColour = false;
      style.colour = colours_[size_t(group.colour)].value;
    }
    StyledTextAppend(&out_, pending_, style);
    pending_.clear();
  }

  // A control word or symbol after its backslash.
  void Control() {
    if (at_ >= end_) return;
    const uint8_t first = *at_;
    if (!IsLetter(first)) {
      ++at_;
      Symbol(first);
      return;
    }
    std::string word;
    while (at_ < end_ && IsLetter(*at_)) {
      // Letters past 32 are passed over but not kept. The known words are all shorter, so a cut
      // word cannot match one.
      if (word.size() < 32) word += char(*at_);
      ++at_;
    }
    bool hasNumber = false, negative = false;
    int64_t number = 0;
    if (at_ < end_ && *at_ == '-') {
      negative = true;
      ++at_;
    }
    while (at_ < end_ && *at_ >= '0' && *at_ <= '9') {
      hasNumber = true;
      // Clamping at each digit in 64 bits means the product cannot overflow: 99999999999 stays at
      // 2147483647.
      number = std::min<int64_t>(number * 10 + (*at_ - '0'), kMaxNumber);
      ++at_;
    }
    // One space belongs to the control word; a second one is text.
    if (at_ < end_ && *at_ == ' ') ++at_;
    Word(word, hasNumber, int32_t(negative ? -number : number));
  }

  static bool IsLetter(uint8_t byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }

  static int Hex(uint8_t byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    return -1;
  }

  void Symbol(uint8_t symbol) {
    switch (symbol) {
      case '\'': {
        if (end_ - at_ < 2 || Hex(at_[0]) < 0 || Hex(at_[1]) < 0) {
          at_ = end_;  // a cut-off escape ends the text
          return;
        }
        // \'e9 gives 14 * 16 + 9 = 233.
        const auto byte = uint8_t(Hex(at_[0]) * 16 + Hex(at_[1]));
        at_ += 2;
        if (skipAfterUnicode_ > 0) {
          --skipAfterUnicode_;
          return;
        }
        // Goes to Character and not to Byte, so \'3b in a font name is a plain semicolon and does
        // not end the entry. RtfWrite relies on this.
        if (Current().destination == Destination::kText || Current().destination == Destination::kFontTable) {
          DropLoneSurrogate();
          Character(FromWindows1252(byte));
        }
        return;
      }
      case '*': Current().starred = true; return;
      case '~': Plain(0xA0); return;
      case '_': Plain(0x2011); return;
      case '\r':
      case '\n': Plain('\n'); return;
      // Escaped braces and backslashes pass through Byte as text and leave the group stack alone.
      case '\\':
      case '{':
      case '}': Byte(symbol); return;
      default: return;  // \- and other symbols mark nothing we keep
    }
  }

  // A character that a control gives, subject to a pending \u fallback.
  void Plain(char32_t character) {
    if (skipAfterUnicode_ > 0) {
      --skipAfterUnicode_;
      return;
    }
    DropLoneSurrogate();
    Character(character);
  }

  void Unicode(int32_t value) {
    // RTF writes the unit as a signed 16-bit number: -10179 becomes 0xD83D, and 55357 gives the
    // same.
    auto unit = char32_t(uint16_t(int16_t(value)));
    if (unit >= 0xD800 && unit < 0xDC00) {
      // With two high halves in a row, the first becomes U+FFFD.
      DropLoneSurrogate();
      highSurrogate_ = unit;
    } else {
      if (unit >= 0xDC00 && unit < 0xE000) {
        // 0xD83D then 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; a low half alone gives
        // U+FFFD.
        unit = highSurrogate_ != 0 ? 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00) : 0xFFFD;
      } else {
        DropLoneSurrogate();
      }
      highSurrogate_ = 0;
      Character(unit);
    }
    skipAfterUnicode_ = Current().fallbackSkip;
  }

  void Word(const std::string& word, bool hasNumber, int32_t number) {
    Group& group = Current();
    // \b and \b1 turn a style on, \b0 turns it off.
    const bool on = !hasNumber || number != 0;
    if (word == "u" && hasNumber) {
      Unicode(number);
      return;
    }
    if (skipAfterUnicode_ > 0) {  // a control word counts as one fallback character
      --skipAfterUnicode_;
      return;
    }
    if (group.destination == Destination::kSkip) return;
    if (word == "fonttbl") {
      group.destination = Destination::kFontTable;
    } else if (word == "colortbl") {
      group.destination = Destination::kColourTable;
    } else if (word == "red" || word == "green" || word == "blue") {
      const auto value = uint8_t(std::clamp(number, 0, 255));
      if (word == "red") pendingColour_.red = value;
      if (word == "green") pendingColour_.green = value;
      if (word == "blue") pendingColour_.blue = value;
      // Tells a real black from an entry that names no components.
      pendingColour_.set = true;
    } else if (word == "f") {
      if (group.destination == Destination::kFontTable) {
        // In the font table \f opens an entry, so one still open for lack of a semicolon is saved
        // first.
        if (fontNumber_ >= 0) EndFontEntry();
        // Kept at 0 or above because -1 means that no entry is open.
        fontNumber_ = std::max(number, 0);
      } else {
        Flush();
        group.font = number;
      }
    } else if (word == "deff") {
      defaultFont_ = number;
    } else if (word == "uc") {
      group.fallbackSkip = std::clamp(number, 0, kMaxFallbackSkip);
    } else if (group.destination != Destination::kText) {
      // A starred group inside a table, such as {\*\panose ...}, is skipped so that its content
      // does not join the font name.
      if (group.starred || IsSkippedDestination(word)) group.destination = Destination::kSkip;
    } else if (word == "par" || word == "line") {
      Plain('\n');
    } else if (word == "tab") {
      Plain('\t');
    } else if (word == "b" || word == "i" || word == "ul" || word == "ulnone" || word == "fs" || word == "cf" ||
               word == "plain") {
      // Text read so far keeps the old style, so it goes out before any of these words changes the
      // group.
      Flush();
      if (word == "b") group.style.bold = on;
      if (word == "i") group.style.italic = on;
      if (word == "ul") group.style.underline = on;
      if (word == "ulnone") group.style.underline = false;
      if (word == "fs") group.style.halfPoints = std::clamp(number, 0, 3276);
      if (word == "cf") group.colour = std::max(number, 0);
      if (word == "plain") {
        group.style = TextStyle{};
        group.font = -1;
        group.colour = 0;
      }
    } else if (word == "emdash" || word == "endash" || word == "bullet" || word == "lquote" || word == "rquote" ||
               word == "ldblquote" || word == "rdblquote") {
      static const std::pair<const char*, char32_t> kSpecials[] = {
          {"emdash", 0x2014}, {"endash", 0x2013}, {"bullet", 0x2022}, {"lquote", 0x2018},
          {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D}};
      for (const auto& special : kSpecials)
        if (word == special.first) Plain(special.second);
    } else if (group.starred || IsSkippedDestination(word)) {
      Flush();
      // Groups nested in this one inherit the skip; closing it brings back the parent's
      // destination.
      group.destination = Destination::kSkip;
    }
  }

  // Destinations whose text is not part of the document's text.
  static bool IsSkippedDestination(const std::string& word) {
    static const char* const kSkipped[] = {
        "stylesheet", "info",   "pict",      "header",  "footer",    "headerl",     "headerr",      "headerf",
        "footerl",    "footerr", "footerf",  "object",  "listtable", "listoverridetable", "revtbl", "rsidtbl",
        "generator",  "footnote", "annotation", "fldinst", "themedata", "colorschememapping", "latentstyles",
        "datastore",  "xmlnstbl", "filetbl", "author",  "operator",  "title",       "comment"};
    return std::any_of(std::begin(kSkipped), std::end(kSkipped), [&](const char* name) { return word == name; });
  }

  struct Colour {
    uint8_t red = 0, green = 0, blue = 0;
    bool set = false;
    COLORREF value = 0;
  };

  const uint8_t* at_;
  const uint8_t* end_;
  std::vector<Group> groups_;
  // Open braces past kMaxDepth that still await their closing ones.
  size_t excessDepth_ = 0;
  StyledText out_;
  // UTF-8 text read but not yet in out_.
  std::string pending_;
  std::vector<Font> fonts_;
  int32_t fontNumber_ = -1;
  std::string fontName_;
  int32_t defaultFont_ = -1;
  std::vector<Colour> colours_;
  Colour pendingColour_;
  int32_t skipAfterUnicode_ = 0;
  // A high half waiting for its low half, or 0.
  char32_t highSurrogate_ = 0;
};

}  // namespace

StyledText RtfRead(const uint8_t* data, size_t size) {
  if (data == nullptr) return {};
  return Reader(data, size).Read();
}

namespace {

// The next character of UTF-8 text; a byte that starts no valid
// character is taken as Latin-1.
char32_t NextCharacter(const std::string& text, size_t* at) {
  const auto byte = uint8_t(text[*at]);
  size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
  // A stray continuation byte, or a character cut off by the end of the text, moves on by one
  // byte. The caller must keep *at below the size.
  if (length == 0 || *at + length > text.size()) {
    ++*at;
    return byte;
  }
  // The mask keeps the lead byte's payload: for 0xE2 it is 0x0F, leaving 2, and the bytes 0x82 and
  // 0xAC then complete 0x20AC.
  char32_t character = length == 1 ? byte : byte & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = uint8_t(text[*at + i]);
    if ((next & 0xC0) != 0x80) {
      // Only the lead is passed, so the bytes after it are read again on their own.
      ++*at;
      return byte;
    }
    character = (character << 6) | (next & 0x3F);
  }
  *at += length;
  return character;
}

void WriteCharacter(char32_t character, std::string* out) {
  char escape[32];
  if (character == '\\' || character == '{' || character == '}') {
    *out += '\\';
    *out += char(character);
  } else if (character == '\n') {
    *out += "\\par\n";
  } else if (character == '\t') {
    *out += "\\tab ";
  } else if (character >= 0x20 && character < 0x80) {
    *out += char(character);
  } else if (const uint8_t byte = ToWindows1252(character); byte >= 0x80) {
    std::snprintf(escape, sizeof escape, "\\'%02x", byte);
    *out += escape;
  } else if (character >= 0x10000 && character <= 0x10FFFF) {
    const char32_t value = character - 0x10000;
    std::snprintf(escape, sizeof escape, "\\u%d?\\u%d?", int(int16_t(0xD800 + (value >> 10))),
                  int(int16_t(0xDC00 + (value & 0x3FF))));
    *out += escape;
  } else if (character >= 0x80) {
    std::snprintf(escape, sizeof escape, "\\u%d?", int(int16_t(uint16_t(character))));
    *out += escape;
  }
}

}  // namespace

std::string RtfWrite(const StyledText& text) {
  // Kept in order of first use without repeats; a face's position is its \f number.
  std::vector<std::string> faces;
  std::vector<COLORREF> colours;
  for (const TextRun& run : text.runs) {
    if (!run.style.face.empty() && std::find(faces.begin(), faces.end(), run.style.face) == faces.end())
      faces.push_back(run.style.face);
    if (!run.style.autoColour && std::find(colours.begin(), colours.end(), run.style.colour) == colours.end())
      colours.push_back(run.style.colour);
  }
  // A default font would give its face to the runs that have none.
  const bool everyRunFaced = std::none_of(text.runs.begin(), text.runs.end(),
                                          [](const TextRun& run) { return run.style.face.empty(); });
  std::string out = everyRunFaced ? "{\\rtf1\\ansi\\deff0" : "{\\rtf1\\ansi";
  char field[64];
  if (!faces.empty()) {
    out += "{\\fonttbl";
    for (size_t i = 0; i < faces.size(); ++i) {
      // The reader takes the space as part of \f, so a face that begins with a digit does not run
      // into the number.
      std::snprintf(field, sizeof field, "{\\f%zu ", i);
      out += field;
      size_t at = 0;
      while (at < faces[i].size()) {
        // A bare semicolon would end the entry and cut the face in two.
        const char32_t character = NextCharacter(faces[i], &at);
        if (character == ';')
          out += "\\'3b";
        else
          WriteCharacter(character, &out);
      }
      out += ";}";
    }
    out += "}";
  }
  if (!colours.empty()) {
    // The lone semicolon fills index 0, the automatic colour, which is why \cf below adds 1.
    out += "{\\colortbl;";
    for (COLORREF colour : colours) {
      std::snprintf(field, sizeof field, "\\red%d\\green%d\\blue%d;", GetRValue(colour), GetGValue(colour),
                    GetBValue(colour));
      out += field;
    }
    out += "}";
  }
  out += "\n";
  size_t start = 0;
  for (const TextRun& run : text.runs) {
    // The run lengths must not exceed the text: substr throws once start lies past its end.
    const std::string part = text.text.substr(start, run.length);
    start += run.length;
    // A group per run means that no style has to be turned off again.
    out += "{";
    const size_t opened = out.size();
    if (!run.style.face.empty()) {
      std::snprintf(field, sizeof field, "\\f%td",
                    std::find(faces.begin(), faces.end(), run.style.face) - faces.begin());
      out += field;
    }
    if (run.style.halfPoints > 0) {
      std::snprintf(field, sizeof field, "\\fs%d", run.style.halfPoints);
      out += field;
    }
    if (run.style.bold) out += "\\b";
    if (run.style.italic) out += "\\i";
    if (run.style.underline) out += "\\ul";
    if (!run.style.autoColour) {
      std::snprintf(field, sizeof field, "\\cf%td",
                    std::find(colours.begin(), colours.end(), run.style.colour) - colours.begin() + 1);
      out += field;
    }
    // Without the space, bold text starting with "0" would read back as \b0. A run with no control
    // words gets none, as it would show up as text.
    if (out.size() > opened) out += " ";  // ends the last control word
    size_t at = 0;
    while (at < part.size()) WriteCharacter(NextCharacter(part, &at), &out);
    out += "}";
  }
  out += "}";
  return out;
}
