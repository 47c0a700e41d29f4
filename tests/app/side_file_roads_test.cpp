// File > Insert Sysex File... and File > Insert Lyrics Text File... in the
// built program under a script, the chooser answered with each file in
// turn: whole messages become SysEx events of the current track, words
// become lyric markers, files without a whole message say so and add
// nothing. The program saves the song, which is then read back here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/markers.h"
#include "model/track_event.h"
#include "tests/docs/document_test_song.h"
#include "tests/support/program_runs.h"
#include "tests/support/sysex_events.h"

namespace {

using ByteList = std::vector<uint8_t>;

struct Inserted {
  int32_t tick;
  std::string what;  // SysEx bytes in hex, or a lyric marker's name in quotes
  bool operator==(const Inserted& o) const { return tick == o.tick && what == o.what; }
};
std::ostream& operator<<(std::ostream& os, const Inserted& i) { return os << "{" << i.tick << " " << i.what << "}"; }

std::string Hex(const ByteList& bytes) {
  std::string text;
  char digits[4];
  for (uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X ", b);
    text += digits;
  }
  if (!text.empty()) text.pop_back();
  return text;
}

// The first track's SysEx events, then the section's lyric markers.
std::vector<Inserted> InsertedIntoTheSong() {
  std::vector<Inserted> found;
  SelectSectionByIndex(0);
  RefreshCurrentTrack();
  SetCurrentTrackIndex(0);
  for (const SysexEvent& event : CurrentTrackSysexEvents()) found.push_back({event.tick, Hex(event.message)});
  for (int32_t i = 0; i < GetMarkerCount(); ++i) {
    const Marker* m = GetMarker(i);
    if (m->kind != kMarkerKindLyric) continue;
    const uint8_t* name = MarkerName(m);
    found.push_back({m->time, "\"" + std::string(reinterpret_cast<const char*>(name + 1), name[0]) + "\""});
  }
  return found;
}

class SideFileRoads : public DocumentSong {};

TEST_F(SideFileRoads, InsertedMessagesAndLyricsAreInTheSavedSong) {
  const ProgramHome home = FreshProgramHome("side_file_roads");
  struct File {
    const char* name;
    ByteList bytes;
    const char* item;
  };
  const char* const kSysex = "Insert Sysex File...";
  const char* const kLyrics = "Insert Lyrics Text File...";
  ByteList split(125, 0x00);
  for (uint8_t b : {0xF0, 0x7D, 0x01, 0x02, 0x03, 0x04, 0xF7}) split.push_back(b);
  const std::string text = "Hel- lo world\n";
  const std::vector<File> files = {
      {"two.syx", {0xF0, 0x41, 0x10, 0xF7, 0xF0, 0x43, 0xF7}, kSysex},
      {"split.syx", split, kSysex},
      {"cut.syx", {0xF0, 0x41, 0x10}, kSysex},
      {"restarted.syx", {0xF0, 0x01, 0xF0, 0x02, 0xF7}, kSysex},
      {"empty.syx", {}, kSysex},
      {"words.txt", ByteList(text.begin(), text.end()), kLyrics},
      {"blanks.txt", {' ', '\n', ' ', '\r', '\n'}, kLyrics},
  };
  std::string script;
  for (const File& f : files) {
    const std::string path = home.path + "/" + f.name;
    PutFile(path, f.bytes);
    script += "answer chooser " + path + "\nmenu File \"" + f.item + "\"\nwait passes 2\n";
  }
  const std::string saved = home.path + "/inserted.bysq";
  script += "save " + saved + "\nquit\n";
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "insert.ks", script)}, home.environment,
                            &err),
            0)
      << err;
  EXPECT_EQ(TimesIn(err, "There is either no System Exclusive data in this file"), 3u) << err;

  ReadFrom(saved);
  const std::vector<Inserted> found = InsertedIntoTheSong();
  ASSERT_FALSE(found.empty());
  const int32_t start = found.front().tick;
  const int32_t sixteenth = gDocClocksPerQuarter / 4;
  const int32_t quarter = gDocClocksPerQuarter;
  // Without notes on the track, each lyric goes a quarter note after the one
  // before, from where the messages left the selection start.
  const std::vector<Inserted> expected = {
      {start, "F0 41 10 F7"},
      {start + sixteenth, "F0 43 F7"},
      {start + 2 * sixteenth, "F0 7D 01 02 03 04 F7"},
      {start + 3 * sixteenth, "\"Hel- \""},
      {start + 3 * sixteenth + quarter, "\"lo \""},
      {start + 3 * sixteenth + 2 * quarter, "\"world\""},
  };
  EXPECT_EQ(found, expected);
}

}  // namespace
