// The filter list follows the offered types in order; a type offered twice
// (or the save forms of an arpeggiator, bundle or movie type) names its
// second filter for the second form. Each filter matches the extensions
// files of its type carry on Linux, in lower case (the chooser ignores case
// when it matches, and the first pattern is the extension a typed name
// takes): MIDI files are ".mid", ".midi" or ".kar", never ".Midi".
#include "ui/file_dialogs.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "docs/companion_files.h"
#include "docs/document_save_state.h"
#include "docs/file_types.h"
#include "platform/files.h"
#include "platform/win/choosers/common_dialogs.h"
#include "platform/win/dialogs/dialog.h"

namespace {

constexpr OSType kAnyType = FourCC("****");
constexpr OSType kTextType = FourCC("TEXT");
constexpr OSType kMovieType = FourCC("MooV");
constexpr OSType kOtherMovieType = FourCC("mov ");
// SafeName turns each of these into an underscore. The slash matters most, since it would
// otherwise split a proposed name into folders.
constexpr const char* kForbiddenNameCharacters = "<>:\"/\\|?*";

// Takes the letters from the high byte down, so count must not exceed 4. Trailing spaces are
// padding and go: 'AIF ' with count 4 gives "AIF".
std::string Letters(OSType type, size_t count) {
  std::string letters;
  for (size_t i = 0; i < count; ++i) letters += char(type >> (24 - 8 * i));
  while (!letters.empty() && letters.back() == ' ') letters.pop_back();
  return letters;
}

// The extensions of the types whose files carry others than the type's
// own letters.
struct TypePatterns {
  OSType type;
  const char* patterns;
};
// A type missing here falls back to its own letters in PatternsOf, so only exceptions need an
// entry. "*.so.*" also catches libraries with a version after the suffix, such as "x.so.1".
constexpr TypePatterns kTypePatterns[] = {
    {FourCC("Midi"), "*.mid;*.midi;*.kar"}, {FourCC("BNDL"), "*.bndl;*.bnd"},  {FourCC("AIFF"), "*.aif;*.aiff"},
    {FourCC("AIF "), "*.aif;*.aiff"},       {FourCC("WAVE"), "*.wav"},          {FourCC("caff"), "*.caf"},
    {FourCC("MooV"), "*.mov"},              {FourCC("mov "), "*.mov"},          {FourCC("DLL "), "*.so;*.so.*"},
    {FourCC("FLAC"), "*.flac"},             {FourCC("MP3 "), "*.mp3"},          {FourCC("mp3 "), "*.mp3"},
};

std::string Lowered(std::string text) {
  // The cast keeps bytes above 127 from reaching tolower as negative values, for which its
  // behaviour is undefined.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string PatternsOf(OSType type) {
  for (const TypePatterns& t : kTypePatterns)
    if (t.type == type) return t.patterns;
  return "*." + Lowered(Letters(type, 4));
}

// Gives an empty string for a type without a name; BuildFilters tests for that.
std::string TypeName(OSType type) {
  char name[64];
  return GetFileTypeName(type, name) != nullptr ? name : "";
}

struct FilterList {
  std::vector<ChooserFilter> filters;
  // Counted from 1 because it goes straight into nFilterIndex.
  uint32_t defaultIndex = 1;  // 1-based

  void Add(std::string name, std::string patterns) { filters.push_back({std::move(name), std::move(patterns)}); }
};

// Every offered type adds exactly one filter, so a filter's position is its type's position in the
// offered list. Saving with a bundle type first doubles that type: {BNDL} becomes {BNDL, BNDL},
// giving two filters with the same patterns and different names, and the caller tells the two
// forms apart by the filter index alone.
FilterList BuildFilters(const OSType* types, int16_t typeCount, uint8_t save) {
  FilterList list;
  if (typeCount < 0 || types == nullptr) {
    list.Add("All Files", "*.*");
    return list;
  }
  std::vector<OSType> offered(types, types + typeCount);
  if (save && !offered.empty() &&
      (offered[0] == kArpeggiatorPresetFileType || offered[0] == kBundleType || offered[0] == kMovieType))
    offered.insert(offered.begin() + 1, offered[0]);
  int bundles = 0, movies = 0, arpeggiators = 0;
  // An index rather than a pointer, because adding filters can move the vector's elements.
  size_t documents = 0;  // the song documents' filter, 1-based; 0 before it
  for (OSType type : offered) {
    if (type == kAnyType || type == kTextType) {
      list.Add("All Files", "*.*");
      // All Files becomes the preselected filter, except when the list begins with the document
      // type; then the first filter stays selected.
      if (offered[0] != kDocumentType) list.defaultIndex = uint32_t(list.filters.size());
    } else if (type == kDocumentType || type == kOldDocumentType) {
      if (documents == 0) {
        list.Add(TypeName(type), PatternsOf(type));
        documents = list.filters.size();
      } else {
        // A second document type adds no patterns of its own. It widens the first document filter
        // to stationery and bundles, then adds a filter for stationery alone.
        list.filters[documents - 1].patterns += ";*.ksd;*.bndl;*.bnd";
        list.Add("Kestel Stationery File", "*.ksd");
      }
    } else if (type == kBundleType) {
      list.Add(bundles++ == 0 ? TypeName(type) : "Kestel Compacted Bundle File", PatternsOf(type));
    } else if (type == kMovieType || type == kOtherMovieType) {
      list.Add(movies++ == 0 ? TypeName(type) : "QuickTime Movie w/Alternate Audio File", PatternsOf(type));
    } else if (type == kArpeggiatorPresetFileType) {
      list.Add(arpeggiators++ == 0 ? TypeName(type) : "Selected Arpeggiator Only", PatternsOf(type));
    } else {
      std::string name = TypeName(type);
      // A lone type without a name is labelled with its first three letters, so the only filter
      // still has a label.
      if (name.empty() && offered.size() == 1) name = Letters(type, 3);
      list.Add(name, PatternsOf(type));
    }
  }
  return list;
}

// The double-NUL list of name and pattern pairs the system dialog reads.
std::string FilterText(const FilterList& list) {
  // The NULs are part of the data, so they are appended as single characters. One All Files filter
  // gives "All Files", NUL, "*.*", NUL, and a last NUL that ends the list.
  std::string text;
  for (const ChooserFilter& filter : list.filters) {
    text += filter.name;
    text += '\0';
    text += filter.patterns;
    text += '\0';
  }
  text += '\0';
  return text;
}

std::string SafeName(ConstStringPtr name) {
  if (name == nullptr) return "";
  std::string safe(reinterpret_cast<const char*>(name + 1), name[0]);
  // strchr also finds the terminating NUL of the forbidden list, so without the first test a NUL
  // in the name would count as forbidden.
  for (char& c : safe)
    if (c != '\0' && std::strchr(kForbiddenNameCharacters, c) != nullptr) c = '_';
  return safe;
}

// An existing folder is returned as it is. Anything else, including a spec whose lookup fails, is
// cut after its last slash: "/a/b/x.mid" gives "/a/b/". An empty result means no starting folder
// is requested.
std::string StartFolder(const FileSpec* spec) {
  if (spec == nullptr || spec->name[0] == 0) return "";
  const std::string path = SpecPath(spec);
  FileInfo info{};
  if (TbFileInfoGet(spec, &info) == noErr && info.folder) return path;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

void ShowDialogError(uint32_t error) {
  char text[64];
  std::snprintf(text, sizeof text, "Common Dialog Error # 0x%x", error);
  MessageBox(0, text, gAppName, MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
}

}  // namespace

OSErr RunFileDialog(const OSType* types, int16_t typeCount, ConstStringPtr title, ConstStringPtr defaultName,
                    FileReply* reply, const FileSpec* initialFolder, uint8_t save) {
  // Cleared first, so that every early return below leaves the reply marked as not chosen.
  reply->good = 0;
  const FilterList list = BuildFilters(types, typeCount, save);
  // The record further down keeps bare pointers into these strings and the file buffer, so they
  // must stay alive and unchanged until the dialog returns.
  const std::string filterText = FilterText(list);
  const std::string titleText = title != nullptr ? std::string(reinterpret_cast<const char*>(title + 1), title[0]) : "";
  const std::string folder = StartFolder(initialFolder);
  // "All Files" lends no extension to a typed name.
  const bool named = typeCount > 0 && types != nullptr && types[0] != kAnyType && types[0] != kTextType;
  const std::string extension = named ? Letters(types[0], 4) : "";
  // One buffer carries the proposed name in and the chosen path out. The zero fill and the size
  // less one keep the name terminated.
  std::vector<char> file(4096, '\0');
  const std::string name = SafeName(defaultName);
  std::memcpy(file.data(), name.data(), std::min(name.size(), file.size() - 1));

  OPENFILENAME record{};
  record.lStructSize = sizeof record;
  record.hwndOwner = gProgram.GetFrameWindow();
  record.lpstrFilter = filterText.c_str();
  record.nFilterIndex = list.defaultIndex;
  record.lpstrFile = file.data();
  record.nMaxFile = uint32_t(file.size());
  record.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  record.lpstrTitle = titleText.empty() ? nullptr : titleText.c_str();
  record.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  record.Flags = OFN_EXPLORER | OFN_ENABLESIZING | (save ? OFN_OVERWRITEPROMPT : 0);

  // With a null buffer getcwd allocates the path itself, hence the free below. If it fails, the
  // folder is not restored.
  char* kept = getcwd(nullptr, 0);
  // The earlier value is put back instead of 0, because the dialog may open while another modal
  // loop is running.
  const int32_t modal = gModalActive;
  gModalActive = 1;
  const bool chosen = save ? GetSaveFileName(&record) : GetOpenFileName(&record);
  gModalActive = modal;
  if (kept != nullptr) {
    // A folder that went away meanwhile leaves the chooser's folder current.
    [[maybe_unused]] const int restored = chdir(kept);
    std::free(kept);
  }

  if (!chosen) {
    // Error 0 means the user simply cancelled. A real failure is shown first, but both return the
    // same code.
    if (const uint32_t error = CommDlgExtendedError(); error != 0) ShowDialogError(error);
    return kErrUserCanceled;
  }
  if (OSErr status = TbPathToFileSpec(file.data(), &reply->spec); status != noErr) return status;
  reply->good = 1;
  // Back to counting from 0: in a bundle save, the second filter, "Kestel Compacted Bundle File",
  // comes back from the dialog as 2 and is reported as 1.
  reply->filterIndex = int32_t(record.nFilterIndex) - 1;
  return noErr;
}
