// The version of a file from its own version record: the product version's
// word and build, the file version when the product's word is 0, the minor
// part whole; -43 with zeros when the file has no resources, no record or
// one cut short. The program's own record gives its version.
#include "core/version_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources.h"
#include "tests/support/test_env.h"

namespace {

std::vector<uint8_t> VersionRecord(const std::vector<uint16_t>& words) {
  std::vector<uint8_t> bytes;
  for (uint16_t word : words) {
    // Words are stored high byte first, whatever the machine's own order: 0x107 becomes 01 07.
    bytes.push_back(uint8_t(word >> 8));
    bytes.push_back(uint8_t(word));
  }
  return bytes;
}

// A resource file in the folder holding the record (none when empty).
std::string FileWithRecord(const std::string& folder, const std::string& name, const std::vector<uint8_t>& record) {
  const std::string path = folder + "/" + name;
  const ResFileRef file = CreateResourceFile(path);
  EXPECT_NE(file, -1);
  // AddResource names no file, so it depends on the file just created being the current one.
  if (!record.empty()) AddResource(kVersionRecordType, kVersionRecordId, record);
  // This unrelated resource goes in even without a record, so that the "none" file tests a missing
  // record and not an empty resource file.
  AddResource(FourCC("STR "), 128, {3, 'a', 'b', 'c'});
  TbResourceFileUpdate(file);
  TbResourceFileClose(file);
  return path;
}

TEST(VersionInfo, TheWordBuildAndMinorComeFromTheProductVersionOrElseTheFileVersion) {
  struct Case {
    const char* what;
    std::vector<uint16_t> words;  // product, then file
    uint16_t word;
    uint32_t build;
    uint8_t minor;
  };
  // The word packs major, minor and third part as hex digits: 7.6.0 gives 0x760. A product minor
  // above 15 is capped, so 20 gives F, while 0x13 as third part keeps its low digit 3. In the
  // fallback the file version's minor 0x21 contributes its low digit 1, and the build still comes
  // from the product version, here 5.
  const Case cases[] = {
      {"7.6.0.0", {7, 6, 0, 0, 1, 1, 1, 1}, 0x760, 0, 6},
      {"7.6.0.12", {7, 6, 0, 12, 0, 0, 0, 0}, 0x760, 12, 6},
      {"a minor above 15 is 15, kept whole", {2, 20, 3, 0, 0, 0, 0, 0}, 0x2F3, 0, 20},
      {"parts cut to their bits", {0x107, 0x1FF, 0x13, 9, 0, 0, 0, 0}, 0x7F3, 9, 0xFF},
      {"product word 0: the file version", {0, 0, 0, 5, 3, 0x21, 4, 0}, 0x314, 5, 0x21},
  };
  const std::string folder = MakeTestFolder("version_info");
  int32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = FileWithRecord(folder, "good" + std::to_string(++n), VersionRecord(c.words));
    // None of the cases expects a 1, so a value left unwritten would fail its check.
    uint16_t word = 1;
    uint32_t build = 1;
    uint8_t minor = 1;
    EXPECT_EQ(ReadExeVersionInfo(path.c_str(), &word, &build, &minor), noErr);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(build, c.build);
    EXPECT_EQ(minor, c.minor);
    EXPECT_EQ(ReadExeVersionInfo(path.c_str(), &word, &build, nullptr), noErr) << "without the minor";
  }
}

TEST(VersionInfo, WithoutAWholeRecordTheVersionIsZeroAndTheFileNotFound) {
  const std::string folder = MakeTestFolder("version_info");
  const std::string plain = folder + "/plain";
  WriteFileBytes(plain, "no resources here");
  const std::string damaged = folder + "/damaged";
  WriteFileBytes(damaged, "x");
  // Resources are read from the companion file beside the data file; 40 bytes of 0xFF there form
  // no usable resource file.
  WriteFileBytes(damaged + ".rsrc", std::string(40, '\xFF'));
  const struct {
    const char* what;
    std::string path;
  } cases[] = {
      {"no resources", plain},
      {"damaged resources", damaged},
      {"no record", FileWithRecord(folder, "none", {})},
      {"a record cut short", FileWithRecord(folder, "short", VersionRecord({7, 6, 0, 0, 7, 6, 0}))},
      {"no file", folder + "/missing"},
  };
  // The short record has seven of its eight words. Its product version is complete, yet the record
  // is refused as a whole.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The variables start as a plausible version, so the zeros below show that a failure clears
    // them and leaves no stale result.
    uint16_t word = 0x760;
    uint32_t build = 12;
    EXPECT_EQ(ReadExeVersionInfo(c.path.c_str(), &word, &build, nullptr), kErrFileNotFound);
    EXPECT_EQ(word, 0);
    EXPECT_EQ(build, 0u);
  }
}

TEST(VersionInfo, TheProgramsOwnRecordGivesItsVersion) {
  int16_t file = OpenProgramResourcesCopy("version_info_program");
  ASSERT_NE(file, -1);
  uint16_t word = 0;
  // The expected build is 0, so it starts at 1 to show that it was written.
  uint32_t build = 1;
  const std::string path = TestHome() + "/version_info_program/program";
  EXPECT_EQ(ReadExeVersionInfo(path.c_str(), &word, &build, nullptr), noErr);
  EXPECT_EQ(word, 0x750);
  EXPECT_EQ(build, 0u);
  CloseProgramResources(&file);
}

}  // namespace
