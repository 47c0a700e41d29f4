// The factory colour schemes as the program ships them (its compiled
// resources, read through its byte-order procedures): each one applied
// whole and readable, the default for wide and narrow screens, schemes that
// are missing or damaged giving way to the default without a word, and
// switching back and forth without leaking what a scheme loads.
#include "ui/colour_schemes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/resource_swappers.h"
#include "core/stored_records.h"
#include "editors/editor_ruler.h"
#include "editors/graphic_editor_window.h"
#include "platform/bytes.h"
#include "platform/draw/port.h"
#include "platform/draw/surface.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/win/dialogs/dialog.h"
#include "tests/app/scheme_fixture.h"
#include "tests/support/test_env.h"
#include "ui/colour_hooks.h"
#include "ui/colour_resources.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/layout_sizes.h"
#include "ui/screen_display.h"
#include "ui/standin_windows.h"

namespace {

constexpr Rect kWideScreen{0, 0, 1040, 1920};
constexpr Rect kNarrowScreen{0, 0, 768, 999};

class ColourSchemes : public ProgramSchemeTest {
 protected:
  void SetUp() override {
    savedOptions_ = gOptionBits;
    ASSERT_NO_FATAL_FAILURE(OpenSchemes("colour_schemes"));
    gWindowBackColorSetting = ColourSetting{0, 0, 0, 0};
    gScreenRect = kNarrowScreen;
    // Any alert or message box would be answered at once, and counted.
    WinSetModalHook([this](const ModalRequest&, intptr_t* answer) {
      ++modalRequests_;
      *answer = 1;
      return true;
    });
  }
  void TearDown() override {
    WinSetModalHook(nullptr);
    gOptionBits = savedOptions_;
  }

  static void Apply(int16_t id) {
    gColorSchemeId = id;
    ApplyColorSchemeById(true, true);
  }

  uint8_t savedOptions_ = 0;
  int32_t modalRequests_ = 0;
};


TbRGBColor Entry(int32_t n) {
  TbRGBColor color;
  EXPECT_TRUE(SchemeColorAt(gSchemeColorTable, n, &color)) << n;
  return color;
}

bool Same(const TbRGBColor& a, const TbRGBColor& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

TEST_F(ColourSchemes, EachFactorySchemeLoadsWholeAndReadsWell) {
  const struct Case {
    int16_t id;
    uint8_t drawFlags;  // the bits the scheme's decorations set
  } cases[] = {
      {kSchemeLowTech, kDrawFlagLowTech},
      {kSchemeTweed, 0},
      {kSchemeGolden, kDrawFlagGolden},
  };
  // Text colours over the grounds they are drawn on.
  const struct Pair {
    int16_t text, ground;
  } pairs[] = {{37, 34}, {37, 9}, {72, 92}, {72, 93}, {72, 94}, {72, 95}, {70, 68}, {72, 71},
               {10, 3},  {52, 2}, {52, 64}, {78, 27}, {114, 113}, {114, 115}, {37, 96},
               // The graphic editor's bar numbers and its header's values.
               {kRulerLabelColor, kRulerGroundColor}, {kEditorTextColor, kEditorHeaderColor}};
  DrawSurface* surface = DrawSurfaceNew(4, 4);
  TbPort* port = TbPortNewOnSurface(surface);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SchemeWindowRequests().clear();
    Apply(c.id);
    EXPECT_EQ(gColorSchemeId, c.id);
    ASSERT_NE(gStyleResource, 0u);
    EXPECT_EQ(KstlRecordKind(gStyleResource), 1);
    EXPECT_EQ(GetStyleWord(kStyleColorTableId), c.id);
    EXPECT_EQ(gDrawFlags & (kDrawFlagLowTech | kDrawFlagGolden), c.drawFlags);

    ASSERT_NE(gSchemeColorTable, 0u);
    EXPECT_EQ(SchemeColorTableCount(gSchemeColorTable), kSchemeColorCount);
    EXPECT_EQ(TbHandleSize(gSchemeColorTable), kSchemeColorTableBytes);
    for (TbPixPattern* pattern : gSchemePatterns) EXPECT_NE(pattern, nullptr);
    // The keyboard, the two lamps and the three track icons; the scheme
    // names no other.
    const bool icon[kSchemeIconCount] = {false, true, true, true, false, false, true, true, true};
    for (int i = 0; i < kSchemeIconCount; ++i) EXPECT_EQ(gSchemeIcons[i] != nullptr, icon[i]) << i;
    for (const WindowsIconRecord& record : gSchemeWinIcons) {
      const Handle windowsIcon = record.icon;
      const int16_t size = record.size;
      EXPECT_NE(windowsIcon, 0u);
      EXPECT_EQ(size, kDefaultSchemeIconSize);
    }
    EXPECT_FALSE(SchemeWindowRequests().empty());
    EXPECT_EQ(modalRequests_, 0);

    TbPortCurrentSet(port);
    for (const Pair& p : pairs) {
      const TbRGBColor text = Entry(p.text), ground = Entry(p.ground);
      TbColorForeSet(&text);
      TbColorBackSet(&ground);
      EnsureTextContrast();
      EXPECT_TRUE(Same(port->foreColor, text)) << p.text << " on " << p.ground;
    }
    TbPortCurrentSet(nullptr);
  }
  // Each scheme's own window background: LowTech's deep blue, Golden's
  // pale blue.
  Apply(kSchemeLowTech);
  EXPECT_TRUE(Same(Entry(79), TbRGBColor{0, 0, 0xA000}));
  EXPECT_EQ(GetStyleByte(kStyleCounterStyle), 3);
  Apply(kSchemeGolden);
  EXPECT_EQ(gWindowBackColorSetting.red, 0x96);
  EXPECT_EQ(gWindowBackColorSetting.green, 0xBE);
  EXPECT_EQ(gWindowBackColorSetting.blue, 0xFF);
  TbPortDispose(port);
  DrawSurfaceFree(surface);
}

TEST_F(ColourSchemes, ApplyingRedrawsEveryWindowOnceAndTheSameSchemeAgainNothing) {
  Apply(kSchemeTweed);
  SchemeWindowRequests().clear();
  Apply(kSchemeGolden);
  const std::vector<std::pair<SchemeWindow, char>> redrawn = SchemeWindowRequests();
  SchemeWindowRequests().clear();
  RedrawAfterSchemeChange();
  EXPECT_EQ(redrawn, SchemeWindowRequests());

  // The scheme already applied only hands its window background on again
  // (when asked to, or while the user has none), and redraws nothing.
  const struct Case {
    ColourSetting before;
    bool toSettings;
    uint8_t red;
  } cases[] = {
      {{1, 2, 3, 0}, true, 0x96},
      {{1, 2, 3, 0}, false, 1},
      {{0, 0, 0, 0}, false, 0x96},
  };
  for (const Case& c : cases) {
    SchemeWindowRequests().clear();
    gWindowBackColorSetting = c.before;
    EXPECT_TRUE(ApplyColorSchemeResource(kSchemeGolden, c.toSettings, false, false));
    EXPECT_TRUE(SchemeWindowRequests().empty());
    EXPECT_EQ(gWindowBackColorSetting.red, c.red) << c.toSettings;
  }
}

TEST_F(ColourSchemes, TheDefaultFollowsTheScreenAndAlwaysApplies) {
  const struct Case {
    Rect screen;
    int16_t defaultId;
    int16_t stored;
  } cases[] = {
      {kWideScreen, kSchemeWide, 0},
      {kNarrowScreen, kSchemeGolden, 0},
      {kWideScreen, kSchemeWide, 129},
      {kNarrowScreen, kSchemeGolden, kSchemeRetired},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    gScreenRect = c.screen;
    EXPECT_EQ(DefaultColorSchemeId(), c.defaultId);
    DisposeColorScheme();  // a fresh start: no scheme yet
    Apply(c.stored);
    // The wide screens' default is no factory scheme: Golden stands in.
    EXPECT_EQ(gColorSchemeId, kSchemeGolden);
    EXPECT_EQ(gColorSchemeIdSetting, kSchemeGolden);
    EXPECT_NE(gStyleResource, 0u);
    EXPECT_NE(gSchemeColorTable, 0u);
    EXPECT_EQ(modalRequests_, 0);
  }
}

TEST_F(ColourSchemes, MissingOrDamagedSchemesGiveTheDefaultQuietly) {
  const int16_t damaged = CreateResourceFile(MakeTestFolder("damaged_schemes") + "/schemes");
  ASSERT_NE(damaged, -1);
  // A record of no known size.
  AddResource(FourCC("KSTL"), 700, std::vector<uint8_t>(100, 0x55));
  // A whole record whose colour table is a single byte.
  std::vector<uint8_t> record(kStyleRecordBytes, 0);
  StoreField<int16_t>(record.data(), kStyleColorTableId, 702);
  AddResource(FourCC("KSTL"), 701, record);
  AddResource(FourCC("KCOL"), 702, {0x00});
  // A whole record whose colour table does not exist.
  StoreField<int16_t>(record.data(), kStyleColorTableId, 799);
  AddResource(FourCC("KSTL"), 703, record);

  for (int16_t id : {int16_t(500), int16_t(700), int16_t(701), int16_t(703)}) {
    SCOPED_TRACE(id);
    Apply(kSchemeTweed);
    Apply(id);
    EXPECT_EQ(gColorSchemeId, kSchemeGolden);
    EXPECT_EQ(GetStyleWord(kStyleColorTableId), kSchemeGolden);
    ASSERT_NE(gSchemeColorTable, 0u);
    EXPECT_EQ(SchemeColorTableCount(gSchemeColorTable), kSchemeColorCount);
    EXPECT_EQ(modalRequests_, 0);
  }
  // Applied directly, a missing or damaged record changes nothing.
  Apply(kSchemeTweed);
  for (int16_t id : {int16_t(500), int16_t(700)}) {
    EXPECT_FALSE(ApplyColorSchemeResource(id, true, true, false));
    EXPECT_EQ(GetStyleWord(kStyleColorTableId), kSchemeTweed);
  }
  TbResourceFileClose(damaged);
  TbResourceFileUse(program_);
}

// A scheme may bring the Tracks window's row height; it is taken only when
// the fonts are reset with the scheme and the scheme's option asks for it.
TEST_F(ColourSchemes, AFontResetTakesTheSchemesTrackRowHeightWhenItsOptionAsks) {
  const int16_t file = CreateResourceFile(MakeTestFolder("row_height_schemes") + "/schemes");
  ASSERT_NE(file, -1);
  // Whole records on Tweed's colour table.
  std::vector<uint8_t> record(kStyleRecordBytes, 0);
  StoreField<int16_t>(record.data(), kStyleColorTableId, kSchemeTweed);
  StoreField<int16_t>(record.data(), kStyleTrackRowHeight, 22);
  AddResource(FourCC("KSTL"), 710, record);
  record[kStyleOptions] = kStyleOptionTrackRowHeight;
  AddResource(FourCC("KSTL"), 711, record);
  AddResource(FourCC("KSTL"), 712, record);

  const struct Case {
    int16_t id;
    bool resetFonts;
    int16_t setting;
  } cases[] = {{710, true, 14}, {711, false, 14}, {712, true, 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    gTrackRowHeightSetting = 14;
    ASSERT_TRUE(ApplyColorSchemeResource(c.id, true, c.resetFonts, false));
    EXPECT_EQ(gTrackRowHeightSetting, c.setting);
  }
  TbResourceFileClose(file);
  TbResourceFileUse(program_);
  Apply(kSchemeTweed);
}

// What the later windows are asked, in order: their caches dropped before
// the record is taken, then their layouts after it (the font-dependent ones
// only with a font reset), the status area last.
TEST_F(ColourSchemes, TheWindowsAreAskedInTheOrderTheirLayoutsDependOn) {
  static std::vector<std::string> asked;
  const SchemeLayoutHooks saved = gSchemeLayout;
  gSchemeLayout.ReleaseLaneDrawingCaches = [] { asked.push_back("lanes"); };
  gSchemeLayout.ClearTransportCache = [] { asked.push_back("transport"); };
  gSchemeLayout.RefreshJukeboxList = [] { asked.push_back("jukebox"); };
  gSchemeLayout.FitWindowsToFont = [] { asked.push_back("font"); };
  gSchemeLayout.SetPluginListBackground = [] { asked.push_back("plug-ins"); };
  gSchemeLayout.UpdateEditorTextSizes = [] { asked.push_back("editors"); };
  gSchemeLayout.UpdateStatusArea = [] { asked.push_back("status"); };
  const std::vector<std::string> withFonts{"lanes", "transport", "jukebox", "font", "plug-ins", "editors", "status"};
  const std::vector<std::string> withoutFonts{"lanes", "transport", "jukebox", "plug-ins", "editors", "status"};
  Apply(kSchemeTweed);
  asked.clear();
  ASSERT_TRUE(ApplyColorSchemeResource(kSchemeGolden, true, true, false));
  EXPECT_EQ(asked, withFonts);
  asked.clear();
  ASSERT_TRUE(ApplyColorSchemeResource(kSchemeTweed, true, false, false));
  EXPECT_EQ(asked, withoutFonts);
  asked.clear();
  ASSERT_TRUE(ApplyColorSchemeResource(kSchemeTweed, true, true, false));
  EXPECT_TRUE(asked.empty()) << "the scheme already applied";
  gSchemeLayout = saved;
}

TEST_F(ColourSchemes, AtStartUpTheStoredSchemesTableComesFirstAndTheRecordLater) {
  const int16_t prefs = CreateResourceFile(MakeTestFolder("scheme_prefs") + "/prefs");
  ASSERT_NE(prefs, -1);
  std::vector<uint8_t> windows(616, 0);
  StoreField<int16_t>(windows.data(), kWindowsRecordSchemeId, kSchemeTweed);
  AddResource(FourCC("BMID"), kWindowsRecordId, windows);
  const int16_t shortPrefs = CreateResourceFile(MakeTestFolder("scheme_prefs_short") + "/prefs");
  ASSERT_NE(shortPrefs, -1);
  AddResource(FourCC("BMID"), kWindowsRecordId, std::vector<uint8_t>(kWindowsRecordSchemeId + 1, 0x44));
  TbResourceFileUse(program_);

  const struct Case {
    const char* name;
    int16_t prefsFile;
    Rect screen;
    bool found;
    int16_t startUpId;  // gColorSchemeId after the start-up
    int16_t table;      // the colour table then loaded (0: none)
    int16_t appliedId;  // after the whole scheme is applied
  } cases[] = {
      {"stored Tweed", prefs, kWideScreen, true, kSchemeTweed, kSchemeTweed, kSchemeTweed},
      {"a record too short: the default", shortPrefs, kNarrowScreen, true, kSchemeGolden, kSchemeGolden, kSchemeGolden},
      {"no preferences, narrow screen", -1, kNarrowScreen, false, kSchemeGolden, kSchemeGolden, kSchemeGolden},
      {"no preferences, wide screen", -1, kWideScreen, false, kSchemeWide, 0, kSchemeGolden},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisposeColorScheme();
    std::memset(gStyle, 0, sizeof gStyle);
    gScreenRect = c.screen;
    gPrefsResFile = c.prefsFile;
    EXPECT_EQ(LoadColorSchemeAtStartUp(), c.found);
    gPrefsResFile = -1;
    EXPECT_EQ(gColorSchemeId, c.startUpId);
    EXPECT_EQ(GetStyleWord(kStyleColorTableId), c.table);
    EXPECT_EQ(gSchemeColorTable != 0, c.table != 0);
    // Only the table stays: the record and its patterns wait for the windows.
    EXPECT_EQ(gStyleResource, 0u);
    for (TbPixPattern* pattern : gSchemePatterns) EXPECT_EQ(pattern, nullptr);
    ApplyColorSchemeById(false, true);
    EXPECT_EQ(gColorSchemeId, c.appliedId);
    EXPECT_NE(gStyleResource, 0u);
    EXPECT_EQ(modalRequests_, 0);
  }
  TbResourceFileClose(shortPrefs);
  TbResourceFileClose(prefs);
  TbResourceFileUse(program_);
}

// Leaks show in the sanitizers' report when the process ends.
TEST_F(ColourSchemes, SwitchingBackAndForthKeepsOneSchemesWorth) {
  for (int16_t id : {kSchemeLowTech, kSchemeTweed, kSchemeLowTech, kSchemeGolden, kSchemeTweed}) {
    Apply(id);
    EXPECT_EQ(gColorSchemeId, id);
  }
  DisposeColorScheme();
  EXPECT_EQ(gStyleResource, 0u);
  EXPECT_EQ(gSchemeColorTable, 0u);
  for (TbPixPattern* pattern : gSchemePatterns) EXPECT_EQ(pattern, nullptr);
  for (TbColorIcon* icon : gSchemeIcons) EXPECT_EQ(icon, nullptr);
}

}  // namespace
