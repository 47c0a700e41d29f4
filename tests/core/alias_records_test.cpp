// Alias records: the program's own records, classic 'alis' records (well
// formed and damaged), file names and display names. Damaged blocks are
// allocated with their exact size (handles round their capacity to 16 bytes,
// so those blocks are multiples of 16), so that AddressSanitizer reports any
// read past a block.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/alias_records.h"
#include "platform/alias.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "tests/support/classic_alias.h"
#include "tests/support/test_env.h"

namespace {

FileSpec SpecOf(const std::string& path) {
  FileSpec spec{};
  spec.name[0] = uint8_t(path.size());
  std::memcpy(spec.name + 1, path.data(), path.size());
  return spec;
}

std::string PathOf(const FileSpec& spec) { return std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]); }

std::string Text(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

std::string MakeFile(const std::string& folder, const std::string& name) {
  std::string path = folder + "/" + name;
  std::ofstream(path) << "x";
  return path;
}

Handle HandleOf(const std::vector<uint8_t>& bytes) {
  Handle h = 0;
  EXPECT_EQ(TbHandleFromBytes(bytes.data(), &h, int32_t(bytes.size())), noErr);
  return h;
}

std::string DriveInfo(char letter) { return std::string("\0\0\0\0", 4) + letter + std::string("\0", 1); }

class AliasRecords : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = MakeTestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
  void TearDown() override {
    for (Handle h : handles_) TbHandleDispose(h);
  }
  Handle Keep(Handle h) {
    handles_.push_back(h);
    return h;
  }
  std::string folder_;
  std::vector<Handle> handles_;
};

TEST_F(AliasRecords, OwnRecordRoundTrip) {
  std::string path = MakeFile(folder_, "Song.mid");
  FileSpec target = SpecOf(path);
  Handle alias = 0;
  ASSERT_EQ(OpenFileWithShortPathRetry(&target, &alias), noErr);
  Keep(alias);
  ASSERT_EQ(TbHandleSize(alias), 268);
  EXPECT_EQ(LoadField<uint32_t>(TbHandleDeref(alias), 0), FourCC("KSTx"));

  FileSpec spec;
  bool changed = true;
  EXPECT_EQ(ResolveAliasToSpec(alias, &spec, &changed), noErr);
  EXPECT_FALSE(changed);
  EXPECT_EQ(PathOf(spec), path);

  char name[64];
  int32_t length = -1;
  char drive = 0;
  EXPECT_EQ(ResolveAliasRecord(alias, name, sizeof name, &length, &drive, nullptr, 0), noErr);
  EXPECT_STREQ(name, "Song.mid");
  EXPECT_EQ(length, 8);
  EXPECT_EQ(drive, '/');
  // The name must stay below the limit.
  EXPECT_EQ(ResolveAliasRecord(alias, name, 8, &length, nullptr, nullptr, 0), kErrParam);
  EXPECT_EQ(length, 0);

  Str255 out;
  EXPECT_EQ(GetAliasPathPString(alias, out, 256, 0), noErr);
  EXPECT_EQ(Text(out), "Song.mid");
  char full[260];
  EXPECT_EQ(TbAliasFullPathText(alias, FourCC("alis"), -1, full, sizeof full), noErr);
  EXPECT_EQ(std::string(full), path);

  std::remove(path.c_str());
  EXPECT_EQ(ResolveAliasRecord(alias, nullptr, 0, &length, nullptr, &spec, 0), kErrFileNotFound);
  EXPECT_EQ(PathOf(spec), path);
  EXPECT_EQ(ResolveAliasRecord(alias, nullptr, 0, &length, nullptr, &spec, 1), noErr);
  EXPECT_EQ(ResolveAliasToSpec(alias, &spec, &changed), kErrFileNotFound);
  EXPECT_EQ(TbAliasResolve(nullptr, alias, &spec, &changed), kErrFileNotFound);

  Handle none = 5;
  EXPECT_EQ(TbAliasNew(nullptr, &target, &none), kErrFileNotFound);
  EXPECT_EQ(none, 0u);
}

// A link rewritten to name another file stays the same block, so every
// holder of it follows; a classic record becomes an own one. Rewriting it
// to the file it names already changes nothing, and a file that does not
// exist leaves the block as it was.
TEST_F(AliasRecords, AnUpdatedLinkIsTheSameBlockNamingTheNewFile) {
  const std::string first = MakeFile(folder_, "first.aif"), second = MakeFile(folder_, "second.aif");
  const FileSpec firstSpec = SpecOf(first), secondSpec = SpecOf(second);
  Handle own = 0;
  ASSERT_EQ(OpenFileWithShortPathRetry(&firstSpec, &own), noErr);
  Keep(own);
  const Handle classic = Keep(HandleOf(ClassicRecord({{kAliasTagPosixPath, first}})));
  for (const Handle alias : {own, classic}) {
    bool changed = false;
    ASSERT_EQ(UpdateAliasRecord(alias, &secondSpec, &changed), noErr);
    EXPECT_TRUE(changed);
    FileSpec spec{};
    EXPECT_EQ(ResolveAliasToSpec(alias, &spec, &changed), noErr);
    EXPECT_EQ(PathOf(spec), second);
    changed = false;
    EXPECT_EQ(UpdateAliasRecord(alias, &secondSpec, &changed), noErr);
    EXPECT_FALSE(changed);
    const std::vector<uint8_t> before(static_cast<const uint8_t*>(TbHandleDeref(alias)),
                                      static_cast<const uint8_t*>(TbHandleDeref(alias)) + TbHandleSize(alias));
    const FileSpec gone = SpecOf(folder_ + "/gone.aif");
    EXPECT_EQ(UpdateAliasRecord(alias, &gone, &changed), kErrFileNotFound);
    EXPECT_FALSE(changed);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<const uint8_t*>(TbHandleDeref(alias)),
                                   static_cast<const uint8_t*>(TbHandleDeref(alias)) + TbHandleSize(alias)),
              before);
  }
  bool changed = false;
  EXPECT_EQ(UpdateAliasRecord(0, &secondSpec, &changed), kErrParam);
}

TEST_F(AliasRecords, OwnRecordWithAFullNameWritesNoTerminatorPastTheSpec) {
  std::string path = folder_ + "/";
  path += std::string(255 - path.size(), 'n');
  OwnAliasRecord record{};
  record.tag = kOwnAliasTag;
  record.spec = SpecOf(path);
  Handle alias = Keep(HandleOf(std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&record),
                                                    reinterpret_cast<uint8_t*>(&record) + sizeof record)));
  auto spec = std::make_unique<FileSpec>();  // exactly 262 bytes on the heap
  int32_t length;
  EXPECT_EQ(ResolveAliasRecord(alias, nullptr, 0, &length, nullptr, spec.get(), 1), noErr);
  EXPECT_EQ(PathOf(*spec), path);
}

TEST_F(AliasRecords, ShortOwnRecordIsRefused) {
  std::vector<uint8_t> bytes(256, 'a');  // below 268: the spec would end past the block
  StoreField<uint32_t>(bytes.data(), 0, kOwnAliasTag);
  Handle alias = Keep(HandleOf(bytes));
  FileSpec spec;
  char name[260];
  int32_t length = -1;
  bool changed;
  EXPECT_EQ(ResolveAliasRecord(alias, nullptr, 0, &length, nullptr, &spec, 1), kErrParam);
  EXPECT_EQ(ResolveAliasRecord(alias, name, sizeof name, &length, nullptr, nullptr, 0), kErrParam);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(ResolveAliasToSpec(alias, &spec, &changed), kErrParam);
  EXPECT_EQ(TbAliasResolve(nullptr, alias, &spec, &changed), kErrParam);
  EXPECT_EQ(TbAliasFullPathText(alias, FourCC("alis"), -1, name, sizeof name), kErrParam);
  EXPECT_EQ(TbPathToFileSpecEx(alias, name, sizeof name, &length), kErrParam);
  Str255 out;
  EXPECT_EQ(GetAliasPathPString(alias, out, 256, 1), kErrParam);
  EXPECT_EQ(out[0], 0);
}

TEST_F(AliasRecords, NoAliasRecord) {
  Handle other = Keep(HandleOf({'a', 'b', 'c', 'd', 0, 0, 0, 0}));
  Handle tiny = Keep(HandleOf({0, 0}));
  FileSpec spec;
  int32_t length;
  bool changed;
  for (Handle h : {other, tiny, Handle(0)}) {
    EXPECT_EQ(ResolveAliasRecord(h, nullptr, 0, &length, nullptr, &spec, 0), kErrParam);
    EXPECT_EQ(ResolveAliasToSpec(h, &spec, &changed), kErrParam);
  }
}

TEST_F(AliasRecords, ClassicRecordResolvesToItsPath) {
  std::string path = MakeFile(folder_, "b.aif");
  Handle alias = Keep(HandleOf(ClassicRecord({{kAliasTagPosixPath, path}}, "b.aif")));
  FileSpec spec;
  int32_t length;
  EXPECT_EQ(ResolveAliasRecord(alias, nullptr, 0, &length, nullptr, &spec, 0), noErr);
  EXPECT_EQ(PathOf(spec), path);
  EXPECT_EQ(spec.name[spec.name[0] + 1], 0);

  char name[64];
  EXPECT_EQ(ResolveAliasRecord(alias, name, sizeof name, &length, nullptr, nullptr, 0), noErr);
  EXPECT_STREQ(name, "b.aif");
  EXPECT_EQ(length, 6);  // the classic walk counts the terminator

  bool changed = true;
  FileSpec resolved;
  EXPECT_EQ(ResolveAliasToSpec(alias, &resolved, &changed), noErr);
  EXPECT_EQ(PathOf(resolved), path);
  EXPECT_FALSE(changed);
  Str255 out;
  EXPECT_EQ(GetAliasPathPString(alias, out, 256, 0), noErr);
  EXPECT_EQ(Text(out), "b.aif");
  EXPECT_EQ(TbPathToFileSpecEx(alias, name, 4, &length), kErrBadName);
  EXPECT_STREQ(name, "b.a");
}

TEST_F(AliasRecords, ClassicWalkOrder) {
  std::string present = MakeFile(folder_, "present.aif");
  std::string missing = folder_ + "/missing.aif";
  FileSpec spec;
  int32_t length;
  char drive = 0;

  // A missing full path before an existing POSIX path resolves through the latter.
  Handle both = Keep(HandleOf(ClassicRecord({{kAliasTagFullPath, Colons(missing)}, {kAliasTagPosixPath, present}})));
  EXPECT_EQ(ResolveAliasRecord(both, nullptr, 0, &length, nullptr, &spec, 0), noErr);
  EXPECT_EQ(PathOf(spec), present);
  bool changed = false;
  EXPECT_EQ(TbAliasResolve(nullptr, both, &spec, &changed), noErr);
  EXPECT_EQ(PathOf(spec), present);

  // The full path's ':' separators become '/'.
  Handle colon = Keep(HandleOf(ClassicRecord({{kAliasTagFullPath, Colons(present)}})));
  EXPECT_EQ(ResolveAliasRecord(colon, nullptr, 0, &length, nullptr, &spec, 0), noErr);
  EXPECT_EQ(PathOf(spec), present);

  Handle gone = Keep(HandleOf(ClassicRecord({{kAliasTagPosixPath, missing}})));
  EXPECT_EQ(ResolveAliasRecord(gone, nullptr, 0, &length, nullptr, &spec, 0), kErrFileNotFound);
  EXPECT_EQ(TbAliasResolve(nullptr, gone, &spec, &changed), kErrFileNotFound);

  // A name from a full path is replaced by a later POSIX path's name.
  Handle names = Keep(HandleOf(ClassicRecord({{kAliasTagFullPath, "Disk:a:first.mid"}, {kAliasTagPosixPath, "/b/second.mid"}})));
  char name[64];
  EXPECT_EQ(ResolveAliasRecord(names, name, sizeof name, &length, nullptr, nullptr, 0), noErr);
  EXPECT_STREQ(name, "second.mid");
  EXPECT_EQ(ResolveAliasRecord(names, name, 10, &length, nullptr, nullptr, 0), noErr);
  EXPECT_STREQ(name, "first.mid");

  // The drive letter alone comes back at once.
  Handle drived = Keep(HandleOf(ClassicRecord({{kAliasTagDrive, DriveInfo('d')}, {kAliasTagPosixPath, missing}})));
  EXPECT_EQ(ResolveAliasRecord(drived, nullptr, 0, &length, &drive, nullptr, 0), noErr);
  EXPECT_EQ(drive, 'd');

  Handle pathless = Keep(HandleOf(ClassicRecord({{kAliasTagDrive, DriveInfo('c')}, {7, "other"}}, "x.mid")));
  EXPECT_EQ(ResolveAliasRecord(pathless, nullptr, 0, &length, nullptr, &spec, 0), kErrParam);
  EXPECT_EQ(ResolveAliasRecord(pathless, name, sizeof name, &length, nullptr, nullptr, 0), kErrParam);
  // The platform still knows the target's name from the header.
  Str255 out;
  EXPECT_EQ(GetAliasPathPString(pathless, out, 256, 1), noErr);
  EXPECT_EQ(Text(out), "x.mid");

  // Text that is no UTF-8 ends the walk: the later, good entry is not reached.
  Handle bad = Keep(HandleOf(ClassicRecord({{kAliasTagPosixPath, "/tmp/\xFF\xFE"}, {kAliasTagPosixPath, present}})));
  EXPECT_EQ(ResolveAliasRecord(bad, nullptr, 0, &length, nullptr, &spec, 0), kErrParam);
}

TEST_F(AliasRecords, DamagedClassicRecordsAreReadWithinTheirBlock) {
  std::string present = MakeFile(folder_, "p.aif");
  FileSpec spec;
  int32_t length;
  char name[260];
  // An entry whose length runs far past a block that its size field matches.
  std::vector<uint8_t> overlong(160, 'z');
  std::fill(overlong.begin(), overlong.begin() + kClassicAliasEntriesOffset, 0);
  WriteBE16(&overlong[kClassicAliasSizeOffset], 160);
  WriteBE16(&overlong[150], kAliasTagPosixPath);
  WriteBE16(&overlong[152], 0x7FFF);
  Handle a = Keep(HandleOf(overlong));
  EXPECT_EQ(ResolveAliasRecord(a, nullptr, 0, &length, nullptr, &spec, 0), kErrParam);
  EXPECT_EQ(ResolveAliasRecord(a, name, sizeof name, &length, nullptr, nullptr, 0), kErrParam);
  bool changed;
  EXPECT_EQ(TbAliasResolve(nullptr, a, &spec, &changed), kErrParam);

  // A size field larger than the block: the block's end cuts the second entry.
  std::vector<uint8_t> cut = ClassicRecord({{kAliasTagFullPath, ":missing:a"}, {kAliasTagPosixPath, present}});
  ASSERT_EQ(ReadBE16(&cut[kClassicAliasSizeOffset]), cut.size());
  WriteBE16(&cut[kClassicAliasSizeOffset], 0xFFFF);
  cut.resize(176);
  ASSERT_LT(168u, cut.size());  // the POSIX entry's data starts before the cut and ends after it
  Handle b = Keep(HandleOf(cut));
  EXPECT_EQ(ResolveAliasRecord(b, nullptr, 0, &length, nullptr, &spec, 0), kErrFileNotFound);
  EXPECT_EQ(ResolveAliasRecord(b, name, sizeof name, &length, nullptr, nullptr, 0), noErr);
  EXPECT_STREQ(name, "a");
  Str255 out;
  EXPECT_EQ(GetAliasPathPString(b, out, 256, 1), noErr);
  EXPECT_EQ(Text(out), "a");

  // A header that stops short of the entries.
  Handle c = Keep(HandleOf(std::vector<uint8_t>(48, 0)));
  EXPECT_EQ(ResolveAliasRecord(c, name, sizeof name, &length, nullptr, nullptr, 0), kErrParam);
  EXPECT_EQ(TbPathToFileSpecEx(c, name, sizeof name, &length), kErrParam);
}

TEST(ClassicAliasWalk, StopsAtEveryEnd) {
  // Plain blocks of the exact size: any read past them is an ASan report.
  auto walk = [](const std::vector<uint8_t>& bytes, int32_t blockSize) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[size_t(blockSize)]);
    std::memcpy(block.get(), bytes.data(), size_t(blockSize));
    int32_t extent = ClassicAliasExtent(block.get(), blockSize);
    int32_t offset = kClassicAliasEntriesOffset;
    ClassicAliasEntry entry;
    int count = 0;
    while (ClassicAliasNextEntry(block.get(), extent, &offset, &entry)) {
      EXPECT_LE(entry.data + entry.length, block.get() + extent);
      ++count;
    }
    return count;
  };
  std::vector<uint8_t> record = ClassicRecord({{kAliasTagPosixPath, "/odd"}, {kAliasTagFullPath, "V:odd:x"}});
  int32_t full = int32_t(record.size());
  EXPECT_EQ(walk(record, full), 2);
  EXPECT_EQ(walk(record, full - 4), 2);   // without the end tag
  EXPECT_EQ(walk(record, full - 5), 2);   // only the second entry's pad byte is cut
  EXPECT_EQ(walk(record, full - 6), 1);   // the second entry's data is cut
  EXPECT_EQ(walk(record, 155), 0);        // the first entry's data is cut
  EXPECT_EQ(walk(record, 154), 0);        // a header with no data byte after it
  EXPECT_EQ(walk(record, 6), 0);
  WriteBE16(&record[kClassicAliasSizeOffset], 0xFFFF);
  EXPECT_EQ(walk(record, full - 6), 1);
  WriteBE16(&record[kClassicAliasSizeOffset], 158);  // the size field cuts inside the block
  EXPECT_EQ(walk(record, full), 1);
  WriteBE16(&record[152], 0xFFF0);  // the first entry claims more than there is
  EXPECT_EQ(walk(record, full), 0);
  EXPECT_EQ(ClassicAliasExtent(record.data(), 5), 0);
  std::vector<uint8_t> own(8, 0);
  StoreField<uint32_t>(own.data(), 0, kOwnAliasTag);
  EXPECT_EQ(ClassicAliasExtent(own.data(), 8), 0);
}

TEST(FileNames, DisplayNames) {
  struct Case {
    const char* path;
    int32_t limit;
    uint8_t drop;
    const char* name;
  } cases[] = {
      {"/Songs/My Song.mid", 32, 1, "My Song"},
      {"/Songs/My Song.mid", 4, 0, "My "},
      {"/Songs/My Song.mid", 256, 0, "My Song.mid"},
      {"//server/share/x.mid", 256, 0, "x.mid"},
      {"/Songs/archive.tar.gz", 256, 1, "archive.tar"},
      {"/Songs/.hidden", 256, 1, ".hidden"},
      {"/Songs/noext", 256, 1, "noext"},
      {"/Songs/long.extension", 256, 1, "long.extension"},
      {"/Songs/", 256, 0, "Songs"},
      {"plain.mid", 256, 1, "plain"},
      {"plain.mid", 1, 0, ""},
  };
  for (const Case& c : cases) {
    FileSpec spec = SpecOf(c.path);
    Str255 out;
    EXPECT_EQ(GetFileSpecPathPString(&spec, out, c.limit, c.drop), out);
    EXPECT_EQ(Text(out), c.name) << c.path << " limit " << c.limit;
  }
  FileSpec spec = SpecOf("/a/b/c.wav");
  Str255 out;
  EXPECT_EQ(Text(GetLongPathPString(&spec, out)), "/a/b/c.wav");

  char songs[] = "/Songs/";
  EXPECT_STREQ(FileNameFromPath(songs), "Songs");
  char bare[] = "bare";
  EXPECT_EQ(FileNameFromPath(bare), nullptr);
}

TEST(AliasServices, AnswerNotStartedBeforeTheLayer) {
  FileSpec spec = SpecOf("/tmp");
  Handle alias = 0;
  bool changed;
  char text[64];
  int32_t length;
  TbLayerTerm();
  EXPECT_EQ(TbAliasNew(nullptr, &spec, &alias), kErrLayerNotStarted);
  EXPECT_EQ(TbAliasResolve(nullptr, 1, &spec, &changed), kErrLayerNotStarted);
  EXPECT_EQ(TbAliasFullPathText(1, FourCC("alis"), -1, text, sizeof text), kErrLayerNotStarted);
  EXPECT_EQ(TbPathToFileSpecEx(1, text, sizeof text, &length), kErrLayerNotStarted);
  TbLayerInit(0x47);
}

}  // namespace
