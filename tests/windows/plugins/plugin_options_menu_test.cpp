// The Plug-Ins window's popup of one plug-in: each option item switches its
// bit, shows it as a check mark and keeps it in the plug-in cache, where a
// fresh entry of the same plug-in reads it back; a new category is kept the
// same way; hiding keeps the plug-in's true kind in the cache.
#include "windows/plugins/plugin_options_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "core/pascal_strings.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/win/manager/menu.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_list.h"
#include "tests/support/test_env.h"

namespace {

constexpr uint32_t kOptionsPluginId = 0x41636d31;

// The popup's option items and the bits they switch, as the user manual
// lists them; items 10 and 17 name the absence of their option.
const struct {
  int16_t item;
  int bit;
  bool checkedWhenClear;
} kOptionItemBits[] = {
    {7, 1, false},   {8, 2, false},   {9, 4, false},   {10, 3, true},   {11, 5, false},  {12, 8, false},
    {13, 9, false},  {14, 10, false}, {15, 11, false}, {17, 13, true},  {18, 15, false}, {19, 17, false},
    {21, 19, false}, {22, 20, false}, {23, 22, false}, {24, 23, false}, {25, 24, false}, {26, 27, false},
    {27, 28, false}, {28, 29, false}, {29, 31, false}, {31, 14, false},
};

PluginListEntry OptionsEntry() {
  PluginListEntry entry = {};
  entry.windowSlot = -1;
  entry.kind = kPluginKindVst;
  entry.uniqueId = kOptionsPluginId;
  SetPluginEntryName(&entry, "Acme-Options Comp");
  entry.category = FindCategoryIndex(PStringLiteral("Compressor"));
  return entry;
}

// What the cache holds for the listed plug-in of that kind, read into a
// fresh entry.
PluginListEntry CachedEntry(PluginInfo* record, uint8_t kind = kPluginKindVst) {
  PluginListEntry entry = *PluginEntryAt(0);
  entry.kind = kind;
  entry.optionFlags = 0;
  entry.category = 0;
  EXPECT_GE(FindOrStorePluginInfo(&entry, kPluginCacheGet, record, 0), 0);
  return entry;
}

bool Checked(HMENU menu, int16_t item) {
  return (GetMenuState(menu, UINT(item - 1), MF_BYPOSITION) & MF_CHECKED) != 0;
}

class PluginOptionsPopup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OpenProgramResources(&resources_, "plugin_options_popup"); }
  static void TearDownTestSuite() { CloseProgramResources(&resources_); }
  void SetUp() override {
    ASSERT_NE(resources_, -1);
    ResetPluginCacheState();
    PluginListEntry entry = OptionsEntry();
    gPluginList = TbHandleNewZeroed(0);
    ASSERT_EQ(TbHandleAppendBytes(&entry, gPluginList, sizeof entry), noErr);
    gPluginCount = 1;
  }
  void TearDown() override {
    DisposePluginList(gPluginCount);
    ResetPluginCacheState();
  }
  static int16_t resources_;
};
int16_t PluginOptionsPopup::resources_ = -1;

TEST_F(PluginOptionsPopup, EachOptionItemSwitchesItsBitAndTheCacheKeepsIt) {
  for (const auto& row : kOptionItemBits) {
    SCOPED_TRACE(row.item);
    const uint32_t bit = 1u << row.bit;
    EXPECT_EQ(PluginOptionOfItem(row.item), bit);
    for (const bool set : {true, false}) {
      ASSERT_EQ(ChoosePluginOption(0, UINT(row.item)), noErr);
      EXPECT_EQ((PluginEntryAt(0)->optionFlags & bit) != 0, set);
      PluginInfo record = {};
      EXPECT_EQ((CachedEntry(&record).optionFlags & bit) != 0, set);
      const HMENU menu = BuildPluginOptionsMenu(0);
      ASSERT_NE(menu, HMENU(0));
      EXPECT_EQ(Checked(menu, row.item), set != row.checkedWhenClear);
      DestroyMenu(menu);
    }
    EXPECT_EQ(PluginEntryAt(0)->optionFlags, 0u);
  }
}

TEST_F(PluginOptionsPopup, ItemsWithoutAnOptionSwitchNothing) {
  for (const int16_t item : {int16_t(16), int16_t(20), int16_t(3), int16_t(6)}) {
    EXPECT_EQ(PluginOptionOfItem(item), 0u) << item;
    EXPECT_EQ(ChoosePluginOption(0, UINT(item)), noErr);
    EXPECT_EQ(PluginEntryAt(0)->optionFlags, 0u) << item;
  }
}

TEST_F(PluginOptionsPopup, ANewCategoryIsCheckedAndKeptAndTheMenusRebuilt) {
  const int32_t reverb = FindCategoryIndex(PStringLiteral("Reverb"));
  ASSERT_GT(reverb, 0);
  gPluginMenusNeedRebuild = false;
  ASSERT_EQ(ChoosePluginOption(0, kPluginOptionsCategoryBase + UINT(reverb)), noErr);
  EXPECT_EQ(PluginEntryAt(0)->category, reverb);
  EXPECT_TRUE(gPluginMenusNeedRebuild);
  PluginInfo record = {};
  EXPECT_EQ(CachedEntry(&record).category, reverb);
  EXPECT_EQ(StringFromPascal(record.categoryName), "Reverb");
  const HMENU menu = BuildPluginOptionsMenu(0);
  const HMENU categories = GetSubMenu(menu, kPluginOptionsCategory - 1);
  ASSERT_NE(categories, HMENU(0));
  char text[64] = {};
  GetMenuString(categories, UINT(reverb), text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "Reverb");
  EXPECT_NE(GetMenuState(categories, UINT(reverb), MF_BYPOSITION) & MF_CHECKED, 0u);
  EXPECT_EQ(GetMenuState(categories, 0, MF_BYPOSITION) & MF_CHECKED, 0u);
  DestroyMenu(menu);
  gPluginMenusNeedRebuild = false;
}

TEST_F(PluginOptionsPopup, HidingStopsTheEntryLoadingButTheCacheKeepsItsKind) {
  const struct {
    uint8_t kind;
    uint8_t hiddenKind;
  } kKinds[] = {{kPluginKindVst, kPluginKindInvalid}, {kPluginKindClap, 0xFF}};
  for (const auto& c : kKinds) {
    SCOPED_TRACE(int(c.kind));
    SetPluginEntryName(PluginEntryAt(0), "Acme-Hidden " + std::to_string(c.kind));
    PluginEntryAt(0)->kind = c.kind;
    PluginEntryAt(0)->optionFlags = 0;
    ASSERT_EQ(ChoosePluginOption(0, kPluginOptionsHide), noErr);
    EXPECT_EQ(PluginEntryAt(0)->kind, c.hiddenKind);
    PluginInfo record = {};
    EXPECT_NE(CachedEntry(&record, c.kind).optionFlags & kPluginOptionHide, 0u);
    EXPECT_EQ(record.kindPlusOne, c.kind + 1);
    // Shown again in the same run: the cache still names the plug-in's own
    // kind, so that it loads at the next run.
    ASSERT_EQ(ChoosePluginOption(0, kPluginOptionsHide), noErr);
    EXPECT_EQ(PluginEntryAt(0)->kind, c.hiddenKind);
    EXPECT_EQ(CachedEntry(&record, c.kind).optionFlags & kPluginOptionHide, 0u);
    EXPECT_EQ(record.kindPlusOne, c.kind + 1);
  }
}

}  // namespace
