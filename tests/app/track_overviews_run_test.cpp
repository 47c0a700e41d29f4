// The program opens a three-track MIDI file under a script and pictures its
// Tracks window: at the rows' default height of 14 each row shows its
// track's summary, the notes from bar 2, the controller ramp from the start
// and the one SysEx, in their kinds' colours, where the zoom puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/draw/picture.h"
#include "tests/midi/smf_file_builder.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_env.h"

namespace {

constexpr int32_t kDivision = 384;  // the song keeps the file's clocks per quarter
constexpr int32_t kBar = 4 * kDivision;
constexpr int32_t kRowHeight = 14;  // the plain style's rows

// Pixels of one colour in the picture: their bounding box.
struct Box {
  int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};

Box BoxOf(const TbImage* image, uint32_t rgb) {
  Box box;
  for (int32_t y = 0; y < image->height; ++y) {
    for (int32_t x = 0; x < image->width; ++x) {
      if ((image->pixels[size_t(y) * size_t(image->width) + size_t(x)] & 0xFFFFFF) != rgb) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x + 1);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  return box;
}

TEST(TrackOverviewsRun, AnOpenedMidiFileShowsItsTracksSummaries) {
  const ProgramHome home = FreshProgramHome("overviews");
  // Track 1: a note on each quarter of bar 2; track 2: a volume ramp of a
  // controller every 12 clocks over bar 1; track 3: one SysEx on beat 2.
  SmfTrack notes;
  notes.Event(kBar, {0x90, 60, 100});
  for (int32_t i = 0; i < 4; ++i) {
    notes.Event(kDivision, {0x80, uint8_t(60 + 2 * i), 0});
    if (i < 3) notes.Event(0, {0x90, uint8_t(62 + 2 * i), 100});
  }
  SmfTrack ramp;
  for (int32_t i = 0; i < 128; ++i) ramp.Event(i == 0 ? 0 : 12, {0xB1, 7, uint8_t(i)});
  SmfTrack sysex;
  sysex.Sysex(kDivision, 0xF0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
  const SmfBytes file = SmfFileOf(1, kDivision,
                                  {SmfTrack().Meta(0, 0x51, {0x07, 0xA1, 0x20}).Chunk(), notes.Chunk(), ramp.Chunk(),
                                   sysex.Chunk()});
  const std::string midi = home.path + "/three.mid", picture = home.path + "/tracks.png";
  WriteFileBytes(midi, std::string(file.begin(), file.end()));
  const std::string script = WriteScript(home.path, "overviews.ks",
                                         "open " + midi + "\nwait passes 3\npicture Tracks " + picture +
                                             "\nsave " + home.path + "/three.bysq\nquit\n");
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", script}, home.environment, &err), 0) << err;
  const std::string bytes = ReadFileBytes(picture);
  TbImage* image = nullptr;
  ASSERT_EQ(TbImageFromPng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image), noErr);

  // The summary view's colours: notes, other channel messages, SysEx.
  const Box noteBox = BoxOf(image, 0xFF6000), rampBox = BoxOf(image, 0xFFC000), sysexBox = BoxOf(image, 0xFF0000);
  TbImageDispose(image);
  ASSERT_FALSE(noteBox.Empty());
  ASSERT_FALSE(rampBox.Empty());
  ASSERT_FALSE(sysexBox.Empty());
  // One row each, in track order, a row height apart; a row less the line
  // under it (the default layout shows colour swatches, so no inset).
  EXPECT_EQ(rampBox.top - noteBox.top, kRowHeight);
  EXPECT_EQ(sysexBox.top - rampBox.top, kRowHeight);
  for (const Box& box : {noteBox, rampBox, sysexBox}) EXPECT_EQ(box.bottom - box.top, kRowHeight - 1);
  // Along the bars a span runs from (start tick >> s) to (end tick >> s)
  // pixels after the place of tick 0, for the zoom's shift s (2^s clocks a
  // pixel, s from 3 to 8); the ramp, from the first tick, is cut at the bars
  // area's edge.
  bool placed = false;
  for (int32_t s = 3; s <= 8 && !placed; ++s) {
    const int32_t base = noteBox.left - ((1 + kBar) >> s);
    const auto x = [&](int32_t tick) { return base + (tick >> s); };
    placed = noteBox.right == x(1 + kBar + 4 * kDivision) && rampBox.left >= x(1) &&
             rampBox.right == x(1 + 127 * 12) + 2 && sysexBox.left == x(1 + kDivision) &&
             sysexBox.right == sysexBox.left + 2;
  }
  EXPECT_TRUE(placed) << "notes " << noteBox.left << ".." << noteBox.right << ", ramp " << rampBox.left << ".."
                      << rampBox.right << ", SysEx " << sysexBox.left << ".." << sysexBox.right;
}

}  // namespace
