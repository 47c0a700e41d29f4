// The per-plug-in popup. An option switch flips its bit in the list entry
// and rewrites the plug-in's cache record, so that the next run (and the
// next scan) finds the plug-in as the user left it.
#include "windows/plugins/plugin_options_menu.h"

#include <string>
#include <utility>
#include <vector>

#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "platform/status.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_manager.h"

namespace {

struct OptionItem {
  int16_t item;
  const char* text;
  uint32_t option;        // the bit the item switches; 0 none
  bool checkedWhenClear;  // the item names the option's absence
};

// Items 3 and 6 are separators; 4 is the category submenu.
const OptionItem kOptionItems[] = {
    {kPluginOptionsToAuxBus, "To Aux Buss", 0, false},
    {kPluginOptionsToTrack, "To Track", 0, false},
    {kPluginOptionsCategory, "Category", 0, false},
    {5, "Show In Explorer", 0, false},
    {7, "Plug-in Manages Presets", kPluginOptionManagesPresets, false},
    {8, "Plug-in Is Multitimbral", kPluginOptionMultitimbral, false},
    {9, "Plug-in Can Replace (VST)", kPluginOptionCanReplace, false},
    {10, "Include In Plug-in Popup Menus", kPluginOptionHidden, true},
    {11, "Let Plug-in Resize Edit Window", kPluginOptionLetResize, false},
    {12, "Use Composited Edit Window", kPluginOptionComposited, false},
    {13, "Send Tempo Changes Early", kPluginOptionTempoEarly, false},
    {14, "Open Edit Window In Floating Window", kPluginOptionFloatingEditor, false},
    {15, "Configure To Stereo Output", kPluginOptionStereoOutput, false},
    {16, "Reserved", 0, false},
    {17, "Fix For Edit Controls", kPluginOptionFixEditControls, true},
    {18, "Reset Plug-in Only Once", kPluginOptionResetOnce, false},
    {19, "Filenames Are Preset Names (VST)", kPluginOptionFilenamePresets, false},
    {20, "Reserved", 0, false},
    {21, "Do Not Set Program on Open", kPluginOptionNoProgramOnOpen, false},
    {22, "Retain Editor On Window Close", kPluginOptionRetainEditor, false},
    {23, "Resume Before Program Change", kPluginOptionResumeBeforeProgram, false},
    {24, "Dispose Editor Window On Close", kPluginOptionDisposeEditorOnClose, false},
    {25, "Not Multi-Core Compatible", kPluginOptionNotMultiCore, false},
    {26, "Defer Set Chunk", kPluginOptionDeferSetChunk, false},
    {27, "Dispose Edit Window Before Plug-in", kPluginOptionDisposeEditorFirst, false},
    {28, "Edit Window Must Be Opened", kPluginOptionEditorMustOpen, false},
    {29, "Plug-in Outputs Always Connected", kPluginOptionOutputsConnected, false},
    {kPluginOptionsHide, "Hide", kPluginOptionHide, false},
    {kPluginOptionsExposeShell, "Expose Shell Contents", kPluginOptionExposeShell, false},
};

constexpr int16_t kFirstSeparator = 3, kSecondSeparator = 6;
// The kind a hidden or unhidden entry keeps until the next scan lists it
// afresh: no kind the program loads.
constexpr uint8_t kUnloadableKind = 0xFF;

constexpr auto kRestartText = PStringLiteral("Requires a restart to take effect");

const OptionItem* FindOptionItem(int16_t item) {
  for (const OptionItem& row : kOptionItems)
    if (row.item == item) return &row;
  return nullptr;
}

HMENU BuildCategoryMenu(int32_t current) {
  const HMENU menu = CreatePopupMenu();
  Str255 name;
  for (int32_t category = 0;; ++category) {
    GetCategoryName(name, category);
    // Past the list the name falls back to the first category's.
    if (name[0] == 0 || (category > 0 && FindCategoryIndex(name) != category)) break;
    AppendMenu(menu, category == current ? MF_CHECKED : MF_STRING, kPluginOptionsCategoryBase + UINT(category),
               StringFromPascal(name).c_str());
  }
  return menu;
}

// The kinds entries had before "Hide" made them unloadable for this run, by
// name (the name is what the cache finds a plug-in by).
std::vector<std::pair<std::string, uint8_t>> gKindsBeforeHiding;

uint8_t* KindBeforeHiding(const PluginListEntry& entry) {
  const std::string name = StringFromPascal(entry.name);
  for (auto& [hidden, kind] : gKindsBeforeHiding)
    if (hidden == name) return &kind;
  return nullptr;
}

// Stores the entry into its cache record. A hidden entry's list kind only
// stops it loading in this run: the record keeps the plug-in's own kind, so
// that a plug-in shown again loads at the next run.
OSErr StorePluginEntryOptions(PluginListEntry* entry) {
  const uint8_t listKind = entry->kind;
  if (const uint8_t* kind = KindBeforeHiding(*entry)) entry->kind = *kind;
  PluginInfo record = {};
  const int32_t stored = FindOrStorePluginInfo(entry, kPluginCacheStore, &record, 0);
  entry->kind = listKind;
  return stored >= 0 ? noErr : OSErr(kErrParam);
}

}  // namespace

uint32_t PluginOptionOfItem(int16_t item) {
  const OptionItem* row = FindOptionItem(item);
  return row != nullptr ? row->option : 0;
}

HMENU BuildPluginOptionsMenu(int32_t listIndex) {
  const PluginListEntry* entry = PluginEntryAt(listIndex);
  if (entry == nullptr) return 0;
  const HMENU menu = CreatePopupMenu();
  for (int16_t item = 1; item <= kPluginOptionsItemCount; ++item) {
    if (item == kFirstSeparator || item == kSecondSeparator) {
      AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const OptionItem* row = FindOptionItem(item);
    if (item == kPluginOptionsCategory) {
      AppendMenu(menu, MF_STRING | MF_POPUP, BuildCategoryMenu(entry->category), row->text);
      continue;
    }
    const bool set = row->option != 0 && (entry->optionFlags & row->option) != 0;
    const bool checked = row->option != 0 && set != row->checkedWhenClear;
    AppendMenu(menu, checked ? MF_CHECKED : MF_STRING, UINT(item), row->text);
  }
  return menu;
}

OSErr ChoosePluginOption(int32_t listIndex, UINT command) {
  PluginListEntry* entry = PluginEntryAt(listIndex);
  if (entry == nullptr) return kErrParam;
  if (command >= kPluginOptionsCategoryBase) {
    entry->category = int32_t(command - kPluginOptionsCategoryBase);
    gPluginMenusNeedRebuild = true;
    return StorePluginEntryOptions(entry);
  }
  const auto item = int16_t(command);
  if (item == kPluginOptionsToAuxBus) return PluginManagerCommand(kManagerToUnusedAux, listIndex);
  if (item == kPluginOptionsToTrack) return PluginManagerCommand(kManagerToCurrentTrack, listIndex);
  const uint32_t option = PluginOptionOfItem(item);
  if (option == 0) return noErr;
  entry->optionFlags ^= option;
  if (option == kPluginOptionHidden) gPluginMenusNeedRebuild = true;
  if (item == kPluginOptionsHide && KindBeforeHiding(*entry) == nullptr)
    gKindsBeforeHiding.emplace_back(StringFromPascal(entry->name), entry->kind);
  const OSErr status = StorePluginEntryOptions(entry);
  if (item == kPluginOptionsHide) {
    // The list keeps the entry until the next scan; until then it loads no
    // more, whichever way it was switched.
    entry->kind = IsVstFamilyKind(*KindBeforeHiding(*entry)) ? kPluginKindInvalid : kUnloadableKind;
    if ((entry->optionFlags & kPluginOptionHide) != 0) ReportErrorText(0, kRestartText);
  }
  return status;
}
