#include "generators/chord_chooser.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "core/stored_records.h"
#include "docs/preferences_resources.h"
#include "generators/chord_scale_tables.h"
#include "generators/scale_steps.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/win/manager/menu.h"
#include "ui/toolkit/menu_helpers.h"

namespace {

// A table as a resource file keeps it: its id, its name (the menu's text)
// and its record.
struct StoredTable {
  int32_t id;
  std::string name;
  std::vector<uint8_t> record;
};

// Every table of the type in the file alone, in the file's order.
std::vector<StoredTable> TablesInFile(ResFileRef file, ResType type) {
  std::vector<StoredTable> tables;
  if (file < 0) return tables;
  const ResFileRef before = TbResourceFileCurrent();
  TbResourceFileUse(file);
  const int16_t count = TbResourceCountInCurrent(type);
  for (int16_t index = 1; index <= count; ++index) {
    const Handle h = TbResourceGetIndexedInCurrent(type, index);
    if (h == 0) continue;
    int16_t id = 0;
    ResType kind = 0;
    Str255 name{};
    TbResourceInfoGet(h, &id, &kind, name);
    const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(h));
    tables.push_back({id, StringFromPascal(name), std::vector<uint8_t>(bytes, bytes + TbHandleSize(h))});
    TbResourceRelease(h);
  }
  TbResourceFileUse(before);
  return tables;
}

ResType ProgramTableType(const TableChooser& chooser) {
  return &chooser == &gChordChooser ? kProgramChordTablesType : kProgramScaleTablesType;
}

// The marker's id is the last character of the chooser's type ('D' for
// chords, 'L' for scales).
int16_t CopiedMarkerId(const TableChooser& chooser) { return int16_t(chooser.resourceType & 0xFF); }

// The first time (no table of the chooser's type, or no marker): the
// program's tables that the preferences file does not hold by name are
// copied into it under the chooser's type with their ids and names, and
// the marker is added. An instance that does not own the preferences
// writes nothing.
void CopyProgramTables(const TableChooser& chooser) {
  if (gPrefsResFile < 0 || !OwnsPreferences()) return;
  bool hasTables = false, hasMarker = false;
  {
    InPrefsFile prefs;
    hasTables = TbResourceCountInCurrent(chooser.resourceType) > 0;
    if (const Handle marker = TbResourceGetInCurrent(kCopiedTablesMarkerType, CopiedMarkerId(chooser))) {
      hasMarker = true;
      TbResourceRelease(marker);
    }
  }
  if (hasTables && hasMarker) return;
  // The names the preferences file holds, by id, read once: a record saved
  // under an id replaces the one there, so the map follows the file. (A
  // search of the file per table read every table's record again for each.)
  std::map<int32_t, std::string> held;
  for (StoredTable& table : TablesInFile(gPrefsResFile, chooser.resourceType))
    held.emplace(table.id, std::move(table.name));
  auto holds = [&held](const std::string& name) {
    return std::any_of(held.begin(), held.end(), [&name](const auto& entry) { return entry.second == name; });
  };
  OSErr status = noErr;
  for (const StoredTable& table : TablesInFile(gProgramResFile, ProgramTableType(chooser))) {
    if (holds(table.name)) continue;
    Str255 name{};
    PascalFromString(table.name, name);
    status = SavePrefsRecord(chooser.resourceType, int16_t(table.id), table.record.data(), int32_t(table.record.size()),
                             name, false);
    if (status != noErr) break;
    held[table.id] = table.name;
  }
  if (status == noErr && !hasMarker) {
    const uint8_t nothing = 0;
    status = SavePrefsRecord(kCopiedTablesMarkerType, CopiedMarkerId(chooser), &nothing, 0, nullptr, false);
  }
  if (status == noErr) status = FlushPreferencesResources();
  ReportPrefsRecordWrite(status);
}

// The tables the chooser lists: the preferences file's; without them the
// program's own; without those (no resource file open) the built-in ones.
std::vector<StoredTable> ListedTables(const TableChooser& chooser) {
  std::vector<StoredTable> tables = TablesInFile(gPrefsResFile, chooser.resourceType);
  if (tables.empty()) tables = TablesInFile(gProgramResFile, ProgramTableType(chooser));
  if (!tables.empty()) return tables;
  int32_t count = 0;
  const NamedIntervalTable* builtIn =
      &chooser == &gChordChooser ? BuiltInChordTables(&count) : BuiltInScaleTables(&count);
  for (int32_t i = 0; i < count; ++i)
    tables.push_back({builtIn[i].id, builtIn[i].name,
                      std::vector<uint8_t>(builtIn[i].table.begin(), builtIn[i].table.end())});
  return tables;
}

// Loads the chooser's current table through the current-chooser routine,
// whichever chooser is current around it.
void LoadChooserTable(TableChooser* chooser) {
  TableChooser* const kept = gCurrentScale;
  gCurrentScale = chooser;
  LoadCurrentScale();
  gCurrentScale = kept;
}

void FillChooserMenu(TableChooser* chooser) {
  if (chooser->menu == 0 || !IsMenu(chooser->menu)) chooser->menu = CreatePopupMenu();
  if (chooser->menu == 0) return;
  while (GetMenuItemCount(chooser->menu) > 0) DeleteMenu(chooser->menu, 0, MF_BYPOSITION);
  const std::vector<StoredTable> tables = ListedTables(*chooser);
  const int32_t items = std::min(int32_t(tables.size()), kChooserMaxItems);
  int32_t listed = 0;
  for (int32_t i = 0; i < items; ++i) {
    if (!AppendMenu(chooser->menu, MF_STRING, uintptr_t(listed + 1), tables[size_t(i)].name.c_str())) break;
    chooser->itemIds[++listed] = uint8_t(tables[size_t(i)].id);
  }
  chooser->itemIds[0] = uint8_t(listed + 1);
  if (ChooserPositionOf(*chooser, chooser->currentId) == 0 && listed > 0) chooser->currentId = chooser->itemIds[1];
  CheckChooserItem(*chooser);
  LoadChooserTable(chooser);
}

}  // namespace

void BuildChordScaleMenu(int16_t) {
  for (TableChooser* chooser : {&gChordChooser, &gScaleChooser}) {
    CopyProgramTables(*chooser);
    FillChooserMenu(chooser);
  }
}

bool LoadChooserTableFromPreferences(const TableChooser& chooser, IntervalTable* out) {
  if (gPrefsResFile < 0 || chooser.menu == 0) return false;
  const int32_t position = ChooserPositionOf(chooser, chooser.currentId);
  if (position == 0) return false;
  char text[256] = "";
  if (GetMenuString(chooser.menu, UINT(position - 1), text, int32_t(sizeof text), MF_BYPOSITION) <= 0) return false;
  Str255 name{};
  PascalFromString(text, name);
  std::vector<uint8_t> record;
  {
    InPrefsFile prefs;
    const Handle h = FindNamedInCurrent(chooser.resourceType, name);
    if (h == 0) return false;
    const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(h));
    record.assign(bytes, bytes + TbHandleSize(h));
    TbResourceRelease(h);
  }
  // A stored record is 32 bytes; its mask is worked out as it is loaded.
  if (record.size() < size_t(kIntervalTableRecordBytes) || record[0] == 0 || record[0] > kIntervalTableMaxSteps)
    return false;
  out->fill(0);
  std::copy(record.begin(), record.begin() + kIntervalTableRecordBytes, out->begin());
  const uint16_t mask = ScaleMask(*out);
  (*out)[kIntervalTableMaskOffset] = uint8_t(mask >> 8);
  (*out)[kIntervalTableMaskOffset + 1] = uint8_t(mask);
  return true;
}

void CheckChooserItem(const TableChooser& chooser) {
  if (chooser.menu == 0) return;
  const int32_t current = ChooserPositionOf(chooser, chooser.currentId);
  for (int32_t item = 1; item <= GetMenuItemCount(chooser.menu); ++item)
    CheckMenuItemAt(chooser.menu, int16_t(item), item == current);
}

bool SelectChooserId(TableChooser* chooser, int32_t id) {
  if (ChooserPositionOf(*chooser, id) == 0) return false;
  chooser->currentId = id;
  CheckChooserItem(*chooser);
  LoadChooserTable(chooser);
  return true;
}

int32_t RunChooserPopup(TableChooser* chooser, HWND owner, int32_t x, int32_t y) {
  if (chooser->menu == 0) return 0;
  CheckChooserItem(*chooser);
  const auto chosen = int32_t(TrackPopupMenu(chooser->menu, TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, owner, nullptr));
  const int32_t id = ChooserIdAt(*chooser, chosen);
  if (id == 0 || !SelectChooserId(chooser, id)) return 0;
  return id;
}
