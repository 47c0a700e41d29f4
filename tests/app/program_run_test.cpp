// The built program run as a user runs it, each run in a settings home of
// its own: what a quit leaves for the next start, a document handed to the
// instance that runs already (and not to a socket that only looks like
// one), the end of a session with a changed document, and a script that
// plays, stops and saves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <sstream>

#include "app/instance_handover.h"
#include "docs/recent_files.h"
#include "jukebox/jukebox_list.h"
#include "jukebox/jukebox_presets.h"
#include "platform/draw/picture.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/threads.h"
#include "tests/app/loopback_sent.h"
#include "tests/audiofiles/audio_test_files.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_env.h"
#include "tests/support/wait_until.h"
#include "tests/support/xvfb_server.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kTicksPerBar = 4 * 384;

using Home = ProgramHome;

Home FreshHome(const std::string& name) { return FreshProgramHome(name); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The frame's windows as a script lists them, without the Transport and
// the Mixer, which can also float and keep their places in that form.
std::vector<std::string> DocumentWindows(const std::string& path) {
  std::vector<std::string> shown;
  std::set<std::string> hidden;
  for (const std::string& line : Lines(ReadFileBytes(path))) {
    if (line.rfind("\"Transport\"", 0) == 0 || line.rfind("\"Mixer\"", 0) == 0) continue;
    if (line.find("\" hidden ") != std::string::npos) {
      hidden.insert(line.substr(0, line.find("\" hidden ") + 1));
    } else {
      shown.push_back(line);
    }
  }
  // Hidden windows have no stacking that matters: only which they are.
  shown.insert(shown.end(), hidden.begin(), hidden.end());
  return shown;
}

bool HasPreferenceRecord(const Home& home, int16_t id) {
  const std::string path = home.path + "/DevuvaRuzirudeda/Kestel Sequencer 7w Preferences";
  const FileSpec spec = SpecOfPath(path);
  const ResFileRef file = TbResourceFileOpen(&spec, kResPermRead);
  if (file < 0) return false;
  const ResFileRef previous = TbResourceFileCurrent();
  TbResourceFileUse(file);
  const Handle record = TbResourceGetInCurrent(FourCC("BMID"), id);
  TbResourceFileUse(previous);
  TbResourceFileClose(file);
  return record != 0;
}

// The Tracks window is titled "Sect " + slot + 1 + ":" + the section's name;
// the demo song's first section is named after the MIDI file it came from.
const std::string kDemoTracksTitle = "\"Sect 1:demo.mid\"";

TEST(ProgramRun, QuitKeepsTheLayoutAndTheRecentListsForTheNextStart) {
  const Home home = FreshHome("layout");
  const std::string first = home.path + "/first.txt", second = home.path + "/second.txt";
  const std::string quitting = WriteScript(home.path, "first.ks",
                                           "open " + DemoSongPath() + "\nwait passes 2\n"
                                           "move Tracks 20 40 500 300\nclose demo.bysq\nwait passes 2\n"
                                           "dump-windows " + first + "\nquit\n");
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", quitting}, home.environment, &err), 0) << err;
  EXPECT_TRUE(HasPreferenceRecord(home, 193)) << "the window layout";
  EXPECT_TRUE(HasPreferenceRecord(home, int16_t(GetRecentList(kRecentDocuments)->baseId))) << "the recent songs";

  // The same document again, so that the sections window has the same title.
  const std::string looking = WriteScript(home.path, "second.ks",
                                          "open " + DemoSongPath() + "\nwait passes 2\ndump-windows " + second + "\nquit\n");
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", looking}, home.environment, &err), 0) << err;
  const std::vector<std::string> before = DocumentWindows(first), after = DocumentWindows(second);
  ASSERT_FALSE(before.empty());
  EXPECT_NE(std::find(before.begin(), before.end(), kDemoTracksTitle + " shown 20 40 520 340"), before.end());
  EXPECT_NE(std::find(before.begin(), before.end(), "\"demo.bysq\""), before.end()) << "the sections, closed";
  EXPECT_EQ(after, before) << "places, stacking and visibility";
}

// The jukebox's list is kept between runs: a preset opened as a document
// fills it, quit writes it as the jukebox preferences, and the next start
// reads them back (so its quit writes the same list again).
TEST(ProgramRun, TheJukeboxListComesBackAtTheNextStart) {
  const Home home = FreshHome("jukebox");
  std::vector<std::string> songs;
  ClearJukeboxList();
  for (const char* name : {"one.wav", "two.wav"}) {
    songs.push_back(home.path + "/" + name);
    WriteFileBytes(songs.back(), WaveBytes(8000, 1, 8000, 16));
    const FileSpec song = SpecOfPath(songs.back());
    JukeboxWalk walk{0, 0, -1};
    ASSERT_EQ(AddJukeboxEntry(&song, FourCC("WAVE"), 0, true, &walk, 0, -1, nullptr), noErr) << name;
  }
  const std::string preset = home.path + "/songs.kjp";
  const FileSpec presetSpec = SpecOfPath(preset);
  ASSERT_EQ(WriteJukeboxPresetFile(&presetSpec, std::string()), noErr);
  ClearJukeboxList();
  // What the preferences file written at quit lists.
  const auto listed = [&] {
    std::vector<std::string> paths;
    for (const auto& item : std::filesystem::recursive_directory_iterator(home.path)) {
      if (item.path().filename() != kJukeboxPreferencesName) continue;
      const FileSpec spec = SpecOfPath(item.path().string());
      std::string message;
      EXPECT_EQ(LoadJukeboxPreset(&spec, &message), noErr) << message;
      for (int32_t position = 0; position < gJukeboxVisibleCount; ++position)
        paths.push_back(SpecPath(&gJukeboxEntries[size_t(JukeboxOrderToEntry(position))].file));
      ClearJukeboxList();
    }
    return paths;
  };
  std::string err;
  const std::string opening = WriteScript(home.path, "first.ks", "open " + preset + "\nwait passes 2\nquit\n");
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", opening}, home.environment, &err), 0) << err;
  EXPECT_EQ(listed(), songs);
  std::remove(preset.c_str());
  const std::string quitting = WriteScript(home.path, "second.ks", "wait passes 2\nquit\n");
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", quitting}, home.environment, &err), 0) << err;
  EXPECT_EQ(listed(), songs) << "read at the start, written again at quit";
}

// The Transport and the Mixer come back where they were, in the same form
// (docked in the frame or floating on the screen), shown or hidden as they
// were, and the Transport at the same size, full or compact.
// A place line without its last number (the bottom), and its height.
std::string WithoutBottom(const std::string& line) { return line.substr(0, line.find_last_of(' ')); }
long PlaceHeight(const std::string& line) {
  std::istringstream numbers(line.substr(line.find_last_of('"') + 1));
  std::string form, state;
  long left = 0, top = 0, right = 0, bottom = 0;
  numbers >> form >> state >> left >> top >> right >> bottom;
  return bottom - top;
}

TEST(ProgramRun, QuitKeepsTheTransportAndTheMixerInPlace) {
  std::set<long> dockedHeights;
  struct Case {
    const char* name;
    const char* steps;  // after the Transport is shown
    const char* transport;
    const char* mixer;
  };
  const Case cases[] = {
      {"untouched", "", "docked shown", "docked shown"},
      {"docked", "move Transport 30 50 500 80\nmove Mixer 60 200 600 320\n", "docked shown", "docked shown"},
      {"floating",
       "menu Switches \"Float Transport Window\"\nmenu Switches \"Float Mixer Window\"\nwait passes 2\n"
       "move Transport 130 150 260 80\nmove Mixer 160 300 600 320\n",
       "floating shown", "floating shown"},
      {"closed",
       "menu Switches \"Float Mixer Window\"\nwait passes 2\nmove Mixer 160 300 600 320\nclose Mixer\n"
       "close Transport\n",
       "docked hidden", "floating hidden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Home home = FreshHome(std::string("tool-places-") + c.name);
    const std::string before = home.path + "/before.txt", after = home.path + "/after.txt";
    const auto places = [](const std::string& file) {
      return "dump-place Transport " + file + "\ndump-place Mixer " + file + "\n";
    };
    const std::string moving = WriteScript(
        home.path, "move.ks",
        "wait passes 2\nmenu Windows Transports\nwait passes 2\n" + std::string(c.steps) + "wait passes 2\n" +
            places(before) + "quit\n");
    std::string err;
    ASSERT_EQ(RunProgramToEnd({"--headless", "--script", moving}, home.environment, &err), 0) << err;
    const std::string looking = WriteScript(home.path, "look.ks", "wait passes 2\n" + places(after) + "quit\n");
    ASSERT_EQ(RunProgramToEnd({"--headless", "--script", looking}, home.environment, &err), 0) << err;

    const std::vector<std::string> moved = Lines(ReadFileBytes(before));
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_NE(moved[0].find("\"Transport\" " + std::string(c.transport)), std::string::npos) << moved[0];
    EXPECT_NE(moved[1].find("\"Mixer\" " + std::string(c.mixer)), std::string::npos) << moved[1];
    // The Mixer's height is fixed: the program gives it back at the start
    // whatever a move made it; its form, state, place and width are kept.
    const std::vector<std::string> kept = Lines(ReadFileBytes(after));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], moved[0]);
    EXPECT_EQ(WithoutBottom(kept[1]), WithoutBottom(moved[1]));
    if (std::string(c.mixer).rfind("docked", 0) == 0) dockedHeights.insert(PlaceHeight(kept[1]));
  }
  EXPECT_EQ(dockedHeights.size(), 1u) << "the docked Mixer came back at different heights";
}

// The sections window's title names the open document: the default name
// for a new one, the file's name once one is opened, saved under a name
// or read again; the frame keeps the program's name throughout. A step
// that finds no window of the title fails the script.
TEST(ProgramRun, TheSectionsWindowNamesTheOpenDocument) {
  const Home home = FreshHome("titles");
  const std::string copy = home.path + "/copy.bysq", seen = home.path + "/seen.txt";
  const auto titled = [&seen](const std::string& title) { return "dump-place \"" + title + "\" " + seen + "\n"; };
  const std::string script =
      WriteScript(home.path, "titles.ks",
                  "wait passes 2\n" + titled("KestelDemoDoc.bysq") + "open " + DemoSongPath() +
                      "\nwait document demo.bysq\n" + titled("demo.bysq") + "answer chooser " + copy +
                      "\nmenu File \"Save As...\"\nwait document copy.bysq\n" + titled("copy.bysq") +
                      "answer dialog 2\nmenu File Revert\nwait passes 2\n" + titled("copy.bysq") +
                      "menu File New\nwait passes 2\n" + titled("KestelDemoDoc.bysq") + titled("Kestel Sequencer") +
                      "quit\n");
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", script}, home.environment, &err), 0) << err;
  const std::vector<std::string> lines = Lines(ReadFileBytes(seen));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[5].rfind("\"Kestel Sequencer\"", 0), 0u) << "the frame";

  // A document handed over by a second start names the window as well.
  const std::string waiting =
      WriteScript(home.path, "wait.ks", "wait document demo.bysq\n" + titled("demo.bysq") + "quit\n");
  ProgramRun first = StartProgram({"--headless", "--script", waiting}, home.environment);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(home.path + "/kestel.sock"); }, std::chrono::seconds(30)));
  EXPECT_EQ(RunProgramToEnd({"--headless", DemoSongPath()}, home.environment, &err), 0) << err;
  EXPECT_EQ(WaitForProgram(&first), 0) << ReadFileBytes(first.err);
  EXPECT_EQ(Lines(ReadFileBytes(seen)).size(), 7u);
}

// A question at start-up, before any script runs, is given its default
// answer when there is no display: the run goes on instead of waiting for
// an answer nobody can give. Here another instance holds the preferences,
// so this one may only read them, and there are none yet.
TEST(ProgramRun, AHeadlessStartAnswersItsOwnQuestions) {
  const Home home = FreshHome("unanswerable");
  const std::string settings = home.path + "/DevuvaRuzirudeda";
  fs::create_directories(settings);
  NamedMutex* claim = NamedMutexCreateIn(settings.c_str(), "Global\\Kestel SequencerPRFMTX");
  ASSERT_NE(claim, nullptr);
  ASSERT_EQ(NamedMutexWait(claim, 0), WaitResult::Signaled);
  const std::string quitting = WriteScript(home.path, "quit.ks", "wait passes 2\nquit\n");
  std::string err;
  EXPECT_EQ(RunProgramToEnd({"--headless", "--script", quitting}, home.environment, &err), 0) << err;
  NamedMutexClose(claim);
}

// Instances that keep their settings in different homes never wait on each
// other: each owns and writes its own preferences.
TEST(ProgramRun, InstancesWithTheirOwnHomesEachKeepTheirPreferences) {
  const Home running = FreshHome("own-home-running");
  Home other = FreshHome("own-home-other");
  other.environment[1] = running.environment[1];  // one temporary folder for both
  const std::string waiting = WriteScript(running.path, "wait.ks", "wait document demo.bysq\nquit\n");
  ProgramRun first = StartProgram({"--headless", "--script", waiting}, running.environment);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(running.path + "/kestel.sock"); }, std::chrono::seconds(30)));

  std::string err;
  const std::string quitting = WriteScript(other.path, "quit.ks", "wait passes 2\nquit\n");
  EXPECT_EQ(RunProgramToEnd({"--headless", "--script", quitting}, other.environment, &err), 0) << err;
  EXPECT_TRUE(HasPreferenceRecord(other, 193)) << "the second home's own window layout";

  EXPECT_EQ(RunProgramToEnd({"--headless", DemoSongPath()}, running.environment, &err), 0) << err;
  EXPECT_EQ(WaitForProgram(&first), 0) << ReadFileBytes(first.err);
  EXPECT_TRUE(HasPreferenceRecord(running, 193));
}

// A second start with a document hands it to the running instance, which
// opens it; a socket nobody answers on, or answers wrongly on, leaves the
// second start to run by itself.
TEST(ProgramRun, SecondStartHandsTheDocumentToTheRunningInstance) {
  const Home home = FreshHome("handover");
  const std::string waiting = WriteScript(home.path, "first.ks", "wait document demo.bysq\nquit\n");
  ProgramRun first = StartProgram({"--headless", "--script", waiting}, home.environment);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(home.path + "/kestel.sock"); }, std::chrono::seconds(30)));

  std::string err;
  EXPECT_EQ(RunProgramToEnd({"--headless", DemoSongPath()}, home.environment, &err), 0) << err;
  EXPECT_EQ(WaitForProgram(&first), 0) << ReadFileBytes(first.err);
  EXPECT_FALSE(fs::exists(home.path + "/kestel.sock")) << "the instance takes its socket away";
}

// A listener on the socket that answers with anything but the tag: a
// process of its own, which takes one connection, reads what comes and
// answers "no".
class GarbageListener {
 public:
  explicit GarbageListener(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    bound_ = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd, 4) == 0;
    if (bound_) child_ = fork();
    if (child_ == 0) {
      const int client = accept(fd, nullptr, nullptr);
      char buffer[512];
      if (client >= 0 && read(client, buffer, sizeof buffer) > 0 && write(client, "no", 2) == 2) _exit(0);
      _exit(1);
    }
    close(fd);
  }
  ~GarbageListener() {
    if (child_ > 0 && !Answered()) kill(child_, SIGKILL);
    if (child_ > 0) waitpid(child_, nullptr, 0);
  }
  bool bound() const { return bound_ && child_ > 0; }
  // True once the listener has answered a connection.
  bool Answered() {
    if (child_ <= 0) return false;
    if (!ended_) {
      int status = 0;
      if (waitpid(child_, &status, WNOHANG) == child_) {
        ended_ = true;
        answered_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        child_ = -1;
      }
    }
    return answered_;
  }

 private:
  pid_t child_ = -1;
  bool bound_ = false, ended_ = false, answered_ = false;
};

TEST(ProgramRun, ForeignSocketsLeaveTheSecondStartToRunByItself) {
  struct Case {
    const char* name;
    bool listens;  // false: a socket file left behind, nobody listening
  };
  for (const Case c : {Case{"stale", false}, Case{"garbage", true}}) {
    SCOPED_TRACE(c.name);
    const Home home = FreshHome(std::string("foreign-") + c.name);
    const std::string socketPath = home.path + "/kestel.sock";
    std::unique_ptr<GarbageListener> listener;
    if (c.listens) {
      listener = std::make_unique<GarbageListener>(socketPath);
      ASSERT_TRUE(listener->bound());
    } else {
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
      ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      close(fd);
    }
    const std::string proof = home.path + "/ran.txt";
    const std::string script =
        WriteScript(home.path, "own.ks", "wait document demo.bysq\ndump-windows " + proof + "\nquit\n");
    std::string err;
    EXPECT_EQ(RunProgramToEnd({"--headless", "--script", script, DemoSongPath()}, home.environment, &err), 0)
        << err;
    EXPECT_TRUE(fs::exists(proof)) << "the second start ran with the document itself";
    if (listener) EXPECT_TRUE(WaitUntil([&] { return listener->Answered(); }));
  }
}

// The end of a session saves a changed document as "shutdown.ksd" in the
// temporary folder; the next start offers it, and either answer deletes it.
TEST(ProgramRun, SessionEndKeepsAChangedDocumentUntilTheNextStart) {
  const Home home = FreshHome("session-end");
  const std::string autoSave = home.path + "/tmp/shutdown.ksd";
  const std::string ready = home.path + "/ready.txt";
  // An imported MIDI file is a changed document.
  const std::string working = WriteScript(home.path, "work.ks",
                                          "open " + DemoMidiPath() + "\ndump-windows " + ready + "\nwait ms 60000\n");
  ProgramRun run = StartProgram({"--headless", "--script", working}, home.environment);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(ready); }, std::chrono::seconds(30))) << ReadFileBytes(run.err);
  kill(run.pid, SIGTERM);
  WaitForProgram(&run);
  ASSERT_TRUE(fs::exists(autoSave)) << ReadFileBytes(run.err);
  const std::string saved = ReadFileBytes(autoSave);

  struct Answer {
    const char* name;
    int button;
    const char* check;  // what the next start shows of the answer
  };
  for (const Answer a : {Answer{"yes", 6, "wait document shutdown.ksd\n"}, Answer{"no", 7, "wait passes 2\n"}}) {
    SCOPED_TRACE(a.name);
    WriteFileBytes(autoSave, saved);
    const std::string answering =
        WriteScript(home.path, std::string(a.name) + ".ks",
                    "answer dialog " + std::to_string(a.button) + "\n" + a.check + "answer dialog 3\nquit\n");
    std::string err;
    EXPECT_EQ(RunProgramToEnd({"--headless", "--script", answering}, home.environment, &err), 0) << err;
    EXPECT_FALSE(fs::exists(autoSave));
  }
}

// The note-ons of the first two bars of a song as loopback 1 received them:
// status and pitch.
std::multiset<std::pair<int, int>> FirstTwoBars(const std::string& sentPath) {
  std::multiset<std::pair<int, int>> played;
  for (const Sent& s : ReadSent(sentPath)) {
    if (s.bytes.size() == 3 && (s.bytes[0] & 0xF0) == 0x90 && s.bytes[2] > 0 && s.tick <= 2 * kTicksPerBar)
      played.insert({s.bytes[0], s.bytes[1]});
  }
  return played;
}

// Opens the song through the File menu, plays it for two bars under a
// script, then saves it through Save As as `saveAs` when given; what
// loopback 1 received goes to `sentPath`.
void PlayTwoBars(const Home& home, const std::string& song, const std::string& sentPath, const std::string& saveAs) {
  const std::string opening = "answer chooser " + song + "\nmenu Open \"Open...\"\nwait document " +
                              fs::path(song).filename().string() + "\n";
  const std::string saving = saveAs.empty() ? "" : "answer chooser " + saveAs + "\nmenu File \"Save As...\"\n" +
                                                       "wait document " + fs::path(saveAs).filename().string() + "\n";
  const std::string script =
      WriteScript(home.path, "play.ks",
                  opening + "play\nwait bar 3\nstop\nwait stopped\ndump-sent 1 " + sentPath + "\n" + saving + "quit\n");
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", script}, home.environment, &err), 0) << err;
}

// The demo song's first two bars: the chords C and A minor on channel 1 on
// every beat, the bass on channel 2 on every half bar, the melody on
// channel 3 on every beat.
std::multiset<std::pair<int, int>> DemoFirstTwoBars() {
  std::multiset<std::pair<int, int>> expected;
  for (int pitch : {60, 64, 67, 57, 60, 64})
    for (int beat = 0; beat < 4; ++beat) expected.insert({0x90, pitch});
  for (int pitch : {36, 48, 33, 45}) expected.insert({0x91, pitch});
  for (int pitch : {72, 71, 72, 74, 76, 74, 72, 69}) expected.insert({0x92, pitch});
  return expected;
}

TEST(ProgramRun, ScriptPlaysTwoBarsStopsAndSavesUnderANewName) {
  const Home home = FreshHome("script-play");
  const std::string sent = home.path + "/sent.txt", copy = home.path + "/copy.bysq";
  ASSERT_NO_FATAL_FAILURE(PlayTwoBars(home, DemoSongPath(), sent, copy));
  const std::multiset<std::pair<int, int>> expected = DemoFirstTwoBars();
  EXPECT_TRUE(FirstTwoBars(sent) == expected);

  // The copy reads back as the same song: it plays the same notes.
  const std::string copySent = home.path + "/copy-sent.txt";
  ASSERT_NO_FATAL_FAILURE(PlayTwoBars(home, copy, copySent, ""));
  EXPECT_TRUE(FirstTwoBars(copySent) == expected);
}

// Without an audio device (no server to reach, a first start that found
// none) the song still plays: its MIDI reaches its ports as it does with a
// device, its audio track is silent, and one message says where a device
// is chosen.
TEST(ProgramRun, WithoutAnAudioDeviceTheMidiPlaysAndOneMessageSaysWhere) {
  Home home = FreshHome("no-device");
  home.environment.push_back("JACK_DEFAULT_SERVER=kestel-no-server-" + std::to_string(getpid()));
  const std::string wave = home.path + "/tone.wav", sent = home.path + "/sent.txt";
  WriteFileBytes(wave, WaveBytes(44100, 2, 44100, 16));
  const std::string script = WriteScript(
      home.path, "play.ks",
      "answer chooser " + DemoSongPath() + "\nmenu Open \"Open...\"\nwait document demo.bysq\nanswer chooser " + wave +
          "\nmenu File \"Import Audio...\"\nwait passes 2\nplay\nwait bar 3\nstop\nwait stopped\ndump-sent 1 " +
          sent + "\nanswer dialog 3\nquit\n");
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", script}, home.environment, &err), 0) << err;
  EXPECT_TRUE(FirstTwoBars(sent) == DemoFirstTwoBars());
  EXPECT_EQ(err,
            "kestel: Hardware input or output is not present or is not available. Choose a device in Setup "
            "\u25B8 Digital Audio.\n");
}

// A first start, with a fresh settings folder, shows the Transport docked
// in front of the other windows; the next start shows it as the first
// left it.
TEST(ProgramRun, TheFirstStartShowsTheTransportInFront) {
  const Home home = FreshHome("first-start");
  const std::string windows = home.path + "/windows.txt", place = home.path + "/place.txt";
  const std::string script = WriteScript(home.path, "look.ks",
                                         "wait passes 2\ndump-windows " + windows + "\ndump-place Transport " + place +
                                             "\nquit\n");
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", script}, home.environment, &err), 0) << err;
  const std::vector<std::string> front = Lines(ReadFileBytes(windows));
  ASSERT_FALSE(front.empty());
  EXPECT_EQ(front[0].rfind("\"Transport\" shown ", 0), 0u) << front[0];
  // In front, it covers none of the windows: they start below it.
  const auto rectOf = [](const std::string& line) {
    std::istringstream words(line.substr(line.rfind("shown ") + 6));
    std::array<int, 4> r{};
    words >> r[0] >> r[1] >> r[2] >> r[3];
    return r;
  };
  const std::array<int, 4> transport = rectOf(front[0]);
  for (size_t i = 1; i < front.size(); ++i) {
    if (front[i].find("\" shown ") == std::string::npos) continue;
    const std::array<int, 4> r = rectOf(front[i]);
    EXPECT_TRUE(r[0] >= transport[2] || r[2] <= transport[0] || r[1] >= transport[3] || r[3] <= transport[1])
        << front[i] << " lies under " << front[0];
  }
  EXPECT_EQ(ReadFileBytes(place).rfind("\"Transport\" docked shown ", 0), 0u) << ReadFileBytes(place);

  const std::string closing = WriteScript(home.path, "close.ks", "wait passes 2\nclose Transport\nquit\n");
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", closing}, home.environment, &err), 0) << err;
  fs::remove(place);
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", script}, home.environment, &err), 0) << err;
  EXPECT_EQ(ReadFileBytes(place).rfind("\"Transport\" docked hidden ", 0), 0u) << ReadFileBytes(place);
}

// Choosing another colour scheme redraws every window at once: the
// Transport then looks as it does when the program starts in that scheme.
// The scheme is no part of the song, so the quit asks nothing.
TEST(ProgramRun, AnotherColourSchemeRedrawsEveryWindowAndLeavesTheSongUnchanged) {
  const Home home = FreshHome("scheme");
  const std::string changed = home.path + "/changed.png", started = home.path + "/started.png";
  const std::string changing = WriteScript(home.path, "change.ks",
                                           "open " + DemoSongPath() + "\nwait passes 3\n"
                                           "menu \"Color Schemes\" Tweed\nwait passes 1\npicture Transport " +
                                               changed + "\nquit\n");
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", changing}, home.environment, &err), 0) << err;
  const std::string starting = WriteScript(home.path, "start.ks",
                                           "open " + DemoSongPath() + "\nwait passes 3\npicture Transport " +
                                               started + "\nquit\n");
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", starting}, home.environment, &err), 0) << err;
  const std::string afterChange = ReadFileBytes(changed), afterStart = ReadFileBytes(started);
  ASSERT_EQ(afterChange.substr(0, 4), "\x89PNG");
  EXPECT_TRUE(afterChange == afterStart) << "the Transport after the change differs from a start in the scheme";
}

// A window with nothing to show draws its background, active or not: the
// middle of the Markers window has the same colour before and after a click
// makes it the active window, and not the colour of its caption.
TEST(ProgramRun, AnActiveWindowWithNothingToShowDrawsItsBackground) {
  const Home home = FreshHome("empty-window");
  const std::string before = home.path + "/before.png", after = home.path + "/after.png";
  const std::string script = WriteScript(home.path, "click.ks",
                                         "open " + DemoSongPath() + "\nwait passes 2\npicture Markers " + before +
                                             "\nclick Markers 50 50\nwait passes 2\npicture Markers " + after +
                                             "\nquit\n");
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", script}, home.environment, &err), 0) << err;
  const auto pixels = [](const std::string& path, uint32_t* middle, uint32_t* caption) {
    const std::string bytes = ReadFileBytes(path);
    TbImage* image = nullptr;
    ASSERT_EQ(TbImageFromPng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image), noErr) << path;
    *middle = image->pixels[size_t(image->height / 2) * size_t(image->width) + size_t(image->width / 2)];
    *caption = image->pixels[size_t(5) * size_t(image->width) + 5];
    TbImageDispose(image);
  };
  uint32_t middleBefore = 0, captionBefore = 0, middleAfter = 0, captionAfter = 0;
  ASSERT_NO_FATAL_FAILURE(pixels(before, &middleBefore, &captionBefore));
  ASSERT_NO_FATAL_FAILURE(pixels(after, &middleAfter, &captionAfter));
  EXPECT_NE(captionAfter, captionBefore) << "the click made the window active";
  EXPECT_EQ(middleAfter, middleBefore) << std::hex << middleAfter << " " << middleBefore;
  EXPECT_NE(middleAfter, captionAfter);
}

// The docked Transport stays in front where it is docked whichever pane is
// clicked; the pane clicked comes right behind it.
// The Sections window (titled by the document) is clicked on its header's
// title, where a click changes nothing of the song: a click on an empty row
// would make a new section there.
TEST(ProgramRun, TheDockedTransportStaysInFrontOfAClickedPane) {
  const Home home = FreshHome("transport-in-front");
  const std::string before = home.path + "/before.txt", after = home.path + "/after.txt";
  std::string steps = "open " + DemoSongPath() + "\nwait passes 2\ndump-place Transport " + before + "\n";
  const char* panes[] = {"Tracks 20 100", "Markers 20 100", "demo.bysq 200 8", "\"Graphic Editor\" 20 100"};
  for (int i = 0; i < 4; ++i) {
    const std::string file = home.path + "/windows" + std::to_string(i) + ".txt";
    steps += "click " + std::string(panes[i]) + "\nwait passes 2\ndump-windows " + file + "\n";
  }
  steps += "dump-place Transport " + after + "\nquit\n";
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "click.ks", steps)}, home.environment,
                            &err),
            0)
      << err;
  const std::string titles[] = {kDemoTracksTitle, "\"Markers\"", "\"demo.bysq\"", "\"Graphic Editor\""};
  for (int i = 0; i < 4; ++i) {
    const std::vector<std::string> windows = Lines(ReadFileBytes(home.path + "/windows" + std::to_string(i) + ".txt"));
    ASSERT_GE(windows.size(), 2u) << titles[i];
    EXPECT_EQ(windows[0].rfind("\"Transport\" shown ", 0), 0u) << titles[i] << ": " << windows[0];
    EXPECT_EQ(windows[1].rfind(titles[i] + " shown ", 0), 0u) << windows[1];
  }
  EXPECT_EQ(ReadFileBytes(after), ReadFileBytes(before)) << "where it is docked";
}

// The Transport's counters follow the song as it plays: at bar 3 of the
// demo song (4/4 at 120 BPM) they show bar 3 and four seconds.
TEST(ProgramRun, TheTransportCountersFollowThePlayingSong) {
  const Home home = FreshHome("counters");
  const std::string script = WriteScript(home.path, "counters.ks",
                                         "open " + DemoSongPath() + "\nwait passes 2\nmenu Windows Transports\n"
                                         "play\nwait bar 3\nwait passes 1\nexpect-text Transport 3:0\n"
                                         "expect-text Transport 00:00:04:\nstop\nwait stopped\nquit\n");
  std::string err;
  EXPECT_EQ(RunProgramToEnd({"--headless", "--script", script}, home.environment, &err), 0) << err;
}

// `play` is over once the song plays, so that `wait stopped` right after it
// waits for the song's end: by then every bar of the demo song was sent,
// its last (bar 4) too.
TEST(ProgramRun, WaitStoppedRightAfterPlayWaitsForTheSongsEnd) {
  const Home home = FreshHome("play-to-end");
  const std::string sent = home.path + "/sent.txt";
  const std::string script = WriteScript(home.path, "to-end.ks",
                                         "open " + DemoSongPath() + "\nplay\nwait stopped\ndump-sent 1 " + sent +
                                             "\nquit\n");
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", script}, home.environment, &err), 0) << err;
  int lastBarNotes = 0;
  for (const Sent& s : ReadSent(sent))
    if (s.bytes.size() == 3 && (s.bytes[0] & 0xF0) == 0x90 && s.bytes[2] > 0 && s.tick > 3 * kTicksPerBar)
      ++lastBarNotes;
  EXPECT_GT(lastBarNotes, 0) << ReadFileBytes(sent).substr(0, 300);
}

// A bar typed into the Transport's bar:beat:clock counter moves the song
// there: the counter shows it, and play starts from there, so the first
// notes sent are those of bar 2.
TEST(ProgramRun, ABarTypedIntoTheTransportCounterIsWherePlayStarts) {
  const Home home = FreshHome("counter-entry");
  const std::string sent = home.path + "/sent.txt";
  const std::string script = WriteScript(
      home.path, "typed.ks",
      "open " + DemoSongPath() + "\nwait passes 2\nmenu Windows Transports\nwait passes 2\n"
      "click Transport 90 10\nkey 2\nkey enter\nwait passes 2\nexpect-text Transport 2:01:000\n"
      "play\nwait passes 10\nstop\nwait stopped\ndump-sent 1 " + sent + "\nquit\n");
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", script}, home.environment, &err), 0) << err;
  const int32_t barTwo = kTicksPerBar + 1;
  int notes = 0;
  for (const Sent& s : ReadSent(sent)) {
    if (s.bytes.size() != 3 || (s.bytes[0] & 0xF0) != 0x90 || s.bytes[2] == 0) continue;
    EXPECT_GE(s.tick, barTwo) << ReadFileBytes(sent).substr(0, 300);
    ++notes;
  }
  EXPECT_GT(notes, 0);
}

// With a display the program shows its frame with its menus, opens its
// About window from the Help menu, which names the program, and quits by
// its key command.
TEST(ProgramRun, ShowsItsFrameInAWindowAndQuitsByItsKey) {
  if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  PrivateXServer server;
  ASSERT_TRUE(server.Start());
  const Home home = FreshHome("shown");
  const std::string frame = home.path + "/frame.png", about = home.path + "/about.png";
  const std::string script = WriteScript(home.path, "shown.ks",
                                         "wait passes 5\npicture frame " + frame +
                                             "\nmenu Help \"About Kestel Sequencer...\"\nwait passes 3\n"
                                             "picture About " + about +
                                             "\nkey escape\nwait passes 3\nkey ctrl+q\nwait ms 10000\n"
                                             "fail \"the program did not quit by its key\"\n");
  // The X libraries that SDL loads keep memory of their own until the
  // process ends; this run looks at the window, not at leaks.
  std::vector<std::string> environment = home.environment;
  environment.push_back("ASAN_OPTIONS=detect_leaks=0:exitcode=86");
  std::string err;
  EXPECT_EQ(RunProgramToEnd({"--script", script}, environment, &err), 0) << err;
  EXPECT_EQ(err.find("no display"), std::string::npos) << err;
  for (const std::string& picture : {frame, about}) {
    const std::string bytes = ReadFileBytes(picture);
    EXPECT_EQ(bytes.substr(0, 4), "\x89PNG") << picture;
  }
}

// A style file dropped into the settings folder's "KSTYLES" is in the
// scheme menu at the next start, and can be chosen; a damaged one is
// reported with its line and leaves the others, and is itself kept with
// what came before its error.
TEST(ProgramRun, StyleFilesInTheSettingsFolderJoinTheSchemeMenuAtTheNextStart) {
  const Home home = FreshHome("styles");
  std::string err;
  const std::string choosing = WriteScript(home.path, "choose.ks", "menu \"Color Schemes\" Ocean\nquit\n");
  EXPECT_NE(RunProgramToEnd({"--headless", "--script", choosing}, home.environment, &err), 0) << "no such scheme yet";

  const std::string styles = home.path + "/DevuvaRuzirudeda/KSTYLES";
  fs::create_directories(styles + "/more");
  const std::string broken = "KestelColorScheme \"Broken\"\r\n{\r\nDWRD = 3\r\nRECT = (1, 2,3,4)\r\nCLUT\r\n#FF0000\r\n";
  WriteFileBytes(styles + "/Ocean.KSTY",
                 "KestelColorScheme \"Ocean\"\r\n{\r\nDWRD = 0\r\nDWRD = 0\r\nCLUT\r\n#003366\r\n#6699CC\r\n");
  WriteFileBytes(styles + "/Broken.KSTY", broken);
  WriteFileBytes(styles + "/more/Deep.KSTY", "KestelColorScheme \"Deep\"\r\n{\r\nCLUT\r\n#000033\r\n");
  const std::string picture = home.path + "/transport.png";
  const std::string all = WriteScript(home.path, "all.ks",
                                      "menu \"Color Schemes\" Deep\nmenu \"Color Schemes\" Broken\n"
                                      "menu \"Color Schemes\" Ocean\nwait passes 2\npicture Transport " + picture + "\nquit\n");
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", all}, home.environment, &err), 0) << err;
  const std::string before = broken.substr(0, broken.find("RECT"));
  const auto line = std::count(before.begin(), before.end(), '\n');
  EXPECT_NE(err.find("kestel: Color scheme parsing Error on line " + std::to_string(line) + ", rect parameter error"),
            std::string::npos)
      << err;
  EXPECT_EQ(ReadFileBytes(picture).substr(0, 4), "\x89PNG");
  // The next start reads the files again and keeps the chosen scheme.
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", choosing}, home.environment, &err), 0) << err;
  // With no style file left, the add-on schemes go, and the chosen one
  // gives way to a factory scheme without a word.
  fs::remove_all(styles);
  const std::string factory = WriteScript(home.path, "factory.ks", "menu \"Color Schemes\" Golden\nquit\n");
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", factory}, home.environment, &err), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_NE(RunProgramToEnd({"--headless", "--script", choosing}, home.environment, &err), 0);
}

}  // namespace

namespace {

// The Help menu as a user meets it: with Local Help on, Help Center looks
// for the manual beside the program, which ships none, so the run says so in
// one line naming the page and opens nothing; Online Manual hands the
// maker's address to the desktop's opener (here a script of the test's that
// writes down what it was given).
TEST(ProgramRun, HelpPagesOpenThroughTheDesktopOrSayTheyAreMissing) {
  const Home home = FreshHome("help_pages");
  const std::string opened = home.path + "/opened.txt";
  const std::string opener = WriteScript(home.path, "opener.sh", "#!/bin/sh\necho \"$1\" >> \"" + opened + "\"\n");
  fs::permissions(opener, fs::perms::owner_all);
  std::vector<std::string> environment = home.environment;
  environment.push_back("KESTEL_OPEN_COMMAND=" + opener);

  const std::string local = WriteScript(home.path, "local.ks",
                                        "menu Help \"Local Help\"\n"
                                        "menu Help \"Help Center\"\n"
                                        "wait passes 2\nquit\n");
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", local}, environment, &err), 0) << err;
  const auto lines = Lines(err);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find("KestelManual.html") != std::string::npos; }),
            1)
      << err;
  EXPECT_FALSE(fs::exists(opened));

  const std::string online = WriteScript(home.path, "online.ks", "menu Help \"Online Manual\"\nwait passes 2\nquit\n");
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", online}, environment, &err), 0) << err;
  ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(opened).find('\n') != std::string::npos; }));
  EXPECT_EQ(ReadFileBytes(opened), "https://kestel.example/help/\n");
}

// The Markers window as a user works it through a script: two markers made
// from its Options popup, one renamed and moved by a double click and put
// back by Undo, one shifted and one deleted; the saved song opens with
// what is left. Each stage shows a label only that stage can show.
TEST(ProgramRun, TheMarkersWindowMakesEditsShiftsAndDeletesMarkersThatUndoAndKeep) {
  const Home home = FreshHome("markers");
  const std::string saved = home.path + "/marked.bysq";
  // The Options button sits at the right of the header, the first row just
  // under the header (y 24 lies in it for any list row from 12 to 23
  // pixels).
  const std::string options = "click Markers 230 5\nwait passes 2\n";
  const std::string firstRow = "click Markers 150 24\n";
  const std::string working = WriteScript(
      home.path, "work.ks",
      "open " + DemoSongPath() + "\nwait passes 2\nmenu Windows Markers\nmove Markers 10 10 300 220\nwait passes 2\n"
      // New markers: Verse at bar 3, then Intro at bar 2.
      "answer field 4 Verse\nanswer field 5 3\nanswer popup 1\n" + options +
      "answer field 4 Intro\nanswer field 5 2\nanswer popup 1\n" + options +
      "expect-text Markers \"2) Verse\"\n"
      // A double click on Intro: renamed Chorus and moved to bar 5 ...
      "answer field 4 Chorus\nanswer field 5 5\n" + firstRow + firstRow + "wait passes 2\n"
      "expect-text Markers \"2) Chorus\"\nexpect-text Markers 5:1:000\n"
      // ... and back by Undo, which names the step.
      "menu Edit \"Undo Marker Edit\"\nwait passes 2\nwait ms 1000\n"
      // Intro, first again, selected and shifted to bar 7.
      + firstRow + "answer field 9 7\nanswer popup 2\n" + options +
      "expect-text Markers \"2) Intro\"\nexpect-text Markers 7:1:000\nwait ms 1000\n"
      // Verse, now first, deleted from its dialog.
      "answer field 4 Verse\nanswer dialog 3\n" + firstRow + firstRow + "wait passes 2\n"
      "save " + saved + "\nquit\n");
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", working}, home.environment, &err), 0) << err;

  // Intro is the first marker only when Verse is gone, and carries its name
  // only when Undo brought it back.
  const std::string looking = WriteScript(home.path, "look.ks",
                                          "open " + saved + "\nwait passes 2\nmenu Windows Markers\nwait passes 2\n"
                                          "expect-text Markers \"1) Intro\"\nexpect-text Markers 7:1:000\nquit\n");
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", looking}, home.environment, &err), 0) << err;
}

}  // namespace
