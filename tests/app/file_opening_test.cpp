// Opening files: each class of file handed to its opener, a MIDI file put
// into the next free section when the current one holds work, the fallback
// of a MIDI import that finds no MIDI file, and files that cannot be opened.
// The openers are replaced by recorders; the classification, the section
// slots and the Error dialog's texts (read from the message journal) are
// the program's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/file_commands.h"
#include "app/file_opening.h"
#include "core/message_journal.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "docs/file_types.h"
#include "model/document_header.h"
#include "model/section_lifecycle.h"
#include "platform/files.h"
#include "ui/file_choosers.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/test_env.h"

namespace {

struct Call {
  std::string opener;
  int32_t section;  // the current section's slot during the call
  bool flag;        // bundle, merge or into the current track
  bool operator==(const Call& o) const { return opener == o.opener && section == o.section && flag == o.flag; }
};
std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "{" << c.opener << " in " << c.section << (c.flag ? ", set" : "") << "}";
}

std::vector<Call> gCalls;
OSErr gMidiResult = noErr;
std::vector<int32_t> gMidiStartTicks;  // the start tick of every MIDI import

void Record(const char* opener, bool flag) { gCalls.push_back({opener, gCurrentSectionIndex, flag}); }
void ReadDocumentRecorder(const FileSpec*, bool bundle, bool) { Record("document", bundle); }
OSErr ImportMidiRecorder(const FileSpec*, bool merge, UndoOperation, int32_t startTick) {
  Record("midi", merge);
  gMidiStartTicks.push_back(startTick);
  return gMidiResult;
}
OSErr ImportAudioRecorder(const FileSpec*, bool intoTrack) {
  Record("audio", intoTrack);
  return noErr;
}
OSErr ImportMovieRecorder(const FileSpec*) {
  Record("movie", false);
  return noErr;
}
OSErr OpenJukeboxRecorder(const FileSpec*) {
  Record("jukebox", false);
  return noErr;
}
// The texts the Error dialog showed since the last MessageJournalClear.
std::vector<std::string> Shown() {
  std::vector<std::string> texts;
  for (const JournalEntry& entry : MessageJournalEntries()) texts.push_back(entry.text);
  return texts;
}

class FileOpening : public TrackSong {
 protected:
  static void SetUpTestSuite() { resources_ = OpenProgramResourcesCopy("file_opening_resources"); }
  static void TearDownTestSuite() { CloseProgramResources(&resources_); }
  void SetUp() override {
    ASSERT_NE(resources_, -1) << "build kestel_resources";
    MakeSong(1);
    saved_ = gFileOpeners;
    gFileOpeners.ReadDocument = ReadDocumentRecorder;
    gFileOpeners.ImportMidiFile = ImportMidiRecorder;
    gFileOpeners.ImportAudioFile = ImportAudioRecorder;
    gFileOpeners.ImportMovieFile = ImportMovieRecorder;
    gFileOpeners.OpenJukeboxFile = OpenJukeboxRecorder;
    gCalls.clear();
    gMidiStartTicks.clear();
    MessageJournalClear();
    gMidiResult = noErr;
    gPendingOpen = {};
    folder_ = MakeTestFolder("file_opening");
  }
  void TearDown() override {
    gFileOpeners = saved_;
    TrackSong::TearDown();
  }
  // Opens a file made with the name and stored type; true when nothing
  // was opened.
  bool Open(const std::string& name, OSType stored, int32_t mode = 0) {
    const std::string path = folder_ + "/" + name;
    WriteFileBytes(path, "data");
    if (stored != 0) EXPECT_EQ(FileSetTypeCreator(path.c_str(), stored, FourCC("KSle")), noErr);
    gPendingOpen.spec = SpecOfPath(path);
    return OpenFileByType(mode);
  }
  // Gives the current section's track a name: it holds work.
  static void NameFirstTrack() { std::memcpy(gCurrentTrack->name, "Bass", 4); }

  FileOpeners saved_{};
  static inline int16_t resources_ = -1;
  std::string folder_;
};

TEST_F(FileOpening, EachClassGoesToItsOpener) {
  struct Case {
    const char* name;
    OSType stored;
    std::vector<Call> calls;
  };
  const Case cases[] = {
      {"song.BYSQ", 0, {{"document", 0, false}}},
      {"pack.bndl", 0, {{"document", 0, true}}},
      {"tune.MID", FourCC("TEXT"), {{"midi", 0, false}}},
      {"voice.wav", 0, {{"audio", 0, false}}},
      {"film", FourCC("MooV"), {{"movie", 0, false}}},
      {"list", FourCC("KJP "), {{"jukebox", 0, false}}},
      {"rc", FourCC("KRC "), {}},   // a preset: its owner's chooser opens it
      {"dav", FourCC("KDAV"), {}},  // nothing opens it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gCalls.clear();
    const bool nothing = Open(c.name, c.stored);
    EXPECT_EQ(gCalls, c.calls);
    EXPECT_EQ(nothing, c.calls.empty());
  }
  EXPECT_TRUE(Shown().empty());
}

TEST_F(FileOpening, AMidiFileNeverReplacesWork) {
  EXPECT_FALSE(Open("first.mid", 0));
  EXPECT_EQ(gCalls, (std::vector<Call>{{"midi", 0, false}})) << "the untouched section takes it";

  SelectSectionByIndex(0);
  NameFirstTrack();
  gCalls.clear();
  EXPECT_FALSE(Open("second.mid", 0));
  EXPECT_EQ(gCalls, (std::vector<Call>{{"midi", 1, false}})) << "a new section in the next slot";

  // Slots 1 to 8 all hold work: nothing is imported.
  for (int32_t slot = 1; slot <= 7; ++slot) {
    SelectSectionByIndex(slot);
    if (gCurrentSectionHandle == 0) ASSERT_EQ(CreateSection(kSectionHeaderSize + kTrackRecordSize), noErr);
    gCurrentSection->name[0] = 1;
    gCurrentSection->name[1] = 'A';
  }
  SelectSectionByIndex(0);
  gCalls.clear();
  EXPECT_TRUE(Open("third.mid", 0));
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(Shown(), std::vector<std::string>{"\"third.mid\" cannot be opened. This operation is not supported."});
  EXPECT_EQ(gCurrentSectionIndex, 0) << "the section the user was in";
}

// Whatever the opening mode, a MIDI file comes in as whole tracks from the
// song's start: a start tick would pour every track of the file into the
// current track instead.
TEST_F(FileOpening, AMidiFileIsImportedAsTracksInEveryMode) {
  struct Case {
    int32_t mode;
    bool merge;
  };
  const Case cases[] = {{0, false}, {1, true}, {2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    gCalls.clear();
    gMidiStartTicks.clear();
    EXPECT_FALSE(Open("tune" + std::to_string(c.mode) + ".mid", 0, c.mode));
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].opener, "midi");
    EXPECT_EQ(gCalls[0].flag, c.merge);
    EXPECT_EQ(gMidiStartTicks, std::vector<int32_t>{0});
  }
}

TEST_F(FileOpening, AFileThatIsNoMidiFileFallsBackOrIsReported) {
  gMidiResult = kMsgNotMidiFile;
  gPendingOpen.fallBack = 1;
  EXPECT_FALSE(Open("clip.mid", 0));
  EXPECT_EQ(gCalls, (std::vector<Call>{{"midi", 0, false}, {"movie", 0, false}}));
  EXPECT_TRUE(Shown().empty());

  gCalls.clear();
  gPendingOpen.fallBack = 0;
  EXPECT_TRUE(Open("clip2.mid", 0));
  EXPECT_EQ(gCalls, (std::vector<Call>{{"midi", 0, false}}));
  EXPECT_EQ(Shown(), std::vector<std::string>{"\"clip2.mid\" cannot be opened. Not a MIDI File!"});

  MessageJournalClear();
  gCalls.clear();
  gPendingOpen.spec = SpecOfPath(folder_ + "/missing.mid");
  EXPECT_TRUE(OpenFileByType(0));
  EXPECT_TRUE(gCalls.empty());
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].rfind("\"missing.mid\" cannot be opened. ", 0), 0u) << Shown()[0];
}

uint16_t gAnswer = 0;
int32_t gQuestions = 0;
uint16_t AnswerRecorder(int16_t) {
  ++gQuestions;
  return gAnswer;
}

// With unsaved changes the user is asked before a document is replaced:
// Cancel opens nothing, and a confirmation holds for that open alone.
TEST_F(FileOpening, UnsavedChangesAreAskedAboutForEveryOpen) {
  const auto savedAsk = gUserFeedback.Ask;
  gUserFeedback.Ask = AnswerRecorder;
  gQuestions = 0;
  gDocumentDirty = 1;
  const std::string path = folder_ + "/song.BYSQ";
  WriteFileBytes(path, "data");
  const FileSpec spec = SpecOfPath(path);

  gAnswer = 2;  // Cancel
  EXPECT_EQ(OpenOrDeferFile(&spec, 0, 0), FileOpenResult::kCancelled);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(gQuestions, 1);

  gAnswer = 3;  // Don't Save
  EXPECT_EQ(OpenOrDeferFile(&spec, 0, 0), FileOpenResult::kOpened);
  EXPECT_EQ(gCalls, (std::vector<Call>{{"document", 0, false}}));
  EXPECT_EQ(gQuestions, 2);

  gAnswer = 2;
  OpenOrDeferFile(&spec, 0, 0);
  EXPECT_EQ(gQuestions, 3) << "asked again";
  EXPECT_EQ(gCalls.size(), 1u);
  gDocumentDirty = 0;
  gUserFeedback.Ask = savedAsk;
}

std::string gChosenPath;  // empty: the user cancels the chooser
std::vector<int16_t> gChooserSlots;
OSErr ChooserRecorder(const OSType*, int16_t, FileReply* reply, int16_t slot) {
  gChooserSlots.push_back(slot);
  if (gChosenPath.empty()) {
    reply->good = 0;
    return kErrUserCanceled;
  }
  reply->good = 1;
  reply->spec = SpecOfPath(gChosenPath);
  return noErr;
}

// File > Open... and File > Import MIDI File...: the chosen file reaches the
// reader of its class; a MIDI file becomes a new song, and one that is no
// MIDI file is read as a song document. A cancelled question or chooser
// opens nothing.
TEST_F(FileOpening, TheOpenCommandsHandTheChosenFileToItsReader) {
  const auto savedChooser = gUserInterface.ChooseFileToOpen;
  const auto savedOpener = gProgram.OpenOrDeferFile;
  const auto savedAsk = gUserFeedback.Ask;
  gUserInterface.ChooseFileToOpen = ChooserRecorder;
  gProgram.OpenOrDeferFile = OpenOrDeferFile;
  gUserFeedback.Ask = AnswerRecorder;

  struct Case {
    const char* name;
    OSType stored;
    OSErr midiResult;
    std::vector<Call> calls;
  };
  const Case cases[] = {
      {"song.BYSQ", 0, noErr, {{"document", 0, false}}},
      {"pack.bndl", 0, noErr, {{"document", 0, true}}},
      {"tune.mid", 0, noErr, {{"midi", 0, false}}},
      {"notes", FourCC("Midi"), noErr, {{"midi", 0, false}}},
      {"song.kar", 0, kMsgNotMidiFile, {{"midi", 0, false}, {"document", 0, false}}},
      {"film", FourCC("MooV"), noErr, {{"movie", 0, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gCalls.clear();
    gChooserSlots.clear();
    gMidiResult = c.midiResult;
    gChosenPath = folder_ + "/" + c.name;
    WriteFileBytes(gChosenPath, "data");
    if (c.stored != 0) ASSERT_EQ(FileSetTypeCreator(gChosenPath.c_str(), c.stored, FourCC("KSle")), noErr);
    OpenCommand();
    EXPECT_EQ(gCalls, c.calls);
    EXPECT_EQ(gChooserSlots, std::vector<int16_t>{kOpenFolderSlot});
    EXPECT_EQ(gPendingOpen.fallBack, 0);
  }
  EXPECT_TRUE(Shown().empty());

  // A MIDI import that fails otherwise is reported.
  gCalls.clear();
  gMidiResult = kMsgMidiFileError;
  gChosenPath = folder_ + "/tune.mid";
  OpenCommand();
  EXPECT_EQ(gCalls, (std::vector<Call>{{"midi", 0, false}}));
  EXPECT_EQ(Shown(), std::vector<std::string>{"\"tune.mid\" cannot be opened. MF Err"});

  // Unsaved changes and Cancel: not even the chooser shows. A cancelled
  // chooser opens nothing.
  gCalls.clear();
  gChooserSlots.clear();
  gDocumentDirty = 1;
  gAnswer = 2;
  OpenCommand();
  EXPECT_TRUE(gChooserSlots.empty());
  gDocumentDirty = 0;
  gChosenPath.clear();
  OpenCommand();
  ImportMidiFileCommand();
  EXPECT_TRUE(gCalls.empty());

  // Import MIDI File... starts in its own folder and never falls back.
  gMidiResult = noErr;
  gChooserSlots.clear();
  gPendingOpen.fallBack = 1;
  gChosenPath = folder_ + "/tune.mid";
  ImportMidiFileCommand();
  EXPECT_EQ(gCalls, (std::vector<Call>{{"midi", 0, false}}));
  EXPECT_EQ(gChooserSlots, std::vector<int16_t>{kImportMidiSlot});
  EXPECT_EQ(gPendingOpen.fallBack, 0);

  gUserInterface.ChooseFileToOpen = savedChooser;
  gProgram.OpenOrDeferFile = savedOpener;
  gUserFeedback.Ask = savedAsk;
}

}  // namespace
