// The registry store: values round-trip through the file whatever their
// bytes, names compare without case, damage in the file loses only the
// damaged lines, and subkeys enumerate in name order.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "tests/support/test_env.h"

namespace {

// Exercises the registry calls against a real text file in a folder of each test's own. The
// fixture points KESTEL_HOME at that folder before the test body runs, so the registry functions
// and the fixture's file helpers work on the same registry.txt. Tests go in through the API and
// check the file text, or plant raw bytes in the file and read them back through the API. Failures
// come back as status codes, which GetString folds into its result so that one comparison covers
// both outcomes.
constexpr const char* kVstKey = "HKEY_LOCAL_MACHINE\\Software\\VST";

// Each test gets its own settings folder.
class Registry : public ::testing::Test {
 protected:
  // The test's name makes the folder unique: StringsAndNumbersRoundTrip works in
  // registry_StringsAndNumbersRoundTrip. The variable must be set before the first registry call
  // of the test, or the store and StorePath would mean different files.
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    home_ = MakeTestFolder(std::string("registry_") + info->name());
    setenv("KESTEL_HOME", home_.c_str(), 1);
  }
  // Points the process back at the shared test home, so code that runs after this test does not
  // write into its folder.
  void TearDown() override { setenv("KESTEL_HOME", TestHome().c_str(), 1); }

  std::string StorePath() const { return home_ + "/DevuvaRuzirudeda/registry.txt"; }
  std::string ReadStoreFile() const {
    std::ifstream file(StorePath(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // Replaces the whole file. The folder is made first because a test may plant its bytes before a
  // registry call has had reason to create it, and opening a stream does not create folders. The
  // stream is a temporary, so it is flushed and closed by the end of the statement and a read
  // straight afterwards sees the bytes.
  void WriteStoreFile(const std::string& bytes) const {
    std::string folder = home_ + "/DevuvaRuzirudeda";
    std::system(("mkdir -p '" + folder + "'").c_str());
    std::ofstream(StorePath(), std::ios::binary) << bytes;
  }
  // Gives the value on success and the status in angle brackets otherwise, so a missing value
  // reads as "<-43>" and one of the wrong kind as "<-50>". The test values stay clear of that
  // form, which keeps the two outcomes apart.
  std::string GetString(const char* key, const char* name) const {
    char out[1024];
    OSErr status = RegistryGetString(key, name, out, sizeof out);
    return status == noErr ? out : "<" + std::to_string(status) + ">";
  }

  std::string home_;
};

TEST_F(Registry, StringsAndNumbersRoundTrip) {
  EXPECT_EQ(GetString(kVstKey, "VSTPluginsPath"), "<-43>");
  ASSERT_EQ(RegistrySetString(kVstKey, "VSTPluginsPath", "/home/me/vst"), noErr);
  // The largest 32-bit number, which would come back changed if the store passed it through a
  // signed 32-bit type.
  ASSERT_EQ(RegistrySetNumber(kVstKey, "Count", 0xFFFFFFFFu), noErr);
  // The empty name is a name like the others: it is kept beside VSTPluginsPath and written as a
  // line with nothing between the kind and the equals sign.
  ASSERT_EQ(RegistrySetString(kVstKey, "", "default"), noErr);

  EXPECT_EQ(GetString(kVstKey, "VSTPluginsPath"), "/home/me/vst");
  EXPECT_EQ(GetString(kVstKey, ""), "default");
  uint32_t number = 0;
  EXPECT_EQ(RegistryGetNumber(kVstKey, "Count", &number), noErr);
  EXPECT_EQ(number, 0xFFFFFFFFu);

  // The wrong kind, a missing value or key, a buffer too small.
  EXPECT_EQ(RegistryGetNumber(kVstKey, "VSTPluginsPath", &number), kErrParam);
  EXPECT_EQ(GetString(kVstKey, "Count"), "<-50>");
  EXPECT_EQ(GetString(kVstKey, "Missing"), "<-43>");
  EXPECT_EQ(GetString("HKEY_LOCAL_MACHINE\\Software\\None", "VSTPluginsPath"), "<-43>");
  // The path is 12 characters, so it needs 13 bytes with its terminator. A 12-byte buffer is
  // refused and emptied, not filled with a cut path, while the 13-byte one below just fits.
  char small[12] = "unchanged";
  EXPECT_EQ(RegistryGetString(kVstKey, "VSTPluginsPath", small, sizeof small), kErrParam);
  EXPECT_STREQ(small, "");
  char exact[13];
  EXPECT_EQ(RegistryGetString(kVstKey, "VSTPluginsPath", exact, sizeof exact), noErr);
  EXPECT_STREQ(exact, "/home/me/vst");

  // A value changes kind when set again.
  ASSERT_EQ(RegistrySetString(kVstKey, "Count", "eight"), noErr);
  EXPECT_EQ(GetString(kVstKey, "Count"), "eight");

  // Deleting takes the line out of the file and leaves the other values alone. A second delete of
  // the same name reports that it was not found.
  EXPECT_EQ(RegistryDeleteValue(kVstKey, "Count"), noErr);
  EXPECT_EQ(GetString(kVstKey, "Count"), "<-43>");
  EXPECT_EQ(RegistryDeleteValue(kVstKey, "Count"), kErrFileNotFound);
  EXPECT_EQ(GetString(kVstKey, "VSTPluginsPath"), "/home/me/vst");

  // The file reads as the documented text.
  EXPECT_EQ(ReadStoreFile(), "[HKEY_LOCAL_MACHINE\\Software\\VST]\ns VSTPluginsPath=/home/me/vst\ns =default\n");
}

TEST_F(Registry, NamesCompareWithoutCase) {
  ASSERT_EQ(RegistrySetString("HKEY_LOCAL_MACHINE\\Software\\JBridge", "Proxy32", "/opt/proxy.so"), noErr);
  EXPECT_EQ(GetString("hkey_local_machine\\SOFTWARE\\jbridge", "PROXY32"), "/opt/proxy.so");
  // A trailing backslash on the key is ignored, so this is still the same key.
  EXPECT_EQ(GetString("HKEY_LOCAL_MACHINE\\software\\JBridge\\", "proxy32"), "/opt/proxy.so");

  // Writing under another case replaces the value and keeps the first spelling.
  ASSERT_EQ(RegistrySetString("hkey_local_machine\\software\\jbridge", "PROXY32", "/opt/other.so"), noErr);
  EXPECT_EQ(GetString("HKEY_LOCAL_MACHINE\\Software\\JBridge", "Proxy32"), "/opt/other.so");
  EXPECT_EQ(ReadStoreFile(), "[HKEY_LOCAL_MACHINE\\Software\\JBridge]\ns Proxy32=/opt/other.so\n");
}

TEST_F(Registry, AnyBytesRoundTrip) {
  const std::string values[] = {
      "line one\nline two\r\n",
      "back\\slash\\\\ and \\n literal",
      "equals = in = value",
      "tab\there \x01\x1F\x7F end",
      "[not a key]",
      "s fake=line",
      "\xC3\xA9t\xC3\xA9 caf\xC3\xA9",
      "",
      "trailing space ",
  };
  const std::string names[] = {"plain", "with=equals", "new\nline", "back\\slash", "[bracket]"};
  // Nine values share five names, so from the sixth on a value replaces an earlier one: index 5
  // writes to "plain" again. The read has to follow its write at once, before the name is reused.
  for (size_t i = 0; i < std::size(values); ++i) {
    const std::string& name = names[i % std::size(names)];
    SCOPED_TRACE(values[i]);
    ASSERT_EQ(RegistrySetString("HKEY_CURRENT_USER\\Odd", name.c_str(), values[i].c_str()), noErr);
    EXPECT_EQ(GetString("HKEY_CURRENT_USER\\Odd", name.c_str()), values[i]);
  }
  // Every line of the file is still one item.
  std::string text = ReadStoreFile();
  // One key line and five value lines make six. A newline left unescaped in a name or a value
  // would add to the count, as would a replaced value that kept its old line.
  size_t lines = size_t(std::count(text.begin(), text.end(), '\n'));
  EXPECT_EQ(lines, 1 + std::size(names));
}

TEST_F(Registry, BadArgumentsAreRefused) {
  char out[16];
  uint32_t number = 0;
  EXPECT_EQ(RegistrySetString(nullptr, "a", "b"), kErrParam);
  EXPECT_EQ(RegistrySetString("", "a", "b"), kErrParam);
  // Two backslashes are separators with no key name between them, so this counts as an empty path.
  EXPECT_EQ(RegistrySetString("\\\\", "a", "b"), kErrParam);
  EXPECT_EQ(RegistrySetString("Bad\nKey", "a", "b"), kErrParam);
  EXPECT_EQ(RegistrySetString("Key", nullptr, "b"), kErrParam);
  EXPECT_EQ(RegistrySetString("Key", "a", nullptr), kErrParam);
  EXPECT_EQ(RegistrySetNumber("Key", nullptr, 1), kErrParam);
  EXPECT_EQ(RegistryGetString("Key", "a", nullptr, 16), kErrParam);
  EXPECT_EQ(RegistryGetString("Key", "a", out, 0), kErrParam);
  EXPECT_EQ(RegistryGetNumber("Key", "a", nullptr), kErrParam);
  EXPECT_EQ(RegistryGetNumber(nullptr, "a", &number), kErrParam);
  EXPECT_EQ(RegistryEnumerateSubkeys("Key", -1, out, sizeof out), kErrParam);
  EXPECT_EQ(RegistryEnumerateSubkeys("Key", 0, nullptr, 16), kErrParam);
  // Longer than the store accepts for a value; the set is refused, not shortened.
  std::string huge(300000, 'x');
  EXPECT_EQ(RegistrySetString("Key", "a", huge.c_str()), kErrParam);
}

TEST_F(Registry, DamagedFileKeepsWhatIsValid) {
  // The array begins with zero bytes, so its length has to come from sizeof, less the terminator.
  // Building a string from the bare pointer would stop at the first zero and give nothing.
  static const char kBinary[] = "\0\0\xFF\xFE binary\x80\n";
  // Good lines stand between bad ones to show that reading picks up again after each kind of
  // damage. TooBig is one past the largest 32-bit number, 4294967295. Channels ends in a carriage
  // return and still counts as 8. The VST key appears twice, and both parts must end up as one
  // key. The last line stops in the middle of an escape, with no newline.
  std::string damaged =
      "[HKEY_LOCAL_MACHINE\\Software\\VST]\n"
      "s VSTPluginsPath=/vst\n"
      "garbage line without form\n"
      "s Broken=bad escape \\q here\n"
      "n NotANumber=12x\n"
      "n TooBig=4294967296\n"
      "s NoSeparator\n"
      "n Channels=8\r\n" +
      std::string("s Raw=has\x01 control\n") + std::string(kBinary, sizeof kBinary - 1) +
      "[Key\x02With control]\n"
      "s Lost=after a damaged key line\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Other]\n" +
      "s Long=" + std::string(2 << 20, 'y') + "\n" +
      "s Short=kept\n"
      "[unterminated key\n"
      "s Orphan=value\n"
      "[HKEY_LOCAL_MACHINE\\Software\\VST]\n"
      "s Second=merged\n"
      "s Cut=at the end \\";
  WriteStoreFile(damaged);

  EXPECT_EQ(GetString(kVstKey, "VSTPluginsPath"), "/vst");
  EXPECT_EQ(GetString(kVstKey, "Second"), "merged");
  uint32_t number = 0;
  EXPECT_EQ(RegistryGetNumber(kVstKey, "Channels", &number), noErr);
  EXPECT_EQ(number, 8u);
  // Lost follows a damaged key line that comes after the VST key, so finding it here would mean
  // the earlier key had stayed open. Orphan follows the Other key in the same way, and the
  // comparison of the whole file below covers it there.
  for (const char* lost : {"Broken", "NotANumber", "TooBig", "NoSeparator", "Raw", "Lost", "Orphan", "Cut"}) {
    EXPECT_EQ(GetString(kVstKey, lost), "<-43>") << lost;
  }
  // The two-megabyte line is dropped, and the reader still finds where the next line starts, so
  // Short survives.
  EXPECT_EQ(GetString("HKEY_LOCAL_MACHINE\\Software\\Other", "Long"), "<-43>");
  EXPECT_EQ(GetString("HKEY_LOCAL_MACHINE\\Software\\Other", "Short"), "kept");

  // A change rewrites the store with only the valid items.
  ASSERT_EQ(RegistrySetString(kVstKey, "Added", "new"), noErr);
  EXPECT_EQ(ReadStoreFile(),
            "[HKEY_LOCAL_MACHINE\\Software\\VST]\n"
            "s VSTPluginsPath=/vst\n"
            "n Channels=8\n"
            "s Second=merged\n"
            "s Added=new\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Other]\n"
            "s Short=kept\n");
}

TEST_F(Registry, EmptyOrBinaryFileReadsAsEmptyStore) {
  // The count form of the constructor is needed for the zeros, since a literal would end at the
  // first one.
  const std::string contents[] = {"", std::string(4096, '\0'), "\xFF\xD8\xFF\xE0 not a store at all"};
  for (const std::string& bytes : contents) {
    WriteStoreFile(bytes);
    EXPECT_EQ(GetString(kVstKey, "VSTPluginsPath"), "<-43>");
    char out[64];
    EXPECT_EQ(RegistryEnumerateSubkeys("HKEY_LOCAL_MACHINE", 0, out, sizeof out), kErrFileNotFound);
  }
}

TEST_F(Registry, EnumeratesDirectSubkeysInNameOrder) {
  const char* asio = "HKEY_LOCAL_MACHINE\\software\\asio";
  // "Beta\Nested" brings Beta into being as a parent, and the later "beta" names the same key, so
  // four writes give three subkeys and the first spelling stays. The order ignores case: by plain
  // byte values "Beta" would come before "alpha".
  for (const char* driver : {"Zeta Driver", "alpha", "Beta\\Nested", "beta"}) {
    std::string key = std::string(asio) + "\\" + driver;
    ASSERT_EQ(RegistrySetString(key.c_str(), "clsid", "{1234}"), noErr);
  }
  // A value set directly on the parent must not turn up among its subkeys.
  ASSERT_EQ(RegistrySetString(asio, "NotAKey", "value"), noErr);
  std::vector<std::string> names;
  char out[129];
  // The index counts from 0 and the first status other than noErr ends the walk, here at index 3.
  for (int32_t index = 0; RegistryEnumerateSubkeys("hkey_local_machine\\SOFTWARE\\ASIO", index, out, sizeof out) == noErr;
       ++index) {
    names.push_back(out);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "Zeta Driver"}));
  EXPECT_EQ(RegistryEnumerateSubkeys(asio, 3, out, sizeof out), kErrFileNotFound);
  EXPECT_EQ(RegistryEnumerateSubkeys("HKEY_LOCAL_MACHINE\\software\\none", 0, out, sizeof out), kErrFileNotFound);
  char tiny[4];
  // Index 2 is "Zeta Driver", which does not fit in four bytes. The status differs from the one
  // for the end of the list, so a caller can tell the two apart, and the buffer is emptied.
  EXPECT_EQ(RegistryEnumerateSubkeys(asio, 2, tiny, sizeof tiny), kErrParam);
  EXPECT_STREQ(tiny, "");
  // Keys above a value exist too.
  EXPECT_EQ(RegistryEnumerateSubkeys("HKEY_LOCAL_MACHINE", 0, out, sizeof out), noErr);
  EXPECT_STREQ(out, "software");
}

// A change rewrites the store, so two writers that started from the same contents would drop each
// other's values. Four threads write ten names each to one key, and the 40 must all be there
// afterwards.
TEST_F(Registry, ConcurrentWritersLoseNothing) {
  constexpr int kThreads = 4;
  constexpr int kValues = 10;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing it while the
    // threads run.
    writers.emplace_back([t] {
      for (int i = 0; i < kValues; ++i) {
        std::string name = "v" + std::to_string(t) + "_" + std::to_string(i);
        RegistrySetNumber("HKEY_CURRENT_USER\\Many", name.c_str(), uint32_t(t * 100 + i));
      }
    });
  }
  // The joins must come before the reads, and before the vector is destroyed, as destroying a
  // thread that can still be joined ends the program.
  for (std::thread& writer : writers) writer.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kValues; ++i) {
      std::string name = "v" + std::to_string(t) + "_" + std::to_string(i);
      uint32_t number = 0;
      ASSERT_EQ(RegistryGetNumber("HKEY_CURRENT_USER\\Many", name.c_str(), &number), noErr) << name;
      EXPECT_EQ(number, uint32_t(t * 100 + i));
    }
  }
  // No temporary file is left behind.
  DIR* folder = opendir((home_ + "/DevuvaRuzirudeda").c_str());
  ASSERT_NE(folder, nullptr);
  std::vector<std::string> files;
  while (dirent* entry = readdir(folder)) {
    // Skips names that begin with a dot, which takes out the folder's own "." and ".." entries.
    // The name is copied because readdir may reuse its entry on the next call.
    if (entry->d_name[0] != '.') files.push_back(entry->d_name);
  }
  closedir(folder);
  EXPECT_EQ(files, std::vector<std::string>{"registry.txt"});
}

}  // namespace
