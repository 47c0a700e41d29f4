// The Quantize dialog answered like a user: the boxes and fields show the
// settings, OK stores what was set (the numbers kept within their ranges)
// and Cancel keeps the settings as they were.
#include "commands/quantize_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/quantize.h"
#include "platform/win/controls/common_controls.h"
#include "tests/ui/dialog_fixture.h"

namespace {

// Answers the Quantize dialog from a callback while it is open, then checks the settings record
// that was passed to it. One test changes the boxes and fields and accepts, comparing the stored
// numbers with their limits. The other reads what the dialog shows, changes a field and cancels,
// and expects the record to be untouched.
class QuantizeDialog : public DialogFixture {
 protected:
  // A click toggles the box, so it is sent only when the state differs from the wanted one; a
  // click on a box already right would undo it.
  static void SetBox(HWND dialog, int32_t item, bool on) {
    if ((IsDlgButtonChecked(dialog, item) != 0) != on) SendDlgItemMessage(dialog, item, BM_CLICK, 0, 0);
  }
};

TEST_F(QuantizeDialog, OkStoresTheBoxesAndFieldsWithinTheirRanges) {
  struct Case {
    bool attacks, releases, triplets;
    const char *grid, *strength, *swing;
    int32_t wantGrid, wantStrength, wantSwing;
  };
  // The second case brings strength 250 down to 200; the third brings grid 70000 to 65535 and
  // swing 101 to 100, while strength 0 is kept as a real value.
  const Case cases[] = {
      {true, false, false, "96", "100", "50", 96, 100, 50},
      {false, true, true, "128", "250", "66", 128, 200, 66},
      {true, true, false, "70000", "0", "101", 65535, 0, 100},
  };
  for (const Case& c : cases) {
    QuantizeSettings s{};
    // Attacks and releases start cleared and the other low flags set, so a ticked box must add its
    // flag and the chords flag must survive.
    s.flags = uint8_t(~kQuantizeAttacks & ~kQuantizeReleases & 0x1F);
    // Starting from a groove shows that OK switches the mode to the grid.
    s.mode = kQuantizeToTrackGroove;
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
      if (templateId != kQuantizeDialog) return 0;
      SetBox(dialog, kQuantizeAttacksItem, c.attacks);
      SetBox(dialog, kQuantizeReleasesItem, c.releases);
      SetBox(dialog, kQuantizeTripletsItem, c.triplets);
      SetDlgItemText(dialog, kQuantizeGridItem, c.grid);
      SetDlgItemText(dialog, kQuantizeStrengthItem, c.strength);
      SetDlgItemText(dialog, kQuantizeSwingItem, c.swing);
      return kItemOk;
    });
    EXPECT_EQ(RunQuantizeDialog(&s, false), kItemOk);
    EXPECT_EQ((s.flags & kQuantizeAttacks) != 0, c.attacks);
    EXPECT_EQ((s.flags & kQuantizeReleases) != 0, c.releases);
    EXPECT_EQ(s.flags & kQuantizeChords, kQuantizeChords);  // what the dialog does not show stays
    EXPECT_EQ(s.triplets != 0, c.triplets);
    EXPECT_EQ(s.mode, kQuantizeToGrid);
    EXPECT_EQ(s.grid, c.wantGrid);
    EXPECT_EQ(s.strength, c.wantStrength);
    EXPECT_EQ(s.swing, c.wantSwing);
  }
}

TEST_F(QuantizeDialog, TheFieldsShowTheSettingsAndCancelKeepsThem) {
  QuantizeSettings s{};
  s.flags = kQuantizeReleases;
  s.triplets = kQuantizeRecognizeTriplets;
  s.grid = 192;
  s.strength = 75;
  s.swing = 58;
  QuantizeSettings kept = s;
  std::string grid, strength, swing;
  // Each starts as the opposite of what is expected, so the checks fail if the callback does not
  // run.
  bool attacks = true, releases = false, triplets = false;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kQuantizeDialog) return 0;
    attacks = IsDlgButtonChecked(dialog, kQuantizeAttacksItem) != 0;
    releases = IsDlgButtonChecked(dialog, kQuantizeReleasesItem) != 0;
    triplets = IsDlgButtonChecked(dialog, kQuantizeTripletsItem) != 0;
    grid = ItemText(dialog, kQuantizeGridItem);
    strength = ItemText(dialog, kQuantizeStrengthItem);
    swing = ItemText(dialog, kQuantizeSwingItem);
    // An edit is left in the field so that a Cancel that stored it would be noticed.
    SetDlgItemText(dialog, kQuantizeGridItem, "12");
    return kItemCancel;
  });
  EXPECT_EQ(RunQuantizeDialog(&s, false), kItemCancel);
  EXPECT_FALSE(attacks);
  EXPECT_TRUE(releases);
  EXPECT_TRUE(triplets);
  EXPECT_EQ(grid, "192");
  EXPECT_EQ(strength, "75");
  EXPECT_EQ(swing, "58");
  // Comparing the whole record also covers the settings the dialog does not show.
  EXPECT_EQ(std::memcmp(&s, &kept, sizeof s), 0);
}

}  // namespace
