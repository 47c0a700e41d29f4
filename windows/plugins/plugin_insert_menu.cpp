// The insert menus over the plug-in list. Every plug-in item carries its
// list index both in its command and as its data, so a choice names its
// plug-in whichever submenu it came from.
#include "windows/plugins/plugin_insert_menu.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "editors/track_toggles.h"
#include "model/current_state.h"
#include "model/outputs_table_records.h"
#include "model/section_flags.h"
#include "model/track_records.h"
#include "model/undo_menu.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/win/manager/input.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_removal.h"
#include "windows/plugins/plugin_list_menus.h"
#include "windows/plugins/plugin_manager_rows.h"
#include "windows/plugins/plugin_menus.h"
#include "windows/plugins/plugins_menu.h"

namespace {

// The menu texts' string list and its entries.
constexpr int16_t kInsertMenuTexts = 215;
constexpr int16_t kTextSelectSynth = 1, kTextEdit = 2, kTextClear = 3, kTextSelectPlugin = 9, kTextView = 10,
                  kTextRecentlyInstantiated = 11, kTextFirstView = 12, kTextRecentlyDiscovered = 16,
                  kTextMostInstantiated = 17;
constexpr uint8_t kMenuViewCount = 4;

// One short beep for a choice that could not be carried out.
constexpr int16_t kRefusedChoiceBeep = 1;

std::string InsertMenuText(int16_t index) {
  Str255 text;
  TbStringListGet(text, kInsertMenuTexts, index);
  return StringFromPascal(text);
}

// Appends the menu text of that index, followed by a blank and the suffix
// when one is given, as an item of those flags and that id (or submenu).
void AppendPIStringItem(HMENU menu, int16_t index, const std::string& suffix, UINT flags, uintptr_t item) {
  const std::string text = suffix.empty() ? InsertMenuText(index) : InsertMenuText(index) + " " + suffix;
  AppendMenu(menu, flags, item, text.c_str());
}

std::string EntryDisplayName(const PluginListEntry& entry) {
  return StringFromPascal(PluginListEntryName(&entry));
}

// The name of the group the entry belongs to: its category, or its
// manufacturer (the category when the name has no vendor part).
std::string PluginGroupName(const PluginListEntry& entry, int32_t grouping) {
  Str255 text;
  if (grouping == kPluginGroupingManufacturer) {
    Str255 name;
    SplitPluginName(const_cast<PluginListEntry*>(&entry), text, name, entry.kind);
    if (text[0] != 0) return StringFromPascal(text);
  }
  GetCategoryName(text, entry.category);
  return StringFromPascal(text);
}

// What gathers an entry into its group: its category index when grouping
// by category (-1 otherwise, the name alone tells the groups apart).
int32_t GroupKey(const PluginListEntry& entry, int32_t grouping) {
  return grouping == kPluginGroupingCategory ? entry.category : -1;
}

// The group of the entry among those made so far; null when it has none
// yet, and always without grouping.
PluginSubmenu* FindPluginSubmenu(std::vector<PluginSubmenu>* submenus, const PluginListEntry& entry,
                                 int32_t grouping) {
  if (grouping == kPluginGroupingNone) return nullptr;
  const int32_t key = GroupKey(entry, grouping);
  const std::string name = key >= 0 ? std::string() : PluginGroupName(entry, grouping);
  for (PluginSubmenu& group : *submenus)
    if (key >= 0 ? group.key == key : group.key < 0 && group.name == name) return &group;
  return nullptr;
}

bool GroupNameBefore(const std::string& a, const std::string& b) {
  Str255 left, right;
  return TbStringCompare(PascalFromString(a, left), PascalFromString(b, right), false, true) < 0;
}

int32_t RackLength(const PluginInstance* chain) {
  int32_t count = 0;
  for (; chain != nullptr; chain = chain->next) ++count;
  return count;
}

PluginInstance* RackPosition(PluginInstance* chain, int32_t n) {
  for (; chain != nullptr && n > 0; --n) chain = chain->next;
  return chain;
}

std::string RackPluginName(const PluginInstance* instance) {
  const PluginListEntry* entry = PluginEntryAt(instance->listIndex);
  return entry != nullptr ? EntryDisplayName(*entry) : std::string();
}

// The rack the popup acts on, as the insertion routine finds it.
struct InsertRack {
  int32_t targetKind = 0;
  int32_t outputRow = -1;
  Handle data = 0;  // 0 while the channel has none
};

InsertRack FindInsertRack(int32_t target, int32_t number) {
  InsertRack rack;
  if (target == kInsertTargetTrack) {
    rack.targetKind = kInsertTargetTrack;
  } else if (target == kAssignAux || target == kAssignMainOutput) {
    rack.targetKind = kInsertTargetOutput;
    rack.outputRow = target == kAssignAux ? gMainOutputCount + number : number;
  } else {
    return rack;
  }
  int32_t index = 0, assignment = 0;
  rack.data = GetTargetChainForInsert(rack.targetKind, rack.outputRow, true, &index, &assignment);
  return rack;
}

// "Edit" and "Clear": with one plug-in in the rack an item followed by its
// name, with more a submenu listing them.
void AppendRackItems(HMENU menu, int16_t textIndex, PluginInstance* chain, bool enabled, UINT single,
                     UINT base) {
  const int32_t count = RackLength(chain);
  if (count < 2) {
    AppendPIStringItem(menu, textIndex, count == 1 ? RackPluginName(chain) : std::string(),
                       enabled && count == 1 ? MF_STRING : MF_GRAYED, single);
    return;
  }
  const HMENU submenu = CreatePopupMenu();
  int32_t n = 0;
  for (const PluginInstance* p = chain; p != nullptr; p = p->next, ++n)
    AppendMenu(submenu, MF_STRING, base + UINT(n), RackPluginName(p).c_str());
  AppendPIStringItem(menu, textIndex, std::string(), (enabled ? MF_STRING : MF_GRAYED) | MF_POPUP, submenu);
}

void AppendListSubmenu(HMENU menu, int16_t textIndex, void (*fill)(HMENU, const PluginInstance*, bool),
                       const PluginInstance* chain) {
  const HMENU submenu = CreatePopupMenu();
  fill(submenu, chain, true);
  AppendPIStringItem(menu, textIndex, std::string(), MF_STRING | MF_POPUP, submenu);
}

uint8_t CurrentMenuView() {
  const uint8_t view = gPluginWindowSettings.menuView;
  return view >= kPluginMenuViewByCategory && view <= kMenuViewCount ? view : kPluginMenuViewByCategory;
}

// A plug-in goes into the rack as one undoable step: the current track's
// through the manager's command, an output's through the insertion itself.
OSErr InsertIntoRack(const InsertRack& rack, int32_t listIndex) {
  if (rack.targetKind == kInsertTargetTrack) return PluginManagerCommand(kManagerToCurrentTrack, listIndex);
  int32_t index = 0, assignment = 0;
  const Handle data = GetTargetChainForInsert(rack.targetKind, rack.outputRow, false, &index, &assignment);
  if (data == 0) return kErrParam;
  gInsertTarget = data;
  return InsertPluginIntoChannel(0, 0.0f, data, listIndex, -1, kUndoKindInsertPlugin);
}

// An instrument put into a track's rack arms the track for recording,
// unless it is armed already or the instrument's category is one the user
// marked to leave its track unarmed (the Plug-Ins window's category list).
void ArmTrackForInstrument(int32_t listIndex) {
  const PluginListEntry* entry = PluginEntryAt(listIndex);
  if (entry == nullptr || (entry->stateFlags & kPluginStateInstrument) == 0 || gCurrentTrack == nullptr) return;
  if ((gCurrentTrack->stateFlags & kTrackStateArmed) != 0) return;
  if (entry->category >= 0 && entry->category < kManagerNoArmCategories &&
      ((PluginNoArmCategories() >> entry->category) & 1u) != 0)
    return;
  // The insertion was the undo step; the arming is the record button's own
  // act, not a change of the song to take back.
  ToggleTrackRecordArm(false, false);
}

}  // namespace

bool InsertMenuFilter(const PluginListEntry& entry, int32_t listIndex, void* context, bool* marked) {
  auto* filter = static_cast<InsertFilterContext*>(context);
  *marked = false;
  if ((entry.optionFlags & kPluginOptionHidden) != 0) return false;
  if (!filter->noCheckMarks) {
    if (filter->uniqueId != 0) {
      *marked = entry.uniqueId == filter->uniqueId;
    } else {
      for (const PluginInstance* p = filter->chain; p != nullptr && !*marked; p = p->next)
        *marked = p->listIndex == listIndex;
      if (*marked) filter->singlePlugin = RackLength(filter->chain) == 1 ? 1 : 0;
    }
  }
  if (filter->mode == kInsertModeAll) return true;
  if (entry.uniqueId == 0 && !IsAudioUnitKind(entry.kind)) return true;
  const bool instrument = (entry.stateFlags & kPluginStateInstrument) != 0;
  const bool effect = !instrument || (entry.inputCount > 0 && filter->mode == kInsertModeEffects);
  return filter->mode == kInsertModeEffects ? effect : !effect;
}

int32_t BuildPluginSubmenus(int32_t grouping, HMENU parent, PluginMenuFilter filter, void* context) {
  struct Listed {
    int32_t listIndex;
    bool marked;
  };
  std::vector<Listed> listed;
  std::vector<PluginSubmenu> submenus;
  for (const int32_t i : PluginsInRowOrder()) {
    const PluginListEntry* entry = PluginEntryAt(i);
    bool marked = false;
    if (entry == nullptr || !filter(*entry, i, context, &marked)) continue;
    listed.push_back({i, marked});
    if (grouping != kPluginGroupingNone && FindPluginSubmenu(&submenus, *entry, grouping) == nullptr)
      submenus.push_back(PluginSubmenu{PluginGroupName(*entry, grouping), GroupKey(*entry, grouping)});
  }
  std::stable_sort(submenus.begin(), submenus.end(),
                   [](const PluginSubmenu& a, const PluginSubmenu& b) { return GroupNameBefore(a.name, b.name); });
  for (PluginSubmenu& group : submenus) {
    group.submenu = CreatePopupMenu();
    AppendMenu(parent, MF_STRING | MF_POPUP, group.submenu, group.name.c_str());
  }
  int32_t appended = 0;
  for (const Listed& item : listed) {
    const PluginListEntry& entry = *PluginEntryAt(item.listIndex);
    const PluginSubmenu* group = FindPluginSubmenu(&submenus, entry, grouping);
    const std::string text = EntryDisplayName(entry) + "...";
    if (AppendPluginItem(group != nullptr ? group->submenu : parent, item.listIndex, text.c_str(), item.marked))
      ++appended;
  }
  return appended;
}

HMENU BuildInsertPluginMenu(PluginInstance* chain, bool haveRack, InsertFilterContext* context, uint8_t view) {
  const HMENU menu = CreatePopupMenu();
  if (menu == 0) return 0;
  AppendPIStringItem(menu, context->mode == kInsertModeSynths ? kTextSelectSynth : kTextSelectPlugin, std::string(),
                     MF_GRAYED, 0);
  AppendRackItems(menu, kTextEdit, chain, haveRack, kInsertMenuEditSingle, kInsertMenuEditBase);
  AppendRackItems(menu, kTextClear, chain, haveRack, kInsertMenuClearSingle, kInsertMenuClearBase);
  const HMENU views = CreatePopupMenu();
  for (uint8_t v = 1; v <= kMenuViewCount; ++v)
    AppendPIStringItem(views, int16_t(kTextFirstView + v - 1), std::string(),
                       v == CurrentMenuView() ? MF_CHECKED : MF_STRING, kInsertMenuViewBase + v);
  AppendPIStringItem(menu, kTextView, std::string(), MF_STRING | MF_POPUP, views);
  AppendListSubmenu(menu, kTextRecentlyInstantiated, AppendRecentlyInstantiatedItems, chain);
  AppendListSubmenu(menu, kTextRecentlyDiscovered, AppendRecentlyDiscoveredItems, chain);
  AppendListSubmenu(menu, kTextMostInstantiated, AppendMostInstantiatedItems, chain);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  const bool byCategory = view == kPluginMenuViewByCategory || view == kPluginMenuViewAllByCategory;
  BuildPluginSubmenus(byCategory ? kPluginGroupingCategory : kPluginGroupingManufacturer, menu, InsertMenuFilter,
                      context);
  return menu;
}

int32_t RunInsertPluginMenu(int32_t target, int32_t number, bool shift) {
  // Both menus list in the Plug-Ins window's row order: the menu bar's
  // follows a sort or a category change before the popup shows the new one.
  RebuildPluginsMenuIfNeeded();
  const InsertRack rack = FindInsertRack(target, number);
  if (rack.targetKind == 0) return -1;
  PluginInstance* chain = ChannelRackHead(rack.data);
  InsertFilterContext context;
  context.chain = chain;
  context.mode = rack.targetKind == kInsertTargetTrack && !IsCurrentTrackAudioOrRouted() ? kInsertModeSynths
                                                                                         : kInsertModeEffects;
  uint8_t view = CurrentMenuView();
  if (shift && view <= kPluginMenuViewByManufacturer) view = uint8_t(view + kPluginMenuViewByManufacturer);
  if (view >= kPluginMenuViewAllByCategory) context.mode = kInsertModeAll;

  const HMENU menu = BuildInsertPluginMenu(chain, rack.data != 0, &context, view);
  if (menu == 0) return -1;
  POINT at{};
  GetCursorPos(&at);
  const auto chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, gProgram.GetFrameWindow(), nullptr));
  DestroyMenu(menu);
  if (chosen == 0) return -1;

  if (chosen >= kPluginItemCommandBase) {
    const int32_t listIndex = int32_t(chosen - kPluginItemCommandBase);
    for (PluginInstance* p = chain; p != nullptr; p = p->next) {
      if (p->listIndex != listIndex) continue;
      ShowPluginEditor(p, true);
      return listIndex;
    }
    if (InsertIntoRack(rack, listIndex) != noErr) {
      SignalBeep(kRefusedChoiceBeep);
      return -1;
    }
    if (rack.targetKind == kInsertTargetTrack) ArmTrackForInstrument(listIndex);
    return listIndex;
  }
  if (chosen == kInsertMenuEditSingle || (chosen >= kInsertMenuEditBase && chosen < kInsertMenuClearBase)) {
    const int32_t n = chosen == kInsertMenuEditSingle ? 0 : int32_t(chosen - kInsertMenuEditBase);
    if (PluginInstance* instance = RackPosition(chain, n)) ShowPluginEditor(instance, true);
  } else if (chosen == kInsertMenuClearSingle || chosen >= kInsertMenuClearBase) {
    const int32_t n = chosen == kInsertMenuClearSingle ? 0 : int32_t(chosen - kInsertMenuClearBase);
    if (RemovePluginUndoable(rack.data, n) != noErr) SignalBeep(kRefusedChoiceBeep);
  } else if (chosen > kInsertMenuViewBase && chosen <= kInsertMenuViewBase + kMenuViewCount) {
    gPluginWindowSettings.menuView = uint8_t(chosen - kInsertMenuViewBase);
  }
  return -1;
}
