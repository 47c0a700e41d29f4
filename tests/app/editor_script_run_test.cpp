// The Graphic Editor opened by script in the real program, headless: on the
// demo song's piano track and on the third track of a three-track MIDI
// file; the ruler's bar labels move with each zoom level as the time axis
// puts them, and steps that name no track or no level fail the run.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/app/drawn_texts.h"
#include "tests/midi/smf_file_builder.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_env.h"

namespace {

constexpr int32_t kPpq = 384, kBar = 4 * kPpq;
// With no drum pane the time axis starts 28 pixels from the left.
constexpr int32_t kTimeOrigin = 28;

// The last drawing of the label: the newest record of the text.
bool LastDrawn(const std::vector<DrawnText>& texts, const std::string& text, DrawnText* out) {
  bool found = false;
  for (const DrawnText& t : texts)
    if (t.text == text) *out = t, found = true;
  return found;
}

bool AnyDrawnContaining(const std::vector<DrawnText>& texts, const std::string& part) {
  for (const DrawnText& t : texts)
    if (t.text.find(part) != std::string::npos) return true;
  return false;
}

TEST(EditorScriptRun, TheDemoSongsPianoTrackOpensAndTheRulerFollowsTheZoom) {
  const ProgramHome home = FreshProgramHome("editor_script_demo");
  std::string script = "wait document demo.bysq\neditor open 1\nwait passes 2\n";
  for (const int level : {3, 4, 5}) {
    script += "editor zoom " + std::to_string(level) + "\nwait passes 2\n";
    script += "dump-text \"Graphic Editor\" " + home.path + "/level" + std::to_string(level) + ".txt\n";
  }
  script += "dump-windows " + home.path + "/windows.txt\nquit\n";
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "editor.ks", script), DemoSongPath()},
                            home.environment, &err),
            0)
      << err;
  // The editor is the front document window (the docked Transport floats
  // over every one).
  std::istringstream windows(ReadFileBytes(home.path + "/windows.txt"));
  std::string first;
  while (std::getline(windows, first) && first.rfind("\"Transport\"", 0) == 0) {
  }
  EXPECT_EQ(first.rfind("\"Graphic Editor\" shown", 0), 0u) << first;

  for (const int level : {3, 4, 5}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const std::vector<DrawnText> texts = DrawnTexts(home.path + "/level" + std::to_string(level) + ".txt");
    EXPECT_TRUE(AnyDrawnContaining(texts, "Piano")) << "the pane shows the piano track";
    // Bars 2 and 3 start (bar - 1) bars after tick 1, 2^-level pixels a clock
    // from the origin; each label is drawn just right of its bar line.
    for (const int bar : {2, 3}) {
      DrawnText label;
      ASSERT_TRUE(LastDrawn(texts, std::to_string(bar), &label)) << "bar " << bar;
      const int x = kTimeOrigin + ((bar - 1) * kBar >> level);
      EXPECT_GE(label.left, x) << "bar " << bar;
      EXPECT_LE(label.left, x + 4) << "bar " << bar;
    }
  }
}

TEST(EditorScriptRun, TheThirdTrackOfAMidiFileOpensInTheEditor) {
  const ProgramHome home = FreshProgramHome("editor_script_midi");
  std::vector<SmfBytes> chunks;
  SmfTrack conductor;
  conductor.Meta(0, 0x51, {0x07, 0xA1, 0x20}).Meta(0, 0x58, {4, 2, 24, 8});
  chunks.push_back(conductor.Chunk());
  const char* names[] = {"Keys", "Bass", "Lead"};
  for (int i = 0; i < 3; ++i) {
    SmfTrack track;
    track.Text(0, 0x03, names[i]);
    track.Event(0, {uint8_t(0x90 | i), uint8_t(60 + 5 * i), 100}).Event(kPpq, {uint8_t(0x80 | i), uint8_t(60 + 5 * i), 0});
    chunks.push_back(track.Chunk());
  }
  const SmfBytes file = SmfFileOf(1, kPpq, chunks);
  const std::string midi = home.path + "/three.mid";
  WriteFileBytes(midi, std::string(file.begin(), file.end()));
  const std::string script = "open " + midi + "\nwait passes 2\neditor open 3\nwait passes 2\n" +
                             "dump-text \"Graphic Editor\" " + home.path + "/text.txt\nanswer dialog 3\nquit\n";
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "midi.ks", script)}, home.environment,
                            &err),
            0)
      << err;
  const std::vector<DrawnText> texts = DrawnTexts(home.path + "/text.txt");
  EXPECT_TRUE(AnyDrawnContaining(texts, "Lead"));
  EXPECT_FALSE(AnyDrawnContaining(texts, "Keys")) << "one pane, on the third track";
}

TEST(EditorScriptRun, StepsNamingNoTrackOrNoLevelFailTheRun) {
  const struct {
    const char* step;
    const char* said;
  } cases[] = {
      {"editor open 9", "editor open"},
      {"editor zoom 13", "is no zoom level"},
      {"editor zoom -7", "is no zoom level"},
      {"editor zoom wide", "is no zoom level"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    const ProgramHome home = FreshProgramHome("editor_script_refused");
    const std::string script = std::string("wait document demo.bysq\n") + c.step + "\nquit\n";
    std::string err;
    EXPECT_NE(RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "bad.ks", script), DemoSongPath()},
                              home.environment, &err),
              0);
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
  }
}

}  // namespace
