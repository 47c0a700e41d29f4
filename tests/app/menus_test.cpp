// The menu bar: every menu where the handle table finds it, the table of
// menu commands walked against the menus (one row per command id, each in
// the menu its row names), run-time submenus that never reach another
// menu's ids, commands that reach their handlers by menu and by key, greyed
// items whose keys do nothing, and the enabling and check marks the menus
// show, by the rows' rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/frame_window.h"
#include "audio/audio_commands.h"
#include "audiofiles/audio_edit_commands.h"
#include "core/note_names.h"
#include "model/current_state.h"
#include "ui/colour_schemes.h"
#include "platform/memory.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/win_keys.h"
#include "tests/app/menu_fixture.h"

namespace {

// The 1-based position of the id among the menu's own items (not its
// submenus'), 0 when it is not one of them.
int16_t PositionIn(HMENU menu, UINT id) {
  HMENU holder = 0;
  int16_t enabled = 0, position = 0;
  return FindMenuItemById(menu, id, &holder, &enabled, &position) == noErr && holder == menu ? position : 0;
}

std::string ItemText(HMENU menu, int16_t item) {
  char text[256] = {};
  GetMenuString(menu, UINT(item - 1), text, sizeof text, MF_BYPOSITION);
  return text;
}

class Menus : public MenuFixture {};

TEST_F(Menus, TheHandleTableFindsEveryMenuOfTheBar) {
  const struct {
    int16_t menu;
    int16_t item;
    const char* text;
  } cases[] = {
      {kMenuFile, 4, "Close Window\t Ctrl+W"},    {kMenuFile, 24, "&Quit\t Ctrl+Q"},
      {kMenuEdit, 22, "Select All\t Ctrl+A"},      {kMenuOptions, 13, "Time && Key Signatures..."},
      {kMenuWindows, 18, "Instantiated Effects/Synths\t Ctrl+0"},
      {kMenuSwitches, 25, "Note Editor Quantize\t Ctrl+G"},
      {kMenuSpecial, 19, "Reset Windows"},         {kMenuSetup, 17, "MIDI...\tF2"},
      {kMenuRecentDocuments, 3, "Clear Recents..."}, {kMenuRecentAudio, 1, "Import Audio..."},
      {kMenuRecentMidi, 1, "Import MIDI File..."}, {kMenuTrackOperation, 8, "Ungroup"},
      {kMenuTrackType, 2, "Setup"},                {kMenuAudio, 12, "Create Gaps..."},
      {kMenuPlugins, 1, "Repeat Last...\t Ctrl+L"}, {kMenuExpand, 4, "Drums"},
      {kMenuMidiMessages, 18, "Poly Mode"},        {kMenuPlaybackScrolling, 5, "Editing Mode\tAlt+F"},
      {kMenuZeroCrossing, 4, "Tight"},             {kMenuQuantizeMode, 6, "Snap External Drags to Measures"},
      {kMenuRewire, 4, "Quit Rewire and Stop Panels"}, {kMenuRestoreCue, 4, "4\tCtrl+4"},
      {kMenuSetCue, 1, "1\tCtrl+5"},               {kMenuGrids, 6, "Vertical"},
      {kMenuHelp, 7, "Local Help"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const HMENU menu = GetMenuHandle(c.menu);
    ASSERT_NE(menu, 0u);
    EXPECT_EQ(ItemText(menu, c.item), c.text);
  }
  // Greyed and checked as the resource has them.
  EXPECT_FALSE(Enabled(kMenuFile, 21));
  EXPECT_TRUE(Checked(kMenuZeroCrossing, 1));
  // The schemes of the program's resources replace the place marker.
  EXPECT_GE(GetMenuItemCount(GetMenuHandle(kMenuColorSchemes)), 1);
  EXPECT_NE(ItemText(GetMenuHandle(kMenuColorSchemes), 1), "PlaceMarker");
}

TEST_F(Menus, CommandIdsFindTheirRowInTheMenuThatHoldsThem) {
  const struct {
    UINT id;
    int16_t menu;  // 0: no row has it
    int16_t item;
  } cases[] = {
      {118, kMenuWindows, 1},         {135, kMenuWindows, 18},        {1000, kMenuFile, 1},
      {1003, kMenuFile, 4},           {1021, kMenuFile, 22},          {1100, kMenuEdit, 1},
      {1121, kMenuEdit, 22},          {1130, kMenuTrackOperation, 1}, {1141, kMenuTrackType, 2},
      {1161, kMenuAudio, 12},         {2100, kMenuPlugins, 1},        {1173, kMenuExpand, 4},
      {1197, kMenuMidiMessages, 18},  {1212, kMenuOptions, 13},       {1400, kMenuSwitches, 1},
      {1424, kMenuSwitches, 25},      {1454, kMenuPlaybackScrolling, 5}, {1463, kMenuZeroCrossing, 4},
      {1475, kMenuQuantizeMode, 6},   {1300, kMenuSpecial, 2},        {1317, kMenuSpecial, 19},
      {1363, kMenuRestoreCue, 4},     {1364, kMenuSetCue, 1},         {1367, kMenuSetCue, 4},
      {1500, kMenuSetup, 1},          {1516, kMenuSetup, 17},         {1545, kMenuGrids, 6},
      {1560, kMenuRewire, 1},         {1563, kMenuRewire, 4},         {6002, kMenuRecentDocuments, 3},
      {6102, kMenuRecentAudio, 3},    {6402, kMenuRecentMidi, 3},     {1572, kMenuHelp, 3},
      {1576, kMenuHelp, 7},
      {1001, kMenuRecentDocuments, 1},  // Open sits in its recent list, a File command all the same
      {kCommandQuit, 0, 0},  // Quit and About are the frame's own commands
      {kCommandAbout, 0, 0},          {5000, 0, 0},                   {kFirstColorSchemeId, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const MenuCommandRow* row = FindMenuCommandRow(c.id);
    ASSERT_EQ(row != nullptr, c.menu != 0);
    if (row == nullptr) continue;
    EXPECT_EQ(row->menuNumber, c.menu);
    EXPECT_EQ(PositionIn(GetMenuHandle(c.menu), c.id), c.item);
  }
}

// The walk of the table against the menu bar as the resource makes it:
// every command id of an item has exactly one row, and every row's id is an
// item of the menu its row names. The frame's own commands and the place
// marker of the submenu filled with the colour schemes have none.
void CollectCommandIds(HMENU menu, std::vector<UINT>* ids) {
  for (int32_t position = 0; position < GetMenuItemCount(menu); ++position) {
    if (const HMENU submenu = GetSubMenu(menu, position)) {
      char text[64] = {};
      GetMenuString(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
      if (std::string(text) != "Color Schemes") CollectCommandIds(submenu, ids);
      continue;
    }
    const UINT id = GetMenuItemID(menu, position);
    if (id != 0 && id != kCommandQuit && id != kCommandAbout) ids->push_back(id);
  }
}

TEST_F(Menus, EveryCommandOfTheMenusHasOneRowAndEveryRowAnItem) {
  OSErr status = noErr;
  const HMENU bar = LoadMenuBar(&status);
  ASSERT_EQ(status, noErr);
  std::vector<UINT> ids;
  CollectCommandIds(bar, &ids);
  DestroyMenuTree(bar);
  ASSERT_FALSE(ids.empty());
  size_t count = 0;
  const MenuCommandRow* rows = MenuCommandRows(&count);
  for (const UINT id : ids) {
    SCOPED_TRACE(id);
    EXPECT_EQ(std::count_if(rows, rows + count, [id](const MenuCommandRow& row) { return row.id == id; }), 1);
  }
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(rows[i].id);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), rows[i].id), 1);
    EXPECT_NE(PositionIn(GetMenuHandle(rows[i].menuNumber), rows[i].id), 0) << "not in the menu its row names";
    EXPECT_NE(rows[i].run, nullptr);
  }
}

// Starting ReWire lists its devices after the menu's own items; starting
// again with fewer replaces them, and closing leaves the own items alone.
TEST_F(Menus, TheReWireDevicesReplaceTheOnesListedBefore) {
  const HMENU rewire = GetMenuHandle(kMenuRewire);
  const char* const three[] = {"Drum Machine", "Synth Rack", "Sampler"};
  SetRewireDeviceItems(three, 3);
  ASSERT_EQ(GetMenuItemCount(rewire), kRewireFixedItems + 3);
  EXPECT_EQ(ItemText(rewire, kRewireFixedItems + 3), "Sampler");
  const char* const one[] = {"Bass Line"};
  SetRewireDeviceItems(one, 1);
  ASSERT_EQ(GetMenuItemCount(rewire), kRewireFixedItems + 1);
  EXPECT_EQ(ItemText(rewire, kRewireFixedItems + 1), "Bass Line");
  EXPECT_EQ(PositionIn(rewire, kFirstRewireDeviceId), kRewireFixedItems + 1);
  SetRewireDeviceItems(nullptr, 0);
  EXPECT_EQ(GetMenuItemCount(rewire), kRewireFixedItems);
  EXPECT_EQ(ItemText(rewire, 4), "Quit Rewire and Stop Panels");
}

TEST_F(Menus, ManySchemesAndReWireDevicesNeverReachAnotherMenusIds) {
  // Twelve schemes in a resource file above the program's.
  const ResFileRef schemes = CreateResourceFile(MakeTestFolder("many_schemes") + "/schemes");
  ASSERT_NE(schemes, -1);
  for (int16_t i = 0; i < 12; ++i) {
    Handle h = 0;
    const uint8_t byte = 0;
    ASSERT_EQ(TbHandleFromBytes(&byte, &h, 1), noErr);
    uint8_t name[16];
    name[0] = uint8_t(std::snprintf(reinterpret_cast<char*>(name + 1), 15, "Scheme %02d", i));
    TbResourceAdd(h, FourCC("KSTL"), int16_t(3000 + i), name);
  }
  BuildColorSchemesMenu();
  const int32_t schemeCount = GetMenuItemCount(GetMenuHandle(kMenuColorSchemes));
  ASSERT_GE(schemeCount, 12);
  for (int16_t device = 0; device < 10; ++device) {
    const uint8_t name[] = "\x06" "Device";
    ASSERT_EQ(AppendRewireDevice(name), noErr);
  }
  const struct {
    UINT id;
    int16_t menu;
    int16_t item;
  } cases[] = {
      {1560, kMenuRewire, 1},  // would be a scheme from the tenth scheme on
      {UINT(kFirstColorSchemeId + schemeCount - 1), kMenuColorSchemes, int16_t(schemeCount)},
      {kFirstRewireDeviceId, kMenuRewire, 6},
      {kFirstRewireDeviceId + 9, kMenuRewire, 15},
      {1572, kMenuHelp, 3},  // would be a device from the seventh device on
      {1576, kMenuHelp, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(PositionIn(GetMenuHandle(c.menu), c.id), c.item);
    // A fixed item keeps its row; a run-time item has none, its place in
    // its menu tells which it is.
    const MenuCommandRow* row = FindMenuCommandRow(c.id);
    if (row != nullptr) EXPECT_EQ(row->menuNumber, c.menu);
    for (const int16_t other : {kMenuColorSchemes, kMenuRewire, kMenuHelp})
      if (other != c.menu) EXPECT_EQ(PositionIn(GetMenuHandle(other), c.id), 0) << other;
  }
  // Every item of the two submenus carries an id that finds it again.
  for (const int16_t menuNumber : {kMenuColorSchemes, kMenuRewire}) {
    const HMENU menu = GetMenuHandle(menuNumber);
    for (int32_t position = 0; position < GetMenuItemCount(menu); ++position) {
      const UINT id = GetMenuItemID(menu, position);
      if (id == 0) continue;  // the separator
      EXPECT_EQ(PositionIn(menu, id), position + 1) << id;
    }
  }
  TbResourceFileClose(schemes);
  TbResourceFileUse(program_);
}

// What each command changes, read back as one value.
struct Observed {
  UINT id;
  int32_t (*read)();
};
const Observed kObserved[] = {
    {1424, [] { return int32_t(gNoteEditorQuantize); }},
    {1400, [] { return int32_t(gDocHeader.eventListDisplay); }},
    {1403, [] { return int32_t(gSettingsBlock[kSettingSysexDisplay]); }},
    {1413, [] { return int32_t(gWindowOptionByte); }},
    {1415, [] { return int32_t(gNoteNameOptions); }},
    {1452, [] { return int32_t(gSettingsBlock[kSettingFollowPlayback]); }},
    {1454, [] { return int32_t(gPlaybackScrollSwitch); }},
    {1462, [] { return int32_t(gZeroCrossingMode); }},
    {1472, [] { return int32_t(gChosenQuantizeMode); }},
    {1542, [] { return int32_t(gSettingsBlock[kSettingGridKind]); }},
    {122, [] { return int32_t(gSectionsWindow && IsWindowVisible(gSectionsWindow->window)); }},
};

TEST_F(Menus, ACommandOfEachMenuReachesItsHandler) {
  MakeWindow(kKindSections, false);
  const uint8_t noteNames = gNoteNameOptions;
  for (const Observed& c : kObserved) {
    SCOPED_TRACE(c.id);
    const int32_t before = c.read();
    ASSERT_TRUE(DispatchMenuCommandId(c.id));
    EXPECT_NE(c.read(), before);
  }
  gNoteNameOptions = noteNames;
  // Closing goes to the front window.
  WindowRecord* tracks = MakeWindow(kKindTracks);
  ASSERT_TRUE(DispatchMenuCommandId(1003));
  Pump();
  EXPECT_FALSE(IsWindowVisible(tracks->window));
}

// The File menu's commands by their place, as a recent list's first item
// runs them: a submenu's place runs its first item, a separator nothing.
TEST_F(Menus, FileMenuPlacesRunTheirCommands) {
  static std::vector<int16_t> slots;
  slots.clear();
  const auto saved = gUserInterface.ChooseFileToOpen;
  gUserInterface.ChooseFileToOpen = [](const OSType*, int16_t, FileReply* reply, int16_t slot) {
    slots.push_back(slot);
    reply->good = 0;
    return kErrUserCanceled;
  };
  gDocumentDirty = 0;
  for (int16_t item : {2, 3, 16, 18}) DoFileMenuCommand(item);
  // Open..., Import MIDI File... and Insert Sysex File... each ask for a
  // file in their own remembered folder.
  EXPECT_EQ(slots, (std::vector<int16_t>{1, 5, 8}));
  gUserInterface.ChooseFileToOpen = saved;
}

TEST_F(Menus, AChoiceByItsPlaceRunsTheItemThereAndAnUnknownMenuIsNotHandled) {
  const int16_t timeDisplay = ItemOfCommand(kMenuSwitches, kCommandTimeDisplay);
  ASSERT_GT(timeDisplay, 0);
  const uint8_t before = gDocHeader.eventListDisplay;
  EXPECT_EQ(MenuCommand(kMenuSwitches, timeDisplay), noErr);
  EXPECT_NE(gDocHeader.eventListDisplay, before);
  EXPECT_EQ(MenuCommand(kMenuSwitches, timeDisplay), noErr);
  EXPECT_EQ(gDocHeader.eventListDisplay, before);
  constexpr int16_t kNoSuchMenu = 9999;
  EXPECT_EQ(MenuCommand(kNoSuchMenu, 1), kErrNotHandled);
  const HMENU switches = GetMenuHandle(kMenuSwitches);
  EXPECT_EQ(MenuCommand(kMenuSwitches, 0), kErrNotHandled);
  EXPECT_EQ(MenuCommand(kMenuSwitches, int16_t(GetMenuItemCount(switches) + 1)), kErrNotHandled);
}

TEST_F(Menus, AKeyCommandDoesWhatTheMenuCommandDoes) {
  const struct {
    std::vector<int32_t> keys;  // pressed in order, released in reverse
    UINT id;
  } cases[] = {
      {{VK_CONTROL, 'G'}, 1424},
      {{VK_CONTROL, VK_SHIFT, 'D'}, 1400},
      {{VK_MENU, 'F'}, 1454},
      {{VK_CONTROL, 'Y'}, 122},
      {{VK_CONTROL, 'B'}, 118},
  };
  OSErr status = noErr;
  const HACCEL keys = LoadMenuAccelerators(&status);
  ASSERT_EQ(status, noErr);
  WindowRecord* front = MakeWindow(kKindTracks);
  MakeWindow(kKindSections, false);
  SetFocus(front->window);
  const uint8_t noteNames = gNoteNameOptions;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    FrameCommands().clear();
    const uint32_t at = TimeMilliseconds();
    for (int32_t key : c.keys) WinScriptKey(at, key, true, 0);
    for (auto key = c.keys.rbegin(); key != c.keys.rend(); ++key) WinScriptKey(at, *key, false, 0);
    MSG message;
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
      if (TranslateAccelerator(front->window, keys, &message)) continue;
      TranslateMessage(&message);
      DispatchMessage(&message);
    }
    ASSERT_EQ(FrameCommands(), std::vector<UINT>{c.id});
    ASSERT_NE(FindMenuCommandRow(c.id), nullptr);
    for (const Observed& o : kObserved) {
      if (o.id != c.id) continue;
      // The key changed the value; the menu command changes it back.
      const int32_t afterKey = o.read();
      DispatchMenuCommandId(c.id);
      if (c.id != 122) EXPECT_NE(o.read(), afterKey);
    }
  }
  gNoteNameOptions = noteNames;
  DestroyAcceleratorTable(keys);
}

TEST_F(Menus, TheKeyOfAGreyedItemIsIgnored) {
  WindowRecord* tracks = MakeWindow(kKindTracks);
  const struct {
    UINT id;
    bool reachesFrame;
  } cases[] = {
      {1106, false},  // Paste with nothing on the clipboard
      {1121, true},   // Select All
      {1424, true},   // Note Editor Quantize
      {1009, false},  // Revert of an untitled document
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    FrameCommands().clear();
    SendMessage(tracks->window, WM_COMMAND, MAKEWPARAM(c.id, 1), 0);
    EXPECT_EQ(FrameCommands().size(), c.reachesFrame ? 1u : 0u);
  }
  // The same id from a menu choice (code 0) is not checked again.
  FrameCommands().clear();
  SendMessage(tracks->window, WM_COMMAND, MAKEWPARAM(1106, 0), 0);
  EXPECT_EQ(FrameCommands().size(), 1u);
}

TEST_F(Menus, WithNoFrontWindowCloseIsGreyedAndEditOffersTheBasicItems) {
  UpdateMenuStates();
  EXPECT_FALSE(Enabled(kMenuFile, 4));
  // Of the commands; the submenus follow their own states, a separator has
  // none to speak of.
  const HMENU edit = GetMenuHandle(kMenuEdit);
  std::vector<int16_t> enabled;
  for (int16_t item = 1; item <= 22; ++item)
    if (GetSubMenu(edit, item - 1) == 0 && GetMenuItemID(edit, item - 1) != 0 && Enabled(kMenuEdit, item))
      enabled.push_back(item);
  EXPECT_EQ(enabled, (std::vector<int16_t>{1, 4, 5, 7, 8}));  // Undo, Cut, Copy, Paste, Clear
  // Items with nothing behind them stay greyed; Define Silence never is.
  EXPECT_FALSE(Enabled(kMenuFile, 8));
  EXPECT_FALSE(Enabled(kMenuAudio, 1));
  EXPECT_TRUE(Enabled(kMenuAudio, 9));
  EXPECT_FALSE(Enabled(kMenuPlugins, 1));  // no plug-in applied yet

  MakeWindow(kKindTracks);
  UpdateMenuStates();
  EXPECT_TRUE(Enabled(kMenuFile, 4));
}

// The enable rules the tests above leave out, each item read by its id
// in the state that should grey it and in the state that should enable it.
TEST_F(Menus, ItemsFollowTheirRowsEnableRules) {
  auto enabled = [](UINT id) {
    const UINT state = GetMenuState(GetMenu(gFrameWindow), id, MF_BYCOMMAND);
    return state != UINT(-1) && !(state & (MF_GRAYED | MF_DISABLED));
  };
  const uint8_t rewire = gReWireOptions;
  void* const device = gReWireDeviceHandle;
  const uint8_t playing = gPlaying;
  static int deviceStandIn;
  const struct {
    const char* rule;
    UINT id;
    void (*grey)();
    void (*enable)();
  } cases[] = {
      {"Connect Transports while ReWire is on", 1561, [] { gReWireOptions = 0; }, [] { gReWireOptions = 0x10; }},
      {"Quit ReWire with a device open", 1563, [] { gReWireDeviceHandle = nullptr; },
       [] { gReWireDeviceHandle = &deviceStandIn; }},
      {"Restore Outputs while stopped", 1307, [] { gPlaying = 1; }, [] { gPlaying = 0; }},
      {"MIDI Setup always", 1516, [] { EnableMenuItem(GetMenuHandle(kMenuSetup), 1516, MF_BYCOMMAND | MF_GRAYED); },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    c.grey();
    UpdateMenuStates();
    EXPECT_EQ(enabled(c.id), c.enable == nullptr);
    if (c.enable == nullptr) continue;
    c.enable();
    UpdateMenuStates();
    EXPECT_TRUE(enabled(c.id));
  }
  gReWireOptions = rewire;
  gReWireDeviceHandle = device;
  gPlaying = playing;

  // With no track and no song to speak of: nothing to mix, expand or put
  // lyrics on; the copies and exports have no writer and stay greyed.
  Track* const current = gCurrentTrack;
  gCurrentTrack = nullptr;
  UpdateMenuStates();
  for (const UINT id : {1012u, 1018u, 1007u, 1008u, 1013u, 1016u, 1170u, 1171u, 1172u, 1304u}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(enabled(id));
  }
  gCurrentTrack = current;
}

TEST_F(Menus, CheckMarksFollowTheSettingsTheyShow) {
  const struct {
    UINT id;
    int16_t menu;
    int16_t item;
    bool checkedFirst;
  } cases[] = {
      {1403, kMenuSwitches, 4, false},  {1404, kMenuSwitches, 5, false},  {1406, kMenuSwitches, 7, false},
      {1407, kMenuSwitches, 8, false},  {1408, kMenuSwitches, 9, false},  {1410, kMenuSwitches, 11, false},
      {1413, kMenuSwitches, 14, false}, {1414, kMenuSwitches, 15, false},
      {1415, kMenuSwitches, 16, true},  // checked while the bit is clear
      {1418, kMenuSwitches, 19, false}, {1419, kMenuSwitches, 20, false}, {1420, kMenuSwitches, 21, false},
      {1421, kMenuSwitches, 22, false}, {1424, kMenuSwitches, 25, false},
      {1454, kMenuPlaybackScrolling, 5, false}, {1475, kMenuQuantizeMode, 6, false},
      {1545, kMenuGrids, 6, false},
  };
  const uint8_t noteNames = gNoteNameOptions;
  gNoteNameOptions &= uint8_t(~kNoteNameOptionNoDataBackground);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    UpdateMenuStates();
    EXPECT_EQ(Checked(c.menu, c.item), c.checkedFirst);
    ASSERT_TRUE(DispatchMenuCommandId(c.id));
    UpdateMenuStates();
    EXPECT_EQ(Checked(c.menu, c.item), !c.checkedFirst);
  }
  gNoteNameOptions = noteNames;

  // Radio groups: one item checked, the one chosen.
  const struct {
    UINT id;
    int16_t menu;
    int16_t first, last;
  } groups[] = {
      {1451, kMenuPlaybackScrolling, 1, 3},
      {1463, kMenuZeroCrossing, 1, 4},
      {1471, kMenuQuantizeMode, 1, 4},
      {1542, kMenuGrids, 1, 4},
  };
  for (const auto& g : groups) {
    SCOPED_TRACE(g.id);
    ASSERT_TRUE(DispatchMenuCommandId(g.id));
    UpdateMenuStates();
    const int16_t chosen = PositionIn(GetMenuHandle(g.menu), g.id);
    for (int16_t item = g.first; item <= g.last; ++item) EXPECT_EQ(Checked(g.menu, item), item == chosen);
  }
  // Quantize on takes the mode chosen while it was off.
  gNoteEditorQuantize = 0;
  DispatchMenuCommandId(1472);
  EXPECT_EQ(gNoteEditorQuantize, 0);
  DispatchMenuCommandId(1424);
  EXPECT_EQ(gNoteEditorQuantize, 3);

  // The time display's item names the display it switches to.
  UpdateMenuStates();
  EXPECT_EQ(ItemText(GetMenuHandle(kMenuSwitches), 1), "SMPTE Display\t Ctrl+Shift+D");
  DispatchMenuCommandId(1400);
  UpdateMenuStates();
  EXPECT_EQ(ItemText(GetMenuHandle(kMenuSwitches), 1), "Bar Display\t Ctrl+Shift+D");
}

TEST_F(Menus, RepeatLastNamesThePlugInAppliedLast) {
  const HMENU plugins = GetMenuHandle(kMenuPlugins);
  ASSERT_TRUE(AppendMenu(plugins, MF_STRING, 2102, "Reverb"));
  gLastPluginMenu = 0;
  gLastPluginItem = 3;
  for (int32_t pass = 0; pass < 2; ++pass) {  // the text does not grow with each update
    UpdateMenuStates();
    EXPECT_EQ(ItemText(plugins, 1), "Repeat Last...\t Ctrl+L Reverb");
    EXPECT_TRUE(Enabled(kMenuPlugins, 1));
  }
  // Another plug-in replaces the name, shorter or longer, never the text
  // before it.
  ASSERT_TRUE(AppendMenu(plugins, MF_STRING, 2103, "EQ"));
  gLastPluginItem = 4;
  UpdateMenuStates();
  EXPECT_EQ(ItemText(plugins, 1), "Repeat Last...\t Ctrl+L EQ");
  gLastPluginItem = 3;
  UpdateMenuStates();
  EXPECT_EQ(ItemText(plugins, 1), "Repeat Last...\t Ctrl+L Reverb");
  gLastPluginItem = -1;
}

TEST_F(Menus, ChoosingAColourSchemeAppliesItMovesTheCheckMarkAndLeavesTheSongUnchanged) {
  const HMENU schemes = GetMenuHandle(kMenuColorSchemes);
  ASSERT_GE(GetMenuItemCount(schemes), 2);
  const int16_t savedScheme = gColorSchemeId;
  for (int16_t item : {int16_t(2), int16_t(1)}) {
    SCOPED_TRACE(item);
    const std::string name = ItemText(schemes, item);
    Str255 pname;
    pname[0] = uint8_t(name.size());
    std::memcpy(pname + 1, name.data(), name.size());
    int16_t id = 0;
    ResType type = 0;
    TbResourceInfoGet(TbResourceGetNamed(FourCC("KSTL"), pname), &id, &type, nullptr);
    gDocumentDirty = 0;
    ASSERT_TRUE(DispatchMenuCommandId(UINT(kFirstColorSchemeId + item - 1)));
    EXPECT_EQ(gColorSchemeId, id);
    EXPECT_EQ(gDocumentDirty, 0) << "the scheme is a setting, no part of the song";
    UpdateMenuStates();
    for (int16_t other = 1; other <= GetMenuItemCount(schemes); ++other)
      EXPECT_EQ(Checked(kMenuColorSchemes, other), other == item) << other;
  }
  gColorSchemeId = savedScheme;
  gDocumentDirty = 0;
}

TEST_F(Menus, TheWindowsMenuMarksTheFrontWindowOtherVisibleWindowsAndNoHiddenOne) {
  MakeWindow(kKindMarkers, false);
  MakeWindow(kKindSections);
  MakeWindow(kKindTracks);
  UpdateMenuStates();
  const HMENU windows = GetMenuHandle(kMenuWindows);
  auto mark = [&](int16_t item) {
    MENUITEMINFO info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE | MIIM_FTYPE;
    EXPECT_TRUE(GetMenuItemInfo(windows, UINT(item - 1), true, &info));
    if (!(info.fState & MFS_CHECKED)) return std::string("none");
    return std::string(info.fType & MFT_RADIOCHECK ? "bullet" : "check");
  };
  EXPECT_EQ(mark(6), "check");   // Tracks, in front
  EXPECT_EQ(mark(5), "bullet");  // Sections, behind it
  EXPECT_EQ(mark(11), "none");   // Markers, hidden
}

}  // namespace
