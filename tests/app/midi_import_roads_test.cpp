// A MIDI file imported into a song that already holds one, by every road a
// user has: the command line, a second start handing its file over, File >
// Import MIDI File and File > Open run the built program under a script,
// which saves what it made; drops and the recent MIDI files (whose menu a
// script cannot open) run here, in process. The song is then read back here: the second file lands in a
// section of its own, under a number no other section has, and a file that
// is no MIDI file leaves the song as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/file_opening.h"
#include "core/ui_hooks.h"
#include "docs/recent_files.h"
#include "editors/dropped_files.h"
#include "model/resolution.h"
#include "model/undo_store.h"
#include "ui/window_records.h"
#include "model/section_slots.h"
#include "tests/docs/document_test_song.h"
#include "tests/midi/event_rows.h"
#include "tests/midi/smf_file_builder.h"
#include "tests/support/program_runs.h"
#include "tests/support/wait_until.h"
#include "tests/support/xvfb_server.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kDivision = 96;
constexpr int32_t kAll = 0x7FFFFFFF;
constexpr uint8_t kPitchA = 60;
constexpr uint8_t kPitchB = 70;

// One note of a quarter at the start of the file, on channel 1.
SmfBytes OneNoteFile(int format, uint8_t pitch) {
  const SmfBytes notes = SmfTrack().Event(0, {0x90, pitch, 100}).Event(kDivision, {0x80, pitch, 0}).Chunk();
  if (format == 0) return SmfFileOf(0, kDivision, {notes});
  return SmfFileOf(1, kDivision, {SmfTrack().Meta(0, 0x51, {0x07, 0xA1, 0x20}).Chunk(), notes});
}

// The sections' numbers are all different; the notes of the section in
// the slot.
std::vector<Row> SectionNotes(int32_t slot) {
  std::set<uint16_t> numbers;
  for (int32_t s = 0; s < SectionSlotCount(); ++s) {
    if (gSectionHandles[s] == 0) continue;
    SelectSectionByIndex(s);
    EXPECT_TRUE(numbers.insert(gCurrentSection->sectionNumber).second) << "slot " << s;
  }
  std::vector<Row> rows;
  SelectSectionByIndex(slot);
  RefreshCurrentTrack();
  if (gCurrentSection == nullptr) return rows;
  for (int32_t t = 0; t < gCurrentSection->trackCount; ++t) {
    for (const Row& r : Rows(GetTrackByIndex(t)->eventList, 0, kAll)) rows.push_back(r);
  }
  return rows;
}

class MidiImportRoads : public DocumentSong {
 protected:
  void SetUp() override {
    DocumentSong::SetUp();
    home_ = FreshProgramHome("midi_import_roads");
    a_ = home_.path + "/a.mid";
    b_ = home_.path + "/b.mid";
    bad_ = home_.path + "/bad.mid";
    out_ = home_.path + "/out.bysq";
    PutFile(a_, OneNoteFile(0, kPitchA));
    PutFile(b_, OneNoteFile(1, kPitchB));
    PutFile(bad_, {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'});
  }

  // Runs the program with the script (and further arguments); its exit
  // status, with stderr for the message.
  int Run(const std::string& script, std::vector<std::string> more = {}) {
    const std::string path = WriteScript(home_.path, "roads.ks", script);
    std::vector<std::string> arguments = {"--headless", "--script", path};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunProgramToEnd(arguments, home_.environment, &err_);
  }

  // The notes of each section of the song the program saved, by slot.
  std::vector<std::vector<Row>> SavedSections() {
    ReadFrom(out_);
    std::vector<std::vector<Row>> sections;
    for (int32_t s = 0; s < SectionSlotCount(); ++s) {
      if (gSectionHandles[s] != 0) sections.push_back(SectionNotes(s));
    }
    return sections;
  }

  // The one note of a file made by OneNoteFile, by the import's rules: a
  // quarter of the file is a quarter of the song's clock, ticks count from 1.
  static std::vector<Row> Note(uint8_t pitch) { return {Row{1, 0x90, pitch, 100, gDocClocksPerQuarter}}; }

  ProgramHome home_;
  std::string a_, b_, bad_, out_, err_;
};

TEST_F(MidiImportRoads, EveryRoadPutsTheSecondFileIntoASectionOfItsOwn) {
  const std::string save = "save " + out_ + "\nquit\n";
  const std::string importMenu = "menu \"Import MIDI File\" \"Import MIDI File...\"\n";
  struct Case {
    const char* road;
    std::string script;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"command line", "open " + b_ + "\n" + save, {a_}},
      {"script open, as the command line", "open " + a_ + "\nopen " + b_ + "\n" + save, {}},
      {"File > Import MIDI File", "open " + a_ + "\nanswer chooser " + b_ + "\n" + importMenu + "wait passes 3\n" + save,
       {}},
      {"dropped from the desktop on the frame", "open " + a_ + "\ndrop " + b_ + "\nwait passes 3\n" + save, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    fs::remove(out_);
    ASSERT_EQ(Run(c.script, c.arguments), 0) << err_;
    const std::vector<std::vector<Row>> expected = {Note(kPitchA), Note(kPitchB)};
    EXPECT_EQ(SavedSections(), expected);
  }
}

// The running instance takes the file a second start hands over while a
// song is open. The script saves the first file's song and waits for a
// song document that a third start hands over; the question it brings
// (keep the changes?) is answered by saving them under a new name, the
// song being untitled since the import.
TEST_F(MidiImportRoads, AFileHandedOverByASecondStartGoesIntoASectionOfItsOwn) {
  const std::string first = home_.path + "/first.bysq";
  const std::string script = "open " + a_ + "\nsave " + first + "\nanswer dialog 1\nanswer chooser " + out_ +
                             "\nwait document demo.bysq\nquit\n";
  ProgramRun running = StartProgram({"--headless", "--script", WriteScript(home_.path, "first.ks", script)},
                                    home_.environment);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(first); }, std::chrono::seconds(60)));
  EXPECT_EQ(RunProgramToEnd({"--headless", b_}, home_.environment, &err_), 0) << err_;
  EXPECT_EQ(RunProgramToEnd({"--headless", DemoSongPath()}, home_.environment, &err_), 0) << err_;
  ASSERT_EQ(WaitForProgram(&running), 0) << ReadFileBytes(running.err);
  const std::vector<std::vector<Row>> expected = {Note(kPitchA), Note(kPitchB)};
  EXPECT_EQ(SavedSections(), expected);
}

// Files dropped on the frame of a program with no song open: the MIDI file
// becomes the song; a name that only looks like the program's own dragged
// data, and a file that is not there, open nothing.
TEST_F(MidiImportRoads, AMidiFileDroppedOnTheFrameOpens) {
  const std::string lookalike = home_.path + "/xTSKUlPD0";
  PutFile(lookalike, {'x'});
  ASSERT_EQ(Run("drop " + home_.path + "/missing.mid\ndrop " + lookalike + "\ndrop " + a_ +
                "\nwait passes 3\nsave " + out_ + "\nquit\n"),
            0)
      << err_;
  const std::vector<std::vector<Row>> expected = {Note(kPitchA)};
  EXPECT_EQ(SavedSections(), expected);
}

// On screen, the drop comes as another program makes it: SDL's drop events
// on the program's native window, at the pointer.
TEST_F(MidiImportRoads, AMidiFileDroppedOnTheShownFrameOpens) {
  if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  PrivateXServer server;
  ASSERT_TRUE(server.Start());
  const std::string script =
      WriteScript(home_.path, "shown.ks", "wait passes 5\ndrop " + a_ + "\nwait passes 10\nsave " + out_ + "\nquit\n");
  // The X libraries that SDL loads keep memory of their own until the
  // process ends; this run looks at the song, not at leaks.
  std::vector<std::string> environment = home_.environment;
  environment.push_back("ASAN_OPTIONS=detect_leaks=0:exitcode=86");
  ASSERT_EQ(RunProgramToEnd({"--script", script}, environment, &err_), 0) << err_;
  EXPECT_EQ(err_.find("no display"), std::string::npos) << err_;
  const std::vector<std::vector<Row>> expected = {Note(kPitchA)};
  EXPECT_EQ(SavedSections(), expected);
}

// File > Open starts a new song first: only the file chosen is in it.
TEST_F(MidiImportRoads, FileOpenReplacesTheSong) {
  ASSERT_EQ(Run("open " + a_ + "\nanswer dialog 3\nanswer chooser " + b_ +
                "\nmenu Open \"Open...\"\nwait passes 3\nsave " + out_ + "\nquit\n"),
            0)
      << err_;
  const std::vector<std::vector<Row>> expected = {Note(kPitchB)};
  EXPECT_EQ(SavedSections(), expected);
}

// A file that is no MIDI file, imported into an open song, adds nothing:
// the song saved is the song saved without it.
TEST_F(MidiImportRoads, ARefusedImportLeavesTheSongAsItWas) {
  ASSERT_EQ(Run("open " + a_ + "\nsave " + out_ + "\nquit\n"), 0) << err_;
  ReadFrom(out_);
  const std::string before = Dump();
  ReleaseDocumentState();
  fs::remove(out_);
  ASSERT_EQ(Run("open " + a_ + "\nanswer chooser " + bad_ + "\nmenu \"Import MIDI File\" \"Import MIDI File...\"\n"
                "wait passes 3\nsave " + out_ + "\nquit\n"),
            0)
      << err_;
  ReadFrom(out_);
  EXPECT_EQ(Dump(), before);
}

// Drops (and a handed-over file, which comes as a drop) onto a song with
// two sections: the file goes into the next free slot, and from there into
// the recent MIDI files, whose menu brings it into the slot after; a
// refused file changes nothing.
TEST_F(MidiImportRoads, DropsAndRecentFilesPutTheFileIntoTheNextFreeSlot) {
  BuildSong();
  const auto savedOpener = gProgram.OpenOrDeferFile;
  gProgram.OpenOrDeferFile = OpenOrDeferFile;
  gPendingOpen = {};
  SelectSectionByIndex(0);
  RefreshCurrentTrack();
  const std::string before = Dump();
  const FileSpec bad = SpecOf(bad_);
  ASSERT_EQ(QueueDroppedFile(0, 0, &bad), noErr);
  OpenQueuedDocuments();
  EXPECT_NE(gPendingOpen.status, noErr);
  SelectSectionByIndex(0);
  RefreshCurrentTrack();
  EXPECT_EQ(Dump(), before);

  const FileSpec b = SpecOf(b_);
  ASSERT_EQ(QueueDroppedFile(0, 0, &b), noErr);
  OpenQueuedDocuments();
  EXPECT_EQ(gPendingOpen.status, noErr);
  EXPECT_EQ(SectionNotes(2), Note(kPitchB)) << "the first free slot after the current one";

  SelectSectionByIndex(0);
  RefreshCurrentTrack();
  RecentMenuCommand(kRecentMidiFiles, kRecentItemFirstEntry);
  EXPECT_EQ(gPendingOpen.status, noErr);
  EXPECT_EQ(SectionNotes(3), Note(kPitchB));
  gProgram.OpenOrDeferFile = savedOpener;
}

// A MIDI file dropped on the graphic editor becomes new tracks of the
// section it shows, one step to undo, and no section of its own; two files
// dropped there are opened as documents, each into a free slot.
TEST_F(MidiImportRoads, ADropOnTheEditorImportsOneFileIntoTheCurrentSection) {
  BuildSong();
  const auto savedOpener = gProgram.OpenOrDeferFile;
  gProgram.OpenOrDeferFile = OpenOrDeferFile;
  constexpr OSErr kNotOpened = 1;
  gPendingOpen = {};
  gPendingOpen.status = kNotOpened;
  SelectSectionByIndex(0);
  RefreshCurrentTrack();
  const int32_t tracksBefore = gCurrentSection->trackCount;
  const std::vector<Row> notesBefore = SectionNotes(0);
  const FileSpec b = SpecOf(b_);
  ASSERT_EQ(QueueDroppedFile(kKindGraphicEditor, 0, &b), noErr);
  OpenQueuedDocuments();
  EXPECT_EQ(gPendingOpen.status, kNotOpened) << "not opened as a document";
  std::vector<Row> want = notesBefore;
  want.push_back(Note(kPitchB)[0]);
  EXPECT_EQ(SectionNotes(0), want);
  EXPECT_GT(gCurrentSection->trackCount, tracksBefore);
  EXPECT_EQ(gSectionHandles[2], 0u) << "no section of its own";
  EXPECT_TRUE(CanUndo());

  const FileSpec a = SpecOf(a_);
  ASSERT_EQ(QueueDroppedFile(kKindGraphicEditor, 0, &a), noErr);
  ASSERT_EQ(QueueDroppedFile(kKindGraphicEditor, 0, &b), noErr);
  SelectSectionByIndex(0);
  RefreshCurrentTrack();
  OpenQueuedDocuments();
  EXPECT_EQ(gPendingOpen.status, noErr);
  EXPECT_EQ(SectionNotes(2), Note(kPitchA));
  EXPECT_EQ(SectionNotes(3), Note(kPitchB));
  gProgram.OpenOrDeferFile = savedOpener;
}

}  // namespace
