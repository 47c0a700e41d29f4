// The jukebox's list: a folder of songs of every format the program reads
// is added, sorted by each column, shuffled, searched, trimmed and
// reordered; the lengths and totals are checked against the lengths the
// files were made with, as the list shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/random.h"
#include "jukebox/jukebox_folders.h"
#include "jukebox/jukebox_list.h"
#include "jukebox/jukebox_times.h"
#include "platform/files.h"
#include "tests/audiofiles/audio_test_files.h"
#include "tests/jukebox/jukebox_test_files.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"
#include "ui/preference_settings.h"

namespace {

// The tests below pick fixed rows up to 15 and still expect a row 12 once three songs are removed,
// so this number can't drop below 16 without changing them.
constexpr int kSongCount = 20;

// Each byte goes through unsigned char because std::tolower is undefined for negative values,
// which a plain char holds for non-ASCII bytes where char is signed.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// The song files are made once for the whole suite because encoding them is slow work to repeat,
// while the list and its settings are globals that each test starts with afresh. Tests may change
// the list freely but must leave the files alone, as the next test adds the same ones.
class JukeboxList : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Leaving here keeps songs_ null, which SetUp takes as the sign to skip each test.
    if (!JukeboxToolsPresent()) return;
    folder_ = new std::string(MakeTestFolder("jukebox_songs"));
    songs_ = new std::vector<JukeboxTestSong>(MakeJukeboxSongs(*folder_, kSongCount));
  }
  static void TearDownTestSuite() {
    delete songs_;
    delete folder_;
    songs_ = nullptr;
    folder_ = nullptr;
  }
  void SetUp() override {
    if (songs_ == nullptr) GTEST_SKIP() << "sox, ffmpeg, lame or oggenc missing";
    ClearJukeboxList();
    gJukeboxFlags[0] = 0;
    gJukeboxShuffle = false;
    gJukeboxSortColumn = kJukeboxColumnNone;
  }
  void TearDown() override {
    ClearJukeboxList();
    gJukeboxFlags[0] = 0;
  }

  // Adds the whole folder and checks that the list then holds exactly kSongCount entries. It may
  // be called twice in a test: with true as the second argument the count comes out the same
  // again, where false adds to what is listed. A failed ASSERT leaves only this helper, not the
  // test that called it.
  void AddAll() {
    JukeboxWalk walk = {0, 0, -1};
    ASSERT_EQ(AddJukeboxFolder(folder_->c_str(), true, 0, &walk), noErr);
    ASSERT_EQ(JukeboxEntryCount(), kSongCount);
    EXPECT_EQ(walk.fileCount, kSongCount);
  }

  // The made length of the entry's file.
  static double MadeSeconds(const JukeboxEntry& entry) {
    for (const JukeboxTestSong& song : *songs_)
      if (song.path == SpecPath(&entry.file)) return song.seconds;
    // ASSERT can't be used in a function that returns a value, so an unknown path is reported here
    // and 0 goes back to the caller.
    ADD_FAILURE() << SpecPath(&entry.file) << " was not made";
    return 0;
  }

  // A sorted copy must read 0, 1, 2 and so on, which rules out duplicates and bad indices: 0, 1,
  // 1, 3 fails at i = 2. The size check catches an order that is merely too short, such as 0, 1, 2
  // for four entries.
  static void ExpectPermutation(const std::vector<int16_t>& order) {
    std::vector<int16_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], int16_t(i));
    EXPECT_EQ(sorted.size(), gJukeboxEntries.size());
  }

  static std::string* folder_;
  static std::vector<JukeboxTestSong>* songs_;
};
std::string* JukeboxList::folder_ = nullptr;
std::vector<JukeboxTestSong>* JukeboxList::songs_ = nullptr;

TEST_F(JukeboxList, EveryFormatIsAddedWithItsLengthWhicheverReaderReadsIt) {
  // The program's own readers where they read a file, and the media
  // services for everything: the same lengths either way.
  for (const uint8_t options : {uint8_t(0), kJukeboxOwnReaders}) {
    gJukeboxFlags[0] = options;
    AddAll();
    int64_t total = 0;
    for (const JukeboxEntry& entry : gJukeboxEntries) {
      const int64_t made = std::llround(MadeSeconds(entry));
      EXPECT_EQ(JukeboxEntrySeconds(entry), made) << SpecPath(&entry.file) << " options " << int(options);
      // Whole minutes must be carried out of the seconds field, so 60 may not appear in it.
      EXPECT_LT(entry.seconds, 60);
      EXPECT_NE(entry.playerKind, kJukeboxPlayerNone);
      EXPECT_GT(int32_t(entry.size), 0);
      EXPECT_NE(JukeboxEntryModified(entry), 0u);
      total += made;
    }
    // The total adds lengths already rounded to seconds and does not round the exact sum: two
    // songs of 1.4 seconds count 1 + 1 = 2, though 2.8 would round to 3.
    EXPECT_EQ(JukeboxTotalSeconds(), total);
    EXPECT_EQ(gJukeboxVisibleCount, kSongCount);
    ExpectPermutation(gJukeboxOrder);
    ExpectPermutation(gJukeboxCommittedOrder);
  }
}

TEST_F(JukeboxList, UntaggedFilesTakeTitleAlbumAndArtistFromTheirFolders) {
  AddAll();
  for (const JukeboxEntry& entry : gJukeboxEntries) {
    const std::string path = SpecPath(&entry.file);
    // Each search starts one character before the slash found last. In "/t/Art/Alb/s.mp3" the
    // slashes are found at 10, 6 and 2, which gives the title "s.mp3" with its extension, the
    // album "Alb" and the artist "Art".
    const size_t name = path.rfind('/'), album = path.rfind('/', name - 1), artist = path.rfind('/', album - 1);
    EXPECT_EQ(Text(entry.title), path.substr(name + 1)) << path;
    EXPECT_EQ(Text(entry.album), path.substr(album + 1, name - album - 1)) << path;
    EXPECT_EQ(Text(entry.artist), path.substr(artist + 1, album - artist - 1)) << path;
  }
}

TEST_F(JukeboxList, EachColumnSortsTheListBothWays) {
  AddAll();
  using Key = std::function<std::string(const JukeboxEntry&)>;
  // Turns a number into text that sorts as the number does. Unpadded, "10" would come before "9";
  // with the offset of 2^40 and twenty digits they end in 786 and 785 and compare rightly. The
  // offset also keeps small negative values from gaining a minus sign, which would upset the
  // order.
  const auto number = [](int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%020lld", static_cast<long long>(value + (int64_t(1) << 40)));
    return std::string(text);
  };
  // The expected sort key of each column, worked out apart from the list's own comparison. Text
  // compares without regard to case, and a length as total seconds. The file times lose their low
  // eight bits, so they fit a signed 64-bit number with room for the offset, and times differing
  // only in those bits count as ties.
  const std::map<int32_t, Key> keys = {
      {kJukeboxColumnTitle, [](const JukeboxEntry& e) { return Lower(Text(e.title)); }},
      {kJukeboxColumnArtist, [](const JukeboxEntry& e) { return Lower(Text(e.artist)); }},
      {kJukeboxColumnAlbum, [](const JukeboxEntry& e) { return Lower(Text(e.album)); }},
      {kJukeboxColumnLength, [&](const JukeboxEntry& e) { return number(e.minutes * 60 + e.seconds); }},
      {kJukeboxColumnCreated, [&](const JukeboxEntry& e) { return number(int64_t(JukeboxEntryCreated(e) >> 8)); }},
      {kJukeboxColumnModified, [&](const JukeboxEntry& e) { return number(int64_t(JukeboxEntryModified(e) >> 8)); }},
      {kJukeboxColumnYear, [&](const JukeboxEntry& e) { return number(e.year); }},
      {kJukeboxColumnSize, [&](const JukeboxEntry& e) { return number(e.size); }},
      {kJukeboxColumnBitRate, [&](const JukeboxEntry& e) { return number(e.bitRate); }},
      {kJukeboxColumnFileType, [&](const JukeboxEntry& e) { return number(e.fileType); }},
  };
  for (const bool reverse : {false, true}) {
    gJukeboxFlags[0] = reverse ? kJukeboxReverseSort : 0;
    for (const auto& [column, key] : keys) {
      gJukeboxSortColumn = column;
      SortJukeboxList(false);
      ExpectPermutation(gJukeboxOrder);
      for (int32_t p = 1; p < kSongCount; ++p) {
        const int16_t a = gJukeboxOrder[size_t(p - 1)], b = gJukeboxOrder[size_t(p)];
        const std::string ka = key(gJukeboxEntries[size_t(a)]), kb = key(gJukeboxEntries[size_t(b)]);
        // Ties keep the list's order.
        const bool inOrder = ka != kb ? (ka < kb) : (a < b);
        // Reversed, each neighbouring pair must be out of order, ties included. Entries 2 and 5
        // with equal keys stand as 2, 5 forwards and 5, 2 backwards, so the reverse sort is the
        // exact mirror of the forward one.
        EXPECT_EQ(inOrder, !reverse) << "column " << column << " at " << p << ": " << ka << " / " << kb;
      }
    }
  }
}

TEST_F(JukeboxList, ShuffleIsAPermutationAndTheCurrentSongFollowsEveryReorder) {
  AddAll();
  constexpr double kSomeFileTime = 1.3e17;
  // A fixed seed gives the same shuffles on each run, so a failure can be repeated.
  SeedRandomFromFileTime(kSomeFileTime);
  gJukeboxPosition = 5;
  // The entry's index is kept rather than its row: sorting rearranges gJukeboxOrder, and
  // gJukeboxPosition has to follow the song to its new row.
  const int32_t current = JukeboxOrderToEntry(5);
  gJukeboxShuffle = true;
  std::set<std::vector<int16_t>> orders;
  for (int round = 0; round < 4; ++round) {
    SortJukeboxList(false);
    ExpectPermutation(gJukeboxOrder);
    EXPECT_EQ(gJukeboxCommittedOrder, gJukeboxOrder);
    EXPECT_EQ(gJukeboxSortColumn, kJukeboxColumnNone);
    EXPECT_EQ(JukeboxOrderToEntry(gJukeboxPosition), current);
    orders.insert(gJukeboxOrder);
  }
  // Four shuffles of twenty songs that all come out alike would be no shuffle.
  EXPECT_GT(orders.size(), 1u);
  ReverseJukeboxOrder();
  ExpectPermutation(gJukeboxOrder);
  EXPECT_EQ(JukeboxOrderToEntry(gJukeboxPosition), current);
}

TEST_F(JukeboxList, SearchShowsTheEntriesHoldingEveryWord) {
  AddAll();
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  // The words are split and lower-cased by hand, so the expectation does not lean on the search's
  // own parsing. The cases cover upper case, surplus spaces, no match and an empty search.
  const Case cases[] = {
      {"artist 1", {"artist", "1"}},
      {"SONG0 album", {"song0", "album"}},
      {"  flac  ", {"flac"}},
      {"no such words", {"no", "such", "words"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    // Selected anew for each case, because a search that hid entry 3 has taken its selection away.
    gJukeboxEntries[3].flags |= kJukeboxEntrySelected;
    SearchJukeboxList(c.text);
    std::set<int16_t> expected;
    for (size_t i = 0; i < gJukeboxEntries.size(); ++i) {
      const JukeboxEntry& e = gJukeboxEntries[i];
      const std::string fields[] = {Lower(Text(e.title)), Lower(Text(e.artist)), Lower(Text(e.album))};
      bool all = true;
      // Each word may be found in a different field, so "artist 1" can match the artist and the
      // title separately. With no words, all stays true and the empty search expects the full
      // list.
      for (const std::string& word : c.words)
        all = all && std::any_of(std::begin(fields), std::end(fields),
                                 [&](const std::string& f) { return f.find(word) != std::string::npos; });
      if (all) expected.insert(int16_t(i));
    }
    EXPECT_EQ(gJukeboxVisibleCount, int32_t(expected.size())) << c.text;
    ExpectPermutation(gJukeboxOrder);
    // The order still holds every entry during a search; the matches fill its first
    // gJukeboxVisibleCount rows and the hidden entries follow.
    const std::set<int16_t> shown(gJukeboxOrder.begin(), gJukeboxOrder.begin() + gJukeboxVisibleCount);
    EXPECT_EQ(shown, expected) << c.text;
    // Hiding an entry must also deselect it, or a later command on the selection would reach songs
    // the user can't see.
    EXPECT_EQ(bool(gJukeboxEntries[3].flags & kJukeboxEntrySelected), expected.count(3) == 1) << c.text;
  }
  SearchJukeboxList("no such words");
  EXPECT_EQ(JukeboxPositionText(), "0 of 0");
  SearchJukeboxList("");
  EXPECT_EQ(gJukeboxVisibleCount, kSongCount);
}

TEST_F(JukeboxList, RemovingKeepsTheCurrentSongAndMovingKeepsTheMovedSongsInOrder) {
  AddAll();
  gJukeboxPosition = 10;
  // The song is remembered by path because removing an entry shifts the indices of those behind
  // it.
  const std::string current = SpecPath(&gJukeboxEntries[size_t(JukeboxOrderToEntry(10))].file);
  // Row 2 lies before the current row, so the position has to drop from 10 to 9 to stay on the
  // same song.
  RemoveJukeboxEntry(JukeboxOrderToEntry(2));
  EXPECT_EQ(SpecPath(&gJukeboxEntries[size_t(JukeboxOrderToEntry(gJukeboxPosition))].file), current);
  gJukeboxEntries[size_t(JukeboxOrderToEntry(4))].flags |= kJukeboxEntrySelected;
  gJukeboxEntries[size_t(JukeboxOrderToEntry(15))].flags |= kJukeboxEntrySelected;
  RemoveSelectedJukeboxEntries();
  EXPECT_EQ(JukeboxEntryCount(), kSongCount - 3);
  EXPECT_EQ(gJukeboxVisibleCount, kSongCount - 3);
  ExpectPermutation(gJukeboxOrder);
  ExpectPermutation(gJukeboxCommittedOrder);
  EXPECT_EQ(SpecPath(&gJukeboxEntries[size_t(JukeboxOrderToEntry(gJukeboxPosition))].file), current);

  // Two songs dragged to the second row: in list order, the others as they were.
  const std::vector<int16_t> before = gJukeboxOrder;
  // Picked lower row first, to show that the order of picking plays no part: the moved songs are
  // expected by ascending entry index.
  const int16_t first = before[12], second = before[3];
  gJukeboxEntries[size_t(first)].flags |= kJukeboxEntrySelected;
  gJukeboxEntries[size_t(second)].flags |= kJukeboxEntrySelected;
  MoveSelectedJukeboxEntries(1);
  std::vector<int16_t> expected;
  for (const int16_t index : before)
    if (index != first && index != second) expected.push_back(index);
  // Both picked rows lie below row 1, so taking them out does not shift the target. Were the order
  // plain 0 to 16, the result would be 0, 3, 12, 1, 2, 4 and on. The entries keep their indices;
  // only the order changes.
  expected.insert(expected.begin() + 1, {std::min(first, second), std::max(first, second)});
  EXPECT_EQ(gJukeboxOrder, expected);
  ExpectPermutation(gJukeboxCommittedOrder);
  EXPECT_EQ(SpecPath(&gJukeboxEntries[size_t(JukeboxOrderToEntry(gJukeboxPosition))].file), current);
}

TEST_F(JukeboxList, NewFilesFromAFolderAddOnlyWhatIsNewAndNotListed) {
  AddAll();
  uint64_t newest = 0;
  for (const JukeboxEntry& entry : gJukeboxEntries) newest = std::max(newest, JukeboxEntryModified(entry));
  JukeboxWalk walk = {0, 0, -1};
  // The limit is exclusive: a file stamped with the newest time itself is not added, so the count
  // stays.
  ASSERT_EQ(AddJukeboxFolder(folder_->c_str(), false, newest, &walk), noErr);
  EXPECT_EQ(JukeboxEntryCount(), kSongCount);
  // With a limit of 0 each file passes as new and is added a second time, taking the list from 20
  // to 40.
  ASSERT_EQ(AddJukeboxFolder(folder_->c_str(), false, 0, &walk), noErr);
  EXPECT_EQ(JukeboxEntryCount(), 2 * kSongCount);
}

TEST(JukeboxDisabling, SelectedFilesMoveIntoTheDisabledFolderAndNoFileIsReplaced) {
  ClearJukeboxList();
  const std::string folder = MakeTestFolder("jukebox_disabling");
  const std::vector<std::string> names = {"one.mp3", "two.mp3", "three.mp3"};
  for (const std::string& name : names) {
    // These files hold plain text, which a folder walk would not take as audio, so their entries
    // are put into the list by hand.
    WriteFileBytes(folder + "/" + name, "contents of " + name);
    JukeboxEntry entry = {};
    entry.file = SpecOfPath(folder + "/" + name);
    gJukeboxEntries.push_back(entry);
  }
  // Entries pushed straight into the vector have no rows yet; the play order must be built, then
  // committed, before the list is used.
  BuildJukeboxPlayOrder();
  CommitJukeboxOrder();
  // A file of the third's name is there already: the move stops at it.
  ASSERT_EQ(RunTool("mkdir -p '" + folder + "/Disabled'").status, 0);
  WriteFileBytes(folder + "/Disabled/three.mp3", "an older file");
  for (JukeboxEntry& entry : gJukeboxEntries) entry.flags |= kJukeboxEntrySelected;
  // The first two files are moved before the third fails. They leave the list although the call
  // returns an error, and the third stays listed at its old path.
  EXPECT_EQ(DisableSelectedJukeboxEntries(), kErrDuplicateFile);
  ASSERT_EQ(JukeboxEntryCount(), 1);
  EXPECT_EQ(SpecPath(&gJukeboxEntries[0].file), folder + "/three.mp3");
  EXPECT_EQ(ReadFileBytes(folder + "/Disabled/one.mp3"), "contents of one.mp3");
  EXPECT_EQ(ReadFileBytes(folder + "/Disabled/two.mp3"), "contents of two.mp3");
  EXPECT_EQ(ReadFileBytes(folder + "/Disabled/three.mp3"), "an older file");
  EXPECT_EQ(ReadFileBytes(folder + "/three.mp3"), "contents of three.mp3");
  // The remaining entry had index 2 and now has 0; an order still holding 2 would point past the
  // end.
  EXPECT_EQ(gJukeboxOrder, (std::vector<int16_t>{0}));
  // A walk of the folder passes over the disabled files.
  WriteFileBytes(folder + "/Disabled/sound.wav", WaveBytes(44100, 1, 44100, 16));
  // The same sound lies in both folders, so a count of 1 shows that the walk left the one in
  // Disabled out.
  WriteFileBytes(folder + "/sound.wav", WaveBytes(44100, 1, 44100, 16));
  ClearJukeboxList();
  JukeboxWalk walk = {0, 0, -1};
  gJukeboxFlags[0] = 0;
  ASSERT_EQ(AddJukeboxFolder(folder.c_str(), true, 0, &walk), noErr);
  EXPECT_EQ(walk.fileCount, 1);  // sound.wav; the text "three.mp3" is no audio
  ASSERT_EQ(JukeboxEntryCount(), 1);
  EXPECT_EQ(SpecPath(&gJukeboxEntries[0].file), folder + "/sound.wav");
  ClearJukeboxList();
}

TEST(JukeboxDrops, DroppedFilesAndFoldersGoWhereTheyWereDroppedInTheirOrder) {
  ClearJukeboxList();
  gJukeboxFlags[0] = 0;
  const std::string folder = MakeTestFolder("jukebox_drops");
  ASSERT_EQ(RunTool("mkdir -p '" + folder + "/dropped/inner'").status, 0);
  const auto wave = [&](const std::string& name) {
    WriteFileBytes(folder + "/" + name, WaveBytes(44100, 1, 44100, 16));
    return folder + "/" + name;
  };
  const std::string first = wave("first.wav"), last = wave("last.wav");
  const std::string a = wave("dropped/a.wav"), b = wave("dropped/inner/b.wav"), single = wave("single.wav");
  JukeboxWalk walk = {0, 0, -1};
  ASSERT_EQ(DropOnJukebox({first, last}, 0, &walk), noErr);
  // The folder is replaced by its files, inner folders included, at the place it has in the drop.
  // The missing file is passed over without an error.
  ASSERT_EQ(DropOnJukebox({folder + "/dropped", single, folder + "/missing.wav"}, 1, &walk), noErr);
  std::vector<std::string> shown;
  // Read through the order, since the rows shown need not match the order in which entries are
  // stored.
  for (const int16_t index : gJukeboxOrder) shown.push_back(SpecPath(&gJukeboxEntries[size_t(index)].file));
  EXPECT_EQ(shown, (std::vector<std::string>{first, a, b, single, last}));
  EXPECT_EQ(gJukeboxCommittedOrder, gJukeboxOrder);
  gJukeboxBusy = true;
  EXPECT_EQ(DropOnJukebox({single}, 0, &walk), kErrNoInsertTarget);
  // Cleared before the next call, so that its refusal can only come from the row of -1.
  gJukeboxBusy = false;
  EXPECT_EQ(DropOnJukebox({single}, -1, &walk), kErrNoInsertTarget);
  EXPECT_EQ(JukeboxEntryCount(), 5);
  ClearJukeboxList();
}

TEST(JukeboxTimes, LengthsRoundOnceAndNeverShowSixtySeconds) {
  struct Case {
    double seconds;
    int minutes, secs;
  };
  // Rounding comes before the split into minutes: 59.6 becomes 60 and so 1:00, and 61.5 becomes
  // 62, or 1:02. A length of 0.2 is raised to one second, and 3599.7 gives 60 minutes, as entries
  // have no hours.
  const Case cases[] = {{59.6, 1, 0}, {180.0, 3, 0}, {179.4, 2, 59}, {0.2, 0, 1}, {61.5, 1, 2}, {3599.7, 60, 0}};
  for (const Case& c : cases) {
    JukeboxEntry entry = {};
    SetJukeboxEntryLength(&entry, c.seconds);
    const int64_t whole = std::max<int64_t>(1, std::llround(c.seconds));
    EXPECT_EQ(entry.minutes * 60 + entry.seconds, whole) << c.seconds;
    EXPECT_EQ(entry.minutes, c.minutes) << c.seconds;
    EXPECT_EQ(entry.seconds, c.secs) << c.seconds;
  }
  struct Text {
    double seconds;
    bool hours, half;
    const char* shown;
  };
  // With half set the time is rounded, without it cut off: 59.6 shows 1:00 or 0:59. A rounded 0.3
  // still shows one second, while an exact 0 stays 0:00. With hours set, 3725.4 becomes 3725 =
  // 3600 + 2 * 60 + 5, shown as 1:02:05.
  const Text texts[] = {{59.6, false, true, "1:00"}, {59.6, false, false, "0:59"}, {180, false, true, "3:00"},
                        {3725.4, true, true, "1:02:05"}, {0.3, false, true, "0:01"}, {0, false, true, "0:00"},
                        {7199.5, true, true, "2:00:00"}};
  for (const Text& t : texts) EXPECT_EQ(FormatJukeboxTime(t.seconds, t.hours, t.half), t.shown) << t.seconds;
}

}  // namespace
