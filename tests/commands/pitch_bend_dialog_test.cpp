// The Pitch Bend dialog answered like a user on a song with pitch bend:
// the bend range set first when asked, then the range's bends changed in
// cents as the way's rule says (computed here from the 14-bit values), in
// one undo step; Cancel changes neither the events nor the bend range.
#include "commands/pitch_bend_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/current_state.h"
#include "model/section.h"
#include "model/selection.h"
#include "tests/commands/command_song_fixture.h"
#include "tests/ui/dialog_fixture.h"

namespace {

// Runs the Pitch Bend dialog on a small song and compares the rewritten event list with one worked
// out from the 14-bit bend values. The fixture inherits the dialog support and holds the song as a
// member, so this struct opens the song fixture's members to outside use. Small helpers turn cents
// into bend events and back, and two builders derive the expected lists from the same given
// events. A callback fills the fields while the dialog is up, and the track is read after it
// closes.
struct PitchBendDialogSong : CommandSong {
  using CommandSong::Give;
  using CommandSong::ListBytes;
  using CommandSong::MakeCommandSong;
  using CommandSong::Read;
  using CommandSong::TearDown;
  using CommandSong::TrackAt;
  // gtest's TestBody is pure virtual, so the type needs a body before it can be a plain member;
  // the song is not a test itself.
  void TestBody() override {}
};

constexpr int32_t kBendFrom = 1000;
constexpr int32_t kBendEnd = 1400;
constexpr uint8_t kBend = 0xE0;
constexpr int32_t kBendCentreValue = 8192;
constexpr int32_t kBendTopValue = 16383;
constexpr int32_t kSemitones = 2;
constexpr int32_t kRangeCents = kSemitones * 100;

// The low seven bits go into the first data byte and the high seven into the second: 12288 becomes
// 0 and 96.
Ev BendEv(int32_t time, int32_t value) { return ShortEv(time, kBend, uint8_t(value & 0x7F), uint8_t(value >> 7)); }
int32_t ValueOf(const Ev& e) { return e.data2 * 128 + e.data1; }
// 12288 gives 12288 * 200 / 8192 - 200 = 100 cents. The division truncates, so the top value 16383
// reads as 199, not 200.
int32_t CentsOf(int32_t value) { return value * kRangeCents / kBendCentreValue - kRangeCents; }
int32_t ValueOfCents(int32_t cents) {
  // At +200 cents the formula gives 16384, one more than 14 bits hold; the clamp makes it 16383.
  return std::clamp((cents + kRangeCents) * kBendCentreValue / kRangeCents, 0, kBendTopValue);
}

// The bends at 1100 (100 cents) and 1300 (50 cents) lie in the range, those at 500 and 2000
// outside it. The controller at 1200 shows that other events inside the range are left alone.
const std::vector<Ev> kBendsGiven = {BendEv(500, kBendCentreValue), BendEv(1100, 12288),
                                     ShortEv(1200, 0xB0, 7, 100), BendEv(1300, 10240),
                                     BendEv(2000, kBendCentreValue)};

std::vector<Ev> BendsRewritten(int32_t (*cents)(int32_t)) {
  std::vector<Ev> out = kBendsGiven;
  for (Ev& e : out) {
    // The end tick is outside the range. Adding 50 cents turns 12288 into 14336 and 10240 into
    // 12288.
    if (e.status == kBend && e.time >= kBendFrom && e.time < kBendEnd) e = BendEv(e.time, ValueOfCents(cents(CentsOf(ValueOf(e)))));
  }
  return out;
}
// Set: the range's bends give way to one at the start, and the bend in
// effect before the end comes back there.
std::vector<Ev> BendsSetTo(int32_t cents) {
  // The bends at 1100 and 1300 go and the controller at 1200 stays. 10240, the bend from 1300, is
  // written again at 1400 so that the music after the range keeps its pitch.
  std::vector<Ev> out = {kBendsGiven[0], BendEv(kBendFrom, ValueOfCents(cents)), kBendsGiven[2],
                         BendEv(kBendEnd, ValueOf(kBendsGiven[3])), kBendsGiven[4]};
  return out;
}

class PitchBendDialog : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    song_.MakeCommandSong(1);
    song_.Give(0, kBendsGiven);
    SelectTrackRange(0, 0);
    SetCurrentTrackIndex(0);
    SetRangeTicks(kBendFrom, kBendEnd);
  }
  void TearDown() override {
    // The song goes before the dialog support, the reverse of the order they were set up in.
    song_.TearDown();
    DialogFixture::TearDown();
  }
  static void Click(HWND dialog, int32_t item) { SendDlgItemMessage(dialog, item, BM_CLICK, 0, 0); }
  static void SetRange(HWND dialog) {
    Click(dialog, kBendSetRangeItem);
    SetDlgItemText(dialog, kBendRangeField, std::to_string(kSemitones).c_str());
  }

  PitchBendDialogSong song_;
};

TEST_F(PitchBendDialog, TheBendsOfTheRangeChangeInCentsAtTheBendRange) {
  struct Case {
    const char* what;
    void (*answer)(HWND);
    std::vector<Ev> expected;
  };
  const Case cases[] = {
      {"add 50 cents",
       [](HWND d) {
         SetRange(d);
         SetDlgItemText(d, kBendAddField, "50");
       },
       BendsRewritten([](int32_t c) { return c + 50; })},
      {"half the bend",
       [](HWND d) {
         SetRange(d);
         // 100 cents becomes 50, and 50 becomes 25 (25.5 truncated): the values 10240 and 9216.
         SetDlgItemText(d, kBendPercentField, "50");
       },
       BendsRewritten([](int32_t c) { return int32_t(std::trunc(c * 0.5 + 0.5)); })},
      {"set to -100 cents",
       [](HWND d) {
         SetRange(d);
         SetDlgItemText(d, kBendSetField, "-100");
       },
       BendsSetTo(-100)},
      // A value beyond the bend range is kept at its edge.
      {"set beyond the range",
       [](HWND d) {
         SetRange(d);
         SetDlgItemText(d, kBendSetField, "900");
       },
       BendsSetTo(kRangeCents)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With no bend range at the start of a case, the 2 checked below has to come from the dialog.
    song_.TrackAt(0)->bendRange = 0;
    const std::vector<uint8_t> before = song_.ListBytes(0);
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
      if (templateId != kPitchBendDialog) return 0;
      c.answer(dialog);
      return kItemOk;
    });
    EXPECT_EQ(RunPitchBendDialog(), kItemOk);
    EXPECT_EQ(song_.TrackAt(0)->bendRange, kSemitones);
    EXPECT_EQ(song_.Read(0), c.expected);
    // A single undo must restore the exact bytes, which also gives the next case its original
    // bends.
    UndoLastStep();
    EXPECT_EQ(song_.ListBytes(0), before);
  }
}

TEST_F(PitchBendDialog, CancelChangesNothing) {
  song_.TrackAt(0)->bendRange = kDefaultBendRange;
  const std::vector<uint8_t> before = song_.ListBytes(0);
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kPitchBendDialog) return 0;
    // The range and the bends both have changes entered when Cancel is answered, so storing either
    // too early would show.
    Click(dialog, kBendSetRangeItem);
    SetDlgItemText(dialog, kBendRangeField, "12");
    SetDlgItemText(dialog, kBendAddField, "20");
    return kItemCancel;
  });
  EXPECT_EQ(RunPitchBendDialog(), kItemCancel);
  EXPECT_EQ(song_.ListBytes(0), before);
  EXPECT_EQ(song_.TrackAt(0)->bendRange, kDefaultBendRange);
}

}  // namespace
