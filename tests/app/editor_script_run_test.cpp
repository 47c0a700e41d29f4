// The Graphic Editor opened by script in the real program, headless: on the
// demo song's piano track and on the tracks of a three-track MIDI file; the
// notes lie at the pixels of their pitch and time at three zooms, the
// ruler's bar labels move with each zoom level as the time axis puts them,
// follow a meter change, thin out at wide zoom and read as time codes with
// the SMPTE display; steps that name no track or no level fail the run.
// Where a note or label lies is worked out here from the time axis (2^-L
// pixels a clock from the time origin) and the pitch rows (row k's top
// k * octave / 12 pixels, truncated, below pitch 131's), given the axes the
// program reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/drawn_texts.h"
#include "tests/app/window_picture.h"
#include "tests/midi/smf_file_builder.h"
#include "tests/midi/smf_reader.h"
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

// The three-track file of the runs below: a conductor at 120 BPM in 4/4
// that turns to 7/8 at bar 3, and a section forty bars long; the second
// track plays a tune whose notes stand apart in time and pitch, the first
// an eighth after the song's start, where the empty selection's line and
// the play cursor stand.
struct FileNote {
  int32_t tick, length;
  uint8_t pitch;
};
constexpr FileNote kTune[] = {
    {kPpq / 2, kPpq, 60}, {2 * kPpq, kPpq, 67}, {4 * kPpq, 2 * kPpq, 55}, {7 * kPpq, kPpq, 72}, {9 * kPpq, 3 * kPpq / 2, 64},
};
constexpr uint8_t kTuneVelocity = 100;
constexpr int32_t kMeterChangeBar = 2;  // bars from 0
constexpr int32_t kEighth = kPpq / 2, kSevenEightBar = 7 * kEighth, kSectionBars = 40;
constexpr int kTuneTrack = 2;  // as the script numbers tracks

std::string WriteThreeTrackFile(const std::string& folder) {
  std::vector<SmfBytes> chunks;
  SmfTrack conductor;
  conductor.Meta(0, 0x51, {0x07, 0xA1, 0x20}).Meta(0, 0x58, {4, 2, 24, 8});
  conductor.Meta(uint32_t(kMeterChangeBar * kBar), 0x58, {7, 3, 24, 8});
  chunks.push_back(conductor.Chunk(uint32_t(kSectionBars * kBar)));
  SmfTrack keys, tune, lead;
  keys.Text(0, 0x03, "Keys").Event(0, {0x90, 48, 90}).Event(kPpq, {0x80, 48, 0});
  chunks.push_back(keys.Chunk());
  tune.Text(0, 0x03, "Tune");
  int32_t now = 0;
  for (const FileNote& n : kTune) {
    tune.Event(uint32_t(n.tick - now), {0x91, n.pitch, kTuneVelocity}).Event(uint32_t(n.length), {0x81, n.pitch, 0});
    now = n.tick + n.length;
  }
  chunks.push_back(tune.Chunk());
  lead.Text(0, 0x03, "Lead").Event(0, {0x92, 84, 90}).Event(kPpq, {0x82, 84, 0});
  chunks.push_back(lead.Chunk());
  const SmfBytes file = SmfFileOf(1, kPpq, chunks);
  const std::string path = folder + "/three.mid";
  WriteFileBytes(path, std::string(file.begin(), file.end()));
  return path;
}

// The file tick where bar b (from 0) starts: two 4/4 bars, then 7/8.
int32_t BarStartTick(int32_t b) {
  return b <= kMeterChangeBar ? b * kBar : kMeterChangeBar * kBar + (b - kMeterChangeBar) * kSevenEightBar;
}

// The axes the dump-editor step reports.
struct EditorAxes {
  int origin = 0, zoom = 0, start = 0, octave = 0, noteHeight = 0;
  struct Pane {
    int track = 0, kind = 0, left = 0, top = 0, right = 0, bottom = 0, firstRow = 0;
  };
  std::vector<Pane> panes;
};

EditorAxes ReadAxes(const std::string& path) {
  EditorAxes axes;
  std::istringstream lines(ReadFileBytes(path));
  for (std::string line; std::getline(lines, line);) {
    EditorAxes::Pane p;
    int index = 0;
    if (std::sscanf(line.c_str(), "editor origin %d zoom %d start %d octave %d note %d", &axes.origin, &axes.zoom,
                    &axes.start, &axes.octave, &axes.noteHeight) == 5)
      continue;
    if (std::sscanf(line.c_str(), "pane %d track %d kind %d lane %d %d %d %d row %d", &index, &p.track, &p.kind,
                    &p.left, &p.top, &p.right, &p.bottom, &p.firstRow) == 8)
      axes.panes.push_back(p);
  }
  return axes;
}

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The x of a file tick: songs count from tick 1.
int TickX(const EditorAxes& axes, int32_t fileTick) {
  const int32_t offset = fileTick + 1 - axes.start;
  return axes.origin + (offset >= 0 ? offset >> axes.zoom : -((-offset + (1 << axes.zoom) - 1) >> axes.zoom));
}

int RowOffset(const EditorAxes& axes, int row) { return FloorDiv(row * axes.octave, 12); }

struct NoteBox {
  int left, top, right, bottom;  // right and bottom excluded
};

NoteBox ExpectedNoteBox(const EditorAxes& axes, const EditorAxes::Pane& pane, const FileNote& n) {
  constexpr int kTopPitch = 131;
  const int axisTop = pane.top - RowOffset(axes, pane.firstRow);
  NoteBox box{TickX(axes, n.tick), axisTop + RowOffset(axes, kTopPitch - n.pitch), TickX(axes, n.tick + n.length), 0};
  box.bottom = box.top + axes.noteHeight;
  if (box.right - box.left < 2) box.right = box.left + 2;
  return box;
}

TEST(EditorScriptRun, NotesLieAtThePixelsOfTheirPitchAndTimeAtThreeZooms) {
  const ProgramHome home = FreshProgramHome("editor_script_notes");
  const std::string midi = WriteThreeTrackFile(home.path);
  const int levels[] = {3, 4, 5};
  std::string script = "open " + midi + "\nwait passes 2\neditor open " + std::to_string(kTuneTrack) + "\n";
  for (const int level : levels) {
    const std::string stem = home.path + "/level" + std::to_string(level);
    script += "editor zoom " + std::to_string(level) + "\nwait passes 2\n";
    script += "picture \"Graphic Editor\" " + stem + ".png\ndump-editor " + stem + ".txt\n";
  }
  script += "answer dialog 3\nquit\n";
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "notes.ks", script)}, home.environment,
                            &err),
            0)
      << err;
  uint32_t noteColour = Picture::kOutside;
  for (const int level : levels) {
    SCOPED_TRACE("level " + std::to_string(level));
    const std::string stem = home.path + "/level" + std::to_string(level);
    const EditorAxes axes = ReadAxes(stem + ".txt");
    ASSERT_EQ(axes.zoom, level);
    ASSERT_GT(axes.octave, 0);
    ASSERT_GT(axes.noteHeight, 0);
    const EditorAxes::Pane* pane = nullptr;
    for (const EditorAxes::Pane& p : axes.panes)
      if (p.track == kTuneTrack) pane = &p;
    ASSERT_NE(pane, nullptr) << "a pane shows the tune's track";
    const Picture picture(stem + ".png");
    ASSERT_TRUE(picture.Read());
    int checked = 0;
    for (const FileNote& n : kTune) {
      SCOPED_TRACE("note at " + std::to_string(n.tick) + " pitch " + std::to_string(int(n.pitch)));
      const NoteBox box = ExpectedNoteBox(axes, *pane, n);
      // Opening the editor centres the used pitches: every note is in view.
      ASSERT_GE(box.top - 2, pane->top);
      ASSERT_LE(box.bottom + 2, pane->bottom);
      if (box.right + 2 > pane->right) continue;  // past the window's right
      const int midX = (box.left + box.right) / 2, midY = (box.top + box.bottom) / 2;
      if (noteColour == Picture::kOutside) noteColour = picture.At(midX, midY);
      // Every pixel of the box is the note's, and none just outside it
      // (an outline or the ground lies there).
      for (const auto& inside : {std::pair{midX, midY}, {box.left, midY}, {box.right - 1, midY}, {midX, box.top},
                                 {midX, box.bottom - 1}})
        EXPECT_EQ(picture.At(inside.first, inside.second), noteColour) << inside.first << "," << inside.second;
      for (const auto& outside :
           {std::pair{box.left - 2, midY}, {box.right + 1, midY}, {midX, box.top - 2}, {midX, box.bottom + 1}})
        EXPECT_NE(picture.At(outside.first, outside.second), noteColour) << outside.first << "," << outside.second;
      ++checked;
    }
    EXPECT_GE(checked, 3) << "the window shows most of the tune";
  }
}

// The label drawn last with that text, when one lies near x: the labels
// stand just right of their bar lines.
bool LabelNear(const std::vector<DrawnText>& texts, const std::string& text, int x) {
  for (const DrawnText& t : texts)
    if (t.text == text && t.left >= x && t.left <= x + 4) return true;
  return false;
}

// One run: the editor shows the tune's track at zoom level; its texts.
std::vector<DrawnText> RulerTexts(const std::string& name, int level, const std::string& before, EditorAxes* axes) {
  const ProgramHome home = FreshProgramHome(name);
  const std::string midi = WriteThreeTrackFile(home.path);
  const std::string script = "open " + midi + "\nwait passes 2\n" + before + "editor zoom " + std::to_string(level) +
                             "\neditor open " + std::to_string(kTuneTrack) + "\nwait passes 2\ndump-text \"Graphic Editor\" " +
                             home.path + "/text.txt\ndump-editor " + home.path + "/axes.txt\nanswer dialog 3\nquit\n";
  std::string err;
  EXPECT_EQ(RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "ruler.ks", script)}, home.environment,
                            &err),
            0)
      << err;
  *axes = ReadAxes(home.path + "/axes.txt");
  return DrawnTexts(home.path + "/text.txt");
}

// Up to level 6 every bar is labelled; from level 7 on every 2^(L-6)th, and
// the bars after the change to 7/8 are seven eighths long.
TEST(EditorScriptRun, TheRulerFollowsTheMeterChangeAndThinsOutAtWideZoom) {
  const struct {
    int level;
    int every;  // labelled bars
  } cases[] = {{4, 1}, {8, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    EditorAxes axes;
    const std::vector<DrawnText> texts = RulerTexts("editor_script_ruler", c.level, "", &axes);
    ASSERT_EQ(axes.zoom, c.level);
    ASSERT_FALSE(axes.panes.empty());
    int labelled = 0;
    for (int32_t b = 1; b < kSectionBars; ++b) {
      const int x = TickX(axes, BarStartTick(b));
      if (x + 24 > axes.panes[0].right) break;
      const std::string label = std::to_string(b + 1);
      if (b % c.every == 0) {
        EXPECT_TRUE(LabelNear(texts, label, x)) << "bar " << label << " at " << x;
        ++labelled;
      } else {
        EXPECT_FALSE(LabelNear(texts, label, x)) << "bar " << label << " at " << x;
      }
    }
    EXPECT_GE(labelled, 3);
  }
}

// hh:mm:ss:ff of a bar's start at 120 BPM and 30 frames a second: a 4/4 bar
// lasts 2 seconds, a 7/8 bar 1.75.
TEST(EditorScriptRun, WithTheSmpteDisplayTheRulerShowsTimeCodes) {
  constexpr int kLevel = 4, kFramesPerSecond = 30;
  EditorAxes axes;
  const std::vector<DrawnText> texts =
      RulerTexts("editor_script_smpte", kLevel, "menu Switches \"SMPTE Display\"\n", &axes);
  ASSERT_EQ(axes.zoom, kLevel);
  for (int32_t b = 1; b <= 4; ++b) {
    const int64_t frames = int64_t(BarStartTick(b)) * kFramesPerSecond / (2 * kPpq);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", int(frames / (kFramesPerSecond * 3600)),
                  int(frames / (kFramesPerSecond * 60) % 60), int(frames / kFramesPerSecond % 60),
                  int(frames % kFramesPerSecond));
    EXPECT_TRUE(LabelNear(texts, text, TickX(axes, BarStartTick(b)))) << "bar " << b + 1 << " " << text;
    EXPECT_FALSE(LabelNear(texts, std::to_string(b + 1), TickX(axes, BarStartTick(b))));
  }
}

// Keys typed into the editor: K and N switch the current pane to a
// controller lane and back, the space bar plays and stops the song.
TEST(EditorScriptRun, TheEditorsKeysSwitchTheLaneAndPlayAndStop) {
  const ProgramHome home = FreshProgramHome("editor_script_keys");
  const std::string midi = WriteThreeTrackFile(home.path);
  const std::string script = "open " + midi + "\nwait passes 2\neditor open " + std::to_string(kTuneTrack) +
                             "\nwait passes 2\nkey k\nwait passes 2\ndump-editor " + home.path +
                             "/controller.txt\nkey n\nwait passes 2\ndump-editor " + home.path +
                             "/notes.txt\nkey space\nwait bar 2\nkey space\nwait stopped\nanswer dialog 3\nquit\n";
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "keys.ks", script)}, home.environment,
                            &err),
            0)
      << err;
  constexpr int kControllerLane = 3, kNoteLane = 0;
  for (const auto& [file, kind] : {std::pair{"/controller.txt", kControllerLane}, {"/notes.txt", kNoteLane}}) {
    SCOPED_TRACE(file);
    const EditorAxes axes = ReadAxes(home.path + file);
    ASSERT_EQ(axes.panes.size(), 1u);
    EXPECT_EQ(axes.panes[0].kind, kind);
  }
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


// The selection carried off the editor for real and let go outside the
// program, in the program run headless: the frame made smaller than the
// screen, a desktop folder given, bar 2 the range, an Alt-drag from a point
// of the pane inside the range to one outside the frame. The track's notes
// of bar 2 land there as "Keys.mid", read back by the format's rules: the
// file's tempo, each note from its place in the bar, the one reaching past
// the bar cut at its end; the notes before and after the bar left out.
TEST(EditorScriptRun, ASelectionDraggedOutOfTheProgramLandsOnTheDesktopAsAMidiFile) {
  const ProgramHome home = FreshProgramHome("editor_script_drag_out");
  struct Note {
    int32_t tick, length;
    uint8_t pitch, velocity;
  };
  const Note notes[] = {{100, 200, 60, 80}, {kBar + 96, 192, 62, 90}, {kBar + 1400, 300, 64, 70}, {2 * kBar + 10, 50, 65, 60}};
  std::vector<SmfBytes> chunks;
  SmfTrack conductor;
  conductor.Meta(0, 0x51, {0x07, 0xA1, 0x20}).Meta(0, 0x58, {4, 2, 24, 8});
  chunks.push_back(conductor.Chunk(uint32_t(8 * kBar)));
  SmfTrack keys;
  keys.Text(0, 0x03, "Keys");
  int32_t now = 0;
  for (const Note& n : notes) {
    keys.Event(uint32_t(n.tick - now), {0x90, n.pitch, n.velocity}).Event(uint32_t(n.length), {0x80, n.pitch, 0});
    now = n.tick + n.length;
  }
  chunks.push_back(keys.Chunk());
  const SmfBytes file = SmfFileOf(1, kPpq, chunks);
  const std::string midi = home.path + "/keys.mid";
  WriteFileBytes(midi, std::string(file.begin(), file.end()));
  const std::string desktop = MakeTestFolder("editor_script_drag_out_desktop");
  // Zoom 4: 16 clocks a pixel from the time origin; 48 clocks into bar 2.
  constexpr int kZoom = 4, kPressX = kTimeOrigin + (kBar + 48) / (1 << kZoom), kPressY = 200;
  const std::string script = "open " + midi + "\nwait passes 2\nmove frame 0 0 800 600\neditor open 1\n" +
                             "move \"Graphic Editor\" 0 0 700 400\neditor zoom " + std::to_string(kZoom) +
                             "\nselect bars 2 2\nwait passes 2\ndump-editor " + home.path + "/axes.txt\n" +
                             "desktop " + desktop + "\ndrag alt \"Graphic Editor\" " + std::to_string(kPressX) + " " +
                             std::to_string(kPressY) + " 1100 700\nwait passes 4\nanswer dialog 3\nquit\n";
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "drag.ks", script)}, home.environment,
                            &err),
            0)
      << err;
  // The press lay in the pane's lane, inside the range.
  const EditorAxes axes = ReadAxes(home.path + "/axes.txt");
  ASSERT_EQ(axes.panes.size(), 1u);
  EXPECT_EQ(axes.origin, kTimeOrigin);
  EXPECT_GT(kPressY, axes.panes[0].top);
  EXPECT_LT(kPressY, axes.panes[0].bottom);

  const ReadMidiFile read = ReadSmf(ReadFileBytes(desktop + "/Keys.mid"));
  EXPECT_EQ(read.format, 0);
  EXPECT_EQ(read.division, kPpq);
  EXPECT_EQ(read.endOfTrack, kBar);
  // 120 beats a minute: 500,000 microseconds a quarter; note-offs compared
  // by their status and pitch.
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> heard;
  for (auto m : read.messages) {
    if (m.second[0] == 0xFF && m.second[1] != 0x51) continue;
    if ((m.second[0] & 0xF0) == 0x80) m.second.resize(2);
    heard.push_back(m);
  }
  const std::vector<std::pair<int32_t, std::vector<uint8_t>>> expected = {
      {0, {0xFF, 0x51, 0x07, 0xA1, 0x20}},
      {96, {0x90, 62, 90}},
      {96 + 192, {0x80, 62}},
      {1400, {0x90, 64, 70}},
      {kBar, {0x80, 64}},
  };
  EXPECT_EQ(heard, expected);
}

}  // namespace
