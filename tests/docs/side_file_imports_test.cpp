// The side files chosen from the File menu and the dialogs: SysEx dumps
// scanned into SysEx events, lyrics texts turned into lyric markers lined
// up with the notes, drum sets read as one block. The chooser is answered
// by the test; the files are real files read through the stream.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "core/standin_user_feedback.h"
#include "core/ui_hooks.h"
#include "docs/file_stream.h"
#include "docs/import_commands.h"
#include "docs/side_files.h"
#include "model/markers.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/bytes.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/sysex_events.h"
#include "tests/support/test_env.h"

namespace {

std::string gChosenPath;  // empty: the chooser is cancelled
std::vector<int16_t> gChooserSlots;
OSErr AnswerChooser(const OSType*, int16_t, FileReply* reply, int16_t slot) {
  gChooserSlots.push_back(slot);
  if (gChosenPath.empty()) return kErrUserCanceled;
  reply->good = 1;
  reply->spec = SpecOfPath(gChosenPath);
  return noErr;
}

using Bytes = std::vector<uint8_t>;

struct Lyric {
  std::string name;
  int32_t tick;
  bool operator==(const Lyric& o) const { return name == o.name && tick == o.tick; }
};
std::ostream& operator<<(std::ostream& os, const Lyric& l) { return os << "{\"" << l.name << "\" " << l.tick << "}"; }

class SideFileImports : public TrackSong {
 protected:
  void SetUp() override {
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    MakeSong(2);
    ASSERT_EQ(CreateTrackEventList(), noErr);
    gClocksPerSixteenth = gDocClocksPerQuarter / 4;
    folder_ = MakeTestFolder("side-files");
    savedChooser_ = gUserInterface.ChooseFileToOpen;
    gUserInterface.ChooseFileToOpen = AnswerChooser;
    gChooserSlots.clear();
    gChosenPath.clear();
    ClearKeptFeedback();
  }
  void TearDown() override {
    gUserInterface.ChooseFileToOpen = savedChooser_;
    ClearUndoHistory();
    TrackSong::TearDown();
  }

  // Writes the bytes as a file of the folder and answers the chooser with it.
  void Choose(const std::string& name, const Bytes& bytes) {
    gChosenPath = folder_ + "/" + name;
    WriteFileBytes(gChosenPath, std::string(bytes.begin(), bytes.end()));
  }


  // The lyric markers in list order (one walk: a list of many is read in
  // its length).
  static std::vector<Lyric> Lyrics() {
    std::vector<Lyric> lyrics;
    ForEachMarker(
        [](void* data, Marker* m) {
          if (m->kind != kMarkerKindLyric) return 0;
          const uint8_t* name = MarkerName(m);
          static_cast<std::vector<Lyric>*>(data)->push_back(
              {std::string(reinterpret_cast<const char*>(name + 1), name[0]), m->time});
          return 0;
        },
        &lyrics);
    return lyrics;
  }
  // Whether the list is in time order.
  static bool InTimeOrder() {
    int32_t previous = 0;
    return ForEachMarker(
               [](void* data, Marker* m) {
                 auto* last = static_cast<int32_t*>(data);
                 if (m->time < *last) return 1;
                 *last = m->time;
                 return 0;
               },
               &previous) == 0;
  }

  static Bytes ListBytes() {
    const EventBlock block = CurrentTrackEventBlock();
    return Bytes(block.start, block.end);
  }

  std::string folder_;
  OSErr (*savedChooser_)(const OSType*, int16_t, FileReply*, int16_t) = nullptr;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
Bytes Filler(size_t n, uint8_t value = 0x00) { return Bytes(n, value); }
// A whole message holding n data bytes counting up from 1.
Bytes Message(size_t n) {
  Bytes m{0xF0};
  for (size_t i = 0; i < n; ++i) m.push_back(uint8_t(1 + i % 0x7F));
  m.push_back(0xF7);
  return m;
}

// Each message of the file, 0xF0 through 0xF7, becomes one SysEx event,
// one sixteenth after the one before, from the selection start; a message
// broken by a status byte, cut short by the end of the file, or not there
// at all inserts nothing, and a file that yields no event says so and
// changes nothing.
TEST_F(SideFileImports, SysexMessagesOfAFileBecomeEventsOneSixteenthApart) {
  struct Case {
    const char* what;
    Bytes file;
    std::vector<Bytes> messages;  // inserted, in order
  };
  const Bytes split = Message(6);
  const std::vector<Case> cases = {
      {"two messages", {0xF0, 0x41, 0x10, 0xF7, 0xF0, 0x43, 0xF7}, {{0xF0, 0x41, 0x10, 0xF7}, {0xF0, 0x43, 0xF7}}},
      {"split across a chunk boundary", Concat({Filler(125), split}), {split}},
      {"longer than two chunks", Concat({Filler(3, 0x55), Message(300), Filler(2)}), {Message(300)}},
      {"the closing byte last in a chunk", Concat({Filler(124), Message(2)}), {Message(2)}},
      {"a status byte discards the message", {0xF0, 0x01, 0x90, 0xF7, 0xF0, 0x02, 0xF7}, {{0xF0, 0x02, 0xF7}}},
      {"the file ends inside the message", {0xF0, 0x01, 0x02}, {}},
      {"a second start discards the first and opens none", {0xF0, 0x01, 0xF0, 0x02, 0xF7}, {}},
      {"no start byte", {0x01, 0x02, 0xF7, 0x90, 0x40}, {}},
      {"an empty file", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(CreateTrackEventList(), noErr);
    const Bytes before = ListBytes();
    const int32_t start = 97;
    gSelectionStartTick = start;
    gDocumentDirty = 0;
    ClearKeptFeedback();
    Choose("dump.syx", c.file);

    ImportSysexFile();

    std::vector<SysexEvent> expected;
    for (size_t i = 0; i < c.messages.size(); ++i) {
      expected.push_back({start + int32_t(i) * (gDocClocksPerQuarter / 4), c.messages[i]});
    }
    EXPECT_EQ(CurrentTrackSysexEvents(), expected);
    EXPECT_EQ(gSelectionStartTick, start + int32_t(c.messages.size()) * (gDocClocksPerQuarter / 4));
    EXPECT_EQ(gChooserSlots.back(), kSysexFolderSlot);
    EXPECT_EQ(gCurrentFile, kNoNativeFile);
    if (c.messages.empty()) {
      EXPECT_EQ(ListBytes(), before) << "nothing changed";
      EXPECT_EQ(gDocumentDirty, 0);
      EXPECT_EQ(LastKeptReport().count, 1u);
      EXPECT_EQ(LastKeptReport().status, kMsgNoSysexInFile);
    } else {
      EXPECT_EQ(gDocumentDirty, 1);
      EXPECT_EQ(LastKeptReport().count, 0u);
    }
    DisposeHandleAndClear(&gCurrentTrack->eventList);
  }
}

// The first example of the format: the selection start ends one eighth
// after where it began.
TEST_F(SideFileImports, TwoMessagesMoveTheSelectionStartByAnEighth) {
  gSelectionStartTick = 1;
  Choose("two.syx", {0xF0, 0x41, 0x10, 0xF7, 0xF0, 0x43, 0xF7});
  ImportSysexFile();
  EXPECT_EQ(gSelectionStartTick, 1 + gDocClocksPerQuarter / 2);
}

// Ticks end short of 0x7FFFFFFF: a dump whose messages would pass it stops
// at the last message that fits, the selection start staying in range.
TEST_F(SideFileImports, MessagesStopWhereTicksEnd) {
  const int32_t sixteenth = gDocClocksPerQuarter / 4;
  const int32_t start = INT32_MAX - sixteenth - 5;
  gSelectionStartTick = start;
  Choose("two.syx", {0xF0, 0x41, 0x10, 0xF7, 0xF0, 0x43, 0xF7});
  ImportSysexFile();
  EXPECT_EQ(CurrentTrackSysexEvents(), (std::vector<SysexEvent>{{start, {0xF0, 0x41, 0x10, 0xF7}}}));
  EXPECT_EQ(gSelectionStartTick, start + sixteenth);
}

// A cancelled chooser does nothing and says nothing; a chosen file that
// cannot be opened is named with the reason, never taken for a file
// without messages. Either way the stream's current file is given back.
TEST_F(SideFileImports, CancelAndUnopenableFilesLeaveTheSongAndTheStreamAlone) {
  const std::string keep = folder_ + "/kept";
  WriteFileBytes(keep, "x");
  const FileSpec keptSpec = SpecOfPath(keep);
  NativeFile kept = kNoNativeFile;
  ASSERT_EQ(OpenFileSpec(&keptSpec, kOpenRead, &kept), noErr);
  gCurrentFile = kept;
  const Bytes before = ListBytes();
  for (void (*command)() : {ImportSysexFile, ImportLyricsFile}) {
    gChosenPath.clear();
    ClearKeptFeedback();
    command();
    EXPECT_EQ(LastKeptReport().count, 0u);
    EXPECT_EQ(gCurrentFile, kept);

    gChosenPath = folder_ + "/missing.txt";
    command();
    EXPECT_EQ(LastKeptReport().count, 1u);
    EXPECT_EQ(LastKeptReport().status, kErrFileNotFound);
    EXPECT_TRUE(LastKeptReport().hasFile);
    EXPECT_EQ(gCurrentFile, kept);
  }
  EXPECT_EQ(ListBytes(), before);
  EXPECT_EQ(GetMarkerCount(), 0);
  EXPECT_EQ(gDocumentDirty, 0);
  CloseFile(kept);
  gCurrentFile = kNoNativeFile;
}

// Words become lyric markers from the selection start: a word followed by a
// blank keeps one blank, any other separator (bytes up to 13) keeps none,
// and a word past a name's 255 bytes is cut there, before a character it
// would split. Without notes each marker goes a quarter note after the one
// before.
TEST_F(SideFileImports, WordsOfALyricsFileBecomeLyricMarkers) {
  const std::string longWord(300, 'a');
  std::string accented(253, 'b');
  accented += "\xC3\xA9\xC3\xA9";  // a two-byte character across byte 255
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"the example", "Hel- lo world\n", {"Hel- ", "lo ", "world"}},
      {"other separators keep no blank", std::string("one\ttwo\r\nthree\0four", 19), {"one", "two", "three", "four"}},
      {"runs of separators", "  a   b\n\n", {"a ", "b"}},
      {"only separators", " \n\r\n  \t", {}},
      {"an empty file", "", {}},
      {"a long word", longWord, {longWord.substr(0, 255)}},
      {"a long word before a blank", longWord + " x", {longWord.substr(0, 254) + " ", "x"}},
      {"a character the cut would split", accented, {accented.substr(0, 253) + "\xC3\xA9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gCurrentSection->markerList = Disposed(gCurrentSection->markerList);
    gCurrentSection->markerList = NewMarkerList();
    const int32_t start = 193;
    gSelectionStartTick = start;
    gDocumentDirty = 0;
    Choose("words.txt", Bytes(c.text.begin(), c.text.end()));

    ImportLyricsFile();

    std::vector<Lyric> expected;
    for (size_t i = 0; i < c.names.size(); ++i) {
      expected.push_back({c.names[i], start + int32_t(i) * gDocClocksPerQuarter});
    }
    EXPECT_EQ(Lyrics(), expected);
    EXPECT_EQ(gDocumentDirty, c.names.empty() ? 0 : 1);
    EXPECT_EQ(gChooserSlots.back(), kLyricsFolderSlot);
    EXPECT_EQ(gCurrentFile, kNoNativeFile);
  }
}

// The markers are spread over the current track's notes from the selection
// start: each on the next onset (a chord is one), a syllable holding one
// more onset per "-" or blank between its characters; once the notes run
// out, each goes a quarter note after the one before. The whole insertion
// is one undo step.
TEST_F(SideFileImports, LyricMarkersLineUpWithTheNotesAndUndoInOneStep) {
  const int32_t quarter = gDocClocksPerQuarter;
  AttachList({Note(50, 60, 10), Note(200, 62, 10), Note(300, 64, 10), Note(300, 67, 10), Note(300, 71, 10),
              Note(400, 65, 10), Note(500, 67, 10)});
  AddMarker(CStringToPascal("verse"), 250, kMarkerKindMarker, false, 0);
  gSelectionStartTick = 150;
  Choose("song.txt", Bytes{'S', 'o', '-', 'm', 'e', ' ', 'w', 'h', 'e', 'r', 'e', '\n', 'o', 'v', 'e', 'r', ' ', 't',
                           'h', 'e', ' ', 'r', 'a', 'i', 'n', '\n'});

  ImportLyricsFile();

  // "So-me" holds the onsets at 200 and 300 (a chord); the notes run out
  // after "over".
  EXPECT_EQ(Lyrics(), (std::vector<Lyric>{{"So-me ", 200},
                                          {"where", 400},
                                          {"over ", 500},
                                          {"the ", 500 + quarter},
                                          {"rain", 500 + 2 * quarter}}));
  EXPECT_EQ(GetMarkerCount(), 6);
  EXPECT_TRUE(InTimeOrder());

  UndoLastStep();
  EXPECT_TRUE(Lyrics().empty());
  EXPECT_EQ(GetMarkerCount(), 1);
}

// Each word goes in after the markers already at its tick, and a long text
// goes in whole, every word once and in order; once lined up, the list is
// in time order again, the other markers keeping their ticks.
TEST_F(SideFileImports, LyricsGoAfterTheMarkersAtTheirTicksAndALongTextGoesInWhole) {
  const int32_t quarter = gDocClocksPerQuarter;
  AddMarker(CStringToPascal("at ten"), 10, kMarkerKindMarker, false, 0);
  AddMarker(CStringToPascal("at eleven"), 11, kMarkerKindMarker, false, 0);
  AddMarker(CStringToPascal("far on"), 5000, kMarkerKindMarker, false, 0);
  gSelectionStartTick = 10;
  constexpr int32_t kWords = 20000;
  std::string text;
  for (int32_t i = 0; i < kWords; ++i) text += "w" + std::to_string(i) + " ";
  Choose("long.txt", Bytes(text.begin(), text.end()));

  ImportLyricsFile();

  const std::vector<Lyric> lyrics = Lyrics();
  ASSERT_EQ(lyrics.size(), size_t(kWords));
  for (int32_t i = 0; i < kWords; ++i) {
    ASSERT_EQ(lyrics[size_t(i)], (Lyric{"w" + std::to_string(i) + " ", 10 + i * quarter})) << i;
  }
  ASSERT_EQ(GetMarkerCount(), kWords + 3);
  const auto nameOf = [](int32_t index) {
    const uint8_t* name = MarkerName(GetMarker(index));
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
  };
  EXPECT_EQ(nameOf(0), "at ten");
  EXPECT_EQ(nameOf(1), "w0 ");
  EXPECT_EQ(nameOf(2), "at eleven");
  EXPECT_EQ(nameOf(3), "w1 ");
  // "far on" stays at 5000, between the lyrics that went before and after it.
  const int32_t before = (5000 - 10) / quarter;
  EXPECT_EQ(nameOf(before + 3), "far on");
  EXPECT_EQ(int32_t{GetMarker(before + 3)->time}, 5000);
  EXPECT_TRUE(InTimeOrder());
}

// A track without an event list takes no lyrics: the chooser is not even
// shown.
TEST_F(SideFileImports, ATrackWithoutEventsTakesNoLyrics) {
  DisposeHandleAndClear(&gCurrentTrack->eventList);
  Choose("words.txt", Bytes{'a'});
  ImportLyricsFile();
  EXPECT_TRUE(gChooserSlots.empty());
  EXPECT_EQ(GetMarkerCount(), 0);
}

// A drum set is one block whose first word is stored big-endian; an empty
// block comes back empty and unconverted, and a block that runs past the
// end of the file is damage: nothing comes back and the file is named.
TEST_F(SideFileImports, DrumSetFilesGiveOneBlock) {
  struct Case {
    const char* what;
    Bytes file;
    bool block;
    Bytes contents;  // in memory order
    bool reported;
  };
  Bytes converted = {0x00, 0x00, 0x09};
  const uint16_t first = 0x1234;
  std::memcpy(converted.data(), &first, 2);
  const std::vector<Case> cases = {
      {"a block", {0, 0, 0, 3, 0x12, 0x34, 0x09}, true, converted, false},
      {"an empty block", {0, 0, 0, 0}, true, {}, false},
      {"a one-byte block", {0, 0, 0, 1, 0x12}, true, {0x12}, false},
      {"a count past the file", {0, 0, 0x10, 0, 0x12, 0x34}, false, {}, true},
      {"a count cut short", {0, 0}, false, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearKeptFeedback();
    Choose("kit.kdrm", c.file);
    Handle block = ImportDrumSetFile();
    EXPECT_EQ(block != 0, c.block);
    if (block != 0) {
      const auto* p = static_cast<const uint8_t*>(TbHandleDeref(block));
      EXPECT_EQ(Bytes(p, p + TbHandleSize(block)), c.contents);
    }
    EXPECT_EQ(LastKeptReport().count, c.reported ? 1u : 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gPascalScratch + 1), gPascalScratch[0]), gChosenPath);
    EXPECT_EQ(gChooserSlots.back(), kDrumSetFolderSlot);
    EXPECT_EQ(gCurrentFile, kNoNativeFile);
    DisposeHandleAndClear(&block);
  }
  gChosenPath.clear();
  EXPECT_EQ(ImportDrumSetFile(), 0u);
}

}  // namespace
