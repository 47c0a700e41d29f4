// The insert menus over the plug-in list: plug-ins grouped by the category
// they report or by their manufacturer, groups sorted by name, plug-ins in
// the Plug-Ins window's row order, only what suits the rack, the rack's
// plug-ins checked; and the insert popup of a rack, whose choice puts the
// plug-in into the rack as one undoable step, clears it, or keeps the
// chosen view.
#include "windows/plugins/plugin_insert_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "model/audio_hooks.h"
#include "model/outputs_table_records.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/win/manager/menu.h"
#include "plugins/plugin_manager.h"
#include "tests/support/dialog_answers.h"
#include "model/section_flags.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_removal.h"
#include "plugins/synth_ports.h"
#include "plugins/wiring.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/support/test_env.h"
#include "tests/windows/song_window_fixture.h"
#include "ui/toolkit/menu_helpers.h"
#include "windows/plugins/plugin_list_menus.h"
#include "windows/plugins/plugin_menus.h"
#include "windows/plugins/plugins_menu.h"

namespace {

constexpr int32_t kInsertMenuTracks = 2;
constexpr int32_t kInsertMenuAuxBusses = 2;
constexpr float kInsertMenuRate = 48000.0f;

std::string InsertMenuItemText(HMENU menu, int32_t position) {
  char text[128] = {};
  GetMenuString(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

// Every item of the menu as "text", a submenu's items as "group>text",
// a checked item marked with a leading "*".
std::vector<std::string> InsertMenuLines(HMENU menu, const std::string& prefix = "") {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < GetMenuItemCount(menu); ++i) {
    const std::string text = InsertMenuItemText(menu, i);
    if (const HMENU submenu = GetSubMenu(menu, i); submenu != 0) {
      for (const std::string& line : InsertMenuLines(submenu, prefix + text + ">")) lines.push_back(line);
      continue;
    }
    const bool checked = (GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_CHECKED) != 0;
    lines.push_back((checked ? "*" : "") + prefix + text);
  }
  return lines;
}

struct InsertMenuListedPlugin {
  const char* name;
  const char* category;
  uint32_t uniqueId;
  bool instrument;
  int16_t inputs;
  bool hidden;
};

// Effects, instruments with and without audio inputs, a plug-in never
// probed, a hidden one, one whose name has no manufacturer part.
const InsertMenuListedPlugin kInsertMenuListed[] = {
    {"Zeta-Room", "Reverb", 11, false, 2, false},       {"Acme-Big Comp", "Compressor", 12, false, 2, false},
    {"Acme-Synth One", "Synthesizer", 13, true, 0, false}, {"beta-Talker", "Vocoder", 14, true, 2, false},
    {"Unprobed", "(Other)", 0, false, 0, false},         {"Acme-Secret", "Compressor", 15, false, 2, true},
    {"Plain Delay", "Delay", 16, false, 2, false},
};

class PluginMenuGroups : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OpenProgramResources(&resources_, "plugin_menu_groups"); }
  static void TearDownTestSuite() { CloseProgramResources(&resources_); }

  void SetUp() override {
    ASSERT_NE(resources_, -1);
    for (const InsertMenuListedPlugin& plugin : kInsertMenuListed) {
      PluginListEntry entry = {};
      entry.windowSlot = -1;
      SetPluginEntryName(&entry, plugin.name);
      Str255 category;
      entry.category = FindCategoryIndex(PascalFromString(plugin.category, category));
      entry.uniqueId = plugin.uniqueId;
      entry.stateFlags = plugin.instrument ? kPluginStateInstrument : 0;
      entry.inputCount = plugin.inputs;
      entry.outputCount = 2;
      entry.optionFlags = plugin.hidden ? kPluginOptionHidden : 0;
      if (gPluginList == 0) gPluginList = TbHandleNewZeroed(0);
      ASSERT_EQ(TbHandleAppendBytes(&entry, gPluginList, sizeof entry), noErr);
      ++gPluginCount;
    }
  }
  void TearDown() override { DisposePluginList(gPluginCount); }

  static int16_t resources_;
};
int16_t PluginMenuGroups::resources_ = -1;

TEST_F(PluginMenuGroups, GroupsFollowTheReportedCategoriesOrManufacturersAndTheRacksMode) {
  const struct {
    int32_t grouping;
    int32_t mode;
    std::vector<std::string> lines;
  } kCases[] = {
      {kPluginGroupingCategory,
       kInsertModeAll,
       {"(Other)>Unprobed...", "Compressor>Acme-Big Comp...", "Delay>Plain Delay...", "Reverb>Zeta-Room...",
        "Synthesizer>Acme-Synth One...", "Vocoder>beta-Talker..."}},
      {kPluginGroupingManufacturer,
       kInsertModeAll,
       {"(Other)>Unprobed...", "Acme>Acme-Big Comp...", "Acme>Acme-Synth One...", "beta>beta-Talker...",
        "Delay>Plain Delay...", "Zeta>Zeta-Room..."}},
      // An effects rack: effects and instruments with audio inputs.
      {kPluginGroupingCategory,
       kInsertModeEffects,
       {"(Other)>Unprobed...", "Compressor>Acme-Big Comp...", "Delay>Plain Delay...", "Reverb>Zeta-Room...",
        "Vocoder>beta-Talker..."}},
      // A soft-synth slot: instruments, audio inputs or not.
      {kPluginGroupingCategory,
       kInsertModeSynths,
       {"(Other)>Unprobed...", "Synthesizer>Acme-Synth One...", "Vocoder>beta-Talker..."}},
      {kPluginGroupingNone,
       kInsertModeSynths,
       {"Acme-Synth One...", "beta-Talker...", "Unprobed..."}},
  };
  for (const auto& c : kCases) {
    InsertFilterContext context;
    context.mode = c.mode;
    const HMENU menu = CreatePopupMenu();
    const int32_t items = BuildPluginSubmenus(c.grouping, menu, InsertMenuFilter, &context);
    EXPECT_EQ(InsertMenuLines(menu), c.lines) << "grouping " << c.grouping << " mode " << c.mode;
    EXPECT_EQ(items, int32_t(c.lines.size()));
    DestroyMenu(menu);
  }
}

TEST_F(PluginMenuGroups, ItemsNameTheirPluginAndCheckWhatTheRackHolds) {
  PluginInstance first;
  PluginInstance second;
  first.listIndex = 1;  // Acme-Big Comp
  first.next = &second;
  second.listIndex = 6;  // Plain Delay
  const struct {
    bool oneInRack;
    uint32_t uniqueId;
    bool noCheckMarks;
    std::vector<std::string> checked;
    int32_t single;
  } kCases[] = {
      {false, 0, false, {"Compressor>Acme-Big Comp...", "Delay>Plain Delay..."}, 0},
      {true, 0, false, {"Compressor>Acme-Big Comp..."}, 1},
      {false, 11, false, {"Reverb>Zeta-Room..."}, -1},
      {false, 0, true, {}, -1},
  };
  for (const auto& c : kCases) {
    first.next = c.oneInRack ? nullptr : &second;
    InsertFilterContext context;
    context.chain = &first;
    context.mode = kInsertModeEffects;
    context.uniqueId = c.uniqueId;
    context.noCheckMarks = c.noCheckMarks;
    const HMENU menu = CreatePopupMenu();
    BuildPluginSubmenus(kPluginGroupingCategory, menu, InsertMenuFilter, &context);
    std::vector<std::string> checked;
    for (const std::string& line : InsertMenuLines(menu))
      if (line[0] == '*') checked.push_back(line.substr(1));
    EXPECT_EQ(checked, c.checked) << c.uniqueId;
    EXPECT_EQ(context.singlePlugin, c.single) << c.uniqueId;
    // Each item's command and data name its plug-in.
    const HMENU compressors = GetSubMenu(menu, 1);
    EXPECT_EQ(GetMenuItemID(compressors, 0), kPluginItemCommandBase + 1);
    MENUITEMINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    ASSERT_TRUE(GetMenuItemInfo(compressors, 0, true, &info));
    EXPECT_EQ(info.dwItemData, 1u);
    DestroyMenu(menu);
  }
  first.next = nullptr;
}

TEST_F(PluginMenuGroups, ThePopupNamesTheRacksPluginsAndMarksTheView) {
  PluginInstance rack[3];
  const int32_t kRackIndexes[] = {1, 6, 0};  // Acme-Big Comp, Plain Delay, Zeta-Room
  for (int32_t i = 0; i < 3; ++i) rack[i].listIndex = kRackIndexes[i];
  const uint8_t savedView = gPluginWindowSettings.menuView;
  gPluginWindowSettings.menuView = kPluginMenuViewByManufacturer;
  const std::vector<std::string> kTail = {"View", "Recently Instantiated", "Recently Discovered",
                                          "Most Instantiated", ""};
  const struct {
    int32_t rackLength;  // -1: no channel yet
    int32_t mode;
    std::vector<std::string> head;
    bool rackItemsEnabled;
  } kCases[] = {
      {-1, kInsertModeEffects, {"Select a Plug-In", "Edit", "Clear"}, false},
      {0, kInsertModeSynths, {"Select a Soft-Synth", "Edit", "Clear"}, false},
      {1, kInsertModeEffects, {"Select a Plug-In", "Edit Acme-Big Comp", "Clear Acme-Big Comp"}, true},
      {3, kInsertModeEffects, {"Select a Plug-In", "Edit", "Clear"}, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.rackLength);
    for (int32_t i = 0; i < 3; ++i) rack[i].next = i + 1 < c.rackLength ? &rack[i + 1] : nullptr;
    PluginInstance* chain = c.rackLength > 0 ? &rack[0] : nullptr;
    InsertFilterContext context;
    context.chain = chain;
    context.mode = c.mode;
    const HMENU menu = BuildInsertPluginMenu(chain, c.rackLength >= 0, &context, kPluginMenuViewByManufacturer);
    ASSERT_NE(menu, HMENU(0));
    std::vector<std::string> expected = c.head;
    expected.insert(expected.end(), kTail.begin(), kTail.end());
    std::vector<std::string> top;
    for (int32_t i = 0; i < int32_t(expected.size()); ++i) top.push_back(InsertMenuItemText(menu, i));
    EXPECT_EQ(top, expected);
    EXPECT_NE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED, 0u);
    for (const UINT item : {1u, 2u})
      EXPECT_EQ((GetMenuState(menu, item, MF_BYPOSITION) & MF_GRAYED) == 0, c.rackItemsEnabled) << item;
    // A rack of several names each plug-in under "Edit" and "Clear".
    const std::vector<std::string> names = {"Acme-Big Comp", "Plain Delay", "Zeta-Room"};
    for (const int32_t item : {1, 2}) {
      const HMENU submenu = GetSubMenu(menu, item);
      EXPECT_EQ(submenu != 0, c.rackLength > 1);
      if (submenu != 0) EXPECT_EQ(InsertMenuLines(submenu), names);
    }
    // The stored view is checked, whatever view the plug-ins are grouped by.
    EXPECT_EQ(InsertMenuLines(GetSubMenu(menu, 3)),
              (std::vector<std::string>{"By Category", "*By Manufacturer", "All By Category", "All By Manufacturer"}));
    // The plug-ins follow the separator, grouped by manufacturer.
    EXPECT_EQ(InsertMenuItemText(menu, int32_t(expected.size())), "(Other)");
    DestroyMenu(menu);
  }
  gPluginWindowSettings.menuView = savedView;
}

// The popup over a song with the test plug-ins listed: the choice is
// answered as the user's.
class InsertPopup : public SongWindowFixture {
 protected:
  static void SetUpTestSuite() { OpenResources("insert_popup"); }
  static void TearDownTestSuite() { CloseResources(); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpSong(kInsertMenuTracks));
    ASSERT_NO_FATAL_FAILURE(MakeOutputs(1, kInsertMenuAuxBusses));
    savedRate_ = gAudioEngine.AudioDeviceSampleRate;
    gAudioEngine.AudioDeviceSampleRate = [] { return kInsertMenuRate; };
    WireSynthPorts();
    WirePluginHost();
    gain_ = AddPluginEntry(TestPluginPath("tp_gain"));
    synth_ = AddPluginEntry(TestPluginPath("tp_synth"));
    savedView_ = gPluginWindowSettings.menuView;
    gPluginWindowSettings.menuView = kPluginMenuViewByCategory;
    SelectTrackNumber(0);
  }

  void TearDown() override {
    DropUndoStore();
    for (int32_t track = 0; track < kInsertMenuTracks; ++track) {
      Handle data = GetTrackByIndex(track)->audioData;
      if (data != 0) RemoveAllPluginsOfChannel(data, nullptr);
    }
    for (int32_t row = 0; gOutputsHandle != 0 && row < OutputRecordCount(); ++row) {
      Handle data = GetOutputRecord(row)->audioData;
      if (data == 0) continue;
      RemoveAllPluginsOfChannel(data, nullptr);
      ReleaseAudioData(&data);
      GetOutputRecord(row)->audioData = 0;
    }
    gAudioEngine.AudioDeviceSampleRate = savedRate_;
    gPluginWindowSettings.menuView = savedView_;
    CloseWindows();
    ReadSynthPorts(0, kSynthPortRecordVersion);
    DisposePluginList(gPluginCount);
  }

  static std::vector<int32_t> Rack(Handle data) {
    std::vector<int32_t> rack;
    for (const PluginInstance* p = ChannelRackHead(data); p != nullptr; p = p->next) rack.push_back(p->listIndex);
    return rack;
  }
  static Handle AuxData(int32_t bus) { return GetOutputRecord(gMainOutputCount + bus)->audioData; }
  static int32_t Choose(UINT command, int32_t target, int32_t number) {
    WinMenuAnswerNextPopup(command);
    return RunInsertPluginMenu(target, number, false);
  }

  int32_t gain_ = -1;
  int32_t synth_ = -1;
  uint8_t savedView_ = 0;
  float (*savedRate_)() = nullptr;
};

TEST_F(InsertPopup, AChosenPluginGoesIntoTheAuxBusRackAsOneUndoableStep) {
  ASSERT_EQ(Choose(kPluginItemCommandBase + UINT(gain_), kAssignAux, 1), gain_);
  ASSERT_NE(AuxData(1), Handle(0));
  EXPECT_EQ(Rack(AuxData(1)), std::vector<int32_t>{gain_});
  EXPECT_EQ(AuxData(0), Handle(0));
  // Chosen again, the plug-in the rack holds is not inserted twice.
  EXPECT_EQ(Choose(kPluginItemCommandBase + UINT(gain_), kAssignAux, 1), gain_);
  EXPECT_EQ(Rack(AuxData(1)), std::vector<int32_t>{gain_});
  ASSERT_TRUE(CanUndo());
  UndoLastStep();
  EXPECT_TRUE(Rack(AuxData(1)).empty());
}

TEST_F(InsertPopup, AChosenInstrumentGoesIntoTheCurrentTracksRack) {
  // The track's arming finds no audio device here and says so.
  AnswerDialogsWith(1);
  ASSERT_EQ(Choose(kPluginItemCommandBase + UINT(synth_), kInsertTargetTrack, 0), synth_);
  EXPECT_EQ(Rack(GetTrackByIndex(0)->audioData), std::vector<int32_t>{synth_});
  EXPECT_EQ(GetTrackByIndex(1)->audioData, Handle(0));
}

// An instrument chosen for a track arms it for recording, unless it is
// armed already or the instrument's category is in the no-arm set; an
// effect arms nothing, nor does an instrument put on a bus.
TEST_F(InsertPopup, AnInstrumentInsertedIntoATrackArmsItUnlessItsCategoryIsLeftUnarmed) {
  constexpr int32_t kCategory = 3;
  const uint32_t savedNoArm = PluginNoArmCategories();
  // An arming finds no audio device here and says so.
  AnswerDialogsWith(1);
  // The set as the test wants it, through the manager's own command.
  const auto setNoArm = [](bool on) {
    if (((PluginNoArmCategories() >> kCategory) & 1u) != uint32_t(on))
      PluginManagerCommand(kManagerFirstNoArmCategory + kCategory, -1);
  };
  PluginEntryAt(synth_)->stateFlags |= kPluginStateInstrument;
  PluginEntryAt(synth_)->category = kCategory;
  PluginEntryAt(gain_)->stateFlags &= ~kPluginStateInstrument;
  const auto armed = [](int32_t track) { return (GetTrackByIndex(track)->stateFlags & kTrackStateArmed) != 0; };
  const auto insert = [](int32_t track, int32_t listIndex) {
    SelectTrackNumber(track);
    return Choose(kPluginItemCommandBase + UINT(listIndex), kInsertTargetTrack, track);
  };
  // Armed already: the instrument leaves it armed (a toggle would not).
  setNoArm(false);
  GetTrackByIndex(1)->stateFlags |= kTrackStateArmed;
  ASSERT_EQ(insert(1, synth_), synth_);
  EXPECT_TRUE(armed(1));
  GetTrackByIndex(1)->stateFlags &= uint8_t(~kTrackStateArmed);
  // An effect arms nothing.
  ASSERT_EQ(insert(1, gain_), gain_);
  EXPECT_EQ(Rack(GetTrackByIndex(1)->audioData), (std::vector<int32_t>{synth_, gain_}));
  EXPECT_FALSE(armed(1));
  // The instrument's category in the no-arm set: the track stays unarmed.
  setNoArm(true);
  ASSERT_EQ(insert(0, synth_), synth_);
  EXPECT_EQ(Rack(GetTrackByIndex(0)->audioData), std::vector<int32_t>{synth_});
  EXPECT_FALSE(armed(0));
  // Out of the set: inserted again, it arms the track.
  RemoveAllPluginsOfChannel(GetTrackByIndex(0)->audioData, nullptr);
  setNoArm(false);
  ASSERT_EQ(insert(0, synth_), synth_);
  EXPECT_EQ(Rack(GetTrackByIndex(0)->audioData), std::vector<int32_t>{synth_});
  EXPECT_TRUE(armed(0));
  setNoArm(false);
  // On a bus the instrument arms no track.
  const int32_t current = 1;
  GetTrackByIndex(1)->stateFlags &= uint8_t(~kTrackStateArmed);
  SelectTrackNumber(1);
  const bool wasArmed = armed(current);
  ASSERT_EQ(Choose(kPluginItemCommandBase + UINT(synth_), kAssignAux, 0), synth_);
  EXPECT_EQ(armed(current), wasArmed);
  if (((PluginNoArmCategories() ^ savedNoArm) >> kCategory & 1u) != 0)
    PluginManagerCommand(kManagerFirstNoArmCategory + kCategory, -1);
}

// The menu bar's Plug-ins menu and the popup list alike: a change marked
// since the menu was last filled (here a plug-in kept out of the menus) is
// in it once the popup has run, whatever the popup's choice.
TEST_F(InsertPopup, ThePopupFirstBringsTheMenuBarsPluginsMenuUpToDate) {
  const HMENU plugins = CreatePopupMenu();
  AppendMenu(plugins, MF_STRING, 2100, "Repeat Last...");
  const auto listed = [plugins] {
    std::vector<int32_t> indexes;
    for (int32_t g = 1; g < GetMenuItemCount(plugins); ++g) {
      const HMENU group = GetSubMenu(plugins, g);
      for (int32_t item = 0; group != 0 && item < GetMenuItemCount(group); ++item)
        indexes.push_back(PluginOfMenuCommand(GetMenuItemID(group, item)));
    }
    return indexes;
  };
  UpdatePluginMenuItems(plugins);
  const std::vector<int32_t> before = listed();
  ASSERT_EQ(std::count(before.begin(), before.end(), gain_), 1);
  PluginEntryAt(gain_)->optionFlags |= kPluginOptionHidden;
  gPluginMenusNeedRebuild = true;
  EXPECT_EQ(Choose(0, kAssignAux, 0), -1);
  const std::vector<int32_t> after = listed();
  EXPECT_EQ(std::count(after.begin(), after.end(), gain_), 0);
  EXPECT_FALSE(gPluginMenusNeedRebuild);
  PluginEntryAt(gain_)->optionFlags &= ~kPluginOptionHidden;
  DestroyMenuTree(plugins);
}

TEST_F(InsertPopup, NothingChosenChangesNothingAndAChosenViewIsKept) {
  EXPECT_EQ(Choose(0, kAssignAux, 0), -1);
  EXPECT_EQ(AuxData(0), Handle(0));
  EXPECT_EQ(Choose(kInsertMenuViewBase + kPluginMenuViewByManufacturer, kAssignAux, 0), -1);
  EXPECT_EQ(gPluginWindowSettings.menuView, kPluginMenuViewByManufacturer);
  EXPECT_EQ(AuxData(0), Handle(0));
}

TEST_F(InsertPopup, ClearTakesTheRacksOnlyPluginOutAsOneUndoableStep) {
  ASSERT_EQ(Choose(kPluginItemCommandBase + UINT(gain_), kAssignAux, 0), gain_);
  EXPECT_EQ(Choose(kInsertMenuClearSingle, kAssignAux, 0), -1);
  EXPECT_TRUE(Rack(AuxData(0)).empty());
  ASSERT_TRUE(CanUndo());
  UndoLastStep();
  EXPECT_EQ(Rack(AuxData(0)), std::vector<int32_t>{gain_});
}

// Debian's compressor and instrument, listed as a scan lists them: the
// effects rack's menu offers the compressor (and not the instrument) in the
// submenu of the category it reports, and the command of that very item
// puts it into the rack.
TEST_F(InsertPopup, ADebianPluginChosenFromItsCategorysSubmenuGoesIntoTheRack) {
  const int32_t comp = AddPluginEntry("/usr/lib/vst/ZamComp-vst.so");
  const int32_t synth = AddPluginEntry("/usr/lib/vst/Kars-vst.so");
  // Probed as a scan probes a new library: what each reports of itself.
  std::vector<PluginInstance*> probed(2, nullptr);
  EXPECT_EQ(InstantiatePlugin(nullptr, comp, kInsertMenuRate, EngineBlockFrames(), &probed[0],
                              kInstantiateSilent | kInstantiateProbeOnly),
            noErr);
  EXPECT_EQ(InstantiatePlugin(nullptr, synth, kInsertMenuRate, EngineBlockFrames(), &probed[1],
                              kInstantiateSilent | kInstantiateProbeOnly),
            noErr);
  ReleasePluginChains(&probed);
  ASSERT_NE(PluginEntryAt(comp)->uniqueId, 0u);
  ASSERT_NE(PluginEntryAt(synth)->stateFlags & kPluginStateInstrument, 0);
  InsertFilterContext context;
  context.mode = kInsertModeEffects;
  const HMENU menu = CreatePopupMenu();
  BuildPluginSubmenus(kPluginGroupingCategory, menu, InsertMenuFilter, &context);
  Str255 category;
  GetCategoryName(category, PluginEntryAt(comp)->category);
  UINT command = 0;
  bool synthListed = false;
  for (int32_t group = 0; group < GetMenuItemCount(menu); ++group) {
    const HMENU submenu = GetSubMenu(menu, group);
    for (int32_t item = 0; item < GetMenuItemCount(submenu); ++item) {
      MENUITEMINFO info = {};
      info.cbSize = sizeof info;
      info.fMask = MIIM_DATA | MIIM_ID;
      ASSERT_TRUE(GetMenuItemInfo(submenu, UINT(item), true, &info));
      synthListed = synthListed || info.dwItemData == uintptr_t(synth);
      if (info.dwItemData != uintptr_t(comp)) continue;
      EXPECT_EQ(InsertMenuItemText(menu, group), StringFromPascal(category));
      command = info.wID;
    }
  }
  DestroyMenu(menu);
  EXPECT_FALSE(synthListed);
  ASSERT_NE(command, 0u);
  ASSERT_EQ(Choose(command, kAssignAux, 0), comp);
  EXPECT_EQ(Rack(AuxData(0)), std::vector<int32_t>{comp});
}

}  // namespace
