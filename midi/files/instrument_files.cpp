// The reader never trusts a line: it is read through a fixed buffer and cut
// into pieces of 255 characters, item numbers outside 0..127 are dropped,
// names are cut before they are looked up, and a MIDIS line whose
// hexadecimal is not whole byte pairs is ignored.
#include "midi/files/instrument_files.h"

#include <cctype>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "core/pascal_string_lists.h"
#include "core/ui_hooks.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "midi/files/program_names.h"
#include "midi/ports/output_type_labels.h"
#include "model/editors_hooks.h"
#include "model/program_name_lists.h"
#include "model/track_event.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kReadBufferSize = 256;
constexpr int32_t kShortNameLength = 29;
constexpr int16_t kProgressMessage = 23;
constexpr int32_t kMidisLineLimit = 250;
// The section a list came from, so that a patch list and a controller list may share a name. The
// first three serve the import: FinishInstrumentImport frees the note and controller lists and
// turns patch lists into kOriginImported, a kind FindList is never asked for.
constexpr uint8_t kOriginPatches = 't';
constexpr uint8_t kOriginNotes = 'D';
constexpr uint8_t kOriginControllers = 'O';
constexpr uint8_t kOriginImported = 0x43;
constexpr int32_t kBankSelectMethods = 4;
constexpr int32_t kEventsEndSize = kEventEndRecordSize;

void TrimRight(std::string* text) {
  while (!text->empty() && (text->back() == ' ' || text->back() == '\t')) text->pop_back();
}

// The lines of the current file, through a buffer of 256 bytes.
class LineReader {
 public:
  explicit LineReader(uint64_t size) : left_(size) {}

  // The next line (without its CR or LF), or a 255-character piece of a
  // longer one; false at the end of the file or on a read error.
  bool Next(std::string* line) {
    line->clear();
    // Tells a last line without a line end, which is still handed out, from the end of the file.
    bool any = false;
    while (Fill()) {
      const char c = char(buffer_[at_]);
      if (c == '\r' || c == '\n') {
        ++at_;
        // The LF of a CR LF pair may be the first byte of the next buffer, hence the Fill before
        // looking. A CR alone ends a line too.
        if (c == '\r' && Fill() && buffer_[at_] == '\n') ++at_;
        return true;
      }
      line->push_back(c);
      ++at_;
      any = true;
      // The rest stays for the next call. After a line of exactly 255 characters that call meets
      // only the line end and gives an empty line.
      if (int32_t(line->size()) == kInstrumentLineLimit) return true;
    }
    return any;
  }
  // The next line that carries something (not empty, not a comment), its
  // trailing blanks removed; false at the end.
  bool NextItem(std::string* line) {
    while (Next(line)) {
      TrimRight(line);
      if (!line->empty() && (*line)[0] != ';') return true;
    }
    return false;
  }
  // Counts bytes fetched into the buffer, not bytes handed out, so progress moves in steps of up
  // to 256.
  uint64_t Consumed() const { return consumed_; }
  OSErr Status() const { return status_; }

 private:
  // True when buffer_[at_] is an unread byte, reading on if needed. A failed read stays in status_
  // and bars further reads; callers see it as the end of the file and must ask Status().
  bool Fill() {
    if (at_ < length_) return true;
    if (left_ == 0 || status_ != noErr) return false;
    int32_t count = left_ < kReadBufferSize ? int32_t(left_) : kReadBufferSize;
    status_ = ReadFileBytes(gCurrentFile, &count, buffer_);
    if (status_ != noErr || count <= 0) return false;
    left_ -= uint64_t(count);
    consumed_ += uint64_t(count);
    at_ = 0;
    length_ = count;
    return true;
  }

  uint8_t buffer_[kReadBufferSize];
  int32_t at_ = 0;
  int32_t length_ = 0;
  uint64_t left_;
  uint64_t consumed_ = 0;
  OSErr status_ = noErr;
};

void TrimLeft(std::string* text) {
  size_t first = 0;
  while (first < text->size() && ((*text)[first] == ' ' || (*text)[first] == '\t')) ++first;
  text->erase(0, first);
}

std::vector<uint8_t> Pascal(const std::string& text) {
  const size_t length = text.size() > 255 ? 255 : text.size();
  std::vector<uint8_t> out(length + 1);
  out[0] = uint8_t(length);
  std::memcpy(out.data() + 1, text.data(), length);
  return out;
}

std::string TextOf(ConstStringPtr text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// The pointer leads into the list's block. Keep the index and fetch the entry anew after a call
// that may add entries.
ProgramNameEntry* Entry(int32_t index) { return ProgramEntries(gProgramNameList) + index; }

bool IsBracketed(const std::string& line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }

// A decimal number at the start of `text`, the characters it took in *used.
bool ParseDecimal(const std::string& text, int32_t* value, size_t* used) {
  size_t i = 0;
  // The loop stops once the value reaches 1000000, so the result stays below 10000000 and fits 32
  // bits. Of "12345678=" it takes 1234567, and the caller then finds 8 where it wants the equals
  // sign and drops the line.
  int64_t number = 0;
  while (i < text.size() && std::isdigit(uint8_t(text[i])) && number < 1000000) number = number * 10 + (text[i++] - '0');
  *value = int32_t(number);
  *used = i;
  return i > 0;
}

// What the definitions said about one patch list. `method` is the one in force at its last Patch
// line; a sequence from a MIDIS line takes precedence over the bank.
struct PatchImport {
  bool hasBank = false;
  uint8_t method = 0;
  bool hasSequence = false;
};

// What one import collects until it finishes.
struct Import {
  // The indexes must hold until FinishInstrumentImport looks them up, so no entry may be moved or
  // removed while sections are read.
  std::map<int32_t, PatchImport> patches;  // by entry index
  std::string controlList;                 // the last "Control=" line's list
  OSErr status = noErr;
};

// The entry of the current destination named `name` with the origin kind;
// -1 when none.
int32_t FindList(const std::string& name, uint8_t kind) {
  const std::vector<uint8_t> wanted = Pascal(name);
  for (int32_t i = 0; i < ProgramEntryCount(gProgramNameList); ++i) {
    const ProgramNameEntry& e = *Entry(i);
    if (e.names == 0 || e.originKind != kind) continue;
    if (!EntryMatchesDestination(e, gProgramDestinationPort, gProgramDestinationType)) continue;
    // The compare takes in the length byte, so a name never matches a longer one it begins. Case
    // counts. Callers pass the name through ShortenListName first, as BeginList does before
    // storing it.
    if (std::memcmp(e.name, wanted.data(), wanted.size()) == 0) return i;
  }
  return -1;
}

// The list named by a bracketed line of a names section: found (its names
// cleared, its id kept) or made.
int32_t BeginList(const std::string& rawName, uint8_t kind, OSErr* status) {
  const std::string name = ShortenListName(rawName);
  int32_t index = FindList(name, kind);
  if (index >= 0) {
    // A zero length byte per item makes every name empty: 2 + 128 bytes. The block is allocated
    // before the old names are freed, so a failure leaves the list as it was.
    const Handle fresh = TbHandleNewZeroed(2 + kProgramNamesPerList);
    if (fresh == 0) {
      *status = kErrMemFull;
      return -1;
    }
    StoreField<uint16_t>(TbHandleDeref(fresh), 0, kProgramNamesPerList);
    TbHandleDispose(Entry(index)->names);
    Entry(index)->names = fresh;
  } else if (AddProgramNameEntry(0xFFFF, &index, Pascal(name).data(), status)) {
    return -1;
  }
  ProgramNameEntry* entry = Entry(index);
  const std::string abbreviation = name.substr(0, kProgramAbbreviationLength);
  std::memset(entry->abbreviation, 0, sizeof entry->abbreviation);
  entry->abbreviation[0] = uint8_t(abbreviation.size());
  std::memcpy(entry->abbreviation + 1, abbreviation.data(), abbreviation.size());
  entry->originKind = kind;
  return index;
}

// Every empty item of `list` takes the base's item.
void InheritNames(int32_t list, int32_t base) {
  for (int32_t n = 0; n < kProgramNamesPerList; ++n) {
    Str255 own, inherited;
    GetPStringListItem(Entry(list)->names, own, n);
    if (own[0] != 0) continue;
    GetPStringListItem(Entry(base)->names, inherited, n);
    if (inherited[0] != 0) SetPStringListItem(Entry(list)->names, n, inherited);
  }
}

// A names section, up to the next line that starts with '.' (left in *line).
bool ReadNameSection(LineReader* reader, uint8_t kind, std::string* line, Import* import) {
  int32_t list = -1;
  // Bases are applied after the whole section is read, so a list may name one that stands further
  // down. They go in file order: a base passes on what it has inherited only if its own line came
  // earlier.
  std::vector<std::pair<int32_t, std::string>> bases;
  bool more = false;
  while ((more = reader->NextItem(line)) && (*line)[0] != '.') {
    if (IsBracketed(*line)) {
      list = BeginList(line->substr(1, line->size() - 2), kind, &import->status);
      if (import->status != noErr) return false;
      continue;
    }
    if (list < 0) continue;
    if (std::isdigit(uint8_t((*line)[0]))) {
      int32_t n = 0;
      size_t used = 0;
      ParseDecimal(*line, &n, &used);
      // "12=Piano" gives n 12 and used 2, and the name starts at used + 1. A number with anything
      // but an equals sign behind it is dropped.
      if (used >= line->size() || (*line)[used] != '=' || n >= kProgramNamesPerList) continue;
      if (SetPStringListItem(Entry(list)->names, n, Pascal(line->substr(used + 1)).data()) != noErr) {
        import->status = kErrMemFull;
        return false;
      }
    } else if (line->compare(0, 7, "BasedOn") == 0) {
      const size_t equals = line->find('=');
      if (equals != std::string::npos) bases.emplace_back(list, ShortenListName(line->substr(equals + 1)));
    }
  }
  for (const auto& [target, baseName] : bases) {
    const int32_t base = FindList(baseName, kind);
    if (base >= 0 && base != target) InheritNames(target, base);
  }
  // When true, *line already holds the next section's heading, which ReadInstrumentFile handles
  // without reading again.
  return more;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The controller messages of a MIDIS line as an event list; false for bad
// hexadecimal or a message that is not whole.
bool ParseMidis(const std::string& hex, std::vector<uint8_t>* events) {
  // "B00001B02005" becomes two events, controller 0 with 1 and controller 32 with 5. On false
  // `events` may hold part of the list and must be dropped.
  if (hex.size() % 2 != 0) return false;
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(uint8_t(high * 16 + low));
  }
  for (size_t i = 0; i < bytes.size();) {
    if ((bytes[i] & 0xF0) == kEventKindController) {
      if (i + 3 > bytes.size()) return false;
      // Time 1, not 0: HexOfSequence takes an event of time 0 as the end.
      const ShortEvent e{1, 0, bytes[i], bytes[i + 1], bytes[i + 2]};
      const auto* raw = reinterpret_cast<const uint8_t*>(&e);
      events->insert(events->end(), raw, raw + sizeof e);
      i += 3;
    } else if (bytes[i] == 0xF0) {
      // A SysEx message selects the bank on some instruments; its events
      // come with the event-list commands, so it is passed over whole here.
      size_t end = i + 1;
      while (end < bytes.size() && bytes[end] != 0xF7) ++end;
      if (end == bytes.size()) return false;
      i = end + 1;
    } else {
      // Each message must bring its own status byte: running status and other kinds fail the whole
      // line.
      return false;
    }
  }
  events->insert(events->end(), kEventsEndSize, 0);
  return true;
}

// The "Instrument Definitions" section.
bool ReadInstrumentDefinitions(LineReader* reader, std::string* line, Import* import) {
  uint8_t method = 0;
  bool more = false;
  while ((more = reader->NextItem(line)) && (*line)[0] != '.') {
    if (IsBracketed(*line)) {
      // The method holds for one instrument only; a new bracketed name goes back to 0, both
      // controllers.
      method = 0;
      continue;
    }
    TrimLeft(line);
    // In "Patch[133]=Strings" the key is Patch, the brackets hold 133 and the value is Strings. A
    // bracket that is not closed before the equals sign leaves inBrackets empty.
    const size_t keyEnd = line->find_first_of("[=");
    if (keyEnd == std::string::npos) continue;
    const std::string key = line->substr(0, keyEnd);
    const size_t equals = line->find('=', keyEnd);
    if (equals == std::string::npos) continue;
    const std::string value = line->substr(equals + 1);
    const std::string inBrackets =
        (*line)[keyEnd] == '[' && line->find(']', keyEnd) < equals ? line->substr(keyEnd + 1, line->find(']', keyEnd) - keyEnd - 1)
                                                                   : std::string();
    if (key == "BankSelMethod") {
      int32_t m = 0;
      size_t used = 0;
      if (ParseDecimal(value, &m, &used) && m < kBankSelectMethods) method = uint8_t(m);
    } else if (key == "Control") {
      import->controlList = ShortenListName(value);
    } else if (key == "Patch" && (*line)[keyEnd] == '[') {
      // Patch lines find only lists already read, so the Patch Names section must stand before
      // this one.
      const int32_t list = FindList(ShortenListName(value), kOriginPatches);
      if (list < 0) continue;
      PatchImport& patch = import->patches[list];
      patch.method = method;
      int32_t bank = 0;
      size_t used = 0;
      if (inBrackets == "*") {
        patch.hasBank = false;
      } else if (ParseDecimal(inBrackets, &bank, &used) && used == inBrackets.size() && bank < 128 * 128) {
        // A bank has 14 bits, 7 for each of the two controllers, hence 16383 at most.
        patch.hasBank = true;
        Entry(list)->bank = uint16_t(bank);
      }
    } else if (key == "MIDIS" && (*line)[keyEnd] == '[') {
      const int32_t list = FindList(ShortenListName(value), kOriginPatches);
      std::vector<uint8_t> events;
      if (list < 0 || !ParseMidis(inBrackets, &events)) continue;
      Handle sequence = 0;
      if (TbHandleFromBytes(events.data(), &sequence, int32_t(events.size())) != noErr) {
        import->status = kErrMemFull;
        return false;
      }
      if (Entry(list)->bankSelect != 0) TbHandleDispose(Entry(list)->bankSelect);
      Entry(list)->bankSelect = sequence;
      import->patches[list].hasSequence = true;
    }
  }
  return more;
}

// The bank-select events of a method: 0 both controllers, 1 controller 0
// alone, 2 controller 32 alone, 3 none (the program change selects).
OSErr GiveBankSelect(int32_t list, uint8_t method) {
  const uint16_t bank = Entry(list)->bank;
  if (method == 0) return SetStandardBankSelect(list, bank);
  if (method == 3) return noErr;
  std::vector<uint8_t> events;
  // Bank 300 is 2 * 128 + 44: method 1 sends 2 on controller 0, method 2 sends 44 on controller
  // 32.
  const ShortEvent e = method == 1 ? ShortEvent{1, 0, kEventKindController, 0, uint8_t(bank >> 7)}
                                   : ShortEvent{1, 0, kEventKindController, 32, uint8_t(bank & 0x7F)};
  const auto* raw = reinterpret_cast<const uint8_t*>(&e);
  events.insert(events.end(), raw, raw + sizeof e);
  events.insert(events.end(), kEventsEndSize, 0);
  Handle sequence = 0;
  if (TbHandleFromBytes(events.data(), &sequence, int32_t(events.size())) != noErr) return kErrMemFull;
  if (Entry(list)->bankSelect != 0) TbHandleDispose(Entry(list)->bankSelect);
  Entry(list)->bankSelect = sequence;
  return noErr;
}

// Turns the lists collected by the sections into their final form: note lists go to the drum map,
// controller names are copied to the patch lists, and the working lists are freed. A failure does
// not stop it; the first one is returned after all lists are handled.
OSErr FinishInstrumentImport(const Import& import) {
  OSErr first = noErr;
  Handle controllerNames = 0;
  if (!import.controlList.empty()) {
    const int32_t controls = FindList(import.controlList, kOriginControllers);
    if (controls >= 0) controllerNames = Entry(controls)->names;
  }
  // The controller names are copied now because the next loop frees the list they belong to.
  Handle copiedNames = 0;
  if (controllerNames != 0 && TbHandleFromBytes(TbHandleDeref(controllerNames), &copiedNames,
                                                TbHandleSize(controllerNames)) != noErr) {
    first = kErrMemFull;
  }
  for (int32_t i = 0; i < ProgramEntryCount(gProgramNameList); ++i) {
    ProgramNameEntry* entry = Entry(i);
    if (entry->names == 0) continue;
    if (entry->originKind == kOriginNotes) {
      if (OSErr status = gEditors.NoteNamesToDrumMap(*entry); status != noErr && first == noErr) first = status;
      FreeProgramNameEntry(Entry(i));
    } else if (entry->originKind == kOriginControllers) {
      FreeProgramNameEntry(Entry(i));
    }
  }
  for (int32_t i = 0; i < ProgramEntryCount(gProgramNameList); ++i) {
    if (Entry(i)->names == 0 || Entry(i)->originKind != kOriginPatches) continue;
    const auto found = import.patches.find(i);
    // A MIDIS sequence is already in the entry and must not be replaced by one made from the bank
    // number.
    if (found != import.patches.end() && found->second.hasBank && !found->second.hasSequence) {
      if (OSErr status = GiveBankSelect(i, found->second.method); status != noErr && first == noErr) first = status;
    }
    if (copiedNames != 0) {
      // Each entry owns its controller names and disposes of them itself, so each needs its own
      // copy.
      Handle copy = 0;
      if (TbHandleFromBytes(TbHandleDeref(copiedNames), &copy, TbHandleSize(copiedNames)) == noErr) {
        if (Entry(i)->controllerNames != 0) TbHandleDispose(Entry(i)->controllerNames);
        Entry(i)->controllerNames = copy;
      } else if (first == noErr) {
        first = kErrMemFull;
      }
    }
    Entry(i)->originKind = kOriginImported;
  }
  if (copiedNames != 0) TbHandleDispose(copiedNames);
  return first;
}

void WriteLine(const std::string& text) {
  // Write errors are not looked at here; WriteInstrumentFile returns gFileError after the last
  // line.
  const std::string line = text + "\n";
  WriteCurrentFile(line.data(), int32_t(line.size()));
}

void WriteNames(Handle names) {
  for (int32_t n = 0; n < kProgramNamesPerList; ++n) {
    Str255 item;
    GetPStringListItem(names, item, n);
    if (item[0] != 0) WriteLine(std::to_string(n) + "=" + TextOf(item));
  }
}

const char kHexDigits[] = "0123456789ABCDEF";

void AppendHexByte(std::string* out, uint8_t byte) {
  out->push_back(kHexDigits[byte >> 4]);
  out->push_back(kHexDigits[byte & 15]);
}

// The sequence's controller messages in hexadecimal, cut so that the
// whole line stays within 250 characters.
std::string HexOfSequence(Handle events, size_t room) {
  std::string hex;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(events));
  const int32_t size = TbHandleSize(events);
  for (int32_t at = 0; at + kShortEventSize <= size - kEventsEndSize; at += kShortEventSize) {
    ShortEvent e;
    std::memcpy(&e, bytes + at, sizeof e);
    // A message takes 6 characters and goes in whole or not at all, so that ParseMidis can read
    // the line back.
    if (e.time == 0 || (e.status & 0xF0) != kEventKindController || hex.size() + 6 > room) break;
    AppendHexByte(&hex, e.status);
    AppendHexByte(&hex, e.data1);
    AppendHexByte(&hex, e.data2);
  }
  return hex;
}

// A bank select that holds nothing but controllers 0 and 32.
bool IsPlainBankSelect(Handle events) {
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(events));
  const int32_t size = TbHandleSize(events);
  if (size < kEventsEndSize) return false;
  for (int32_t at = 0; at < size - kEventsEndSize; at += kShortEventSize) {
    if (at + kShortEventSize > size - kEventsEndSize) return false;
    ShortEvent e;
    std::memcpy(&e, bytes + at, sizeof e);
    if ((e.status & 0xF0) != kEventKindController || (e.data1 != 0 && e.data1 != 32)) return false;
  }
  return true;
}

}  // namespace

std::string ShortenListName(const std::string& name) {
  if (name.size() <= size_t(kProgramNameLength)) return name;
  // The sum runs over the whole name, so long names alike in their first 29 characters usually get
  // different endings. It wraps at 16 bits. A sum of 2500 gives 4 and 14, the letters E and O. The
  // reader shortens names in headings and in references alike, so the two still match.
  uint16_t sum = 0;
  for (char c : name) sum = uint16_t(sum + uint8_t(c));
  std::string shortened = name.substr(0, kShortNameLength);
  shortened.push_back(char('A' + (sum & 31)));
  shortened.push_back(char('A' + ((sum >> 5) & 31)));
  return shortened;
}

// Reads gCurrentFile from its present position to the end. Each section reader stops with the next
// line that starts with '.' in `line`, so the loop tests that line before reading another. Text
// before the first heading is skipped.
OSErr ReadInstrumentFile() {
  uint64_t size = 0;
  GetFileSize64(gCurrentFile, &size);
  uint64_t position = 0;
  GetFilePosition64(gCurrentFile, &position);
  const uint64_t left = size > position ? size - position : 0;
  gUserInterface.BeginProgressDefault(kProgressMessage, 0, int64_t(left), 0);
  LineReader reader(left);
  Import import;
  std::string line;
  bool more = reader.Next(&line);
  while (more && import.status == noErr) {
    gUserInterface.UpdateProgress(int64_t(reader.Consumed()));
    TrimRight(&line);
    if (line.empty() || line[0] != '.') {
      more = reader.Next(&line);
      continue;
    }
    const std::string section = line.substr(1);
    if (section == "Patch Names") {
      more = ReadNameSection(&reader, kOriginPatches, &line, &import);
    } else if (section == "Note Names") {
      more = ReadNameSection(&reader, kOriginNotes, &line, &import);
    } else if (section == "Controller Names") {
      more = ReadNameSection(&reader, kOriginControllers, &line, &import);
    } else if (section == "Instrument Definitions") {
      more = ReadInstrumentDefinitions(&reader, &line, &import);
    } else {
      do {
        more = reader.Next(&line);
      } while (more && (line.empty() || line[0] != '.'));
    }
  }
  gUserInterface.EndProgress();
  // LineReader reports a failed read as the end of the file, so its status is checked before the
  // lists are finished.
  if (reader.Status() != noErr) return reader.Status();
  if (import.status != noErr) return import.status;
  const OSErr finished = FinishInstrumentImport(import);
  // A cancel still lets the finishing step handle all lists, so it is no failure.
  return finished == kErrUserCanceled ? noErr : finished;
}

// Writes the sections in the order ReadInstrumentFile needs: patch lists first, so that the Patch
// and MIDIS lines of the definitions find them.
OSErr WriteInstrumentFile(uint8_t deviceType, uint8_t port) {
  std::vector<int32_t> lists;
  for (int32_t i = 0; i < ProgramEntryCount(gProgramNameList); ++i) {
    const ProgramNameEntry& e = *Entry(i);
    if (e.names != 0 && EntryMatchesDestination(e, port, deviceType)) lists.push_back(i);
  }
  WriteLine(".Patch Names");
  for (int32_t i : lists) {
    WriteLine("[" + TextOf(Entry(i)->name) + "]");
    WriteNames(Entry(i)->names);
    WriteLine("");
  }
  std::string controllerList;
  // The first list's controller names stand for the whole destination; on import
  // FinishInstrumentImport gives them to the patch lists.
  if (!lists.empty() && Entry(lists[0])->controllerNames != 0) {
    controllerList = TextOf(Entry(lists[0])->name) + " Controllers";
    WriteLine(".Controller Names");
    WriteLine("");
    WriteLine("[" + controllerList + "]");
    WriteNames(Entry(lists[0])->controllerNames);
    WriteLine("");
  }
  WriteLine(".Note Names");
  WriteLine("");
  gEditors.WriteDrumMapNoteNames(deviceType, port);
  WriteLine(".Instrument Definitions");
  WriteLine("");
  WriteLine("[" + TextOf(GetOutputTypeLabel(deviceType, port, false, 0)) + "]");
  if (!controllerList.empty()) WriteLine("Control=" + controllerList);
  for (int32_t i : lists) {
    const Handle events = Entry(i)->bankSelect;
    const std::string name = TextOf(Entry(i)->name);
    if (events == 0) continue;
    if (IsPlainBankSelect(events)) {
      uint8_t msb = 0, lsb = 0;
      ParseBankSelect(events, &msb, &lsb);
      // The reverse of the split in GiveBankSelect: 2 and 44 give 300.
      WriteLine("Patch[" + std::to_string(msb * 128 + lsb) + "]=" + name);
    } else {
      const std::string head = "MIDIS[";
      const std::string tail = "]=" + name;
      // With a 12-character name, head and tail take 20 characters, leaving 230: 38 messages of 6.
      // The test keeps the unsigned difference from wrapping.
      const size_t room = kMidisLineLimit > int32_t(head.size() + tail.size()) ? kMidisLineLimit - head.size() - tail.size() : 0;
      WriteLine(head + HexOfSequence(events, room) + tail);
    }
  }
  return gFileError;
}
