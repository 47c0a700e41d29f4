// The Plug-Ins window's rows: every plug-in of the list, in the order of a
// sort column (the column sorted by before breaks ties), narrowed to the
// rows that hold the search field's text, and the texts of the seven
// columns. The rows follow the list: a list of another length is taken
// afresh the next time a row is asked for. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The columns, left to right.
constexpr int32_t kManagerColumnManufacturer = 0, kManagerColumnPlugin = 1, kManagerColumnType = 2,
                  kManagerColumnCategory = 3, kManagerColumnVersion = 4, kManagerColumnDiscovered = 5,
                  kManagerColumnInstantiations = 6, kManagerColumnCount = 7;
// The settings keep the sort column as this base plus its index.
constexpr int32_t kManagerSortColumnBase = 1024;

// The column the rows are sorted by (from the settings; the plug-in's name
// when they hold none).
int32_t ManagerSortColumn();
// The rows taken afresh from the list, sorted by the settings' column, the
// search text applied again.
void ResetPluginRowOrder();
// The rows sorted by the column, the column sorted by before breaking ties;
// the settings' direction reverses both.
void SortPluginRows(int32_t column);
// A click on a column's header: the sort column again reverses the
// direction, another becomes the sort column with the old one breaking its
// ties. The plug-in menus, which list in row order, are marked for
// rebuilding.
void ClickManagerColumn(int32_t column);
// <0, 0 or >0 as the entry of list index a comes before, with or after
// that of b by the column, in ascending order.
int32_t CompareEntriesByColumn(int32_t a, int32_t b, int32_t column);

// Keeps the rows whose category, plug-in name, manufacturer or type holds
// the text (without regard to case); an empty text keeps every row.
void ApplyManagerSearchFilter(const std::string& text);
bool ManagerSearchActive();
// The list index the row shows; -1 for a row past the end.
int32_t ManagerRowEntry(int32_t row);
// Every list index in sort order, whatever the search: the order the
// plug-in menus list in.
std::vector<int32_t> PluginsInRowOrder();
// The row that shows the list index; -1 when it is filtered out.
int32_t ManagerRowOfEntry(int32_t listIndex);
// The text of a cell (a date fitted to the width in pixels).
std::string ManagerCellText(int32_t listIndex, int32_t column, int16_t width);
// The kind's name as the Type column shows it.
std::string PluginKindText(const struct PluginListEntry& entry);
// The first row whose text in the sort column (the category when sorted by
// category, the manufacturer when by manufacturer, else the plug-in's name)
// begins with the prefix, without regard to case; -1 none.
int32_t FindRowByPrefix(const std::string& prefix);

// No entry carries the selected state, and none is the selected plug-in.
void ClearManagerSelection();
// The selected plug-in becomes the list index (-1 none): its entry alone
// carries the selected state.
void SelectManagerRow(int32_t listIndex);
// What the empty search field shows for the list's length: "None",
// "Only 1 Plugin" or "Search n Plugins".
std::string PluginCountPlaceholder();
