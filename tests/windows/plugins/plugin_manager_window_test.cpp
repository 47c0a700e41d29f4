// The Plug-Ins window driven as a user drives it: a click on each column's
// header sorts the rows as a sort computed here from the plug-ins' own
// facts does (a second click reverses it, the column sorted before breaks
// ties), the search field narrows the rows, typing selects by the sort
// column, a right click's "Hide" switches a plug-in off and on, and a
// rescan lists a plug-in added to the folder. The menu bar's Plug-ins menu
// lists by category what can process a track's audio.
#include "windows/plugins/plugin_manager_window.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "midi/playback/play_views_hooks.h"
#include "model/audio_hooks.h"
#include "model/document_header.h"
#include "model/midi_hooks.h"
#include "model/section.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/draw/port.h"
#include "platform/draw/surface.h"
#include "platform/draw/text.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "platform/status.h"
#include "platform/time.h"
#include "platform/win/controls/listview.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_screen_hooks.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_probe.h"
#include "plugins/plugin_removal.h"
#include "plugins/plugin_scan.h"
#include "plugins/synth_ports.h"
#include "plugins/wiring.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/support/png_bytes.h"
#include "tests/support/test_env.h"
#include "tests/ui/dialog_fixture.h"
#include "tests/windows/song_window_fixture.h"
#include "ui/colour_hooks.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/toolkit/menu_helpers.h"
#include "ui/toolkit/style_pictures.h"
#include "ui/window_hooks.h"
#include "ui/window_records.h"
#include "ui/wiring.h"
#include "windows/plugins/plugin_list_menus.h"
#include "windows/plugins/plugin_manager_rows.h"
#include "windows/plugins/plugin_menus.h"
#include "windows/plugins/plugin_options_menu.h"
#include "windows/plugins/plugins_menu.h"
#include "windows/search_fields.h"
#include "windows/wiring.h"

namespace {

namespace fs = std::filesystem;

// One plug-in as the test knows it: the facts each column shows.
struct ManagedPlugin {
  // The part before the hyphen in the name AddEntry builds. It keeps any "[jBridge]" mark, because
  // the cell shows the mark even though sorting ignores it.
  const char* vendor;  // "" for a name without a manufacturer part
  const char* name;
  uint8_t kind;
  const char* kindText;
  const char* category;
  // As the plug-in reports it: decimal (2400 is 2.4), or three bytes for
  // a CLAP plug-in.
  uint32_t version;
  // Counted in the 100 ns steps described below and held as a double. The table sets the values
  // whole days apart, so rounding cannot change their order.
  double discovered;
  uint32_t instantiations;
};

// Discovery times are file times: 100 ns steps since 1601.
constexpr double kJanuary2025 = 133801632000000000.0, kDay = 864000000000.0;

// A plug-in's place in this table is also its index in the plug-in list, because SetUp appends the
// rows in this order to an empty list; the tests compare the two directly. The facts hold
// deliberate ties: Acme and acme are equal when case is ignored, Comp and Amp are both
// Compressors, Delay and Echo share a category, and Comp and Filter both have 4 instantiations.
// Removing such a tie leaves the tie-breaking of the sort untested.
const ManagedPlugin kManagedPlugins[] = {
    {"Acme", "Comp", kPluginKindVst, "VST", "Compressor", 2400, kJanuary2025 + 3 * kDay, 4},
    {"beta", "Verb", kPluginKindClap, "CLAP", "Reverb", 0x010105, kJanuary2025 + 1 * kDay, 0},
    {"Zeta", "Delay", kPluginKindVst, "VST", "Delay", 9000, kJanuary2025 + 2 * kDay, 7},
    {"[jBridge]Bridge", "Amp", kPluginKindVst, "VST", "Compressor", 1100, kJanuary2025 + 5 * kDay, 1},
    {"acme", "Echo", kPluginKindShellMember, "Shell Pearl", "Delay", 0, kJanuary2025 + 4 * kDay, 2},
    {"Moon", "Filter", kPluginKindClap, "CLAP", "Filter", 0x030000, kJanuary2025, 4},
};
constexpr int32_t kManagedCount = int32_t(std::size(kManagedPlugins));

struct VersionParts {
  uint32_t major, minor, revision;
};
// Splits a version by the way its kind packs it. A CLAP value has one byte for each part, so
// 0x010105 gives 1, 1, 5. Other kinds are decimal: 2400 gives 2400 / 1000 = 2, then 400 / 100 = 4,
// then 2400 % 100 = 0.
VersionParts PartsOf(const ManagedPlugin& p) {
  const uint32_t v = p.version;
  if (p.kind == kPluginKindClap) return {v >> 16, v >> 8 & 0xFF, v & 0xFF};
  return {v / 1000, v % 1000 / 100, v % 100};
}

// The order of one column's facts, ascending.
int32_t ExpectedOrder(const ManagedPlugin& a, const ManagedPlugin& b, int32_t column) {
  // Reduces a comparison to -1, 0 or 1. For strings it is handed strcasecmp's result and 0, so
  // only the sign of that result counts and the caller can multiply it by a direction.
  const auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  // Drops a leading "[jBridge]" so that the vendor sorts by what follows it. "[jBridge]Bridge"
  // then falls between beta and Moon, where the mark left in place would put it ahead of every
  // letter.
  const auto sortedVendor = [](const ManagedPlugin& p) {
    std::string vendor = p.vendor;
    const std::string mark = "[jBridge]";
    if (vendor.compare(0, mark.size(), mark) == 0) vendor.erase(0, mark.size());
    return vendor;
  };
  // Packs the parts into one number so that both version formats compare on the same scale. Comp's
  // 2400 becomes 0x020400 and Verb's 0x010105 stays as it is, so 2.4 sorts above 1.1.5 although
  // the raw 2400 is the smaller number. Minor and revision must stay below 256, which PartsOf
  // ensures.
  const auto version = [](const ManagedPlugin& p) {
    const VersionParts parts = PartsOf(p);
    return parts.major << 16 | parts.minor << 8 | parts.revision;
  };
  switch (column) {
    case kManagerColumnManufacturer:
      return order(strcasecmp(sortedVendor(a).c_str(), sortedVendor(b).c_str()), 0);
    case kManagerColumnPlugin: return order(strcasecmp(a.name, b.name), 0);
    case kManagerColumnType: return order(strcasecmp(a.kindText, b.kindText), 0);
    case kManagerColumnCategory: return order(strcasecmp(a.category, b.category), 0);
    case kManagerColumnVersion: return order(version(a), version(b));
    case kManagerColumnDiscovered: return order(a.discovered, b.discovered);
    // The instantiation column is the one left over, so a column added to the list needs a case of
    // its own or it would be compared by this count.
    default: return order(a.instantiations, b.instantiations);
  }
}

// The text expected in the version cell: nothing for 0, and the revision only when it is not zero.
// So 9000 gives "9.0", 2400 gives "2.4" and 0x010105 gives "1.1.5".
std::string ExpectedVersionText(const ManagedPlugin& p) {
  if (p.version == 0) return "";
  const VersionParts parts = PartsOf(p);
  std::string text = std::to_string(parts.major) + "." + std::to_string(parts.minor);
  return parts.revision != 0 ? text + "." + std::to_string(parts.revision) : text;
}

std::string UpperForSearch(std::string text) {
  // The cast matters because toupper is undefined for negative values, which a plain char above
  // 0x7F can be.
  for (char& c : text) c = char(toupper(static_cast<unsigned char>(c)));
  return text;
}

// Runs the queue until it is empty, including whatever the handlers post meanwhile. Scripted input
// takes effect only when it is dispatched here, so state is read after a drain and not straight
// after the script call.
void DrainManagerMessages() {
  MSG message;
  while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
}

// The Plug-Ins window as the program's window procedure runs it: its
// list's notifications reach the manager.
WNDPROC gStaticProc = nullptr;
// A notification the manager handles is answered with the manager's own result. Those it declines,
// and every other message, go on to the procedure the Static window had before.
LRESULT ManagerTestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    LRESULT result = 0;
    if (PluginManagerNotify(reinterpret_cast<const NMHDR*>(lParam), &result)) return result;
  }
  return CallWindowProc(gStaticProc, window, message, wParam, lParam);
}

// The Plug-Ins window made as the program makes it, over whatever the
// fixture below it sets up, and the presses a user makes on its list.
template <class Fixture>
class ManagerWindowTest : public Fixture {
 protected:
  // The order matters. The sort is fixed before the list exists, the record is published in
  // gPluginsWindow and the window procedure replaced before CreatePluginList, so notifications
  // sent while the list is made already reach the manager. The plug-in list must be filled before
  // this call, since the refresh at the end makes the rows from it. A failed ASSERT leaves only
  // this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
  void OpenManager() {
    savedSettings_ = gPluginWindowSettings;
    gPluginWindowSettings.sortColumn = kManagerSortColumnBase + kManagerColumnPlugin;
    gPluginWindowSettings.sortDescending = 0;
    manager_.window = CreateWindowEx(0, "Static", "", WS_POPUP | WS_VISIBLE, 40, 30, 760, 400, 0, 0, 0,
                                     nullptr);
    manager_.port = TbPortCreateForWindow(manager_.window, nullptr, 0);
    manager_.kind = kKindPlugins;
    gPluginsWindow = &manager_;
    // SetWindowLongPtr returns the procedure it replaces, which ManagerTestWindowProc needs for
    // everything it does not handle itself.
    gStaticProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(manager_.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ManagerTestWindowProc)));
    gPluginWindows.CreatePluginList(manager_.window);
    list_ = PluginManagerList();
    ASSERT_NE(list_, 0u);
    ASSERT_EQ(manager_.control1, list_);
    ResetPluginRowOrder();
    RefreshPluginList();
    DrainManagerMessages();
  }
  // Undoes the global state OpenManager and the tests leave behind. gPluginsWindow points into the
  // fixture, so it must be cleared before the fixture goes. The selection and the settings are
  // global too and would otherwise carry over into the next test.
  void CloseManager() {
    gPluginsWindow = nullptr;
    if (gPluginSearchField != 0) DestroyWindow(gPluginSearchField);
    gPluginSearchField = 0;
    SelectManagerRow(-1);
    gPluginWindowSettings = savedSettings_;
  }

  int32_t Rows() const { return int32_t(SendMessage(list_, LVM_GETITEMCOUNT, 0, 0)); }
  // The plug-in list index behind each of the first rows, top to bottom. Comparing this with an
  // expected vector checks both which plug-ins are shown and their order.
  static std::vector<int32_t> ShownEntries(int32_t rows) {
    std::vector<int32_t> entries;
    for (int32_t row = 0; row < rows; ++row) entries.push_back(ManagerRowEntry(row));
    return entries;
  }

  // A press and release of a button at a point of the list, as the user
  // makes it; unless it is the second of a double click, far enough from
  // the last that it is no double click.
  void Press(POINT client, WinButton button = WinButton::kLeft, bool second = false) {
    // The scripted mouse works in screen coordinates, while callers give a point in the list's
    // client area.
    ClientToScreen(list_, &client);
    // The clock is virtual, so the gap is exact. For the second press of a double click the two
    // button-down events are 10 + 10 + 50 = 70 ms apart; for separate presses they are 2020 ms
    // apart, too long to pair up.
    TimeAdvanceVirtual(uint64_t(second ? 50 : 2000) * 1000);
    WinScriptMouseMove(TimeMilliseconds(), client.x, client.y);
    DrainManagerMessages();
    // The queue is drained after the move, the press and the release in turn, so the list handles
    // each before the next is made.
    WinScriptButton(TimeMilliseconds(), button, true);
    TimeAdvanceVirtual(10 * 1000);
    DrainManagerMessages();
    WinScriptButton(TimeMilliseconds(), button, false);
    TimeAdvanceVirtual(10 * 1000);
    DrainManagerMessages();
  }
  // Finds the header by geometry: the widths of the columns before it plus half its own, and half
  // the height above row 0. With widths 100 and 80, column 1 is clicked at x = 140. This needs at
  // least one row, columns in index order and a list that is not scrolled.
  void ClickHeader(int32_t column) {
    int32_t left = 0;
    for (int32_t c = 0; c < column; ++c) left += int32_t(SendMessage(list_, LVM_GETCOLUMNWIDTH, WPARAM(c), 0));
    const int32_t width = int32_t(SendMessage(list_, LVM_GETCOLUMNWIDTH, WPARAM(column), 0));
    Press({left + width / 2, RowRect(0).top / 2});
  }
  RECT RowRect(int32_t row) const {
    // LVM_GETITEMRECT reads the wanted part of the item from the rectangle's left field before it
    // overwrites the rectangle, so LVIR_BOUNDS has to be put there.
    RECT rect{LVIR_BOUNDS, 0, 0, 0};
    SendMessage(list_, LVM_GETITEMRECT, WPARAM(row), LPARAM(&rect));
    return rect;
  }
  POINT RowPoint(int32_t row) const {
    const RECT rect = RowRect(row);
    return {rect.left + 20, (rect.top + rect.bottom) / 2};
  }
  void ClickRow(int32_t row, WinButton button = WinButton::kLeft) { Press(RowPoint(row), button); }
  // Two presses on the same row with only the second marked as such; the first still has the long
  // gap before it, so it cannot pair with an earlier click.
  void DoubleClickRow(int32_t row) {
    Press(RowPoint(row));
    Press(RowPoint(row), WinButton::kLeft, true);
  }
  // Each character is sent as a virtual-key code, not as text. Letter keys have the codes of the
  // capital letters, so callers pass capitals: 'D' is the D key, whereas 'd' (0x64) would be a
  // numeric keypad key. This also lets the navigation test send VK_ codes, which are all below
  // 0x80 there.
  void Type(const std::string& keys) {
    SetFocus(list_);
    for (char key : keys) {
      WinScriptKey(TimeMilliseconds(), key, true, 0);
      WinScriptKey(TimeMilliseconds(), key, false, 0);
      TimeAdvanceVirtual(10 * 1000);
      DrainManagerMessages();
    }
  }
  // Searching from -1 starts before the first row, so this gives the topmost selected row, or -1
  // when none is selected.
  int32_t SelectedRow() const { return int32_t(SendMessage(list_, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); }

  HWND list_ = 0;
  // gPluginsWindow points at this record from OpenManager to CloseManager, so it has to live as
  // long as the window is in use.
  WindowRecord manager_{};
  PluginWindowSettings savedSettings_{};
};

// Over a list of plug-ins made here, with the facts the table gives.
class PluginManagerWindow : public ManagerWindowTest<::testing::Test> {
 protected:
  static void SetUpTestSuite() {
    OpenProgramResources(&resources_, "plugin_manager_window");
    WireUi();
    WireWindows();
  }
  static void TearDownTestSuite() { CloseProgramResources(&resources_); }

  // The entries go in before the window opens, so its first refresh already lists them. The check
  // on resources_ stops each test early if the suite could not open its resource file.
  void SetUp() override {
    ASSERT_NE(resources_, -1);
    frame_ = OpenDialogFrame();
    gModalActive = 0;
    for (const ManagedPlugin& plugin : kManagedPlugins) AddEntry(plugin);
    ASSERT_NO_FATAL_FAILURE(OpenManager());
  }

  // The window lets go of its selection and search field while the plug-in list still exists, and
  // only then is the list disposed. No drawing port stays current when the frame closes.
  void TearDown() override {
    CloseManager();
    DisposePluginList(gPluginCount);
    TbPortCurrentSet(nullptr);
    CloseDialogFrame();
  }

  // Appends a record for the plug-in to the global list, without any file or scan behind it.
  static void AddEntry(const ManagedPlugin& plugin) {
    PluginListEntry entry = {};
    entry.windowSlot = -1;
    const std::string vendor = plugin.vendor;
    SetPluginEntryName(&entry, vendor.empty() ? std::string(plugin.name) : vendor + "-" + plugin.name);
    // The offset of the plug-in's own name, just past the hyphen: "Acme-Comp" has a split of 4 + 1
    // = 5, where "Comp" begins. 0 means the name has no manufacturer part.
    entry.vendorSplit = uint8_t(vendor.empty() ? 0 : vendor.size() + 1);
    entry.kind = plugin.kind;
    Str255 category;
    entry.category = FindCategoryIndex(PascalFromString(plugin.category, category));
    entry.version = plugin.version;
    entry.optionFlags = kPluginOptionVendorVersion;
    entry.discoveredTime = plugin.discovered;
    entry.instantiationCount = plugin.instantiations;
    entry.stateFlags = kPluginStateListed;
    // Every entry starts with audio inputs, so the Plug-ins menu test has to take them away to get
    // an instrument that is left out.
    entry.inputCount = entry.outputCount = 2;
    // The first entry has to make the list, because appending needs a handle to grow.
    if (gPluginList == 0) gPluginList = TbHandleNewZeroed(0);
    // The record is copied byte for byte. The count goes up only once this has succeeded, so it
    // never exceeds the records stored.
    ASSERT_EQ(TbHandleAppendBytes(&entry, gPluginList, sizeof entry), noErr);
    ++gPluginCount;
  }

  static inline int16_t resources_ = -1;
  HWND frame_ = 0;
};

// The cells are asked for by plug-in list index, not by row, so the table's order applies here
// whatever the sort. Afterwards a real paint is checked against the same names.
TEST_F(PluginManagerWindow, EveryCellShowsThePluginsOwnFacts) {
  ASSERT_EQ(Rows(), kManagedCount);
  for (int32_t i = 0; i < kManagedCount; ++i) {
    const ManagedPlugin& plugin = kManagedPlugins[i];
    SCOPED_TRACE(plugin.name);
    EXPECT_EQ(ManagerCellText(i, kManagerColumnManufacturer, 100), plugin.vendor);
    EXPECT_EQ(ManagerCellText(i, kManagerColumnPlugin, 100), plugin.name);
    EXPECT_EQ(ManagerCellText(i, kManagerColumnType, 100), plugin.kindText);
    EXPECT_EQ(ManagerCellText(i, kManagerColumnCategory, 100), plugin.category);
    EXPECT_EQ(ManagerCellText(i, kManagerColumnVersion, 100), ExpectedVersionText(plugin));
    EXPECT_EQ(ManagerCellText(i, kManagerColumnInstantiations, 100),
              plugin.instantiations != 0 ? std::to_string(plugin.instantiations) : "");
  }
  EXPECT_EQ(gPluginWindows.PluginSearchPlaceholder(), "Search " + std::to_string(kManagedCount) + " Plugins");
  // The list draws what the cells say, and is kept as a picture.
  DrawTextJournalClear();
  // RDW_UPDATENOW paints before the call returns, so the text journal, cleared just above, holds
  // this paint's strings when it is read.
  RedrawWindow(manager_.window, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  std::vector<std::string> drawn;
  for (const DrawTextRecord& record : DrawTextJournalRead()) drawn.push_back(record.text);
  for (const ManagedPlugin& plugin : kManagedPlugins)
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), plugin.name), drawn.end()) << plugin.name;
  // KESTEL_PICTURES_DIR names a folder to keep it in (the README's is made so).
  const char* keep = std::getenv("KESTEL_PICTURES_DIR");
  const std::string picture = (keep != nullptr ? std::string(keep) : MakeTestFolder("plugin_manager")) +
                              "/plugin-manager.png";
  ASSERT_TRUE(WinWritePng(manager_.window, picture.c_str()));
  // A PNG file begins with the byte 0x89 and the letters PNG. The hex escape ends by itself before
  // the P, which is no hex digit.
  EXPECT_EQ(ReadFileBytes(picture).compare(0, 4, "\x89PNG"), 0);
}

// Each colour scheme gives the list its own ground; with none loaded the
// list keeps the system's window colour.
TEST_F(PluginManagerWindow, TheListTakesTheColourSchemesGround) {
  // Read before any scheme is loaded, to be compared again after the table is released.
  const COLORREF system = COLORREF(SendMessage(list_, LVM_GETBKCOLOR, 0, 0));
  std::vector<COLORREF> grounds;
  for (int16_t scheme : {kSchemeTweed, kSchemeGolden}) {
    SCOPED_TRACE(scheme);
    LoadSchemeColorTable(scheme, false);
    TbRGBColor entry{};
    ASSERT_TRUE(SchemeColorAt(gSchemeColorTable, 34, &entry));
    gSchemeLayout.SetPluginListBackground();
    // The table's colour channels have 16 bits and a COLORREF's have 8, so the high byte of each
    // is kept: 0x8000 becomes 0x80.
    const COLORREF expected = RGB(entry.red >> 8, entry.green >> 8, entry.blue >> 8);
    EXPECT_EQ(COLORREF(SendMessage(list_, LVM_GETBKCOLOR, 0, 0)), expected);
    grounds.push_back(expected);
  }
  // If both schemes had the same ground, the checks in the loop would not show that the list
  // follows a change of scheme.
  EXPECT_NE(grounds[0], grounds[1]);
  // Releasing the table alone does not recolour the list; the background has to be set again for
  // the system colour to come back.
  ReleaseSchemeColorTable();
  gSchemeLayout.SetPluginListBackground();
  EXPECT_EQ(COLORREF(SendMessage(list_, LVM_GETBKCOLOR, 0, 0)), system);
}

// Clicks each header three times and compares the rows with a sort kept alongside. The Plug-In
// column comes last, because the list already starts out sorted by it.
TEST_F(PluginManagerWindow, AHeaderClickSortsByItsColumnAndASecondReversesIt) {
  // Sorted by the plug-in's name from the start.
  std::vector<int32_t> expected(static_cast<size_t>(kManagedCount));
  for (int32_t i = 0; i < kManagedCount; ++i) expected[size_t(i)] = i;
  // Re-sorts the order left by the step before, and being stable it keeps plug-ins in that order
  // when both columns tie. Comp and Amp, both VST Compressors, stay as the type sort left them
  // when the category is sorted with type as the tie. For type with manufacturer as the tie the
  // result is Verb, Filter, Echo, Comp, Amp, Delay.
  const auto sortBy = [&expected](int32_t column, int32_t tie, int32_t direction) {
    std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) {
      int32_t order = ExpectedOrder(kManagedPlugins[a], kManagedPlugins[b], column);
      if (order == 0 && tie >= 0) order = ExpectedOrder(kManagedPlugins[a], kManagedPlugins[b], tie);
      // The direction applies to the tie as well as to the column, so a descending sort also
      // reverses the order within equal values.
      return order * direction < 0;
    });
  };
  sortBy(kManagerColumnPlugin, -1, 1);
  ASSERT_EQ(ShownEntries(Rows()), expected);
  // The column that breaks ties. It stays the same through all three clicks on a header, because
  // clicking the sorted column again only turns the direction, and moves on when the next header
  // is about to be clicked.
  int32_t previous = kManagerColumnPlugin;
  for (int32_t column : {kManagerColumnManufacturer, kManagerColumnType, kManagerColumnCategory,
                         kManagerColumnVersion, kManagerColumnDiscovered, kManagerColumnInstantiations,
                         kManagerColumnPlugin}) {
    SCOPED_TRACE(column);
    // Cleared before the click so that finding it set afterwards shows the click itself marked the
    // menus.
    gPluginMenusNeedRebuild = false;
    ClickHeader(column);
    sortBy(column, previous, 1);
    EXPECT_EQ(ShownEntries(Rows()), expected) << "ascending";
    EXPECT_TRUE(gPluginMenusNeedRebuild) << "the menus list in row order";
    ClickHeader(column);
    sortBy(column, previous, -1);
    EXPECT_EQ(ShownEntries(Rows()), expected) << "descending";
    EXPECT_EQ(gPluginWindowSettings.sortDescending, 1);
    // A third click brings the column back to ascending, so each new column starts from the same
    // kind of order.
    ClickHeader(column);
    sortBy(column, previous, 1);
    previous = column;
  }
  EXPECT_EQ(gPluginWindowSettings.sortColumn, kManagerSortColumnBase + kManagerColumnPlugin);
  // The sort and the columns' widths are kept for the next run.
  ClickHeader(kManagerColumnVersion);
  const PluginWindowSettings shown = gPluginWindowSettings;
  // The settings in memory are wiped, so whatever the read brings back must have been stored by
  // the header click and not merely left in the variable.
  gPluginWindowSettings = PluginWindowSettings{};
  ReadPluginWindowSettings();
  EXPECT_NE(gPluginWindowSettings.valid, 0);
  EXPECT_EQ(gPluginWindowSettings.sortColumn, kManagerSortColumnBase + kManagerColumnVersion);
  EXPECT_EQ(gPluginWindowSettings.sortDescending, shown.sortDescending);
  for (int32_t column = 0; column < kManagerColumnCount; ++column)
    EXPECT_EQ(gPluginWindowSettings.columnWidths[column], SendMessage(list_, LVM_GETCOLUMNWIDTH, WPARAM(column), 0));
}

// The expected rows come from the whole row order with the plug-ins that do not match left out, so
// narrowing must not reorder anything. Matching ignores case and looks at category, name, vendor
// and kind: "comp" keeps Comp and Amp, "pearl" only Echo by its kind text.
TEST_F(PluginManagerWindow, TheSearchFieldKeepsTheRowsThatHoldItsText) {
  for (const std::string text : {"comp", "DEL", "clap", "pearl", "acme", "nothing like it", ""}) {
    SCOPED_TRACE(text);
    SetWindowText(gPluginSearchField, text.c_str());
    RefreshPluginList();
    std::vector<int32_t> expected;
    for (int32_t row = 0; row < kManagedCount; ++row) {
      // This order covers every plug-in whatever the search field holds, which makes it usable as
      // the unfiltered starting point.
      const int32_t i = PluginsInRowOrder()[size_t(row)];
      const ManagedPlugin& p = kManagedPlugins[i];
      for (const char* fact : {p.category, p.name, p.vendor, p.kindText})
        if (UpperForSearch(fact).find(UpperForSearch(text)) != std::string::npos) {
          expected.push_back(i);
          // A plug-in counts once however many facts match; Delay has "DEL" in both its category
          // and its name. The empty text is found in any string, so it keeps every row.
          break;
        }
    }
    EXPECT_EQ(Rows(), int32_t(expected.size()));
    EXPECT_EQ(ShownEntries(Rows()), expected);
  }
  EXPECT_EQ(Rows(), kManagedCount) << "an empty field keeps every row";
}

// Checks that the selection agrees in its three places: the global index, the list control's
// selected row and the flag in the entry. Then letters typed after sorting by category must find a
// category and not a name.
TEST_F(PluginManagerWindow, AClickSelectsAndTypingFindsByTheSortColumn) {
  ClickRow(2);
  EXPECT_EQ(gSelectedPluginEntry, ManagerRowEntry(2));
  EXPECT_EQ(SelectedRow(), 2);
  EXPECT_NE(PluginEntryAt(gSelectedPluginEntry)->stateFlags & kPluginStateSelected, 0);
  ClickHeader(kManagerColumnCategory);
  Type("DEL");
  // The index is used to fetch a cell next, so the test stops here if nothing is selected.
  ASSERT_GE(gSelectedPluginEntry, 0);
  EXPECT_EQ(ManagerCellText(gSelectedPluginEntry, kManagerColumnCategory, 100), "Delay");
  EXPECT_EQ(ManagerRowOfEntry(gSelectedPluginEntry), SelectedRow());
  // The first Delay row in row order.
  for (int32_t row = 0; row < SelectedRow(); ++row)
    EXPECT_NE(ManagerCellText(ManagerRowEntry(row), kManagerColumnCategory, 100), "Delay");
}

// Home, End, the arrows and the page keys move the selection over the rows
// in their order; a move past the first or last row leaves it where it is.
TEST_F(PluginManagerWindow, TheNavigationKeysMoveTheSelectionWithinTheRows) {
  const int32_t rows = Rows();
  // The steps reach row 3 and expect a further row below it to be the last.
  ASSERT_GT(rows, 3);
  const auto page = int32_t(SendMessage(list_, LVM_GETCOUNTPERPAGE, 0, 0));
  ASSERT_GT(page, 0);
  ClickRow(1);
  // Each step starts from the row the one before reached, beginning at row 1, so the order of the
  // entries matters. Right and Left act as Down and Up. Page Down starts from row 0 and lands on
  // row page, or stays at 0 when the rows do not reach that far.
  const struct {
    uint16_t key;
    int32_t row;
  } steps[] = {
      {VK_DOWN, 2},        {VK_RIGHT, 3}, {VK_UP, 2}, {VK_LEFT, 1}, {VK_END, rows - 1}, {VK_DOWN, rows - 1},
      {VK_HOME, 0},        {VK_UP, 0},    {VK_NEXT, page < rows ? page : 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "key " << step.key);
    Type(std::string(1, char(step.key)));
    EXPECT_EQ(SelectedRow(), step.row);
    EXPECT_EQ(gSelectedPluginEntry, ManagerRowEntry(step.row));
  }
}

// Follows one plug-in through two right clicks by its list index, taken beforehand, since the row
// is only its place in the current sort.
TEST_F(PluginManagerWindow, HideFromTheRightClickSwitchesThePluginOffAndOn) {
  const int32_t listIndex = ManagerRowEntry(1);
  const uint8_t kind = PluginEntryAt(listIndex)->kind;
  // The answer has to be set before the click, because the menu opens and is answered while the
  // press's messages are being drained.
  WinMenuAnswerNextPopup(UINT(kPluginOptionsHide));
  ClickRow(1, WinButton::kRight);
  EXPECT_EQ(gSelectedPluginEntry, listIndex);
  EXPECT_NE(PluginEntryAt(listIndex)->optionFlags & kPluginOptionHide, 0u);
  EXPECT_NE(PluginEntryAt(listIndex)->kind, kind) << "it loads no more in this run";
  WinMenuAnswerNextPopup(UINT(kPluginOptionsHide));
  ClickRow(1, WinButton::kRight);
  EXPECT_EQ(PluginEntryAt(listIndex)->optionFlags & kPluginOptionHide, 0u);
}

// Counts relative to a first scan, which replaces the entries SetUp made, so the test does not
// depend on the number of plug-ins found elsewhere. The same library under a second file name
// counts as another plug-in.
TEST_F(PluginManagerWindow, RescanListsAPluginAddedToTheFolder) {
  const std::string folder = MakeTestFolder("manager_rescan");
  ASSERT_EQ(RegistrySetString("HKEY_LOCAL_MACHINE\\Software\\VST", "VSTPluginsPath", folder.c_str()), noErr);
  // The folder is remembered once it has been looked up, so it must be forgotten after the
  // registry value changes for the scan to use the new one. It is forgotten again at the end so
  // that later tests do not inherit it.
  ForgetUserPluginFolder();
  fs::copy_file(TestPluginPath("tp_gain"), folder + "/First.so");
  gDocumentDirty = 0;
  HandlePluginMenuChoice(kPluginsChoiceRescan);
  const int32_t before = gPluginCount;
  ASSERT_GE(before, 1);
  EXPECT_EQ(Rows(), before);
  fs::copy_file(TestPluginPath("tp_gain"), folder + "/Second.so");
  HandlePluginMenuChoice(kPluginsChoiceRescan);
  EXPECT_EQ(gPluginCount, before + 1);
  EXPECT_EQ(Rows(), before + 1);
  EXPECT_EQ(gPluginWindows.PluginSearchPlaceholder(),
            before + 1 == 1 ? std::string("Only 1 Plugin") : "Search " + std::to_string(before + 1) + " Plugins");
  ForgetUserPluginFolder();
}

// Debian's plug-in folders, each named as the user's folder and scanned
// from the window: every entry the scan lists is one row, and every
// library at the folder's top is listed.
TEST_F(PluginManagerWindow, EveryDebianPlugInAScanFindsIsARow) {
  constexpr int32_t kLoadedMachineProbeMs = 120000, kUsualProbeMs = 10000;
  int32_t scanned = 0;
  // Probing many real libraries on a busy machine can take long, so the limit is raised for this
  // test and set back to the usual value after the loop.
  SetPluginProbeTimeLimit(kLoadedMachineProbeMs);
  for (const char* folder : {"/usr/lib/vst", "/usr/lib/lxvst"}) {
    if (!fs::is_directory(folder)) continue;
    SCOPED_TRACE(folder);
    ++scanned;
    ASSERT_EQ(RegistrySetString("HKEY_LOCAL_MACHINE\\Software\\VST", "VSTPluginsPath", folder), noErr);
    ForgetUserPluginFolder();
    gDocumentDirty = 0;
    HandlePluginMenuChoice(kPluginsChoiceRescan);
    ASSERT_GT(gPluginCount, 0);
    ASSERT_EQ(Rows(), gPluginCount);
    std::vector<int32_t> rows = ShownEntries(Rows());
    // Sorted, the rows must be exactly 0 to gPluginCount - 1, which rules out both a missing entry
    // and one shown twice.
    std::sort(rows.begin(), rows.end());
    std::vector<int32_t> every(static_cast<size_t>(gPluginCount));
    for (int32_t i = 0; i < gPluginCount; ++i) every[size_t(i)] = i;
    EXPECT_EQ(rows, every);
    std::vector<std::string> listed;
    for (int32_t i = 0; i < gPluginCount; ++i) {
      // Both sides are made canonical so that a path through a symbolic link compares equal to the
      // file it leads to. Entries whose file cannot be resolved are left out of the comparison.
      FileSpec spec{};
      if (ResolvePluginEntryFile(PluginEntryAt(i), &spec)) listed.push_back(fs::weakly_canonical(SpecPath(&spec)).string());
    }
    for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
      // The iterator does not go into subfolders, and anything other than a regular .so file is
      // passed over.
      if (!file.is_regular_file() || file.path().extension() != ".so") continue;
      EXPECT_EQ(std::count(listed.begin(), listed.end(), fs::weakly_canonical(file.path()).string()), 1)
          << file.path();
    }
  }
  SetPluginProbeTimeLimit(kUsualProbeMs);
  ForgetUserPluginFolder();
  if (scanned == 0) GTEST_SKIP() << "no Debian plug-in folder is installed";
}

// While a rescan runs, the window's list grows with the entries listed so
// far: at each file the scan announces, the list shows as many rows as the
// plug-in list then holds.
std::vector<std::pair<int32_t, int32_t>> gRowsAtScanSteps;
// The scan hooks below are lambdas without captures, so the fixture's list handle is passed to
// them through this variable.
HWND gScanStepList = 0;

TEST_F(PluginManagerWindow, TheListGrowsWithTheEntriesWhileAScanRuns) {
  const std::string folder = MakeTestFolder("manager_growing_scan");
  ASSERT_EQ(RegistrySetString("HKEY_LOCAL_MACHINE\\Software\\VST", "VSTPluginsPath", folder.c_str()), noErr);
  ForgetUserPluginFolder();
  for (const char* name : {"First.so", "Second.so", "Third.so"})
    fs::copy_file(TestPluginPath("tp_gain"), folder + "/" + name);
  // The whole hook table is copied and put back right after the scan, before any assertion could
  // end the test with the replacements still in place.
  const PluginScreenHooks kept = gPluginScreen;
  gRowsAtScanSteps.clear();
  gScanStepList = list_;
  // The function under test: during the scan it brings the number of rows in line with the entries
  // listed so far.
  gPluginScreen.ShowListedCount = ShowPluginScanRows;
  gPluginScreen.BeginScanProgress = [] { return true; };
  // Notes the listed count and the row count as a pair at every announced file. Returning noErr
  // lets the scan go on.
  gPluginScreen.StepScanProgress = [](ConstStringPtr, int32_t) -> OSErr {
    gRowsAtScanSteps.emplace_back(gPluginCount, int32_t(SendMessage(gScanStepList, LVM_GETITEMCOUNT, 0, 0)));
    return noErr;
  };
  gPluginScreen.EndScanProgress = [] {};
  gDocumentDirty = 0;
  HandlePluginMenuChoice(kPluginsChoiceRescan);
  gPluginScreen = kept;
  ForgetUserPluginFolder();
  ASSERT_GE(gRowsAtScanSteps.size(), 3u);
  for (const auto& [listed, rows] : gRowsAtScanSteps) EXPECT_EQ(rows, listed);
  // A file is announced before its own entry is listed, so with three libraries at least two are
  // already listed when the last is announced.
  EXPECT_GE(gRowsAtScanSteps.back().first, 2) << "the rows grew before the scan ended";
  EXPECT_EQ(Rows(), gPluginCount);
}

// The menu button's category items, by their places after the menu's own
// items, mark and unmark a category in the set whose instruments leave
// their track unarmed; the category list's checks read that set. A place
// past the 32 categories, or a plug-in command, changes nothing in it.
TEST_F(PluginManagerWindow, TheCategoryItemsMarkTheCategoriesThatLeaveTheirTrackUnarmed) {
  const uint32_t before = GetPluginCategoryBits();
  const auto category = [](int32_t c) { return int16_t(kManagerFirstNoArmCategory + c); };
  // Worked through, categories 2, 0 and 31 are switched, the next two choices change nothing, and
  // 2 and 31 are switched back. Only bit 0 then differs from the start, which the check after the
  // loop expects. The shifts use 1u because bit 31 does not fit a signed int.
  const struct {
    int16_t choice;
    uint32_t toggled;
  } steps[] = {
      {category(2), 1u << 2},     {category(0), 1u << 0}, {category(31), 1u << 31},
      {category(32), 0},          {kPluginsChoiceRescan - 1, 0},  // an item of the menu's own
      {category(2), 1u << 2},     {category(31), 1u << 31},
  };
  uint32_t expected = before;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.choice);
    HandlePluginMenuChoice(step.choice);
    // A choice flips its bit, so choosing the same category twice restores it; a toggled value of
    // 0 leaves the expectation unchanged.
    expected ^= step.toggled;
    EXPECT_EQ(GetPluginCategoryBits(), expected);
  }
  EXPECT_EQ(GetPluginCategoryBits(), before ^ 1u);
  // A category needs no plug-in.
  EXPECT_EQ(PluginManagerCommand(category(0), -1), noErr);
  // The command above flipped category 0 a second time, so the set is back where the test found
  // it.
  EXPECT_EQ(GetPluginCategoryBits(), before);
}

// The tool row above the list: an add-on style's picture on the button
// face, the scheme's window colour without one; the rows below are the
// list's own.
TEST_F(PluginManagerWindow, TheToolRowShowsTheAddOnStylesPictureOnTheButtonFace) {
  // Noted so that the program's resource file can be made current again at the end, after the
  // add-on file has been closed.
  const ResFileRef program = TbResourceFileCurrent();
  const ResFileRef addOn = CreateResourceFile(MakeTestFolder("manager_header_style") + "/addon");
  ASSERT_NE(addOn, -1);
  constexpr int16_t kPictureHeight = 20, kPictureWidth = 40;
  AddResource(kClassicPictureType, 104, ClassicPictureBytes(kPictureHeight, kPictureWidth));
  TbResourceFileUpdate(addOn);
  // The surface is first filled with a colour the header is not expected to paint, so a pixel
  // still holding it was left alone.
  constexpr uint32_t kUntouched = 0xFF010203, kGrey = 0x808080;
  DrawSurface* surface = DrawSurfaceNew(200, 100);
  DrawSurfaceFill(surface, kUntouched);
  // The header paints into the current port, so a port on a surface in memory lets the test read
  // single pixels back.
  TbPort* port = TbPortNewOnSurface(surface);
  TbPortCurrentSet(port);
  const auto pixel = [surface](int32_t x, int32_t y) { return DrawSurfacePixel(surface, x, y) & 0xFFFFFF; };
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // A COLORREF has red in its low byte, while the surface's pixels have it above green and blue,
  // so red and blue change places: 0xC8D0D4 becomes 0xD4D0C8.
  const uint32_t faceRgb = uint32_t(face & 0xFF) << 16 | (face & 0xFF00) | (face >> 16 & 0xFF);

  gAddOnResFile = addOn;
  PaintPluginManagerHeader();
  EXPECT_EQ(pixel(0, 0), kGrey);
  // The last pixel of the 40 by 20 picture. The next check, at x = 40, is the first pixel to its
  // right and must already be button face, so the picture is neither stretched nor repeated.
  EXPECT_EQ(pixel(kPictureWidth - 1, kPictureHeight - 1), kGrey);
  EXPECT_EQ(pixel(kPictureWidth, 0), faceRgb);
  EXPECT_EQ(pixel(199, kPluginsToolRowHeight - 1), faceRgb);
  // Rows count from 0, so y = kPluginsToolRowHeight is the first line below the tool row.
  EXPECT_EQ(pixel(199, kPluginsToolRowHeight), kUntouched & 0xFFFFFF) << "below the row is the list's";

  gAddOnResFile = -1;
  PaintPluginManagerHeader();
  EXPECT_NE(pixel(0, 0), kGrey);
  EXPECT_EQ(pixel(0, 0), pixel(199, 99)) << "one window colour over the whole window";

  // Taken apart in reverse: the port stops being current before it is disposed, and it is disposed
  // before the surface it draws on is freed.
  TbPortCurrentSet(nullptr);
  TbPortDispose(port);
  DrawSurfaceFree(surface);
  TbResourceFileClose(addOn);
  TbResourceFileUse(program);
}

// With entries 0 and 2 left out, four plug-ins in four categories remain, so the menu holds its
// own two items and then Compressor, Delay, Filter and Reverb in alphabetical order.
TEST_F(PluginManagerWindow, ThePluginsMenuListsByCategoryWhatProcessesAudio) {
  // An instrument without audio inputs and a hidden plug-in are left out.
  PluginEntryAt(0)->stateFlags |= kPluginStateInstrument;
  PluginEntryAt(0)->inputCount = 0;
  PluginEntryAt(2)->optionFlags |= kPluginOptionHidden;
  const HMENU plugins = CreatePopupMenu();
  AppendMenu(plugins, MF_STRING, 2100, "Repeat Last...");
  AppendMenu(plugins, MF_SEPARATOR, 0, nullptr);
  gPluginMenusNeedRebuild = true;
  UpdatePluginMenuItems(plugins);
  std::vector<std::string> expectedGroups;
  for (int32_t i = 0; i < kManagedCount; ++i)
    if (i != 0 && i != 2) expectedGroups.push_back(kManagedPlugins[i].category);
  std::sort(expectedGroups.begin(), expectedGroups.end());
  // unique removes only neighbouring duplicates, which is why the names are sorted first.
  expectedGroups.erase(std::unique(expectedGroups.begin(), expectedGroups.end()), expectedGroups.end());
  ASSERT_EQ(GetMenuItemCount(plugins), 2 + int32_t(expectedGroups.size()));
  int32_t listed = 0;
  for (size_t g = 0; g < expectedGroups.size(); ++g) {
    char text[64] = {};
    GetMenuString(plugins, UINT(2 + g), text, sizeof text, MF_BYPOSITION);
    EXPECT_EQ(text, expectedGroups[g]);
    const HMENU group = GetSubMenu(plugins, int32_t(2 + g));
    for (int32_t item = 0; item < GetMenuItemCount(group); ++item, ++listed) {
      // Each item's command is turned back into a list index, so the plug-in behind it is checked,
      // not just its text.
      const int32_t listIndex = PluginOfMenuCommand(GetMenuItemID(group, item));
      ASSERT_GE(listIndex, 0);
      EXPECT_EQ(kManagedPlugins[listIndex].category, expectedGroups[g]);
    }
  }
  // Four plug-ins over all groups, which shows that none of the remaining ones was dropped.
  EXPECT_EQ(listed, kManagedCount - 2);
  EXPECT_EQ(PluginOfMenuCommand(2100), -1);
  // Built again only when marked.
  AppendMenu(plugins, MF_STRING, 1, "Left alone");
  // The mark was cleared by the first build, so this call must leave the extra item in place: 2 +
  // 4 + 1 = 7 items. Once marked again, the rebuild removes it and the count returns to 6.
  UpdatePluginMenuItems(plugins);
  EXPECT_EQ(GetMenuItemCount(plugins), 3 + int32_t(expectedGroups.size()));
  gPluginMenusNeedRebuild = true;
  UpdatePluginMenuItems(plugins);
  EXPECT_EQ(GetMenuItemCount(plugins), 2 + int32_t(expectedGroups.size()));
  DestroyMenuTree(plugins);
}

// Over a song with real plug-ins: what the window inserts goes into the
// current track's rack as one undoable step.
class PluginManagerInsertion : public ManagerWindowTest<SongWindowFixture> {
 protected:
  static void SetUpTestSuite() { OpenResources("plugin_manager_insertion"); }
  static void TearDownTestSuite() { CloseResources(); }

  // The engine's sample rate is replaced before the plug-in host is wired and the entries added,
  // so no audio device is needed for it. Track 1 is made current, not track 0, so that an
  // insertion into the wrong track shows.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpSong(kInsertionTracks));
    savedRate_ = gAudioEngine.AudioDeviceSampleRate;
    gAudioEngine.AudioDeviceSampleRate = [] { return kInsertionRate; };
    WireSynthPorts();
    WirePluginHost();
    gain_ = AddPluginEntry(TestPluginPath("tp_gain"));
    synth_ = AddPluginEntry(TestPluginPath("tp_synth"));
    SelectTrackNumber(1);
    ASSERT_NO_FATAL_FAILURE(OpenManager());
  }

  // Instances in the racks refer to plug-ins by list index, so they are removed before the list is
  // disposed. The undo store is dropped before that, and the real sample rate hook returns only
  // after the instances are gone.
  void TearDown() override {
    CloseManager();
    DropUndoStore();
    for (int32_t track = 0; track < kInsertionTracks; ++track) {
      Handle data = GetTrackByIndex(track)->audioData;
      if (data != 0) RemoveAllPluginsOfChannel(data, nullptr);
    }
    gAudioEngine.AudioDeviceSampleRate = savedRate_;
    CloseWindows();
    // Reading from no data leaves the port table empty, so no port of this test reaches the next.
    ReadSynthPorts(0, kSynthPortRecordVersion);
    DisposePluginList(gPluginCount);
  }

  // The plug-ins on a track as list indices in rack order; an empty rack gives an empty vector.
  static std::vector<int32_t> Rack(int32_t track) {
    std::vector<int32_t> rack;
    for (const PluginInstance* p = ChannelRackHead(GetTrackByIndex(track)->audioData); p != nullptr; p = p->next)
      rack.push_back(p->listIndex);
    return rack;
  }

  static constexpr int32_t kInsertionTracks = 2;
  static constexpr float kInsertionRate = 48000.0f;
  // List indices of the two test plug-ins, -1 until SetUp has added them.
  int32_t gain_ = -1;
  int32_t synth_ = -1;
  float (*savedRate_)() = nullptr;
};

// A rescan stops playback first, and afterwards the armed track's recording
// is prepared again (the stop took its input down with the engine).
int gRescanStops = 0;
// At file scope because the replaced hooks capture nothing; the test resets both records before it
// uses them.
std::vector<int32_t> gRescanPreparedTracks;
TEST_F(PluginManagerInsertion, ARescanStopsPlaybackAndPreparesTheSectionsRecordingAgain) {
  const std::string folder = MakeTestFolder("manager_rescan_recording");
  ASSERT_EQ(RegistrySetString("HKEY_LOCAL_MACHINE\\Software\\VST", "VSTPluginsPath", folder.c_str()), noErr);
  ForgetUserPluginFolder();
  fs::copy_file(TestPluginPath("tp_gain"), folder + "/Only.so");
  const auto savedStop = gPlayEngine.StopPlaybackForEdit;
  const auto savedPrepare = gPlayViews.PrepareAudioRecording;
  gRescanStops = 0;
  gRescanPreparedTracks.clear();
  // The expectation inside runs at every stop, so a recording prepared ahead of any stop fails the
  // test even if the counts come out right.
  gPlayEngine.StopPlaybackForEdit = [](int32_t) {
    EXPECT_TRUE(gRescanPreparedTracks.empty()) << "stopped before the recording is prepared";
    ++gRescanStops;
  };
  gPlayViews.PrepareAudioRecording = [](int32_t track, int32_t) {
    gRescanPreparedTracks.push_back(track);
    return OSErr(noErr);
  };
  // Arms track 1 in the current section, which is the track the recording must be prepared for.
  gCurrentSection->recordTrack = 1;
  gDocumentDirty = 0;
  HandlePluginMenuChoice(kPluginsChoiceRescan);
  // Both hooks are put back before the results are checked. The stop may come more than once, but
  // the preparation must come exactly once and for track 1.
  gPlayEngine.StopPlaybackForEdit = savedStop;
  gPlayViews.PrepareAudioRecording = savedPrepare;
  EXPECT_GE(gRescanStops, 1);
  EXPECT_EQ(gRescanPreparedTracks, std::vector<int32_t>{1});
}

// Before the list is thrown away, a rescan makes the soft-synth ports again
// from the racks, after the stop: an instrument whose port the table had
// lost has one again.
int32_t gPortsAtRescanStop = -1;
TEST_F(PluginManagerInsertion, ARescanMakesTheSoftSynthPortsAgainFromTheRacks) {
  const std::string folder = MakeTestFolder("manager_rescan_ports");
  ASSERT_EQ(RegistrySetString("HKEY_LOCAL_MACHINE\\Software\\VST", "VSTPluginsPath", folder.c_str()), noErr);
  ForgetUserPluginFolder();
  fs::copy_file(TestPluginPath("tp_synth"), folder + "/Synth.so");
  ClickRow(ManagerRowOfEntry(synth_));
  // Puts the instrument on the current track, which gives it a port. The next steps take that port
  // away and leave the instrument in its rack.
  HandlePluginMenuChoice(kManagerToCurrentTrack);
  PluginInstance* instrument = ChannelRackHead(GetTrackByIndex(1)->audioData);
  ASSERT_NE(instrument, nullptr);
  ASSERT_NE(FindSynthPortByInstance(instrument), nullptr);
  ReadSynthPorts(0, kSynthPortRecordVersion);
  ASSERT_EQ(gSynthPortCount, 0);
  const auto savedStop = gPlayEngine.StopPlaybackForEdit;
  // -1 stands for no stop yet, so the hook records the port count at the first stop only and later
  // ones do not overwrite it.
  gPortsAtRescanStop = -1;
  gPlayEngine.StopPlaybackForEdit = [](int32_t) {
    if (gPortsAtRescanStop < 0) gPortsAtRescanStop = gSynthPortCount;
  };
  gDocumentDirty = 0;
  HandlePluginMenuChoice(kPluginsChoiceRescan);
  gPlayEngine.StopPlaybackForEdit = savedStop;
  EXPECT_EQ(gPortsAtRescanStop, 0) << "the ports are made after the stop";
  // Looked up by the same instance pointer as before the rescan, so the instrument in the rack
  // must have come through it and been given a port again.
  const SynthPort* port = FindSynthPortByInstance(instrument);
  ASSERT_NE(port, nullptr) << "the instrument has no port after the rescan";
  EXPECT_EQ(port->trackIndex, 1);
}

// Checks the other track too, and that a single undo empties the rack again, so the insertion is
// not split into several steps.
TEST_F(PluginManagerInsertion, ADoubleClickInsertsOnTheCurrentTrackAsOneUndoableStep) {
  const int32_t row = ManagerRowOfEntry(gain_);
  ASSERT_GE(row, 0);
  DoubleClickRow(row);
  EXPECT_EQ(Rack(1), std::vector<int32_t>{gain_});
  EXPECT_TRUE(Rack(0).empty());
  ASSERT_TRUE(CanUndo());
  UndoLastStep();
  EXPECT_TRUE(Rack(1).empty());
}

// Runs the same choice with and without a selection. With nothing selected it must leave the rack
// empty; after a click on the row it inserts that plug-in on the current track alone.
TEST_F(PluginManagerInsertion, ThePluginMenuButtonInsertsTheSelectedPlugin) {
  HandlePluginMenuChoice(kManagerToCurrentTrack);
  EXPECT_TRUE(Rack(1).empty()) << "nothing is selected";
  ClickRow(ManagerRowOfEntry(synth_));
  ASSERT_EQ(gSelectedPluginEntry, synth_);
  HandlePluginMenuChoice(kManagerToCurrentTrack);
  EXPECT_EQ(Rack(1), std::vector<int32_t>{synth_});
  EXPECT_TRUE(Rack(0).empty());
}

}  // namespace
