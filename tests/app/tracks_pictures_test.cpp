// Pictures of the Tracks window with a song of four sections, the first of
// ten tracks (drums, bass, chords, a pad, a lead, controller sweeps, ...),
// at a size a musician works at (rows of 18 pixels, a bar of 96), stopped
// and playing (a play cursor in bar 3, the meters lit by the notes sounding
// there), in each factory scheme applied as the scheme menu applies it, and
// of the Sections window with each section's time, written as PNG files by
// the real program: headless, and shown through the SDL2 backend under a
// private Xvfb, the windows give the same bytes. KESTEL_PICTURES_DIR names a
// folder to keep them in (the README's pictures in screenshots/ are made so).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/frame_window.h"
#include "app/program_shell.h"
#include "app/service_pass.h"
#include "midi/clock/midi_clock.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/windows_hooks.h"
#include "platform/draw/picture.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "tests/app/drawn_texts.h"
#include "tests/midi/smf_file_builder.h"
#include "tests/audiofiles/audio_test_files.h"
#include "tests/support/forked_child.h"
#include "tests/support/jack_server.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_env.h"
#include "tests/support/xvfb_server.h"
#include "ui/colour_schemes.h"
#include "ui/layout_sizes.h"
#include "ui/window_records.h"
#include "windows/sections_window.h"
#include "windows/track_meters.h"
#include "windows/tracks_bars_area.h"
#include "windows/tracks_window.h"

namespace {

constexpr int16_t kSchemes[] = {kSchemeLowTech, kSchemeTweed, kSchemeGolden};
constexpr int kChildTimeoutMs = 120000;
constexpr int16_t kRowHeight = 18;
constexpr int32_t kTracksWidth = 1200, kTracksHeight = 262, kSectionsWidth = 560, kSectionsHeight = 150;
// The Sections window's "+" button, which makes a new section, and its
// first row.
constexpr int kNewSectionButtonX = 73, kNewSectionButtonY = 9;
constexpr int kFirstSectionRowX = 60, kFirstSectionRowY = 35;

// ---- The song: four Standard MIDI Files, opened one after the other, each
// into a section of its own.
constexpr int32_t kPpq = 384, kBar = 4 * kPpq;
// The bar and beat the playing pictures show (from 0).
constexpr int32_t kPlayingBar = 2, kPlayingBeat = 2;

struct TimedEvent {
  int32_t tick;
  SmfBytes bytes;
};

struct Part {
  const char* name;
  uint8_t channel, program, velocity;
  std::vector<TimedEvent> events;
  void Note(int32_t start, int32_t length, int pitch) {
    events.push_back({start, {uint8_t(0x90 | channel), uint8_t(pitch), velocity}});
    events.push_back({start + length, {uint8_t(0x80 | channel), uint8_t(pitch), 64}});
  }
  void Control(int32_t tick, int number, int value) {
    events.push_back({tick, {uint8_t(0xB0 | channel), uint8_t(number), uint8_t(std::clamp(value, 0, 127))}});
  }
  void Bend(int32_t tick, int value) {
    value = std::clamp(value, 0, 16383);
    events.push_back({tick, {uint8_t(0xE0 | channel), uint8_t(value & 0x7F), uint8_t(value >> 7)}});
  }
  // The velocity of the part's notes when one sounds at the tick, else 0
  // (each note is an on and its off, side by side).
  int32_t LevelAt(int32_t tick) const {
    for (size_t i = 0; i + 1 < events.size(); ++i)
      if ((events[i].bytes[0] & 0xF0) == 0x90 && events[i].tick <= tick && tick < events[i + 1].tick)
        return velocity;
    return 0;
  }
  SmfBytes Chunk() const {
    std::vector<TimedEvent> sorted = events;
    // Note-offs before note-ons at one tick.
    std::stable_sort(sorted.begin(), sorted.end(), [](const TimedEvent& a, const TimedEvent& b) {
      return a.tick != b.tick ? a.tick < b.tick : (a.bytes[0] & 0xF0) == 0x80 && (b.bytes[0] & 0xF0) != 0x80;
    });
    SmfTrack out;
    out.Text(0, 0x03, name);
    if ((channel & 0x0F) != 9) out.Event(0, {uint8_t(0xC0 | channel), program});
    int32_t now = 0;
    for (const TimedEvent& e : sorted) {
      const uint32_t delta = uint32_t(e.tick - now);
      out.Event(delta, {e.bytes[0], e.bytes[1], e.bytes[2]});
      now = e.tick;
    }
    return out.Chunk();
  }
};

struct SectionSong {
  const char* file;
  const char* name;
  int32_t bpm, bars;
  int32_t parts;  // how many of the band's parts play
};
constexpr SectionSong kSections[] = {
    {"verse.mid", "Verse", 120, 8, 10},
    {"chorus.mid", "Chorus", 124, 8, 8},
    {"bridge.mid", "Bridge", 110, 4, 5},
    {"outro.mid", "Outro", 96, 2, 3},
};

// The band of the first section: every kind of content the window shows,
// dense and sparse parts, long notes and controller curves.
std::vector<Part> Band(int32_t bars) {
  const int roots[8] = {45, 41, 36, 43, 45, 41, 38, 40};  // A F C G A F D E
  const int thirds[8] = {3, 4, 4, 4, 3, 4, 3, 4};
  std::vector<Part> band = {{"Drums", 9, 0, 110, {}},   {"Bass", 1, 33, 96, {}},   {"Piano", 2, 0, 80, {}},
                            {"Strings", 3, 48, 64, {}}, {"Lead", 4, 80, 104, {}},  {"Arp", 5, 81, 72, {}},
                            {"Guitar", 6, 27, 76, {}},  {"Brass", 7, 61, 100, {}}, {"Sweep", 8, 90, 60, {}},
                            {"Shaker", 10, 0, 56, {}}};
  for (int32_t bar = 0; bar < bars; ++bar) {
    const int32_t at = bar * kBar;
    const int root = roots[bar % 8], third = thirds[bar % 8];
    const int chord[3] = {root + 24, root + 24 + third, root + 31};
    Part& drums = band[0];
    for (int beat = 0; beat < 4; ++beat) drums.Note(at + beat * kPpq, 96, beat % 2 == 0 ? 36 : 38);
    for (int eighth = 0; eighth < 8; ++eighth) drums.Note(at + eighth * kPpq / 2, 48, 42);
    if (bar == bars - 1)
      for (int sixteenth = 8; sixteenth < 16; ++sixteenth) drums.Note(at + sixteenth * kPpq / 4, 48, 45 + sixteenth % 4);
    for (int eighth = 0; eighth < 8; ++eighth) band[1].Note(at + eighth * kPpq / 2, kPpq / 2 - 24, root + (eighth == 7 ? 7 : 0));
    for (int half = 0; half < 2; ++half)
      for (int pitch : chord) band[2].Note(at + half * 2 * kPpq, 2 * kPpq - 48, pitch);
    if (bar >= 2)
      for (int pitch : chord) band[3].Note(at, kBar - 24, pitch + 12);
    if (bar >= bars / 2) {
      const int melody[6] = {0, 2, 3, 5, 7, 3};
      for (int i = 0; i < 6; ++i) band[4].Note(at + i * kPpq * 2 / 3, kPpq / 2, root + 36 + melody[(i + bar) % 6]);
    }
    for (int sixteenth = 0; sixteenth < 16; ++sixteenth)
      band[5].Note(at + sixteenth * kPpq / 4, kPpq / 4 - 12, chord[sixteenth % 3] + 12 * (sixteenth / 8));
    for (int beat = 0; beat < 4; ++beat) band[6].Note(at + beat * kPpq + kPpq / 2, kPpq / 4, chord[beat % 3] + 12);
    if (bar % 4 == 3)
      for (int pitch : chord) band[7].Note(at + 3 * kPpq, kPpq - 48, pitch);
    if (bar >= bars / 2)
      for (int sixteenth = 0; sixteenth < 16; ++sixteenth) band[9].Note(at + sixteenth * kPpq / 4, 24, 70);
  }
  // One long note under a filter sweep, the modulation wheel and a bend.
  Part& sweep = band[8];
  sweep.Note(0, bars * kBar - 24, 57);
  for (int32_t tick = 0; tick < bars * kBar; tick += kPpq / 4) {
    const int32_t phase = tick % (2 * kBar);
    const int value = int(phase < kBar ? phase * 127 / kBar : (2 * kBar - phase) * 127 / kBar);
    sweep.Control(tick, 74, value);
    if (tick % kPpq == 0) sweep.Control(tick, 1, int(tick * 127 / (bars * kBar)));
  }
  for (int32_t tick = (bars - 1) * kBar; tick < bars * kBar; tick += kPpq / 8)
    sweep.Bend(tick, 8192 + int((tick - (bars - 1) * kBar) * 4096 / kBar));
  return band;
}

SmfBytes SectionFile(const SectionSong& song) {
  const int32_t microseconds = 60000000 / song.bpm;
  SmfTrack conductor;
  conductor.Text(0, 0x03, song.name)
      .Meta(0, 0x51, {uint8_t(microseconds >> 16), uint8_t(microseconds >> 8), uint8_t(microseconds)})
      .Meta(0, 0x58, {4, 2, 24, 8});
  // Markers where the parts come in.
  conductor.Text(0, 0x06, "Start");
  if (song.bars >= 4) conductor.Text(uint32_t(song.bars / 2 * kBar), 0x06, "Lead in");
  std::vector<SmfBytes> chunks = {conductor.Chunk()};
  const std::vector<Part> band = Band(song.bars);
  for (int32_t i = 0; i < song.parts && i < int32_t(band.size()); ++i) chunks.push_back(band[size_t(i)].Chunk());
  return SmfFileOf(1, kPpq, chunks);
}

std::vector<std::string> PictureNames() {
  std::vector<std::string> names;
  for (int16_t scheme : kSchemes)
    for (const char* state : {"-stopped", "-playing"}) names.push_back("/tracks-" + std::to_string(scheme) + state + ".png");
  names.push_back("/sections-window.png");
  return names;
}

std::string gFolder;
bool gTaken = false, gWritten = true;

// Only the paints: a timer's service pass in between would move what the
// windows show (meters, the pointer's readout) by the machine's speed.
void Paint() {
  MSG message;
  while (PeekMessage(&message, 0, 0, 0, PM_REMOVE | PM_QS_PAINT)) DispatchMessage(&message);
}

void Write(const WindowRecord* record, const std::string& name) {
  Paint();
  WinSurfaceChanged(record->window, nullptr);
  gWritten = WinWritePng(record->window, (gFolder + name).c_str()) && gWritten;
}

// The meters of the tracks that sound at the playing place, lit by their
// notes' velocities, as the level pass would light them.
void LightMeters() {
  const std::vector<Part> band = Band(kSections[0].bars);
  const int32_t tick = kPlayingBar * kBar + kPlayingBeat * kPpq;
  const int32_t savedIndex = GetCurrentTrackIndex(), savedNumber = gCurrentTrackNumber;
  for (int32_t n = 0; n < kSections[0].parts && n < gCurrentSection->trackCount; ++n) {
    SelectTrackNumber(n);
    const int32_t level = band[size_t(n)].LevelAt(tick);
    DrawTrackMeterLevels(level, level);
  }
  SetCurrentTrackIndex(savedIndex);
  gCurrentTrackNumber = savedNumber;
}

// Rides on the frame tick: once every section is in and both windows are
// shown, every picture is taken in one pass, then the program quits.
void TakePictures() {
  constexpr int32_t kSectionCount = int32_t(std::size(kSections));
  if (gTaken || gCurrentSection == nullptr || CountSections() < kSectionCount || gCurrentSectionIndex != 0 ||
      gTrackWindow == nullptr || gSectionsWindow == nullptr || !IsWindowVisible(gTrackWindow->window) ||
      !IsWindowVisible(gSectionsWindow->window))
    return;
  gTaken = true;
  // Eight bars across the window: 16 ticks a pixel, as the zoom popup
  // sets it, the summaries rebuilt for it.
  gTracksZoomShift = 4;
  gWindows.RebuildAllTrackSummaries();
  for (int16_t scheme : kSchemes) {
    gColorSchemeId = scheme;
    ApplyColorSchemeById(true, false);
    // A scheme places the windows and sizes the rows as its layout says;
    // the pictures keep one size.
    SetTrackRowHeight(kRowHeight);
    MoveWindow(gTrackWindow->window, 0, 0, kTracksWidth, kTracksHeight, true);
    MoveWindow(gSectionsWindow->window, 0, kTracksHeight, kSectionsWidth, kSectionsHeight, true);
    InvalidateRect(gTrackWindow->window, nullptr, false);
    const std::string stem = "/tracks-" + std::to_string(scheme);
    Write(gTrackWindow, stem + "-stopped.png");
    // The song as it plays, half way through bar 3: no clock runs, so the
    // place is the same on every backend.
    gPlaying = 1;
    gTickCount = BarBeatClockToTicks(kPlayingBar, kPlayingBeat, 0);
    TracksFollowPlayback();
    Paint();
    LightMeters();
    Write(gTrackWindow, stem + "-playing.png");
    gPlaying = 0;
    gTickCount = 0;
    EraseTrackPlayCursors();
    // Stopped, the meters have fallen back (an armed track's too).
    for (TrackMeter& meter : gTrackMeters) meter = TrackMeter{};
  }
  // Each section's length and the time left of the song, the first
  // section chosen alone.
  for (int32_t row = 0; row < int32_t(std::size(kSections)); ++row) SetSectionRowSelected(row, row == 0);
  gSectionPlayOptions.timeDisplay = kSectionTimesTotal;
  gSectionPlayOptions.flags |= kSectionShowTotalRemaining;
  InvalidateRect(gSectionsWindow->window, nullptr, false);
  Write(gSectionsWindow, "/sections-window.png");
  // The song made of the files is left unsaved: the program quits without
  // asking.
  gDocumentDirty = 0;
  PostMessage(gFrameWindow, WM_COMMAND, kCommandQuit, 0);
}

// The program in a process of its own, on the backend the environment
// gives it, writing the pictures into the folder.
[[noreturn]] void RunProgram(const std::string& folder, bool headless, int report) {
  gFolder = folder;
  setenv("KESTEL_HOME", (folder + "/home").c_str(), 1);
  const std::string script = folder + "/pictures.ks";
  // The first file makes the song; each further one opens into a section
  // of its own.
  std::ofstream steps(script);
  for (const SectionSong& song : kSections) {
    const SmfBytes bytes = SectionFile(song);
    WriteFileBytes(folder + "/" + song.file, std::string(bytes.begin(), bytes.end()));
    steps << "open " << folder << "/" << song.file << "\nwait passes 2\n";
  }
  steps << "menu Windows Sections\nwait passes 2\nwait ms 60000\nfail \"the pictures were not taken\"\n";
  steps.close();
  AddFrameTickTask(TakePictures);
  ProgramArguments arguments;
  arguments.headless = headless;
  arguments.script = script;
  const int status = AppWinMain(arguments);
  const char result = gTaken && gWritten && status == 0 ? 'y' : 'n';
  _exit(write(report, &result, 1) == 1 ? 0 : 1);
}

bool TakePicturesIn(const std::string& folder, bool headless) {
  std::filesystem::create_directories(folder + "/home");
  char result = 'n';
  return RunForkedChild(&result, 1, kChildTimeoutMs, [&](int out) { RunProgram(folder, headless, out); }) &&
         result == 'y';
}

TEST(TracksPictures, TheTracksAndSectionsWindowsLookTheSameHeadlessAndOnScreen) {
  const std::string headless = MakeTestFolder("tracks_headless");
  ASSERT_TRUE(TakePicturesIn(headless, true));
  const char* keep = std::getenv("KESTEL_PICTURES_DIR");
  for (const std::string& name : PictureNames()) {
    const std::string bytes = ReadFileBytes(headless + name);
    EXPECT_EQ(bytes.compare(0, 4, "\x89PNG"), 0) << name;
    if (keep != nullptr) WriteFileBytes(std::string(keep) + name, bytes);
  }
  // Stopped and playing differ in every scheme, and the schemes differ.
  const std::vector<std::string> names = PictureNames();
  for (size_t i = 0; i + 1 < names.size(); i += 2) {
    EXPECT_NE(ReadFileBytes(headless + names[i]), ReadFileBytes(headless + names[i + 1])) << names[i];
    if (i >= 2) EXPECT_NE(ReadFileBytes(headless + names[i]), ReadFileBytes(headless + names[i - 2])) << names[i];
  }

  if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  PrivateXServer server;
  ASSERT_TRUE(server.Start());
  setenv("DISPLAY", server.display().c_str(), 1);
  // The software renderer keeps what it presented; the pixels go to the X
  // server directly, never through an OpenGL driver.
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  const std::string shown = MakeTestFolder("tracks_sdl");
  ASSERT_TRUE(TakePicturesIn(shown, false));
  for (const std::string& name : names) {
    const std::string bytes = ReadFileBytes(shown + name);
    EXPECT_FALSE(bytes.empty()) << name;
    EXPECT_TRUE(bytes == ReadFileBytes(headless + name)) << name;
  }
}

// ---- The first start's layout with the song really playing, on a JACK
// server: the demo song's three MIDI tracks and a tone imported as an
// audio track.


// The last text drawn that equals `text`.
const DrawnText* Drawn(const std::vector<DrawnText>& texts, const std::string& text) {
  const DrawnText* found = nullptr;
  for (const DrawnText& t : texts)
    if (t.text == text) found = &t;
  return found;
}

struct Picture {
  TbImage* image = nullptr;
  explicit Picture(const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    if (TbImageFromPng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image) != noErr) image = nullptr;
  }
  ~Picture() {
    if (image != nullptr) TbImageDispose(image);
  }
  uint32_t At(int x, int y) const { return image->pixels[size_t(y) * size_t(image->width) + size_t(x)]; }
};

// A window's picture holds its frame and caption too: its client area,
// where the drawn texts are measured, starts this far in.
constexpr int kClientLeftInPicture = 4, kClientTopInPicture = 26;

// How many pixels of the client rectangle differ between the two pictures.
int DifferingPixels(const Picture& a, const Picture& b, int left, int top, int right, int bottom) {
  int count = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      count += a.At(x + kClientLeftInPicture, y + kClientTopInPicture) !=
                       b.At(x + kClientLeftInPicture, y + kClientTopInPicture)
                   ? 1
                   : 0;
  return count;
}

// A stereo 16-bit WAVE of a 440 Hz sine at a quarter of full scale, and
// at half of it from frame `louder` on.
std::string ToneWave(uint32_t frames, uint32_t rate, uint32_t louder) {
  std::string bytes = WaveBytes(frames, 2, rate, 16);
  auto* data = reinterpret_cast<uint8_t*>(bytes.data()) + 44;
  for (uint32_t f = 0; f < frames; ++f) {
    const double amplitude = f < louder ? 8192.0 : 16384.0;
    const auto sample = int16_t(amplitude * std::sin(2.0 * M_PI * 440.0 * f / rate));
    StoreField<int16_t>(data, 4 * f, sample);
    StoreField<int16_t>(data, 4 * f + 2, sample);
  }
  return bytes;
}

TEST(TracksPictures, AtTheFirstStartsLayoutAPlayingSongShowsItsCursorsMetersAndOutputs) {
  if (!PrivateJackServer::Installed()) GTEST_SKIP() << "jackd is not installed";
  PrivateJackServer server;
  ASSERT_TRUE(server.Start("kestel-pictures-"));
  const ProgramHome home = FreshProgramHome("tracks_default_layout");
  const std::string tone = home.path + "/tone.wav", at = home.path + "/";
  // The tone grows louder 6 s in, where bar 3 (counted from 0) begins at
  // 120 beats a minute: the first section is chosen again in bar 1, and a
  // loaded machine may take a while over the click and its picture.
  WriteFileBytes(tone, ToneWave(10 * 48000, 48000, 6 * 48000));
  const std::string script =
      "answer chooser " + DemoSongPath() + "\nmenu Open \"Open...\"\nwait document demo.bysq\nanswer chooser " +
      tone + "\nmenu File \"Import Audio...\"\nwait passes 4\npicture Tracks " + at +
      "stopped.png\nplay\nwait bar 3\nwait passes 3\npicture Tracks " + at + "playing.png\npicture desktop " + at +
      "desktop.png\ndump-text Tracks " + at + "tracks.txt\nstop\nwait stopped\nrows height 30\nwait passes 2\n" +
      "picture Tracks " + at + "rows30.png\nclick demo.bysq " + std::to_string(kNewSectionButtonX) + " " +
      std::to_string(kNewSectionButtonY) + "\nwait passes 2\ndump-text demo.bysq " + at +
      "sections.txt\n" +
      // Played again from the start, the first section chosen again in the
      // Sections window in bar 1, before the tone grows louder.
      "dump-text Tracks " + at + "rows30.txt\nselect bars 1 5\nplay\nwait bar 1\nclick demo.bysq " + std::to_string(kFirstSectionRowX) + " " +
      std::to_string(kFirstSectionRowY) + "\nwait passes 3\npicture Tracks " + at + "chosen.png\nwait bar 4\n" +
      "wait passes 3\npicture Tracks " + at + "louder.png\nstop\nwait stopped\nanswer dialog 3\nquit\n";
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "play.ks", script)}, home.environment,
                            &err),
            0)
      << err;
  const std::vector<DrawnText> texts = DrawnTexts(at + "tracks.txt");
  const DrawnText* audio = Drawn(texts, "tone");
  const DrawnText* levels = Drawn(texts, "Levels");
  ASSERT_TRUE(audio != nullptr && levels != nullptr);
  // The ruler's first bar number, on the line of the column titles.
  const DrawnText* firstBar = nullptr;
  for (const DrawnText& t : texts)
    if (t.text == "1" && t.top == levels->top) firstBar = &t;
  ASSERT_NE(firstBar, nullptr);
  // The audio track plays through the device's first pair, named by it.
  bool named = false;
  for (const DrawnText& t : texts)
    named |= t.top < audio->bottom && t.bottom > audio->top && t.text.rfind("system 0+1-", 0) == 0;
  EXPECT_TRUE(named) << "the audio track's output is not named by its device";

  const Picture stopped(at + "stopped.png"), playing(at + "playing.png");
  ASSERT_TRUE(stopped.image != nullptr && playing.image != nullptr);
  const int right = playing.image->width - kClientLeftInPicture - 20;
  // Every track's row shows its play cursor in the bars area, and the
  // audio track's meter is lit by its sound.
  for (const char* name : {"Piano", "Bass", "Flute", "tone"}) {
    const DrawnText* row = Drawn(texts, name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_GT(DifferingPixels(stopped, playing, firstBar->left, row->top, right, row->bottom), 0) << name;
  }
  EXPECT_GT(DifferingPixels(stopped, playing, levels->left, audio->top, firstBar->left - 4, audio->bottom), 0);
  // Every track's meter is lit in its own row, whichever row is chosen.
  for (const char* name : {"Piano", "Bass", "Flute"}) {
    const DrawnText* row = Drawn(texts, name);
    EXPECT_GT(DifferingPixels(stopped, playing, levels->left, row->top, firstBar->left - 4, row->bottom), 0) << name;
  }
  // With the section chosen again in the Sections window (rows of 30 by
  // then), the audio track's meter still follows its sound: it rises with
  // the louder tone.
  const std::vector<DrawnText> texts30 = DrawnTexts(at + "rows30.txt");
  const DrawnText* audio30 = Drawn(texts30, "tone");
  ASSERT_NE(audio30, nullptr);
  const Picture chosen(at + "chosen.png"), louder(at + "louder.png");
  ASSERT_TRUE(chosen.image != nullptr && louder.image != nullptr);
  EXPECT_GT(DifferingPixels(chosen, louder, levels->left, audio30->top, firstBar->left - 4, audio30->bottom), 0);
  // The new section, in the second row, shows the default name.
  const std::vector<DrawnText> sections = DrawnTexts(at + "sections.txt");
  const DrawnText* second = Drawn(sections, "2)");
  ASSERT_NE(second, nullptr);
  bool untitled = false;
  for (const DrawnText& t : sections) untitled |= t.top == second->top && t.text == "Untitled";
  EXPECT_TRUE(untitled);

  if (const char* keep = std::getenv("KESTEL_PICTURES_DIR")) {
    WriteFileBytes(std::string(keep) + "/tracks-first-start-playing.png", ReadFileBytes(at + "playing.png"));
    WriteFileBytes(std::string(keep) + "/desktop-first-start-playing.png", ReadFileBytes(at + "desktop.png"));
    WriteFileBytes(std::string(keep) + "/tracks-rows-30.png", ReadFileBytes(at + "rows30.png"));
  }
}

}  // namespace
