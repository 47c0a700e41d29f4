// The edit commands run in the real program by script, as a user reaches
// them through the menus and answers their dialogs: a two-track MIDI file
// is opened, the Tracks window brought to the front, a bar of the first
// track cut and pasted a bar later into the second, the velocities of both
// tracks set through the Velocity dialog and Edit ▸ Undo (its command,
// whose text names the step) taken; the song the program saved is read
// back here and compared with the song it saved before the commands,
// changed by each command's rule. The Limit, Channel and Duration dialogs
// are answered the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/current_state.h"
#include "model/document_header.h"
#include "model/section_slots.h"
#include "tests/docs/document_test_song.h"
#include "tests/midi/event_rows.h"
#include "tests/midi/smf_file_builder.h"
#include "tests/support/program_runs.h"

namespace {

constexpr uint32_t kDivision = 96;
constexpr int kNotesPerTrack = 32;  // eighths over four bars of 4/4

// Each track plays eighths of its own pitch, each note an eighth minus a
// clock long, so no note reaches into the next bar.
SmfBytes TwoTrackFile() {
  auto notes = [](uint8_t pitch) {
    SmfTrack track;
    for (int i = 0; i < kNotesPerTrack; ++i) {
      track.Event(i == 0 ? 0 : 1, {0x90, uint8_t(pitch + i % 3), uint8_t(40 + i)});
      track.Event(kDivision / 2 - 1, {0x80, uint8_t(pitch + i % 3), 0});
    }
    return track.Chunk();
  };
  return SmfFileOf(1, kDivision, {SmfTrack().Meta(0, 0x51, {0x07, 0xA1, 0x20}).Chunk(), notes(60), notes(72)});
}

class EditCommandsScript : public DocumentSong {
 protected:
  void SetUp() override {
    DocumentSong::SetUp();
    home_ = FreshProgramHome("edit_commands_script");
    midi_ = home_.path + "/two.mid";
    PutFile(midi_, TwoTrackFile());
  }
  // Opens the file, runs the steps, saves; the rows of each track read back.
  std::vector<std::vector<Row>> RunAndRead(const std::string& steps) {
    const std::string out = home_.path + "/out.bysq";
    std::filesystem::remove(out);
    // The edits go to the window in front: the Tracks window.
    const std::string script =
        "open " + midi_ + "\nwait passes 2\nmenu Windows \"Tracks\"\n" + steps + "save " + out + "\nquit\n";
    std::string err;
    EXPECT_EQ(RunProgramToEnd({"--headless", "--script", WriteScript(home_.path, "edit.ks", script)},
                              home_.environment, &err),
              0)
        << err;
    ReadFrom(out);
    SelectSectionByIndex(0);
    RefreshCurrentTrack();
    std::vector<std::vector<Row>> tracks;
    for (int32_t t = 0; t < gCurrentSection->trackCount; ++t) {
      tracks.push_back(Rows(GetTrackByIndex(t)->eventList, 0, 0x7FFFFFFF));
    }
    bar_ = 4 * gDocClocksPerQuarter;
    return tracks;
  }
  // The first tick of bar n (from 1).
  int32_t BarStart(int32_t n) const { return 1 + (n - 1) * bar_; }
  // The rows of the two note tracks: the last two tracks that hold notes.
  static std::vector<size_t> NoteTracks(const std::vector<std::vector<Row>>& tracks) {
    std::vector<size_t> found;
    for (size_t i = 0; i < tracks.size(); ++i) {
      for (const Row& r : tracks[i]) {
        if ((std::get<1>(r) & 0xF0) == 0x90) {
          found.push_back(i);
          break;
        }
      }
    }
    return found;
  }

  ProgramHome home_;
  std::string midi_;
  int32_t bar_ = 0;
};

std::vector<Row> Sorted(std::vector<Row> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return std::get<0>(a) < std::get<0>(b); });
  return rows;
}

TEST_F(EditCommandsScript, CutPasteAndVelocityThroughTheMenusChangeWhatTheirRulesSay) {
  const std::vector<std::vector<Row>> before = RunAndRead("");
  const std::vector<size_t> notes = NoteTracks(before);
  ASSERT_EQ(notes.size(), 2u);
  const int a = int(notes[0]) + 1, b = int(notes[1]) + 1;  // as the tracks window numbers them

  const std::string cutPaste = "select tracks " + std::to_string(a) + " " + std::to_string(a) +
                               "\nselect bars 2 2\nmenu Edit \"Cut\"\nselect tracks " + std::to_string(b) + " " +
                               std::to_string(b) + "\nselect bars 3 3\nmenu Edit \"Paste\"\n";
  const std::string velocity = "select tracks " + std::to_string(a) + " " + std::to_string(b) +
                               "\nselect bars 1 4\nanswer radio 5\nanswer field 10 77\nmenu Options \"Velocity...\"\n";
  struct Case {
    const char* name;
    std::string steps;
    bool cut, velocity;
  };
  const Case cases[] = {
      {"cut and paste", cutPaste, true, false},
      {"then velocity", cutPaste + velocity, true, true},
      {"velocity undone", cutPaste + velocity + "command 1100\n", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::vector<Row>> after = RunAndRead(c.steps);
    ASSERT_EQ(after.size(), before.size());
    // Cut: track a loses bar 2; paste: track b's bar 3 becomes track a's bar
    // 2, a bar later; velocity 77 on every note of bars 1 to 4.
    std::vector<Row> expectA, expectB;
    for (const Row& r : before[notes[0]]) {
      const int32_t t = std::get<0>(r);
      if (t < BarStart(2) || t >= BarStart(3)) expectA.push_back(r);
    }
    for (const Row& r : before[notes[1]]) {
      const int32_t t = std::get<0>(r);
      if (t < BarStart(3) || t >= BarStart(4)) expectB.push_back(r);
    }
    for (Row r : before[notes[0]]) {
      const int32_t t = std::get<0>(r);
      if (t >= BarStart(2) && t < BarStart(3)) {
        std::get<0>(r) = t + bar_;
        expectB.push_back(r);
      }
    }
    expectB = Sorted(expectB);
    if (c.velocity) {
      for (std::vector<Row>* rows : {&expectA, &expectB}) {
        for (Row& r : *rows) {
          if ((std::get<1>(r) & 0xF0) == 0x90 && std::get<0>(r) < BarStart(5)) std::get<3>(r) = 77;
        }
      }
    }
    EXPECT_EQ(after[notes[0]], expectA);
    EXPECT_EQ(after[notes[1]], expectB);
  }
}

TEST_F(EditCommandsScript, TheOptionsDialogsAnsweredLikeAUserChangeTheRangeByTheirRules) {
  const std::vector<std::vector<Row>> before = RunAndRead("");
  const std::vector<size_t> notes = NoteTracks(before);
  ASSERT_EQ(notes.size(), 2u);
  const std::string first = std::to_string(notes[0] + 1);
  const std::string range = "select tracks " + first + " " + first + "\nselect bars 2 3\n";
  struct Case {
    const char* name;
    std::string steps;
    void (*rule)(Row& note);
  };
  const Case cases[] = {
      {"Limit note on velocities to 50..60",
       "answer radio 3\nanswer radio 7\nanswer field 10 50\nanswer field 11 60\nmenu Options \"Limit...\"\n",
       [](Row& r) { std::get<3>(r) = std::clamp(std::get<3>(r), 50, 60); }},
      {"Channel 5", "answer field 3 5\nmenu Options \"Channel...\"\n",
       [](Row& r) { std::get<1>(r) = 0x90 | 4; }},
      {"Duration set to 100", "answer radio 3\nanswer field 8 100\nmenu Options \"Duration...\"\n",
       [](Row& r) { std::get<4>(r) = 100; }},
      {"Duration scaled to 50 %", "answer radio 7\nanswer field 15 50\nmenu Options \"Duration...\"\n",
       [](Row& r) { std::get<4>(r) = (std::get<4>(r) * 50 + 50) / 100; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::vector<Row>> after = RunAndRead(range + c.steps);
    ASSERT_EQ(after.size(), before.size());
    std::vector<Row> expected;
    for (Row r : before[notes[0]]) {
      if (std::get<0>(r) >= BarStart(2) && std::get<0>(r) < BarStart(4)) c.rule(r);
      expected.push_back(r);
    }
    EXPECT_EQ(after[notes[0]], expected);
    EXPECT_EQ(after[notes[1]], before[notes[1]]) << "a track not selected stays";
  }
}

}  // namespace
