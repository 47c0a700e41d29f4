// WPL playlists: a list exported with paths that need escaping is read by
// an XML parser (python3's xml.etree) and imported back identical; a
// playlist another program wrote (named and hexadecimal references,
// relative paths) is read; damaged playlists are refused with their name
// and the working folder of the process never changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "jukebox/jukebox_list.h"
#include "jukebox/wpl_playlists.h"
#include "platform/files.h"
#include "tests/audiofiles/audio_test_files.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/support/test_env.h"

namespace {

// Song() makes seconds * kRate frames at this rate, so its files last whole seconds.
constexpr uint32_t kRate = 44100;

// An empty string means that getcwd failed, for instance because the path does not fit the buffer.
std::string WorkingFolder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

std::vector<std::string> ListedPaths() {
  std::vector<std::string> paths;
  // A position leads through gJukeboxOrder to an entry, so the paths come in play order, not in
  // the order they were added. Stopping at gJukeboxVisibleCount leaves hidden entries out.
  for (int32_t p = 0; p < gJukeboxVisibleCount; ++p)
    paths.push_back(SpecPath(&gJukeboxEntries[size_t(gJukeboxOrder[size_t(p)])].file));
  return paths;
}

class WplPlaylists : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTestFolder("wpl_playlists");
    ClearJukeboxList();
  }
  void TearDown() override { ClearJukeboxList(); }

  // A short WAVE file (frames/rate seconds) at the path.
  std::string Song(const std::string& name, uint32_t seconds) {
    // The name may contain a folder, as "sub/Ünder.wav" does; the test makes that folder first.
    const std::string path = folder_ + "/" + name;
    WriteFileBytes(path, WaveBytes(seconds * kRate, 1, kRate, 16));
    return path;
  }
  void Add(const std::string& path) {
    const FileSpec spec = SpecOfPath(path);
    // A failed ASSERT in a helper leaves just the helper: the test itself runs on with the entry
    // missing.
    ASSERT_EQ(AddJukeboxEntry(&spec, FourCC("WAV "), 0, true, nullptr, 0, -1, nullptr), noErr) << path;
  }

  std::string folder_;
};

TEST_F(WplPlaylists, AnExportIsWellFormedAndImportsBackIdentical) {
  // These names hold the characters that XML markup uses, text beyond ASCII, and a tab. An XML
  // parser turns a literal tab in an attribute into a space, so the tab comes back intact only if
  // it was written as a character reference.
  const std::vector<std::string> names = {"Rock & Roll.wav", "It's \"quoted\".wav", "<angle> brackets.wav",
                                          "Grüße – 曲.wav", "tab\there.wav", "plain.wav"};
  // The lengths run from 1 to 6 seconds, so that two entries swapped on import would also differ
  // in their lengths.
  for (size_t i = 0; i < names.size(); ++i) Add(Song(names[i], uint32_t(i + 1)));
  Add(Song("hidden by the search.wav", 9));
  SearchJukeboxList(".wav");
  // The flag is set by hand after the search, and the play order must then be rebuilt to drop the
  // entry. The size check below confirms that the six other songs remain.
  gJukeboxEntries.back().flags |= kJukeboxEntryHidden;
  BuildJukeboxPlayOrder();
  // Reversing the order makes an export in entry order differ from one in play order.
  std::reverse(gJukeboxOrder.begin(), gJukeboxOrder.begin() + gJukeboxVisibleCount);
  const std::vector<std::string> exported = ListedPaths();
  ASSERT_EQ(exported.size(), names.size());

  const std::string playlist = folder_ + "/Mix & Match.wpl";
  const FileSpec spec = SpecOfPath(playlist);
  // Starting from -1 shows that the export itself writes the 0.
  int32_t skipped = -1;
  ASSERT_EQ(ExportWplPlaylist(&spec, &skipped), noErr);
  EXPECT_EQ(skipped, 0);
  const std::string text = ReadFileBytes(playlist);
  // The closing tags are 7 + 8 + 7 = 22 characters long, so finding them there means that nothing
  // follows them, not even a line end.
  EXPECT_EQ(text.rfind("</seq>\n</body>\n</smil>"), text.size() - 22);
  EXPECT_NE(text.find("Rock &#38; Roll"), std::string::npos);
  EXPECT_NE(text.find("It&#39;s &#34;quoted&#34;"), std::string::npos);

  // An XML parser reads the title and the sources, in play order (each
  // text ended by a NUL byte).
  const std::string script =
      "import sys, xml.etree.ElementTree as E\n"
      "r = E.parse(sys.argv[1]).getroot()\n"
      "texts = [r.find('head/title').text] + [m.get('src') for m in r.iter('media')]\n"
      "sys.stdout.buffer.write(b''.join(t.encode('utf-8') + b'\\0' for t in texts))\n";
  // The script goes into a file because it contains single quotes, which would end the quoting of
  // a shell argument.
  WriteFileBytes(folder_ + "/parse.py", script);
  const ToolOutput parsed = RunTool("python3 '" + folder_ + "/parse.py' '" + playlist + "'");
  ASSERT_EQ(parsed.status, 0) << "not well-formed:\n" << text;
  // The title is the playlist's file name without its extension. The NUL is added as a char, since
  // the literal "\0" would append nothing.
  std::string expected = std::string("Mix & Match") + '\0';
  for (const std::string& path : exported) expected += path + '\0';
  EXPECT_EQ(parsed.text, expected);

  // The entries are copied in play order before the list is cleared. The import adds them in that
  // order, so entry i can be compared with before[i] directly.
  const std::vector<JukeboxEntry> before = [] {
    std::vector<JukeboxEntry> shown;
    for (int32_t p = 0; p < gJukeboxVisibleCount; ++p) shown.push_back(gJukeboxEntries[size_t(gJukeboxOrder[size_t(p)])]);
    return shown;
  }();
  ClearJukeboxList();
  JukeboxWalk walk = {0, 0, -1};
  std::string message;
  ASSERT_EQ(ImportWplPlaylist(&spec, true, &walk, &message), noErr) << message;
  EXPECT_EQ(ListedPaths(), exported);
  ASSERT_EQ(size_t(JukeboxEntryCount()), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(JukeboxEntrySeconds(gJukeboxEntries[i]), JukeboxEntrySeconds(before[i])) << i;
    // A title holds its length in byte 0 and its text from byte 1 on, so the strings are built
    // from that length and not up to a NUL.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gJukeboxEntries[i].title + 1), gJukeboxEntries[i].title[0]),
              std::string(reinterpret_cast<const char*>(before[i].title + 1), before[i].title[0]));
  }
}

TEST_F(WplPlaylists, PathsXmlCannotHoldAreLeftOutAndCounted) {
  Add(Song("good.wav", 1));
  // XML 1.0 forbids the character 7 even as a reference, and in the next name the lone byte E9 is
  // not valid UTF-8. Both songs count as skipped, yet the export still succeeds.
  Add(Song(std::string("bell\x07.wav"), 1));
  Add(Song(std::string("latin1 \xE9.wav"), 1));
  const std::string playlist = folder_ + "/some.wpl";
  const FileSpec spec = SpecOfPath(playlist);
  int32_t skipped = 0;
  ASSERT_EQ(ExportWplPlaylist(&spec, &skipped), noErr);
  EXPECT_EQ(skipped, 2);
  EXPECT_EQ(RunTool("python3 -c 'import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])' '" + playlist + "'")
                .status,
            0);
}

TEST_F(WplPlaylists, AnotherProgramsPlaylistIsReadWithItsReferencesAndRelativePaths) {
  const std::string sub = folder_ + "/sub";
  ASSERT_EQ(RunTool("mkdir -p '" + sub + "'").status, 0);
  const std::string a = Song("A & B's <best>.wav", 2);
  const std::string b = Song("sub/Ünder.wav", 3);
  const std::string c = Song("say \"hi\".wav", 1);
  const std::string playlist = folder_ + "/other.wpl";
  // The sources cover named references, a single-quoted attribute with a hexadecimal one (DC is
  // 220, "Ü"), and an absolute path among relative ones. The last two name no existing file; the
  // import passes over them and still returns noErr.
  WriteFileBytes(playlist,
                 "<?wpl version=\"1.0\"?>\r\n<smil><head><title>x</title></head><body><seq>\r\n"
                 "<media src=\"A &amp; B&apos;s &lt;best&gt;.wav\" tid=\"{1}\"/>\r\n"
                 "<media src='sub/&#xDC;nder.wav'/>\r\n"
                 "<media src=\"" + folder_ + "/say &quot;hi&#34;.wav\"/>\r\n"
                 "<media src=\"missing.wav\"/>\r\n"
                 "<media src=\"odd &unknown; &#0; ref.wav\"/>\r\n"
                 "</seq></body></smil>");
  // Relative sources are found from the playlist's folder, and this shows that the import does not
  // leave the process in another folder to do so.
  const std::string workingFolder = WorkingFolder();
  JukeboxWalk walk = {0, 0, -1};
  std::string message;
  const FileSpec spec = SpecOfPath(playlist);
  ASSERT_EQ(ImportWplPlaylist(&spec, true, &walk, &message), noErr) << message;
  EXPECT_EQ(ListedPaths(), (std::vector<std::string>{a, b, c}));
  EXPECT_EQ(WorkingFolder(), workingFolder);
  // An unknown name, the character 0 and a reference without its semicolon stay as written.
  EXPECT_EQ(DecodeWplReferences("odd &unknown; &#0; &amp"), "odd &unknown; &#0; &amp");
}

TEST_F(WplPlaylists, DamagedPlaylistsAreRefusedWithTheirNameAndTheListKept) {
  // With one entry listed beforehand, a refused import that cleared the list or added to it would
  // show.
  Add(Song("kept.wav", 1));
  const std::vector<std::string> kept = ListedPaths();
  struct Case {
    const char* name;
    std::string text;
    OSErr status;
  };
  // The text with NUL bytes needs an explicit length, since a string made from the bare literal
  // would stop after "<smil>". The 29 are 6 + 2 + 20 characters and the literal's own ending NUL.
  const Case cases[] = {
      {"notxml.wpl", "just some words", kErrPlaylistUnreadable},
      {"unclosed.wpl", "<smil><body><seq><media src=\"never closed.wav/></seq>", kErrPlaylistUnreadable},
      {"binary.wpl", std::string("<smil>\0\0<media src=\"x.wav\"/>", 29), kErrPlaylistUnreadable},
      {"empty.wpl", "", kErrPlaylistUnreadable},
  };
  for (const Case& c : cases) {
    const std::string path = folder_ + "/" + c.name;
    WriteFileBytes(path, c.text);
    const FileSpec spec = SpecOfPath(path);
    JukeboxWalk walk = {0, 0, -1};
    std::string message;
    EXPECT_EQ(ImportWplPlaylist(&spec, true, &walk, &message), c.status) << c.name;
    EXPECT_NE(message.find(c.name), std::string::npos) << message;
    EXPECT_EQ(ListedPaths(), kept) << c.name;
  }
  // A playlist without media elements adds nothing and is no fault.
  const std::string none = folder_ + "/none.wpl";
  WriteFileBytes(none, "<?wpl version=\"1.0\"?>\n<smil><body><seq></seq></body></smil>");
  const FileSpec spec = SpecOfPath(none);
  JukeboxWalk walk = {0, 0, -1};
  EXPECT_EQ(ImportWplPlaylist(&spec, false, &walk, nullptr), noErr);
  EXPECT_EQ(ListedPaths(), kept);
}

}  // namespace
