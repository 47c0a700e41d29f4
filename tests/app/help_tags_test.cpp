// Help tags by window kind: a part's title and text come from entries
// 2n + 1 and 2n + 2 of the window's string list, its area from the scratch
// rectangle (the whole window when that is empty) on the screen, and a kind
// without tags answers none.
#include "app/help_tags_by_kind.h"

#include <gtest/gtest.h>

#include <string>

#include "core/win32_helpers.h"
#include "tests/app/menu_fixture.h"
#include "ui/toolkit/port_windows.h"

namespace {

using HelpTags = MenuFixture;

std::string Text(ConstStringPtr s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

TEST_F(HelpTags, APartsTagComesFromItsStringListEntries) {
  WindowRecord* window = MakeWindow(kKindMarkers);
  TbPortCurrentSet(window->port);
  const struct {
    int16_t n, second;
    const char* title;
    const char* text;  // the text from before when the second entry is not asked for
  } cases[] = {
      {0, 0, "Play", "Plays the song from the song position."},
      {1, 5, "Stop", "Stops playing or recording."},
      {3, -1, "Return", "before"},
      {-1, 0, "before", "before"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    HelpTagRecord record;
    record.stringList = 188;
    record.title[0] = record.text[0] = 6;
    std::memcpy(record.title + 1, "before", 6);
    std::memcpy(record.text + 1, "before", 6);
    gScratchRect = {10, 20, 30, 60};
    SetHelpTagFromRect(&record, c.n, c.second);
    EXPECT_EQ(Text(record.title), c.title);
    EXPECT_EQ(Text(record.text), c.text);
    if (c.n < 0) continue;
    Point corner{10, 20};  // v, h
    MapPointToPortWindow(&corner, true);
    EXPECT_EQ(record.area.top, corner.v);
    EXPECT_EQ(record.area.left, corner.h);
    EXPECT_EQ(record.area.bottom - record.area.top, 20);
    EXPECT_EQ(record.area.right - record.area.left, 40);
  }
}

TEST_F(HelpTags, AnEmptyScratchRectangleStandsForTheWholeWindow) {
  WindowRecord* window = MakeWindow(kKindMarkers);
  TbPortCurrentSet(window->port);
  HelpTagRecord record;
  record.stringList = 188;
  gScratchRect = {};
  SetHelpTagFromRect(&record, 0, 0);
  RECT client;
  GetClientRect(window->window, &client);
  EXPECT_EQ(record.area.right - record.area.left, client.right);
  EXPECT_EQ(record.area.bottom - record.area.top, client.bottom);
}

TEST_F(HelpTags, AKindWithoutTagsOrNoWindowAnswersNone) {
  WindowRecord* markers = MakeWindow(kKindMarkers);
  HelpTagRecord record;
  EXPECT_FALSE(GetHelpTagForPoint(markers->port, Point{20, 20}, &record));
  EXPECT_FALSE(GetHelpTagForPoint(nullptr, Point{20, 20}, &record));
}

}  // namespace
