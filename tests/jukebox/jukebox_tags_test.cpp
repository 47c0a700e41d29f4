// Tags of the jukebox's files: ID3 read and written through id3lib (and
// read back by ffprobe), an ID3v2.4 tag refused and its file left byte for
// byte, Vorbis comments of FLAC and Ogg Vorbis files, the tags the folders
// supply, the texts of media files (M4A, Opus) read and a title written
// through a whole copy, and the bit rate and length of MPEG audio streams.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "audiofiles/flac_adapter.h"
#include "audiofiles/ogg_adapter.h"
#include "core/pascal_string_lists.h"
#include "core/pascal_strings.h"
#include "docs/file_types.h"
#include "jukebox/jukebox_folders.h"
#include "jukebox/jukebox_list.h"
#include "jukebox/jukebox_tags.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/jukebox/jukebox_test_files.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"
#include "ui/preference_settings.h"

namespace {

// The texts the independent reader finds in a file: the container's and
// its first sound stream's, by key in lower case (ffprobe matches keys
// without regard to case). One run reads every text of the file, and a
// file whose bytes were read before is not read again: ffprobe loads some
// two hundred libraries as it starts, most of these tests' time.
struct ProbedTexts {
  // A key that is missing from a map means the reader found no such text. The two maps stay apart
  // because some formats keep their texts with the stream and not with the container.
  std::map<std::string, std::string> container, stream;
};
ProbedTexts ProbeTexts(const std::string& path) {
  ProbedTexts texts;
  // The path stands in single quotes for the shell, so it may hold spaces or an ampersand but no
  // single quote.
  std::istringstream lines(ToolReadingOf(path, "ffprobe -v error -select_streams a:0 -show_entries "
                                               "format_tags:stream_tags -of flat '" + path + "'"));
  // Lines of the flat form: format.tags.KEY="VALUE" and
  // streams.stream.0.tags.KEY="VALUE", the value's quotes, backslashes,
  // dollars and backquotes escaped by a backslash.
  const std::string containerPrefix = "format.tags.", streamPrefix = "streams.stream.0.tags.";
  for (std::string line; std::getline(lines, line);) {
    // The first equals sign ends the key; later ones belong to the value and stay in it.
    const size_t equals = line.find('=');
    // The length is tested before line[equals + 1] is read, so a line that ends in its equals sign
    // is passed over without reading past it.
    if (equals == std::string::npos || equals + 2 > line.size() || line[equals + 1] != '"' || line.back() != '"')
      continue;
    std::map<std::string, std::string>* into = nullptr;
    std::string name;
    if (line.rfind(containerPrefix, 0) == 0) {
      into = &texts.container;
      name = line.substr(containerPrefix.size(), equals - containerPrefix.size());
    } else if (line.rfind(streamPrefix, 0) == 0) {
      into = &texts.stream;
      name = line.substr(streamPrefix.size(), equals - streamPrefix.size());
    } else {
      continue;
    }
    std::string value;
    // The loop runs from behind the opening quote to just before the closing one. A backslash is
    // dropped and the character after it taken as it is, so \"Quoted\" comes out with plain
    // quotes; the inner bound keeps that step from landing on the closing quote.
    for (size_t i = equals + 2; i + 1 < line.size(); ++i) {
      if (line[i] == '\\' && i + 2 < line.size()) ++i;
      value += line[i];
    }
    // The cast is needed because tolower is undefined for negative values, which bytes beyond
    // ASCII can be where char is signed.
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Keys that become equal in lower case share one entry, their values joined by a line break;
    // an empty earlier value adds no break.
    std::string& kept = (*into)[name];
    kept += (kept.empty() ? "" : "\n") + value;
  }
  return texts;
}

// The container's tag the independent reader finds.
std::string ProbeTag(const std::string& path, const std::string& key) {
  // The map is held by value because ProbeTexts returns a temporary, and an iterator into that
  // would be left dangling. A missing tag and an empty one both come back as an empty string.
  const auto container = ProbeTexts(path).container;
  const auto found = container.find(key);
  return found != container.end() ? Trimmed(found->second) : "";
}

class JukeboxTags : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp at once and gtest does not run the test's body, so a machine without
    // the tools reports a skip and no failure.
    if (!JukeboxToolsPresent()) GTEST_SKIP() << "sox, ffmpeg, lame or oggenc missing";
    folder_ = MakeTestFolder("jukebox_tags");
    tone_ = folder_ + "/tone.wav";
    // The length and rate matter to the tests: 2.2 s at 44100 Hz are 97,020 frames, which the FLAC
    // and Ogg checks expect exactly.
    ASSERT_EQ(RunTool("sox -n -r 44100 -c 2 -b 16 '" + tone_ + "' synth 2.2 sine 330").status, 0);
  }
  void TearDown() override { ClearJukeboxList(); }

  // The metadata goes into the shell command as it stands, so the caller quotes its values. The
  // check is an EXPECT because ASSERT cannot be used in a function that returns a value; a failed
  // run still gives back the path.
  std::string Mp3(const std::string& name, int id3Version, const std::string& metadata) {
    const std::string path = folder_ + "/" + name;
    const std::string command = "ffmpeg -v error -y -i '" + tone_ + "' -c:a libmp3lame -b:a 128k -id3v2_version " +
                                std::to_string(id3Version) + " " + metadata + " '" + path + "'";
    EXPECT_EQ(RunTool(command).status, 0) << command;
    return path;
  }

  std::string folder_, tone_;
};

TEST_F(JukeboxTags, Id3v23TagsAreReadAndWrittenAndAnotherReaderAgrees) {
  const std::string path =
      Mp3("tagged.mp3", 3, "-metadata title='Blue Moon' -metadata artist='The Band' -metadata date=1999");
  Id3Texts texts;
  ASSERT_EQ(ReadId3TextFrames(path.c_str(), &texts), noErr);
  EXPECT_EQ(texts.title, "Blue Moon");
  EXPECT_EQ(texts.artist, "The Band");
  EXPECT_EQ(texts.album, "");
  EXPECT_EQ(texts.year, "1999");
  EXPECT_EQ(Id3TagMajorVersion(path.c_str()), 3);

  struct Edit {
    std::string title, artist, album;
    int32_t year;
  };
  // The edits are applied to the same file one after another: an ordinary one, one with letters
  // outside Latin-1, and a title of 63 characters with no year.
  const Edit edits[] = {
      {"Green Tree", "", "First Album", 2001},
      {"Café Ünïcode ♪ 曲", "Ärtist", "Älbum", 2026},
      {std::string(63, 'x'), "Band", "Album", 0},
  };
  for (const Edit& edit : edits) {
    ASSERT_EQ(WriteId3TextFrames(path.c_str(), edit.title, edit.artist, edit.album, edit.year), noErr);
    ASSERT_EQ(ReadId3TextFrames(path.c_str(), &texts), noErr);
    EXPECT_EQ(texts.title, edit.title);
    // An empty artist leaves the stored one in place. "The Band" is right here because the edit
    // with the empty artist comes first, before another has replaced it.
    EXPECT_EQ(texts.artist, edit.artist.empty() ? "The Band" : edit.artist);
    EXPECT_EQ(texts.album, edit.album);
    // id3lib reading back its own writing would not show a mistake made the same way both times,
    // so ffprobe has to find the same texts.
    EXPECT_EQ(ProbeTag(path, "title"), edit.title);
    EXPECT_EQ(ProbeTag(path, "album"), edit.album);
    // Rewriting the tag must not raise its version, since a 2.4 tag is refused by the next write.
    EXPECT_EQ(Id3TagMajorVersion(path.c_str()), 3);
  }
  // The audio is still there after the tag grew.
  EXPECT_EQ(RunTool("ffmpeg -v error -i '" + path + "' -f null -").status, 0);
}

TEST_F(JukeboxTags, AnId3v24TagIsRefusedAndItsFileLeftByteForByte) {
  const std::string path = Mp3("modern.mp3", 4, "-metadata title=Keep -metadata artist=Everything -metadata "
                                                  "comment=Untouched");
  const std::string before = ReadFileBytes(path);
  // Without this, a file that could not be read would give two empty strings, and the comparison
  // further down would pass for nothing.
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(Id3TagMajorVersion(path.c_str()), 4);
  EXPECT_EQ(WriteId3TextFrames(path.c_str(), "New", "Other", "Album", 2020), kErrId3TagVersion);

  // The same refusal is tried one level higher, through the call that writes a list entry's tags.
  // The entry is filled by hand and never joins the list.
  JukeboxEntry entry = {};
  entry.file = SpecOfPath(path);
  entry.fileType = FourCC("MP3 ");
  entry.playerKind = kJukeboxPlayerMp3Movie;
  PascalFromString("Edited", entry.title);
  EXPECT_EQ(WriteJukeboxEntryTags(entry), kErrId3TagVersion);
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(ProbeTag(path, "artist"), "Everything");

  // A tag appended at the end, after the audio, is found by its footer.
  std::string appended = before;
  const std::string footer = std::string("3DI") + char(4) + char(0) + char(0x10) + std::string(4, '\0');
  appended += footer;
  const std::string tail = folder_ + "/appended.mp3";
  WriteFileBytes(tail, appended);
  EXPECT_EQ(Id3TagMajorVersion(tail.c_str()), 4);
  EXPECT_EQ(WriteId3TextFrames(tail.c_str(), "New", "", "", 0), kErrId3TagVersion);
  EXPECT_EQ(ReadFileBytes(tail), appended);
}

TEST_F(JukeboxTags, AnEditedCellIsWrittenIntoItsFileOrKeepsItsOldText) {
  const std::string older = Mp3("older.mp3", 3, "-metadata title=Before");
  const std::string modern = Mp3("modern.mp3", 4, "-metadata title=Before -metadata artist=Kept");
  // The order of the two files counts: the cases below know the 2.3 file as entry 0 and the 2.4
  // file as entry 1.
  for (const std::string& path : {older, modern}) {
    const FileSpec spec = SpecOfPath(path);
    ASSERT_EQ(AddJukeboxEntry(&spec, FourCC("MP3 "), 0, false, nullptr, 0, -1, nullptr), noErr);
  }
  const std::string modernBytes = ReadFileBytes(modern);
  struct Case {
    int32_t entry, column;
    std::string text;
    OSErr status;
    const char* key;
    std::string stored;
  };
  // The rows build on each other. The length cannot be edited, and its row checks that the title
  // is still the "After" written by the first row.
  const Case cases[] = {
      {0, kJukeboxColumnTitle, "After", noErr, "title", "After"},
      {0, kJukeboxColumnArtist, "Somebody", noErr, "artist", "Somebody"},
      {0, kJukeboxColumnYear, "1977", noErr, "date", "1977"},
      {0, kJukeboxColumnLength, "3:00", kErrParam, "title", "After"},
      {1, kJukeboxColumnTitle, "After", kErrId3TagVersion, "title", "Before"},
  };
  for (const Case& c : cases) {
    // This has to be a copy: the edit works on the entry in the list, and a reference would be
    // compared with itself.
    const JukeboxEntry before = gJukeboxEntries[size_t(c.entry)];
    EXPECT_EQ(EditJukeboxEntryField(c.entry, c.column, c.text), c.status) << c.text;
    // The path is taken from the entry after the edit, so the reader opens the file the list now
    // points to.
    const std::string path = SpecPath(&gJukeboxEntries[size_t(c.entry)].file);
    EXPECT_EQ(ProbeTag(path, c.key), c.stored) << c.text;
    // After a refused edit the whole record must be unchanged, not just the edited cell, or the
    // list would show what the file does not hold.
    if (c.status != noErr)
      EXPECT_EQ(std::memcmp(&before, &gJukeboxEntries[size_t(c.entry)], sizeof before), 0) << c.text;
  }
  EXPECT_EQ(Text(gJukeboxEntries[0].title), "After");
  // id3lib reads nothing of a 2.4 tag: the list shows the file's name, and
  // keeps it.
  EXPECT_EQ(Text(gJukeboxEntries[1].title), "modern.mp3");
  EXPECT_EQ(ReadFileBytes(modern), modernBytes);
}

TEST_F(JukeboxTags, ALongTitleForAVersion1OnlyFileGetsAVersion2Tag) {
  const std::string path = folder_ + "/old.mp3";
  // The file gets the old tag at its end and no version 2 tag, which Id3TagMajorVersion reports as
  // 0.
  ASSERT_EQ(RunTool("lame --quiet --id3v1-only --tt Short '" + tone_ + "' '" + path + "'").status, 0);
  EXPECT_EQ(Id3TagMajorVersion(path.c_str()), 0);
  // The title has 42 characters, and a version 1 tag has room for 30, so it can come back whole
  // only from a version 2 tag.
  const std::string title = "A Title Much Longer Than Thirty Characters";
  ASSERT_EQ(WriteId3TextFrames(path.c_str(), title, "", "", 0), noErr);
  EXPECT_NE(Id3TagMajorVersion(path.c_str()), 0);
  Id3Texts texts;
  ReadId3TextFrames(path.c_str(), &texts);
  EXPECT_EQ(texts.title, title);
}

TEST_F(JukeboxTags, AnMp3WithATitleTakesArtistAndAlbumFromItsFolders) {
  const std::string album = folder_ + "/Some Band/Their Record";
  // The two folders above the file supply the missing texts: the nearer one the album, the one
  // above it the artist.
  ASSERT_EQ(RunTool("mkdir -p '" + album + "'").status, 0);
  const std::string path = album + "/track.mp3";
  ASSERT_EQ(RunTool("mv '" + Mp3("track.mp3", 3, "-metadata title='Only A Title'") + "' '" + path + "'").status, 0);
  const FileSpec spec = SpecOfPath(path);
  int32_t bitRate = 0;
  const double seconds = ReadMp3BitRateAndLength(&spec, &bitRate);
  EXPECT_EQ(bitRate, 128);
  // The tolerance is there because an MP3 consists of whole frames and the encoder adds padding,
  // so its length does not match the tone's exactly.
  EXPECT_NEAR(seconds, 2.2, 0.1);
  ASSERT_EQ(AddJukeboxEntry(&spec, FourCC("MP3 "), seconds, false, nullptr, bitRate, -1, nullptr), noErr);
  const JukeboxEntry& entry = gJukeboxEntries.back();
  EXPECT_EQ(Text(entry.title), "Only A Title");
  EXPECT_EQ(Text(entry.album), "Their Record");
  EXPECT_EQ(Text(entry.artist), "Some Band");
  EXPECT_EQ(int32_t(entry.bitRate), 128);
  // The entry keeps whole seconds, so about 2.2 s count as 2.
  EXPECT_EQ(JukeboxEntrySeconds(entry), 2);
}

TEST_F(JukeboxTags, FlacAndOggVorbisCommentsAreReadAndFlacCommentsWritten) {
  const std::string flac = folder_ + "/song.flac";
  ASSERT_EQ(RunTool("ffmpeg -v error -y -i '" + tone_ + "' -metadata title=Flac -metadata artist=Player -metadata "
                    "comment='keep me' -metadata date=2011-05-01 '" + flac + "'").status, 0);
  AudioFileFacts facts;
  const FileSpec flacSpec = SpecOfPath(flac);
  ASSERT_EQ(ReadFlacFacts(&flacSpec, &facts), noErr);
  EXPECT_EQ(Text(facts.tags.title), "Flac");
  EXPECT_EQ(Text(facts.tags.artist), "Player");
  // The file's date is 2011-05-01, and just the year is taken from it.
  EXPECT_EQ(facts.tags.year, 2011);
  EXPECT_EQ(facts.rate, 44100);
  // Rounding matters because 2.2 has no exact binary form, and cutting the product off could lose
  // a frame.
  EXPECT_EQ(facts.frames, int64_t(std::llround(2.2 * 44100)));
  // This is the rate of the unpacked sound, not of the compressed file: 2 x 16 x 44100 x 0.001 =
  // 1411.2, cut to 1411.
  EXPECT_EQ(facts.bitRate, int32_t(2 * 16 * 44100 * 0.001));
  // The decoded samples are kept, not the file's bytes, because writing tags changes the file
  // while the sound must stay the same.
  const std::string samplesBefore = RunTool("ffmpeg -v error -i '" + flac + "' -f s16le -").text;

  // The artist is left empty on purpose. Here an empty text removes the comment, whereas
  // WriteId3TextFrames keeps the old artist; comments outside these fields, such as the one saying
  // "keep me", stay.
  AudioFileMetadata tags = {};
  PascalFromString("Neue Titel ü", tags.title);
  PascalFromString("Album", tags.album);
  tags.year = 2024;
  ASSERT_EQ(WriteFlacTags(&flacSpec, &tags), noErr);
  EXPECT_EQ(ProbeTag(flac, "title"), "Neue Titel ü");
  EXPECT_EQ(ProbeTag(flac, "artist"), "");
  EXPECT_EQ(ProbeTag(flac, "comment"), "keep me");
  EXPECT_EQ(ProbeTag(flac, "date"), "2024");
  EXPECT_EQ(RunTool("ffmpeg -v error -i '" + flac + "' -f s16le -").text, samplesBefore);

  const std::string ogg = folder_ + "/song.ogg";
  ASSERT_EQ(RunTool("oggenc -Q -t 'Ogg Song' -a 'Ogg Artist' -l 'Ogg Album' -d 1987 -o '" + ogg + "' '" + tone_ + "'")
                .status,
            0);
  const FileSpec oggSpec = SpecOfPath(ogg);
  // The facts read from the FLAC file are still in this variable, so the checks on the texts also
  // show that they were replaced.
  ASSERT_EQ(ReadOggTags(&oggSpec, &facts), noErr);
  EXPECT_EQ(Text(facts.tags.title), "Ogg Song");
  EXPECT_EQ(Text(facts.tags.artist), "Ogg Artist");
  EXPECT_EQ(Text(facts.tags.album), "Ogg Album");
  EXPECT_EQ(facts.tags.year, 1987);
  EXPECT_EQ(facts.frames, int64_t(std::llround(2.2 * 44100)));
  // The encoder chooses the rate by quality, so no exact figure can be expected.
  EXPECT_GT(facts.bitRate, 0);
  // A WAV file given to both readers shows that a file of another format is refused and not half
  // read.
  const FileSpec notOgg = SpecOfPath(tone_);
  EXPECT_EQ(ReadOggTags(&notOgg, &facts), kErrAudioDataSize);
  EXPECT_EQ(ReadFlacFacts(&notOgg, &facts), kErrAudioDataSize);
}

TEST_F(JukeboxTags, AnExportedMp3GetsTheTagsThePreferencesAskFor) {
  // The tag defaults are shared by the whole program. They are released here and again at the end,
  // so that the entries set in between do not mix with those of other tests.
  ReleaseTagDefaults();
  const Handle defaults = GetTagDefaults(false);
  ASSERT_NE(defaults, 0u);
  // An ASSERT inside the lambda leaves the lambda alone; the test goes on after a failed set,
  // though the failure is recorded.
  const auto set = [&](int32_t entry, const std::string& text) {
    Str255 item;
    PascalFromString(text, item);
    ASSERT_EQ(SetPStringListItem(defaults, entry, item), noErr);
  };
  // The name holds spaces and an ampersand, and it becomes the title without its extension: "Mix &
  // Master".
  const std::string path = folder_ + "/Mix & Master.mp3";
  ASSERT_EQ(RunTool("lame --quiet -b 128 '" + tone_ + "' '" + path + "'").status, 0);
  const FileSpec spec = SpecOfPath(path);

  // Without the title from the file's name no tag is written.
  set(kTagDefaultArtistEntry, "Me");
  const std::string untagged = ReadFileBytes(path);
  EXPECT_EQ(TagExportedFile(&spec), noErr);
  EXPECT_EQ(ReadFileBytes(path), untagged);

  set(kTagDefaultTitleEntry, "%title");
  set(kTagDefaultAlbumEntry, "Demos");
  EXPECT_EQ(TagExportedFile(&spec), noErr);
  EXPECT_EQ(ProbeTag(path, "title"), "Mix & Master");
  EXPECT_EQ(ProbeTag(path, "artist"), "Me");
  EXPECT_EQ(ProbeTag(path, "album"), "Demos");
  // No year has been set among the defaults yet, so the tag is expected to carry the current year
  // in local time. tm_year counts from 1900, hence the sum.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(ProbeTag(path, "date"), std::to_string(1900 + local.tm_year));
  set(kTagDefaultYearEntry, "1984");
  EXPECT_EQ(TagExportedFile(&spec), noErr);
  // The file already has a date from the export before, so this also shows that tagging again
  // replaces it.
  EXPECT_EQ(ProbeTag(path, "date"), "1984");
  EXPECT_EQ(RunTool("ffmpeg -v error -i '" + path + "' -f null -").status, 0);
  ReleaseTagDefaults();
}

// A media file's text as the independent reader finds it: the container's,
// else its first stream's (Opus keeps them there).
std::string ProbeMediaText(const std::string& path, const std::string& key) {
  // The container is asked first, so where both hold the key its text wins and the stream's is not
  // looked at.
  const std::string container = ProbeTag(path, key);
  if (!container.empty()) return container;
  const auto stream = ProbeTexts(path).stream;
  const auto found = stream.find(key);
  return found != stream.end() ? Trimmed(found->second) : "";
}

TEST_F(JukeboxTags, AMediaFilesTextsAreListedAndAnEditedTitleReplacesTheFileOnlyWhenWrittenWhole) {
  const std::string album = folder_ + "/Folder Artist/Folder Album";
  ASSERT_EQ(RunTool("mkdir -p '" + album + "'").status, 0);
  struct Made {
    const char* name;
    const char* encode;
    const char* title;  // as listed
    const char* artist;
    const char* album;
  };
  // The three files differ in what they lack: nothing, the album, or everything but a placeholder
  // title. What is missing comes from the folders, and for "untitled 3" the file's own name is
  // listed.
  const Made made[] = {
      {"tagged.m4a", "-c:a aac -b:a 96k -metadata title='M4A Song' -metadata artist='M4A Artist' -metadata album=Record",
       "M4A Song", "M4A Artist", "Record"},
      {"voice.opus", "-c:a libopus -metadata title='Opus Song' -metadata artist='Opus Artist'", "Opus Song",
       "Opus Artist", "Folder Album"},
      {"placeholder.m4a", "-c:a aac -metadata title='untitled 3'", "placeholder.m4a", "Folder Artist", "Folder Album"},
  };
  std::vector<std::string> paths;
  for (const Made& m : made) {
    paths.push_back(album + "/" + m.name);
    const std::string command = "ffmpeg -v error -y -i '" + tone_ + "' " + m.encode + " '" + paths.back() + "'";
    ASSERT_EQ(RunTool(command).status, 0) << command;
  }
  JukeboxWalk walk = {};
  ASSERT_EQ(DropOnJukebox(paths, 0, &walk), noErr);
  ASSERT_EQ(JukeboxEntryCount(), 3);
  // Entries are found by path so that the test does not depend on the order in which the drop
  // lists them. If a path is missing the failure is recorded and entry 0 is used, which lets the
  // remaining checks run.
  const auto entryOf = [&](const std::string& path) {
    for (int32_t i = 0; i < JukeboxEntryCount(); ++i)
      if (SpecPath(&gJukeboxEntries[size_t(i)].file) == path) return i;
    ADD_FAILURE() << path << " not listed";
    return 0;
  };
  for (size_t i = 0; i < paths.size(); ++i) {
    const JukeboxEntry& entry = gJukeboxEntries[size_t(entryOf(paths[i]))];
    EXPECT_EQ(Text(entry.title), made[i].title) << paths[i];
    EXPECT_EQ(Text(entry.artist), made[i].artist) << paths[i];
    EXPECT_EQ(Text(entry.album), made[i].album) << paths[i];
    // The bit rate the sound stream states, as the other reader finds it.
    const std::string stated = Trimmed(RunTool("ffprobe -v error -select_streams a:0 -show_entries stream=bit_rate "
                                               "-of default=noprint_wrappers=1:nokey=1 '" + paths[i] + "'").text);
    // The reader may state no rate, and std::stod would throw on "N/A", so that case counts as 0.
    // Otherwise bits per second are rounded to the nearest thousand: 96,500 gives 97.
    const int32_t kbps = stated.empty() || stated == "N/A" ? 0 : int32_t(std::lround(std::stod(stated) / 1000));
    EXPECT_EQ(int32_t(entry.bitRate), kbps) << paths[i];
  }
  // The loop above would also be content with 0 on both sides, so the M4A file has to show a real
  // rate.
  EXPECT_GT(int32_t(gJukeboxEntries[size_t(entryOf(paths[0]))].bitRate), 0);
  // Get Info reads the same rate.
  JukeboxFileFacts fileFacts;
  ASSERT_EQ(ReadJukeboxFileFacts(gJukeboxEntries[size_t(entryOf(paths[0]))], &fileFacts), noErr);
  EXPECT_EQ(fileFacts.bitRate, int32_t(gJukeboxEntries[size_t(entryOf(paths[0]))].bitRate));

  // An edited title goes into the file; what else it holds stays, the
  // sound sample for sample.
  const std::string m4a = paths[0], opus = paths[1];
  // The sum is taken over the decoded samples, since the file around them is about to be written
  // anew.
  const std::string soundBefore = RunTool("ffmpeg -v error -i '" + m4a + "' -f s16le - | md5sum").text;
  // Ampersand, quotes and a letter beyond ASCII are characters that careless escaping would change
  // on the way into the file.
  const std::string newTitle = "Renamed & \"Quoted\" ü";
  // A file replaced by a copy could come back with default permissions, so it is first given a
  // mode that is easy to recognise.
  ASSERT_EQ(chmod(m4a.c_str(), 0640), 0);
  ASSERT_EQ(EditJukeboxEntryField(entryOf(m4a), kJukeboxColumnTitle, newTitle), noErr);
  struct stat facts = {};
  ASSERT_EQ(stat(m4a.c_str(), &facts), 0);
  // st_mode also holds the file's type; the mask leaves just the permission bits for comparison.
  EXPECT_EQ(facts.st_mode & 07777, 0640u);
  EXPECT_EQ(ProbeMediaText(m4a, "title"), newTitle);
  EXPECT_EQ(ProbeMediaText(m4a, "artist"), "M4A Artist");
  EXPECT_EQ(ProbeMediaText(m4a, "album"), "Record");
  EXPECT_EQ(RunTool("ffmpeg -v error -i '" + m4a + "' -f s16le - | md5sum").text, soundBefore);
  // Only the title goes into such a file: another field changes the list
  // alone, and the file is not written again.
  // (A file written again is a new file: another inode.)
  const ino_t writtenOnce = facts.st_ino;
  ASSERT_EQ(EditJukeboxEntryField(entryOf(m4a), kJukeboxColumnArtist, "Listed Artist"), noErr);
  EXPECT_EQ(Text(gJukeboxEntries[size_t(entryOf(m4a))].artist), "Listed Artist");
  ASSERT_EQ(stat(m4a.c_str(), &facts), 0);
  EXPECT_EQ(facts.st_ino, writtenOnce);
  ASSERT_EQ(EditJukeboxEntryField(entryOf(opus), kJukeboxColumnTitle, "Opus Renamed"), noErr);
  EXPECT_EQ(ProbeMediaText(opus, "title"), "Opus Renamed");
  EXPECT_EQ(ProbeMediaText(opus, "artist"), "Opus Artist");

  // A copy that cannot be written whole, or a file that is no media file,
  // leaves the file byte for byte and the entry its old text.
  const std::string bytesBefore = ReadFileBytes(m4a);
  {
    // At 96 kbit/s the 2.2 s of sound come to about 26,000 bytes, so a copy limited to 4096 cannot
    // be completed. The braces keep the limit's object to this one edit.
    const FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.Set());
    EXPECT_NE(EditJukeboxEntryField(entryOf(m4a), kJukeboxColumnTitle, "Never Written"), noErr);
  }
  EXPECT_EQ(ReadFileBytes(m4a), bytesBefore);
  EXPECT_EQ(Text(gJukeboxEntries[size_t(entryOf(m4a))].title), newTitle);
  // The shell overwrites the file in place, so the list entry still points to it while its content
  // is no longer a media file.
  ASSERT_EQ(RunTool("printf 'no movie at all' > '" + m4a + "'").status, 0);
  EXPECT_NE(EditJukeboxEntryField(entryOf(m4a), kJukeboxColumnTitle, "Never Written"), noErr);
  EXPECT_EQ(ReadFileBytes(m4a), "no movie at all");
  EXPECT_EQ(Text(gJukeboxEntries[size_t(entryOf(m4a))].title), newTitle);
  // With -A the listing includes names that begin with a dot, so a temporary copy left behind by a
  // failed or finished edit would show up.
  EXPECT_EQ(RunTool("ls -A '" + album + "'").text, "placeholder.m4a\ntagged.m4a\nvoice.opus\n");
}

// A media file without a title gets the one edited in the list, and the
// other texts it has stay.
TEST_F(JukeboxTags, AMediaFileWithoutATitleGetsTheEditedOne) {
  const std::string path = folder_ + "/untagged.m4a";
  ASSERT_EQ(RunTool("ffmpeg -v error -y -i '" + tone_ + "' -c:a aac -metadata artist=Kept '" + path + "'").status, 0);
  // The premise is checked first: had ffmpeg put in a title of its own, the test would show a
  // replacement and not an addition.
  ASSERT_TRUE(ProbeMediaText(path, "title").empty());
  JukeboxWalk walk = {};
  ASSERT_EQ(DropOnJukebox({path}, 0, &walk), noErr);
  ASSERT_EQ(JukeboxEntryCount(), 1);
  // With no title in the file, the list shows the file's name.
  EXPECT_EQ(Text(gJukeboxEntries[0].title), "untagged.m4a");
  ASSERT_EQ(EditJukeboxEntryField(0, kJukeboxColumnTitle, "Named At Last"), noErr);
  EXPECT_EQ(ProbeMediaText(path, "title"), "Named At Last");
  EXPECT_EQ(ProbeMediaText(path, "artist"), "Kept");
}

// Get Info names each file's format and reads its sound: FLAC and Ogg
// Vorbis files by their type and decoder, a media file by the name of its
// sound's codec (as ffprobe names it) with its stated bit rate, a file of
// the program's own kinds by its header's sample size.
TEST_F(JukeboxTags, GetInfoNamesEachFilesFormatAndReadsItsSound) {
  struct Case {
    const char* name;
    const char* make;  // sox's output options, or an ffmpeg encoding
    bool sox;
    const char* typeName;  // the file type's name; empty: ffprobe's codec name
    double rate;
    int16_t bits;
    int16_t channels;
  };
  // AAC and Vorbis store no sample size as FLAC and WAV do, and 16 bits are expected for them. The
  // rates and channel counts differ from the tone's in most rows, so values carried over from the
  // source would be noticed.
  const Case cases[] = {
      {"wide.flac", "-r 48000 -c 2 -b 24", true, "FLAC", 48000, 24, 2},
      {"voice.ogg", "-r 22050 -c 1", true, "OggV", 22050, 16, 1},
      {"song.m4a", "-ar 44100 -ac 2 -c:a aac -b:a 96k", false, "", 44100, 16, 2},
      {"deep.wav", "-r 32000 -c 1 -b 24", true, "", 32000, 24, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptying the list in each round makes the dropped file entry 0, which the calls below rely
    // on.
    ClearJukeboxList();
    const std::string path = folder_ + "/" + c.name;
    const std::string command =
        c.sox ? "sox '" + tone_ + "' " + c.make + " '" + path + "'"
              : "ffmpeg -v error -y -i '" + tone_ + "' " + c.make + " '" + path + "'";
    ASSERT_EQ(RunTool(command).status, 0) << command;
    JukeboxWalk walk = {};
    ASSERT_EQ(DropOnJukebox({path}, 0, &walk), noErr);
    ASSERT_EQ(JukeboxEntryCount(), 1);
    JukeboxFileFacts facts;
    ASSERT_EQ(ReadJukeboxFileFacts(gJukeboxEntries[0], &facts), noErr);
    std::string expectedName;
    // A row with a type name takes the expected text from the program's own table of file types;
    // an empty one asks ffprobe for the codec's long name.
    if (c.typeName[0] != 0) {
      char name[64] = {};
      ASSERT_NE(GetFileTypeName(FourCC(uint8_t(c.typeName[0]), uint8_t(c.typeName[1]), uint8_t(c.typeName[2]),
                                       uint8_t(c.typeName[3])),
                                name),
                nullptr);
      expectedName = name;
    } else {
      expectedName = Trimmed(RunTool("ffprobe -v error -select_streams a:0 -show_entries stream=codec_long_name "
                                     "-of default=noprint_wrappers=1:nokey=1 '" + path + "'").text);
    }
    EXPECT_EQ(facts.typeName, expectedName);
    EXPECT_EQ(facts.rate, c.rate);
    EXPECT_EQ(facts.bits, c.bits);
    EXPECT_EQ(facts.channels, c.channels);
    // The bit rate is compared for the AAC file alone, where ffprobe's stated figure is turned
    // into kbit/s by rounding.
    if (std::string(c.name) == "song.m4a") {
      const std::string stated = Trimmed(RunTool("ffprobe -v error -select_streams a:0 -show_entries stream=bit_rate "
                                                 "-of default=noprint_wrappers=1:nokey=1 '" + path + "'").text);
      EXPECT_EQ(facts.bitRate, int32_t(std::lround(std::stod(stated) / 1000)));
    }
  }
}

// An MPEG-1 Layer III frame header, 44100 Hz, stereo, at the bit-rate index.
std::string FrameHeader(int bitRateIndex) {
  // The index fills the upper four bits of the third byte, so 9 gives 0x90, which stands for 128
  // kbit/s in this layer, and 0 means a free rate. The lower bits stay 0, which selects 44100 Hz.
  return std::string{char(0xFF), char(0xFB), char(bitRateIndex << 4), char(0)};
}

TEST(JukeboxMp3Length, TheXingHeaderOrTheFrameRateGivesBitRateAndLength) {
  const std::string folder = MakeTestFolder("jukebox_mp3_length");
  struct Case {
    const char* name;
    std::string bytes;
    double seconds;
    int32_t bitRate;  // 0: not set
  };
  // The Xing mark follows the 4 header bytes and the 32 bytes of side information that a stereo
  // frame of this kind has: 4 + 32 = 36.
  constexpr int kXingOffset = 36, kFileBytes = 2000;
  std::string xing = FrameHeader(9) + std::string(kXingOffset - 4, '\0') + "Xing";
  // The flags say which fields follow: 1 for the frame count and 2 for the byte count, so 3
  // announces both.
  xing += std::string{0, 0, 0, 3};
  xing.resize(xing.size() + 8);
  // The two numbers fill the eight bytes just added, frames first, then bytes. They describe a far
  // longer file than the 2000 bytes here, so a result worked out from the file's size would be
  // wrong.
  WriteBE32(&xing[xing.size() - 8], 10000);
  WriteBE32(&xing[xing.size() - 4], 4180000);
  xing.resize(kFileBytes, '\0');
  // 418 bytes a frame at 44100 Hz: 418 x 44100 / 144000 = 128 kbit/s;
  // 4,180,000 / 128 = 32,656 x 8 x 0.001 s.
  const int32_t xingRate = int32_t(std::lround(double(4180000 / 10000) * 44100 / 144000));
  const double xingSeconds = double(4180000 / xingRate) * 8 * 0.001;
  std::string noFrames = xing;
  // Four bytes of mark and three of flags lie before this one, the flags' lowest byte. Clearing it
  // withdraws both fields, and the test then expects no length and no bit rate.
  noFrames[kXingOffset + 7] = 0;
  // Three stray bytes come before the header, the first of them FF without the rest of a sync
  // pattern, so the reader has to search on until a real header turns up.
  const std::string plain = std::string{char(0xFF), 0, 0x12} + FrameHeader(9) + std::string(kFileBytes, '\0');
  // The file has 3 + 4 + 2000 = 2007 bytes, of which 2003 are counted. Whole division by 128 gives
  // 15, and 15 x 8 x 0.001 makes 0.12 s.
  const int64_t plainData = int64_t(plain.size()) - 3 - 1;
  const Case cases[] = {
      {"xing.mp3", xing, xingSeconds, xingRate},
      {"noframes.mp3", noFrames, 0, 0},
      {"plain.mp3", plain, double(plainData / 128) * 8 * 0.001, 128},
      {"free.mp3", FrameHeader(0) + std::string(kFileBytes, '\0'), 0, 0},
      {"text.mp3", std::string(kFileBytes, 'x'), 0, 0},
  };
  // The expected length is worked out by a formula like the one under test, so a figure written
  // out by hand guards the formula itself. The division is whole: 32,656.25 becomes 32,656.
  EXPECT_DOUBLE_EQ(xingSeconds, 261.248);
  for (const Case& c : cases) {
    const std::string path = folder + "/" + c.name;
    WriteFileBytes(path, c.bytes);
    const FileSpec spec = SpecOfPath(path);
    // Set to 0 anew for each file, so that a rate the reader does not fill in is seen as 0 and not
    // as the last file's.
    int32_t bitRate = 0;
    EXPECT_DOUBLE_EQ(ReadMp3BitRateAndLength(&spec, &bitRate), c.seconds) << c.name;
    EXPECT_EQ(bitRate, c.bitRate) << c.name;
  }
}

}  // namespace
