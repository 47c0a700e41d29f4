// The plug-in categories: the names of the string list "PICats" after its
// header entry, "(Other)" first. A category index beyond the list names
// "(Other)". The names are read once: a scan asks for them at every file.
// What plug-ins say of themselves (a VST 2 category, CLAP feature words)
// chooses among them.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/text.h"
#include "plugins/plugin_cache.h"
#include "plugins/vst2.h"

namespace {

constexpr int16_t kCategoryList = 211;

// The categories by index; empty while the list cannot be read.
const std::vector<std::string>& Categories() {
  static std::vector<std::string> names;
  if (names.empty()) {
    const int16_t count = TbStringListCount(kCategoryList);
    Str255 name;
    for (int16_t entry = 2; entry <= count; ++entry) {
      TbStringListGet(name, kCategoryList, entry);
      names.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
    }
  }
  return names;
}

std::string UpperCased(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void PutPascal(StringPtr out, const std::string& text) {
  out[0] = uint8_t(std::min<size_t>(text.size(), 255));
  std::memcpy(out + 1, text.data(), out[0]);
}

}  // namespace

void GetCategoryName(StringPtr out, int32_t category) {
  const std::vector<std::string>& names = Categories();
  if (names.empty()) {
    out[0] = 0;
    return;
  }
  const bool inList = category >= 0 && category < int32_t(names.size());
  PutPascal(out, names[size_t(inList ? category : 0)]);
}

int32_t FindCategoryIndex(ConstStringPtr name) {
  const std::vector<std::string>& names = Categories();
  Str255 candidate;
  for (size_t i = 0; i < names.size(); ++i) {
    PutPascal(candidate, names[i]);
    if (TbStringCompare(name, candidate, false, true) == 0) return int32_t(i);
  }
  return 0;
}

void MatchCategoryFromText(PluginListEntry* entry, StringPtr scratch, ConstStringPtr text) {
  std::string wanted(reinterpret_cast<const char*>(text + 1), text[0]);
  if (wanted == "instrument") wanted = "Synthesizer";
  wanted = UpperCased(wanted);
  const std::vector<std::string>& names = Categories();
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string name = UpperCased(names[i]);
    if (name.find(wanted) == std::string::npos) continue;
    if (scratch != nullptr) PutPascal(scratch, names[i]);
    entry->category = int32_t(i);
    return;
  }
}

int32_t CategoryOfVstCategory(intptr_t vstCategory) {
  struct Name {
    intptr_t vstCategory;
    const char* name;
  };
  // A tone generator is a tool for testing; an offline process, a utility.
  static constexpr Name kNames[] = {
      {kPlugCategSynth, "Synthesizer"},     {kPlugCategAnalysis, "Utility"},  {kPlugCategMastering, "Dynamics"},
      {kPlugCategSpacializer, "Pan"},       {kPlugCategRoomFx, "Reverb"},     {kPlugCategSurroundFx, "Surround"},
      {kPlugCategRestoration, "Noise Reduction"}, {kPlugCategOfflineProcess, "Utility"}, {kPlugCategShell, "Shell"},
      {kPlugCategGenerator, "Tester"},
  };
  for (const Name& entry : kNames) {
    if (entry.vstCategory != vstCategory) continue;
    Str255 name;
    PutPascal(name, entry.name);
    return FindCategoryIndex(name);
  }
  return 0;
}

void MatchCategoryFromFeatures(PluginListEntry* entry, const char* features) {
  Str255 word;
  Str255 scratch;
  for (const char* start = features; entry->category == 0 && *start != '\0';) {
    const char* end = std::strchr(start, ';');
    if (end == nullptr) end = start + std::strlen(start);
    if (end > start) {
      PutPascal(word, std::string(start, end));
      MatchCategoryFromText(entry, scratch, word);
    }
    start = *end == ';' ? end + 1 : end;
  }
}
