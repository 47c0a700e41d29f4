// The manager's rows are two tables of list indexes: every entry in sort
// order, and, while a search runs, the rows that match in that order. A
// sort reads each entry's texts once, not once per comparison, so that a
// list of thousands sorts at once.
#include "windows/plugins/plugin_manager_rows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/number_formatting.h"
#include "core/pascal_strings.h"
#include "core/win32_helpers.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_manager.h"
#include "windows/plugins/plugin_list_menus.h"
#include "windows/plugins/plugin_version_text.h"

namespace {

// The kinds' names, by kind + 1.
constexpr int16_t kPluginKindNames = 184;
constexpr const char* kClapKindText = "CLAP";
constexpr const char* kShellMemberKindText = "Shell Pearl";
// A bridge's mark in a manufacturer's name, left out of its order.
constexpr const char* kBridgeMark = "[jBridge]";

// Holds each list index from 0 to the count less one exactly once, whether or not a search runs.
// SortPluginRows relies on this to look up its keys by list index.
std::vector<int32_t> gPluginRowOrder;
// A subset of the row order in the same sequence, empty while no search runs. It has to be rebuilt
// after every sort and every change of the search text.
std::vector<int32_t> gPluginFilterRows;
std::string gManagerSearchText;
bool gManagerSearchOn = false;
// The list's generation the rows were taken from.
uint32_t gManagerRowsGeneration = 0;
// The column sorted by before the current one; -1 none.
int32_t gManagerTieColumn = -1;

struct EntryTexts {
  std::string vendor, name, kind, category;
};

EntryTexts TextsOf(int32_t listIndex) {
  EntryTexts texts;
  PluginListEntry* entry = PluginEntryAt(listIndex);
  if (entry == nullptr) return texts;
  Str255 vendor, name;
  SplitPluginName(entry, vendor, name, entry->kind);
  texts.vendor = StringFromPascal(vendor);
  texts.name = StringFromPascal(name);
  texts.kind = PluginKindText(*entry);
  // The name has already been copied out, so its buffer can be reused for the category.
  GetCategoryName(name, entry->category);
  texts.category = StringFromPascal(name);
  return texts;
}

std::string UpperCased(std::string text) {
  for (char& c : text) c = ToUpperAscii(c);
  return text;
}

// Applied to sort keys alone: the cells and the search still work on the vendor text with the mark
// in it.
std::string WithoutBridgeMark(std::string text) {
  const size_t at = text.find(kBridgeMark);
  if (at != std::string::npos) text.erase(at, std::char_traits<char>::length(kBridgeMark));
  return text;
}

// A text as a sort compares it: length-prefixed, as long as the longest
// name a list entry keeps.
constexpr size_t kSortTextSize = sizeof(PluginListEntry::name);
using SortText = uint8_t[kSortTextSize];

// A text too long for the buffer is cut to leave room for the length byte, so texts that differ
// only beyond the cut compare as equal.
void ToSortText(const std::string& text, SortText out) {
  const size_t length = std::min(text.size(), kSortTextSize - 1);
  out[0] = uint8_t(length);
  std::memcpy(out + 1, text.data(), length);
}

// What a sort compares of one entry, read once.
struct SortKey {
  SortText vendor;
  SortText name;
  SortText kind;
  SortText category;
  int32_t displayKind;
  int32_t categoryIndex;
  uint32_t version;
  double discovered;
  uint32_t instantiations;
};

// An index without an entry still yields a zeroed key, because the sort needs one key for every
// list index.
SortKey KeyOf(int32_t listIndex) {
  SortKey key{};
  const PluginListEntry* entry = PluginEntryAt(listIndex);
  if (entry == nullptr) return key;
  const EntryTexts texts = TextsOf(listIndex);
  ToSortText(WithoutBridgeMark(texts.vendor), key.vendor);
  ToSortText(texts.name, key.name);
  ToSortText(texts.kind, key.kind);
  ToSortText(texts.category, key.category);
  key.displayKind = GetDisplayKind(entry);
  key.categoryIndex = entry->category;
  key.version = FormatPluginVersion(*entry).order;
  key.discovered = entry->discoveredTime;
  key.instantiations = entry->instantiationCount;
  return key;
}

// Compares instead of subtracting, since the difference of two unsigned values wraps: 1 - 2 would
// come out as a large positive number.
template <typename T>
int32_t CompareValues(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int32_t CompareKeys(const SortKey& a, const SortKey& b, int32_t column) {
  switch (column) {
    case kManagerColumnManufacturer: return TbStringCompare(a.vendor, b.vendor, false, true);
    case kManagerColumnPlugin: return TbStringCompare(a.name, b.name, false, true);
    case kManagerColumnType:
      // Entries of one display kind tie without a text comparison, which leaves their order to the
      // tie column.
      return a.displayKind == b.displayKind ? 0 : TbStringCompare(a.kind, b.kind, false, true);
    case kManagerColumnCategory:
      return a.categoryIndex == b.categoryIndex ? 0 : TbStringCompare(a.category, b.category, false, true);
    case kManagerColumnVersion: return CompareValues(a.version, b.version);
    case kManagerColumnDiscovered: return CompareValues(a.discovered, b.discovered);
    case kManagerColumnInstantiations: return CompareValues(a.instantiations, b.instantiations);
    default: return 0;
  }
}

bool ValidColumn(int32_t column) { return column >= 0 && column < kManagerColumnCount; }

// Expects the search text already upper-cased. The match may start anywhere but must lie within a
// single text, so a search cannot span the vendor and the name.
bool RowMatches(int32_t listIndex, const std::string& upperText) {
  const EntryTexts texts = TextsOf(listIndex);
  for (const std::string* text : {&texts.category, &texts.name, &texts.vendor, &texts.kind})
    if (UpperCased(*text).find(upperText) != std::string::npos) return true;
  return false;
}

// Walks the full row order, so the matches come out sorted without a sort of their own.
void FilterRows() {
  gPluginFilterRows.clear();
  if (!gManagerSearchOn) return;
  const std::string upper = UpperCased(gManagerSearchText);
  for (int32_t listIndex : gPluginRowOrder)
    if (RowMatches(listIndex, upper)) gPluginFilterRows.push_back(listIndex);
}

// The rows follow a list that was taken afresh or changed its length.
void KeepRowsWithList() {
  // The generation catches a list taken afresh at the same length, the size a list that grew or
  // shrank. A negative plug-in count is treated as an empty list.
  if (gManagerRowsGeneration != gPluginListGeneration || gPluginRowOrder.size() != size_t(std::max(gPluginCount, 0)))
    ResetPluginRowOrder();
}

// The reference is to the live table, so it must not be held across a sort, a reset or a new
// search.
const std::vector<int32_t>& ShownRows() {
  KeepRowsWithList();
  return gManagerSearchOn ? gPluginFilterRows : gPluginRowOrder;
}

}  // namespace

std::string PluginKindText(const PluginListEntry& entry) {
  if (entry.kind == kPluginKindClap) return kClapKindText;
  if (entry.kind == kPluginKindShellMember) return kShellMemberKindText;
  Str255 text;
  TbStringListGet(text, kPluginKindNames, int16_t(GetDisplayKind(&entry) + 1));
  return StringFromPascal(text);
}

// The setting stores the column with a base added; a value that maps to no column falls back to
// the plug-in name.
int32_t ManagerSortColumn() {
  const int32_t column = gPluginWindowSettings.sortColumn - kManagerSortColumnBase;
  return ValidColumn(column) ? column : kManagerColumnPlugin;
}

void ResetPluginRowOrder() {
  // The generation and the new size must be in place before the sort below: SortPluginRows calls
  // KeepRowsWithList, which would otherwise find the rows outdated and come back here without end.
  gManagerRowsGeneration = gPluginListGeneration;
  gPluginRowOrder.resize(size_t(std::max(gPluginCount, 0)));
  for (size_t i = 0; i < gPluginRowOrder.size(); ++i) gPluginRowOrder[i] = int32_t(i);
  SortPluginRows(ManagerSortColumn());
}

void SortPluginRows(int32_t column) {
  if (!ValidColumn(column)) return;
  KeepRowsWithList();
  // Indexed by list index: the row order holds each index once.
  std::vector<SortKey> keys;
  keys.reserve(gPluginRowOrder.size());
  for (size_t listIndex = 0; listIndex < gPluginRowOrder.size(); ++listIndex)
    keys.push_back(KeyOf(int32_t(listIndex)));
  // The previously clicked column breaks ties: after a click on the manufacturer and then on the
  // type, plug-ins of one type stay ordered by manufacturer. It is dropped when it is the sort
  // column itself.
  const int32_t tie = gManagerTieColumn != column ? gManagerTieColumn : -1;
  const int32_t direction = gPluginWindowSettings.sortDescending != 0 ? -1 : 1;
  // Stable: rows equal in both columns keep the order they had.
  std::stable_sort(gPluginRowOrder.begin(), gPluginRowOrder.end(), [&](int32_t a, int32_t b) {
    const SortKey &left = keys[size_t(a)], &right = keys[size_t(b)];
    int32_t order = CompareKeys(left, right, column);
    if (order == 0 && ValidColumn(tie)) order = CompareKeys(left, right, tie);
    // The direction applies to the tie column too, so a descending sort reverses both. Equal rows
    // give 0 either way and never count as before each other, as a stable sort requires.
    return order * direction < 0;
  });
  FilterRows();
}

void ClickManagerColumn(int32_t column) {
  if (!ValidColumn(column)) return;
  // Read before the setting is overwritten below, since this is the column that becomes the tie
  // breaker. A second click on one column flips the direction; a click on another keeps it.
  const int32_t current = ManagerSortColumn();
  if (column == current)
    gPluginWindowSettings.sortDescending = gPluginWindowSettings.sortDescending != 0 ? 0 : 1;
  else
    gManagerTieColumn = current;
  // Stored before the sort, because a list that has changed is first reset and sorted by the
  // column found in the settings.
  gPluginWindowSettings.sortColumn = kManagerSortColumnBase + column;
  SortPluginRows(column);
  // The plug-in menus list in row order, so a new sort makes them outdated.
  gPluginMenusNeedRebuild = true;
}

// Builds both keys anew at each call and ignores the direction and the tie column, so it suits
// single comparisons rather than sorting a list.
int32_t CompareEntriesByColumn(int32_t a, int32_t b, int32_t column) {
  return CompareKeys(KeyOf(a), KeyOf(b), column);
}

void ApplyManagerSearchFilter(const std::string& text) {
  // The text and the flag are set first because a reset inside KeepRowsWithList already filters
  // with them; the FilterRows call covers a list that needed no reset.
  gManagerSearchText = text;
  gManagerSearchOn = !text.empty();
  KeepRowsWithList();
  FilterRows();
}

bool ManagerSearchActive() { return gManagerSearchOn; }

// While a search runs this counts the matches, not the whole list.
int32_t GetPluginListCount() { return int32_t(ShownRows().size()); }

int32_t ManagerRowEntry(int32_t row) {
  const std::vector<int32_t>& rows = ShownRows();
  if (row < 0 || size_t(row) >= rows.size()) return -1;
  const int32_t listIndex = rows[size_t(row)];
  return listIndex < gPluginCount ? listIndex : -1;
}

// Ignores a running search, so menus built from it stay complete. The result is a copy that a
// later sort does not disturb.
std::vector<int32_t> PluginsInRowOrder() {
  KeepRowsWithList();
  return gPluginRowOrder;
}

// Gives -1 also for a plug-in that is in the list but filtered out by the search.
int32_t ManagerRowOfEntry(int32_t listIndex) {
  const std::vector<int32_t>& rows = ShownRows();
  const auto found = std::find(rows.begin(), rows.end(), listIndex);
  return found != rows.end() ? int32_t(found - rows.begin()) : -1;
}

std::string ManagerCellText(int32_t listIndex, int32_t column, int16_t width) {
  const PluginListEntry* entry = PluginEntryAt(listIndex);
  if (entry == nullptr) return std::string();
  switch (column) {
    case kManagerColumnManufacturer: return TextsOf(listIndex).vendor;
    case kManagerColumnPlugin: return TextsOf(listIndex).name;
    case kManagerColumnType: return PluginKindText(*entry);
    case kManagerColumnCategory: return TextsOf(listIndex).category;
    case kManagerColumnVersion: return FormatPluginVersion(*entry).text;
    case kManagerColumnDiscovered: {
      Str255 date;
      FormatFileTimeDate(entry->discoveredTime, width, date);
      return StringFromPascal(date);
    }
    case kManagerColumnInstantiations:
      // A plug-in never instantiated shows a blank cell instead of a zero.
      return entry->instantiationCount != 0 ? std::to_string(entry->instantiationCount) : std::string();
    default: return std::string();
  }
}

// Looks in the category or manufacturer when sorted by that column and in the name for every other
// one. Only shown rows are searched, and the first match from the top wins.
int32_t FindRowByPrefix(const std::string& prefix) {
  if (prefix.empty()) return -1;
  const std::string upper = UpperCased(prefix);
  const int32_t column = ManagerSortColumn();
  const std::vector<int32_t>& rows = ShownRows();
  for (size_t row = 0; row < rows.size(); ++row) {
    const EntryTexts texts = TextsOf(rows[row]);
    const std::string& text = column == kManagerColumnCategory       ? texts.category
                              : column == kManagerColumnManufacturer ? texts.vendor
                                                                     : texts.name;
    // A text shorter than the prefix compares unequal: "rev" finds "Reverb" but not "Re".
    if (UpperCased(text).compare(0, upper.size(), upper) == 0) return int32_t(row);
  }
  return -1;
}

// Goes through the whole list rather than the shown rows, so a selected plug-in that a search has
// hidden is deselected too.
void ClearManagerSelection() {
  for (int32_t i = 0; i < gPluginCount; ++i)
    if (PluginListEntry* entry = PluginEntryAt(i)) entry->stateFlags &= uint8_t(~kPluginStateSelected);
  gSelectedPluginEntry = -1;
}

// Keeps the entry's flag and gSelectedPluginEntry in step; an index without an entry leaves
// nothing selected.
void SelectManagerRow(int32_t listIndex) {
  ClearManagerSelection();
  PluginListEntry* chosen = PluginEntryAt(listIndex);
  if (chosen != nullptr) chosen->stateFlags |= kPluginStateSelected;
  gSelectedPluginEntry = chosen != nullptr ? listIndex : -1;
}

// Counts the whole list, so the text stays the same while a search narrows the rows.
std::string PluginCountPlaceholder() {
  if (gPluginCount <= 0) return "None";
  if (gPluginCount == 1) return "Only 1 Plugin";
  return "Search " + std::to_string(gPluginCount) + " Plugins";
}
