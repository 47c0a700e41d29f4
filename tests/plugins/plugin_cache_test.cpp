// The plug-in cache file and what the plug-in list keeps beside it: files
// of every generation and record size read within their bounds, whole and
// single-record writes, migration from the oldest generation's resources,
// backups at quit, a permission failure, matching entries to records, the
// categories, the recently used list and the list's loading and disposal.
// Expected bytes are built here from the file's layout: a big-endian header
// and little-endian records.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/standin_user_feedback.h"
#include "docs/file_layer.h"
#include "docs/preferences_resources.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/status.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "tests/support/preferences_part.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

// Checks the cache code by exact bytes: the helpers build a record or header from the layout, a
// test puts it on disk or into a memory block, runs the load, store or write under test, and
// compares what comes back. The fixtures share process-wide state, namely the cache state that
// lasts for a run, the kept feedback, the injected write failure and the current resource file, so
// their set-up resets it and clears the cache folder before a test begins. Later fixtures build on
// the first, adding old resources, parameter tables or an in-memory plug-in list with stored
// preferences. A test that stands for several runs has to reset the cache state between them.
constexpr size_t kRecord = 136;

// One cache record's fields, laid out by RecordBytes.
struct Fields {
  // The three texts are stored as a length byte and at most 31 characters, 32 bytes each, so they
  // begin at 0, 32 and 64 and the numbers follow from 96.
  std::string vendor;
  std::string name;
  std::string category;
  uint32_t options = 0;
  uint32_t uniqueId = 0;
  int16_t inputs = 0;
  int16_t outputs = 0;
  uint32_t version = 0;
  // Holds the plug-in's kind plus one, which leaves 0 free to mean that no kind was recorded: a
  // plain VST is 1, a CLAP plug-in 17, a shell member 18.
  uint8_t kindPlusOne = 0;
  uint32_t instantiations = 0;
  double discovered = 0;
  double fileTime = 0;
};

// Shifts the bytes out of the value one at a time, lowest first, so the result does not depend on
// the machine's own byte order. The bytes must already exist in the string, and width may be at
// most 8.
void PutLittle(std::string* bytes, size_t at, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) (*bytes)[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}
// Writes the length byte and then the characters, leaving the rest of the field at the zeros it
// was created with. Nothing is cut here: a text over 31 characters would run into the next field,
// so tests that need a bad length patch the length byte afterwards.
void PutText(std::string* bytes, size_t at, const std::string& text) {
  (*bytes)[at] = char(text.size());
  for (size_t i = 0; i < text.size(); ++i) (*bytes)[at + 1 + i] = text[i];
}
// Copies the bits instead of converting the value, so that PutLittle can lay out a time exactly as
// the double holds it.
uint64_t DoubleBits(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The record's bytes; `size` 128 gives the older record without its file
// time.
std::string RecordBytes(const Fields& f, size_t size = kRecord) {
  // The record is built at its full 136 bytes whatever size is asked for. Bytes 113 to 115 are
  // never written and stay zero, and the final resize to 128 cuts off just the file time at offset
  // 128.
  std::string bytes(kRecord, '\0');
  PutText(&bytes, 0, f.vendor);
  PutText(&bytes, 32, f.name);
  PutText(&bytes, 64, f.category);
  PutLittle(&bytes, 96, f.options, 4);
  PutLittle(&bytes, 100, f.uniqueId, 4);
  PutLittle(&bytes, 104, uint16_t(f.inputs), 2);
  PutLittle(&bytes, 106, uint16_t(f.outputs), 2);
  PutLittle(&bytes, 108, f.version, 4);
  bytes[112] = char(f.kindPlusOne);
  PutLittle(&bytes, 116, f.instantiations, 4);
  PutLittle(&bytes, 120, DoubleBits(f.discovered), 8);
  PutLittle(&bytes, 128, DoubleBits(f.fileTime), 8);
  bytes.resize(size);
  return bytes;
}

// The count is the number of record bytes, not of records: two records of 136 bytes give 272,
// three of the older 128 give 384. Both numbers are written highest byte first, unlike those in
// the records.
std::string Header(uint32_t version, uint32_t count) {
  std::string bytes(8, '\0');
  for (int i = 0; i < 4; ++i) {
    bytes[size_t(i)] = char(version >> (24 - 8 * i));
    bytes[size_t(4 + i)] = char(count >> (24 - 8 * i));
  }
  return bytes;
}

// Leaves all other fields empty or zero, so a test states just what it is about. The default kind
// byte, 1, is a plain VST.
Fields Named(const std::string& name, uint8_t kindPlusOne = 1, uint32_t uniqueId = 0) {
  Fields f;
  f.name = name;
  f.kindPlusOne = kindPlusOne;
  f.uniqueId = uniqueId;
  return f;
}

// Asks the code under test where a generation's file belongs, so the tests follow its choice of
// folder and name. A failure is recorded as an expectation and does not stop the caller.
std::string CachePath(int32_t generation = kPluginCacheCurrent) {
  FileSpec spec = {};
  EXPECT_EQ(GetPluginCacheFileSpec(generation, &spec), noErr);
  return SpecPath(&spec);
}

// Copies the block's contents and leaves the block with the caller. A null handle gives an empty
// string, the same as an empty block, so a test that must tell the two apart checks the handle
// itself.
std::string BlockBytes(Handle block) {
  if (block == 0) return {};
  return std::string(static_cast<const char*>(TbHandleDeref(block)), size_t(TbHandleSize(block)));
}

// The new block belongs to the caller, who has to dispose of it.
Handle BlockOf(const std::string& bytes) {
  Handle block = 0;
  EXPECT_EQ(TbHandleFromBytes(bytes.data(), &block, int32_t(bytes.size())), noErr);
  return block;
}

std::string PascalText(ConstStringPtr text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// The vendor split counts the characters before the plug-in's own name, the hyphen included: for
// "Acme-Reverb" it is 5, giving the vendor "Acme" and the name "Reverb". The kind here is the
// plain one, without the one that a record adds.
PluginListEntry Entry(const std::string& name, uint8_t kind = kPluginKindVst, uint8_t vendorSplit = 0) {
  PluginListEntry entry = {};
  entry.windowSlot = -1;
  entry.kind = kind;
  entry.vendorSplit = vendorSplit;
  entry.name[0] = uint8_t(name.size());
  std::memcpy(entry.name + 1, name.data(), name.size());
  return entry;
}

// The reports made since the feedback was cleared when the last of them
// says `text` (nothing is shown, so only the last is kept), else 0.
size_t MessagesWith(const std::string& text) {
  // The count covers all reports since the clearing, not those with this text. A result of 1
  // therefore proves both that the message was made and that nothing else was reported.
  const KeptReport& report = LastKeptReport();
  const std::string kept(reinterpret_cast<const char*>(report.text + 1), report.text[0]);
  return report.hasText && kept == text ? report.count : 0;
}

// Base of all the fixtures here. The program's resources are opened once for the suite, while
// cache state, files, feedback and the injected write failure are reset for each test, so the
// tests can run in any order.
class PluginCache : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    OpenProgramResources(&resources_, "plugin_cache");
    // The cache's migration makes the program's resources current again.
    gProgramResFile = resources_;
    UsePrivatePreferencesLocks();
  }
  static void TearDownTestSuite() {
    ClosePreferencesResources();
    gProgramResFile = -1;
    CloseProgramResources(&resources_);
  }
  void SetUp() override {
    // What an earlier test learned must go first: a cache that could not be read blocks writing
    // until this reset, and the next test's writes would be refused.
    ResetPluginCacheState();
    const std::string folder = fs::path(CachePath()).parent_path();
    for (const auto& item : fs::directory_iterator(folder)) {
      // Matching the start of the name also removes the backups, the renamed old file and the
      // older generations, any of which a later load or check could otherwise find.
      if (item.path().filename().string().rfind("TavrelTech", 0) == 0) fs::remove(item.path());
    }
    ClearKeptFeedback();
    InjectFileWriteFault(0, noErr);
  }
  void TearDown() override {
    InjectFileWriteFault(0, noErr);
    ResetPluginCacheState();
    // Tests may open or create other resource files, which changes the current one, so the
    // program's own is made current again.
    TbResourceFileUse(resources_);
  }

  // The cache as LoadPluginCache gives it, with its status.
  std::string Load(OSErr* status = nullptr, bool purge = false) {
    // The caller's status is passed on when there is one, else a local stands in. The block is
    // copied and disposed of here, so a test gets plain bytes and owns nothing. Tests in which
    // loading must fail call LoadPluginCache directly, because a null block counts as a failure
    // here.
    OSErr local = noErr;
    const Handle records = LoadPluginCache(status != nullptr ? status : &local, purge);
    EXPECT_NE(records, Handle(0)) << "a cache, empty when nothing exists";
    const std::string bytes = BlockBytes(records);
    if (records != 0) TbHandleDispose(records);
    return bytes;
  }
  OSErr WriteWhole(const std::string& records) {
    const Handle block = BlockOf(records);
    // The index -1 asks for the whole block to be written; 0 or more names a single record.
    const OSErr status = WritePluginCache(block, -1);
    TbHandleDispose(block);
    return status;
  }

  static int16_t resources_;
};
int16_t PluginCache::resources_ = -1;

// ---------------------------------------------------------------------------
// Files as they are found, and what loading them gives and leaves behind.

struct FoundFile {
  // One file to be found: which generation's name it gets, its raw bytes, and the 136-byte records
  // loading must return. The two functions run when the test does.
  const char* what;
  int32_t generation;
  std::function<std::string()> bytes;
  std::function<std::string()> expectedRecords;
};

// Sets all of a record's fields to something other than zero, so a field that is lost or read at
// the wrong offset shows up in the comparison. The file time matters most: it tells a full record
// from one widened from 128 bytes.
const Fields kA = [] {
  Fields f = Named("Alpha", 1, 0x41414141);
  f.vendor = "Acme";
  f.category = "Reverb";
  f.options = 0x20000008;
  f.inputs = 2;
  f.outputs = 2;
  f.version = 0x10203;
  f.instantiations = 7;
  f.discovered = 1.3e17;
  f.fileTime = 1.4e17;
  return f;
}();
// With kA, a plain VST, these cover a CLAP record and one whose kind was never recorded.
const Fields kB = Named("Beta", 17, 0x42424242);
const Fields kC = Named("Gamma", 0, 0);

// A version-1 record widened: no file time.
std::string Widened(const Fields& f) {
  Fields widened = f;
  widened.fileTime = 0;
  return RecordBytes(widened);
}

// The usable bytes are the smaller of the header's count and what follows the header, rounded down
// to whole records. A count of 5000 over 356 real bytes gives 356 / 128 = 2 older records; a count
// of 178 gives one. For version 2, a count of 1000 in a 300-byte file leaves 292 bytes, so 292 /
// 136 = 2 records, and 282 gives two as well although a third is there.
const FoundFile kFoundFiles[] = {
    {"version 1, three older records, read as three of 136 bytes", kPluginCacheCurrent,
     [] { return Header(1, 384) + RecordBytes(kA, 128) + RecordBytes(kB, 128) + RecordBytes(kC, 128); },
     [] { return Widened(kA) + Widened(kB) + Widened(kC); }},
    {"version 1 whose count holds a partial record and runs past the file", kPluginCacheCurrent,
     [] { return Header(1, 5000) + RecordBytes(kA, 128) + RecordBytes(kB, 128) + std::string(100, 'x'); },
     [] { return Widened(kA) + Widened(kB); }},
    {"version 1 whose count ends inside a record", kPluginCacheCurrent,
     [] { return Header(1, 128 + 50) + RecordBytes(kA, 128) + RecordBytes(kB, 128); },
     [] { return Widened(kA); }},
    {"version 2, count 1000 in a file of 300 bytes: two records", kPluginCacheCurrent,
     [] { return Header(2, 1000) + RecordBytes(kA) + RecordBytes(kB) + std::string(300 - 8 - 272, 'x'); },
     [] { return RecordBytes(kA) + RecordBytes(kB); }},
    {"version 2 whose count is not whole records", kPluginCacheCurrent,
     [] { return Header(2, 2 * 136 + 10) + RecordBytes(kA) + RecordBytes(kB) + RecordBytes(kC); },
     [] { return RecordBytes(kA) + RecordBytes(kB); }},
    {"version 2 cut inside its header: found, empty", kPluginCacheCurrent, [] { return Header(2, 0).substr(0, 6); },
     [] { return std::string(); }},
    {"kinds above the known ones and strings past 31 characters are bounded", kPluginCacheCurrent,
     [] {
       // Offsets 0, 32 and 64 are the length bytes of vendor, name and category, and 112 is the
       // kind byte. A length taken at its word would reach past its own 32-byte field.
       std::string record = RecordBytes(kA);
       record[112] = char(19);
       record[0] = char(200);
       record[32] = char(40);
       record[64] = char(255);
       return Header(2, 136) + record;
     },
     [] {
       // An unknown kind becomes 0, not recorded, and the lengths come down to 31. The characters
       // and all other fields stay as they were, so the record is kept, not dropped.
       std::string record = RecordBytes(kA);
       record[112] = 0;
       record[0] = char(31);
       record[32] = char(31);
       record[64] = char(31);
       return record;
     }},
    {"the generation-75 file when the current one is missing", kPluginCacheGeneration75,
     [] { return Header(2, 136) + RecordBytes(kB); }, [] { return RecordBytes(kB); }},
    {"the generation-7 file when the newer ones are missing", kPluginCacheGeneration7,
     [] { return Header(1, 128) + RecordBytes(kA, 128); }, [] { return Widened(kA); }},
};

class FoundFiles : public PluginCache, public ::testing::WithParamInterface<FoundFile> {};

TEST_P(FoundFiles, LoadAsTheirWholeBoundedRecords) {
  const FoundFile& row = GetParam();
  // The set-up has emptied the folder, so a row for an older generation has no newer file in front
  // of it and tests the fall-back.
  WriteFileBytes(CachePath(row.generation), row.bytes());
  // Starts at an error value so that the check below proves loading set the status.
  OSErr status = -1;
  EXPECT_EQ(Load(&status), row.expectedRecords());
  EXPECT_EQ(status, noErr);
}

INSTANTIATE_TEST_SUITE_P(Files, FoundFiles, ::testing::ValuesIn(kFoundFiles));

TEST_F(PluginCache, AnOlderFilesNextWholeWriteIsVersionTwoWithTheWidenedCount) {
  // The three records grow from 128 to 136 bytes each, so the count has to go from 384 to 408
  // along with the version. Keeping the old count would lose the end of the last record.
  WriteFileBytes(CachePath(), Header(1, 384) + RecordBytes(kA, 128) + RecordBytes(kB, 128) + RecordBytes(kC, 128));
  ASSERT_EQ(WriteWhole(Load()), noErr);
  EXPECT_EQ(ReadFileBytes(CachePath()), Header(2, 408) + Widened(kA) + Widened(kB) + Widened(kC));
}

TEST_F(PluginCache, AnUnknownVersionIsIgnoredAndTheOlderGenerationsAreTried) {
  // The record behind the header is well formed, so the version alone makes the loader pass over
  // it. The file stays in place for the second load, which must get past it to the older
  // generation.
  WriteFileBytes(CachePath(), Header(3, 136) + RecordBytes(kA));
  EXPECT_EQ(Load(), "");
  WriteFileBytes(CachePath(kPluginCacheGeneration75), Header(2, 136) + RecordBytes(kB));
  EXPECT_EQ(Load(), RecordBytes(kB));
}

TEST_F(PluginCache, TheOldestGenerationsFileIsUsedRenamedAndReplacedByTheCurrentOne) {
  const std::string oldest = CachePath(kPluginCacheGeneration6);
  WriteFileBytes(oldest, Header(2, 272) + RecordBytes(kA) + RecordBytes(kB));
  OSErr status = -1;
  const std::string records = Load(&status);
  EXPECT_EQ(records, RecordBytes(kA) + RecordBytes(kB));
  EXPECT_EQ(status, noErr);
  // Loading renames the old file and does not yet create the current one; that takes the write
  // below. The renamed copy keeps the same bytes.
  EXPECT_FALSE(fs::exists(oldest));
  EXPECT_EQ(ReadFileBytes(oldest + ".old"), Header(2, 272) + RecordBytes(kA) + RecordBytes(kB));
  EXPECT_FALSE(fs::exists(CachePath()));
  ASSERT_EQ(WriteWhole(records), noErr);
  EXPECT_EQ(fs::path(CachePath()).filename(), "TavrelTechHost751PluginInfo");
  EXPECT_EQ(ReadFileBytes(CachePath()), Header(2, 272) + records);
  EXPECT_EQ(Load(), records);
}

TEST_F(PluginCache, AFirstRunWithNoCacheAnywhereGetsAnEmptyCacheThatItsScanWritesReadably) {
  OSErr status = -1;
  EXPECT_EQ(Load(&status), "");
  EXPECT_EQ(status, noErr);
  // The scan stores each new plug-in into the block and writes it whole.
  const Handle records = LoadPluginCache(&status, false);
  PluginListEntry reverb = Entry("Acme-Reverb", kPluginKindVst, 5);
  PluginListEntry synth = Entry("Synth", kPluginKindVst);
  // The result is the index of the record used, so two new plug-ins in an empty block give 0 and
  // 1. An entry with category 0 is recorded as "(Other)".
  EXPECT_EQ(FindOrStorePluginInfo(&reverb, 'S', nullptr, records), 0);
  EXPECT_EQ(FindOrStorePluginInfo(&synth, 'S', nullptr, records), 1);
  ASSERT_EQ(WritePluginCache(records, -1), noErr);
  TbHandleDispose(records);
  Fields expectedReverb = Named("Reverb", 1);
  expectedReverb.vendor = "Acme";
  expectedReverb.category = "(Other)";
  Fields expectedSynth = Named("Synth", 1);
  expectedSynth.category = "(Other)";
  const std::string expected = RecordBytes(expectedReverb) + RecordBytes(expectedSynth);
  EXPECT_EQ(ReadFileBytes(CachePath()), Header(2, 272) + expected);
  EXPECT_EQ(Load(), expected);
  FileSpec spec = SpecOfPath(CachePath());
  FileInfo info = {};
  ASSERT_EQ(TbFileInfoGet(&spec, &info), noErr);
  // The written file also carries a type and a creator code, which a comparison of its bytes would
  // not notice.
  EXPECT_EQ(info.type, FourCC("CATS"));
  EXPECT_EQ(info.creator, FourCC("KSle"));
}

TEST_F(PluginCache, OneRecordIsRewrittenInPlaceUnderAnUnchangedHeader) {
  ASSERT_EQ(WriteWhole(RecordBytes(kA) + RecordBytes(kB) + RecordBytes(kC)), noErr);
  Fields changed = kA;
  changed.instantiations = 99;
  const Handle block = BlockOf(RecordBytes(changed) + RecordBytes(kB) + RecordBytes(kC));
  // Record 0 begins right after the 8-byte header. The block differs from the file in that record
  // alone, so all the other bytes must come out as they were.
  ASSERT_EQ(WritePluginCache(block, 0), noErr);
  TbHandleDispose(block);
  EXPECT_EQ(ReadFileBytes(CachePath()), Header(2, 408) + RecordBytes(changed) + RecordBytes(kB) + RecordBytes(kC));
}

TEST_F(PluginCache, OneRecordAppendedRaisesTheCountAndOnANewFileWritesAHeader) {
  // No file yet: the header that describes the record comes with it.
  Handle block = BlockOf(RecordBytes(kA));
  ASSERT_EQ(WritePluginCache(block, 0), noErr);
  TbHandleDispose(block);
  EXPECT_EQ(ReadFileBytes(CachePath()), Header(2, 136) + RecordBytes(kA));
  block = BlockOf(RecordBytes(kA) + RecordBytes(kB));
  // The file holds one record, so index 1 is the place just after its end: the record goes to 8 +
  // 136 = 144 and the count rises from 136 to 272. Without the new count a load would not see the
  // added record.
  ASSERT_EQ(WritePluginCache(block, 1), noErr);
  TbHandleDispose(block);
  EXPECT_EQ(ReadFileBytes(CachePath()), Header(2, 272) + RecordBytes(kA) + RecordBytes(kB));
  EXPECT_EQ(Load(), RecordBytes(kA) + RecordBytes(kB));
  // A record index outside the block writes nothing.
  block = BlockOf(RecordBytes(kA));
  EXPECT_EQ(WritePluginCache(block, 1), kErrParam);
  // A null block is refused as well, even when a whole write is asked for.
  EXPECT_EQ(WritePluginCache(0, -1), kErrParam);
  TbHandleDispose(block);
}

TEST_F(PluginCache, OneRecordIntoAnOlderFileRewritesItWholeInsteadOfMixingRecordSizes) {
  // In this file record 1 begins at 8 + 128 = 136, while in the widened block it belongs at 8 +
  // 136 = 144. Writing it alone would leave records of two sizes under one version number, so the
  // file has to be rewritten whole.
  WriteFileBytes(CachePath(), Header(1, 256) + RecordBytes(kA, 128) + RecordBytes(kB, 128));
  const Handle records = LoadPluginCache(nullptr, false);
  PluginListEntry beta = Entry("Beta", kPluginKindClap);
  beta.instantiationCount = 3;
  // Finds record 1 because the CLAP entry agrees with kB's recorded kind byte of 17. The entry's
  // new count goes into the block, which then serves as the expected contents.
  ASSERT_EQ(FindOrStorePluginInfo(&beta, 'S', nullptr, records), 1);
  ASSERT_EQ(WritePluginCache(records, 1), noErr);
  const std::string expected = BlockBytes(records);
  TbHandleDispose(records);
  EXPECT_EQ(ReadFileBytes(CachePath()), Header(2, 272) + expected);
}

TEST_F(PluginCache, AWholeWriteThatFailsHalfWayKeepsTheOldCache) {
  ASSERT_EQ(WriteWhole(RecordBytes(kA)), noErr);
  const std::string before = ReadFileBytes(CachePath());
  // The header goes out; the records meet a full disk.
  InjectFileWriteFault(2, kErrDiskFull);
  EXPECT_EQ(WriteWhole(RecordBytes(kA) + RecordBytes(kB)), kErrDiskFull);
  InjectFileWriteFault(0, noErr);
  EXPECT_EQ(ReadFileBytes(CachePath()), before);
  // A failed write must not leave its half-written file beside the cache either.
  for (const auto& item : fs::directory_iterator(fs::path(CachePath()).parent_path()))
    EXPECT_EQ(item.path().filename().string().find(".new"), std::string::npos) << item.path();
}

TEST_F(PluginCache, FiveQuitsKeepFourBackupsNewestFirst) {
  // Each round writes a cache marked with its number and then backs it up, so the number tells
  // which quit a backup came from.
  for (uint32_t quit = 1; quit <= 5; ++quit) {
    Fields f = kA;
    f.instantiations = quit;
    ASSERT_EQ(WriteWhole(RecordBytes(f)), noErr);
    ASSERT_EQ(BackupPluginCache(), noErr);
  }
  for (uint32_t n = 1; n <= 4; ++n) {
    Fields f = kA;
    // Backup 1 holds quit 5 and backup 4 holds quit 2. The first quit's copy has been pushed out,
    // and no fifth backup may appear.
    f.instantiations = 6 - n;
    EXPECT_EQ(ReadFileBytes(CachePath() + "bu" + std::to_string(n)), Header(2, 136) + RecordBytes(f)) << n;
  }
  EXPECT_FALSE(fs::exists(CachePath() + "bu5"));
}

TEST_F(PluginCache, ABackupOfNoCacheMakesNoFile) {
  // Having nothing to back up counts as success, so a quit before any cache was written reports no
  // error.
  EXPECT_EQ(BackupPluginCache(), noErr);
  EXPECT_FALSE(fs::exists(CachePath() + "bu1"));
}

TEST_F(PluginCache, AnUnreadableCacheIsReportedOnceAndBlocksEveryWriteForTheRun) {
  // A link to itself cannot be opened, whoever runs the test.
  ASSERT_EQ(symlink(CachePath().c_str(), CachePath().c_str()), 0);
  OSErr status = noErr;
  const Handle first = LoadPluginCache(&status, false);
  EXPECT_EQ(first, Handle(0));
  EXPECT_NE(status, noErr);
  // The second load fails again but stays silent. The check of the message relies on this, since
  // it counts all reports made.
  const Handle second = LoadPluginCache(&status, false);
  EXPECT_EQ(second, Handle(0));
  EXPECT_EQ(MessagesWith("The plug-in cache \"" + CachePath() + "\" cannot be read (" + std::strerror(ELOOP) +
                         "): what this run learns of plug-ins is not kept."),
            1u);
  EXPECT_EQ(LastKeptReport().count, 1u);
  // Even once the file is good again, nothing is written in this run.
  fs::remove(CachePath());
  // The refusal comes from the state of the run and not from the file, which is gone by now.
  // Otherwise a passing read failure could end in the unread cache being replaced by a nearly
  // empty one.
  EXPECT_EQ(WriteWhole(RecordBytes(kA)), kErrParam);
  PluginListEntry entry = Entry("Alpha");
  // With no block given, storing would write its record straight to the file, so this path has to
  // respect the block on writing too.
  FindOrStorePluginInfo(&entry, 'S', nullptr, 0);
  EXPECT_FALSE(fs::exists(CachePath()));
  // A new run may write again.
  ResetPluginCacheState();
  EXPECT_EQ(WriteWhole(RecordBytes(kA)), noErr);
}

TEST_F(PluginCache, SomethingOtherThanAFileWhereTheCacheBelongsIsNamedWithWhatItIs) {
  struct Case {
    const char* what;
    void (*make)(const std::string& path);
    const char* cause;
  };
  const Case cases[] = {
      {"a folder", [](const std::string& path) { fs::create_directory(path); }, "it is a folder"},
      // Opened, a FIFO would wait for a writer that never comes.
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
       "it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case stands for a run of its own. Without the reset the second case would inherit the
    // first one's failure, and its message, made once per run, would not appear.
    ResetPluginCacheState();
    ClearKeptFeedback();
    fs::remove_all(CachePath());
    c.make(CachePath());
    OSErr status = noErr;
    EXPECT_EQ(LoadPluginCache(&status, false), Handle(0));
    EXPECT_NE(status, noErr);
    EXPECT_EQ(MessagesWith("The plug-in cache \"" + CachePath() + "\" cannot be read (" + c.cause +
                           "): what this run learns of plug-ins is not kept."),
              1u);
    // Neither a write nor the backups at quit touch it or wait on it.
    EXPECT_EQ(WriteWhole(RecordBytes(kA)), kErrParam);
    // A backup still reports success here, since there is no regular file to copy, while a write
    // reports an error.
    EXPECT_EQ(BackupPluginCache(), noErr);
    EXPECT_FALSE(fs::is_regular_file(CachePath()));
    EXPECT_FALSE(fs::exists(CachePath() + "bu1"));
    fs::remove_all(CachePath());
  }
}

// ---------------------------------------------------------------------------
// The oldest generation's resources.

// The 96-byte record of the oldest generation: the cache record's bytes 32
// to 127.
std::string OldResourceRecord(const Fields& f) { return RecordBytes(f).substr(32, 96); }

// Puts chosen 'BMID' resources into the oldest generation's resource file, from which loading
// converts them when no cache file of any generation exists.
class OldResources : public PluginCache {
 protected:
  // The oldest generation's resource fork holding the resources.
  void MakeFork(const std::vector<std::pair<int16_t, std::string>>& resources) {
    const int16_t fork = CreateResourceFile(CachePath(kPluginCacheGeneration6));
    // This assertion ends just the helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_NE(fork, -1);
    for (const auto& [id, bytes] : resources) AddResource(FourCC("BMID"), id, {bytes.begin(), bytes.end()});
    // The file is closed and the program's resources made current, so loading has to open the old
    // file by itself.
    TbResourceFileClose(fork);
    TbResourceFileUse(resources_);
  }
};

TEST_F(OldResources, SplitRecordsMoveTheirVendorAndLoseTheirIdentifierAndMenuExclusion) {
  Fields split = Named("Acme-Reverb", 0, 0x12345678);
  split.category = "Reverb";
  split.options = kPluginOptionHidden | kPluginOptionEditorMustOpen;
  split.instantiations = 4;
  std::string old = OldResourceRecord(split);
  // Leaving out the first 32 bytes moves the kind byte from 112 to 80. The value 0xFF there marks
  // a name still joined to its vendor, and the next byte gives the split, 5 for "Acme-".
  old[80] = char(0xFF);
  old[81] = 5;
  Fields plain = Named("Plain", 1, 0x99);
  // The resource has 96 + 96 + 40 bytes, so two whole records are converted and the last 40 bytes
  // ignored.
  ASSERT_NO_FATAL_FAILURE(MakeFork({{143, old + OldResourceRecord(plain) + std::string(40, 'z')}}));
  Fields expectedSplit = split;
  expectedSplit.vendor = "Acme";
  expectedSplit.name = "Reverb";
  // Identifiers are dropped for both records, split or not. Of the two option bits just the hidden
  // one is cleared, and the instantiation count is kept.
  expectedSplit.uniqueId = 0;
  expectedSplit.options = kPluginOptionEditorMustOpen;
  expectedSplit.kindPlusOne = 0;
  Fields expectedPlain = plain;
  expectedPlain.uniqueId = 0;
  const std::string expected = RecordBytes(expectedSplit) + RecordBytes(expectedPlain);
  EXPECT_EQ(Load(), expected);
  // The converted records become the current cache.
  EXPECT_EQ(ReadFileBytes(CachePath()), Header(2, 272) + expected);
}

TEST_F(OldResources, ASplitOfANameLongerThanARecordHoldsStaysInsideTheRecord) {
  Fields longName = Named(std::string(31, 'v'), 0);
  std::string old = OldResourceRecord(longName);
  // The length is brought down to 31, and a split of 40 then lies beyond the name, so the name
  // stays whole and no vendor is taken.
  old[0] = char(200);  // a length the name field cannot hold
  old[80] = char(0xFF);
  old[81] = 40;
  std::string fits = OldResourceRecord(longName);
  fits[80] = char(0xFF);
  // A split equal to the length is still carried out: the 31st character counts as the separator,
  // which leaves a vendor of 30 characters and an empty name.
  fits[81] = 31;
  ASSERT_NO_FATAL_FAILURE(MakeFork({{143, old + fits}}));
  Fields unsplit = longName;
  unsplit.kindPlusOne = 0;
  Fields split = Named("", 0);
  split.vendor = std::string(30, 'v');
  EXPECT_EQ(Load(), RecordBytes(unsplit) + RecordBytes(split));
}

TEST_F(OldResources, ReadyRecordsArePurgedOfImplausibleOnesOnlyWhenAsked) {
  Fields noName = Named("", 1);
  Fields noChannels = Named("Ghost", 1);
  noChannels.category = "(Other)";
  Fields noChannelsButCategory = Named("Quiet", 1);
  noChannelsButCategory.category = "Reverb";
  Fields channels = Named("Loud", 1);
  channels.category = "(Other)";
  channels.inputs = 2;
  const std::string all =
      RecordBytes(noName) + RecordBytes(noChannels) + RecordBytes(noChannelsButCategory) + RecordBytes(channels);
  // Resource 148 already holds records of 136 bytes, which are taken over with no conversion.
  ASSERT_NO_FATAL_FAILURE(MakeFork({{148, all}}));
  EXPECT_EQ(Load(nullptr, false), all);
  // The first load turned the resources into a current cache file. Left in place, that file would
  // be read in their stead and the purge would have nothing to work on.
  fs::remove(CachePath());
  // A record goes when it has no name, or when it has neither channels nor a category other than
  // "(Other)". "Quiet" is kept for its category and "Loud" for its two inputs.
  EXPECT_EQ(Load(nullptr, true), RecordBytes(noChannelsButCategory) + RecordBytes(channels));
}

TEST_F(OldResources, RecordsFromBelowANewResourceFileLoseTheirCountsAndTimes) {
  // The oldest generation's resource fork does not exist: it is made, and
  // 'BMID' 136 comes from a file further down the chain.
  Fields old = Named("Vintage", 1, 0x77);
  old.instantiations = 12;
  old.discovered = 1.25e17;
  const std::string below = MakeTestFolder("below") + "/records";
  const int16_t file = CreateResourceFile(below);
  ASSERT_NE(file, -1);
  // The bytes have to outlive the conversion to a vector, so they are built once inside the
  // function and both iterators come from the same string.
  AddResource(FourCC("BMID"), 136, [&] {
    const std::string bytes = OldResourceRecord(old);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }());
  Fields expected = old;
  expected.instantiations = 0;
  expected.discovered = 0;
  expected.uniqueId = 0;
  EXPECT_EQ(Load(), RecordBytes(expected));
  TbResourceFileClose(file);
}

TEST_F(OldResources, NoResourcesGiveAnEmptyCache) {
  ASSERT_NO_FATAL_FAILURE(MakeFork({}));
  OSErr status = -1;
  EXPECT_EQ(Load(&status), "");
  EXPECT_EQ(status, noErr);
  // Unlike a conversion that finds records, this one writes no current file.
  EXPECT_FALSE(fs::exists(CachePath()));
}

// ---------------------------------------------------------------------------
// Matching list entries to records.

struct Match {
  // One search: an entry, the records in their order, and the index that must be found, or -1 for
  // none.
  const char* what;
  std::string entryName;
  uint8_t entryKind;
  uint8_t vendorSplit;
  std::vector<Fields> records;
  int32_t expected;
};

Fields WithCategory(Fields f, const std::string& category) {
  f.category = category;
  return f;
}

// In the first row the split of 5 makes the key "Reverb": record 0 is a mere 64 variant, record 1
// still carries the vendor, so record 2 wins although it comes last. A split of 19 in the five
// letters of "First" leaves no name, so the whole name is the key and the nameless record 0 is
// passed over. Record kinds are one higher than entry kinds, so 17 is a CLAP record and 18 a shell
// member.
const Match kMatches[] = {
    {"the key is the name after the vendor part", "Acme-Reverb", kPluginKindVst, 5,
     {Named("Reverb 64", 1), Named("Acme-Reverb", 1), Named("Reverb", 1)}, 2},
    {"a 64 variant stands in when nothing else matches", "Acme-Reverb", kPluginKindVst, 5,
     {Named("Delay", 1), Named("Reverb 64", 1)}, 1},
    {"of several 64 variants the last", "Reverb", kPluginKindVst, 0,
     {Named("Reverb 64", 1), Named("Reverb x64", 1), Named("Reverb Other", 1)}, 1},
    {"a 64 variant must begin with the key", "Reverb", kPluginKindVst, 0, {Named("My Reverb 64", 1)}, -1},
    {"the 64 variant only after every exact name", "Reverb", kPluginKindClap, 0,
     {Named("Reverb", 1), Named("Reverb 64", 1), Named("Reverb", 17)}, 2},
    {"kind 0 recorded matches a bridged entry", "Reverb", kPluginKindBridgedVst, 0, {Named("Reverb", 1)}, 0},
    {"kind 14 recorded matches a plain VST entry", "Reverb", kPluginKindVst, 0, {Named("Reverb", 15)}, 0},
    {"a CLAP record matches only a CLAP entry", "Reverb", kPluginKindVst, 0, {Named("Reverb", 17)}, -1},
    {"a CLAP entry does not take a VST record", "Reverb", kPluginKindClap, 0, {Named("Reverb", 1)}, -1},
    {"an unrecorded kind matches anything but a shell member", "Reverb", kPluginKindClap, 0, {Named("Reverb", 0)}, 0},
    {"a shell member needs its own kind", "Reverb", kPluginKindShellMember, 0,
     {Named("Reverb", 0), Named("Reverb", 18)}, 1},
    {"names compare byte for byte", "reverb", kPluginKindVst, 0, {Named("Reverb", 1)}, -1},
    {"a name longer than 31 characters compares its first 31", std::string(40, 'n'), kPluginKindVst, 0,
     {Named(std::string(31, 'n'), 1)}, 0},
    {"a vendor split that leaves no name is no split, never a match for a nameless record", "First",
     kPluginKindVst, 19, {Named("", 1), Named("First", 1)}, 1},
};

class Matching : public PluginCache, public ::testing::WithParamInterface<Match> {};

TEST_P(Matching, FindsTheRecordOfTheKeyAndKind) {
  const Match& row = GetParam();
  std::string bytes;
  // All records get the same category, so the entry's category afterwards shows whether a match
  // was taken over: 4 for "Delay" on a hit, and still 0 on a miss.
  for (const Fields& f : row.records) bytes += RecordBytes(WithCategory(f, "Delay"));
  const Handle records = BlockOf(bytes);
  PluginListEntry entry = Entry(row.entryName, row.entryKind, row.vendorSplit);
  PluginInfo record;
  // Filled with a pattern so that a miss must clear the caller's record; leaving it untouched
  // would fail the check for zeros.
  std::memset(&record, 0xAB, sizeof record);
  Str255 key;
  EXPECT_EQ(FindPluginInfoRecord(records, &entry, &record, key), row.expected);
  if (row.expected >= 0) {
    EXPECT_EQ(std::memcmp(&record, bytes.data() + size_t(row.expected) * kRecord, kRecord), 0);
    EXPECT_EQ(entry.category, 4) << "Delay";
  } else {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record), kRecord), std::string(kRecord, '\0'));
    EXPECT_EQ(entry.category, 0);
  }
  TbHandleDispose(records);
}

INSTANTIATE_TEST_SUITE_P(Records, Matching, ::testing::ValuesIn(kMatches));

TEST_F(PluginCache, StoringAnEntryFillsItsRecordOrAppendsOne) {
  Fields member = Named("Member", 18, 0x1111);
  const Handle records = BlockOf(RecordBytes(member));
  PluginListEntry entry = Entry("Acme-Member", kPluginKindShellMember, 5);
  entry.uniqueId = 0x2222;
  entry.instantiationCount = 9;
  // Category 25 is "Reverb". The entry holds the index and the record the name, so storing has to
  // translate it.
  entry.category = 25;
  entry.outputCount = 2;
  // Cleared first so that the check after the store shows who set it.
  gPluginMenusNeedRebuild = false;
  EXPECT_EQ(FindOrStorePluginInfo(&entry, 'S', nullptr, records), 0);
  EXPECT_TRUE(gPluginMenusNeedRebuild) << "the record had no channel counts";
  Fields stored = member;
  stored.vendor = "Acme";
  stored.instantiations = 9;
  stored.uniqueId = 0x2222;
  stored.outputs = 2;
  stored.category = "Reverb";
  EXPECT_EQ(BlockBytes(records), RecordBytes(stored));
  // A plug-in of another kind under the same name gets a record of its own
  // and, having no category, the category of the name's record.
  PluginListEntry clap = Entry("Member", kPluginKindClap);
  // The shell member's record has the right name but the wrong kind, so a second record is
  // appended. The name alone is enough to lend its category to the new entry.
  EXPECT_EQ(FindOrStorePluginInfo(&clap, 'S', nullptr, records), 1);
  EXPECT_EQ(clap.category, 25);
  Fields appended = Named("Member", 17);
  appended.category = "Reverb";
  EXPECT_EQ(BlockBytes(records), RecordBytes(stored) + RecordBytes(appended));
  // Appended records are found at once, a "64" variant among them.
  EXPECT_EQ(FindPluginInfoRecord(records, &clap, nullptr, nullptr), 1);
  PluginListEntry wide = Entry("Wide 64", kPluginKindClap);
  EXPECT_EQ(FindOrStorePluginInfo(&wide, 'S', nullptr, records), 2);
  PluginListEntry narrow = Entry("Wide", kPluginKindVst);
  // The record found is a CLAP one while the entry is a plain VST: an exact name must agree in
  // kind, but here the 64 variant is accepted by its name.
  EXPECT_EQ(FindPluginInfoRecord(records, &narrow, nullptr, nullptr), 2);
  TbHandleDispose(records);
}

TEST_F(PluginCache, StoringWithoutABlockWritesTheOneRecordAndFetchingReadsIt) {
  ASSERT_EQ(WriteWhole(RecordBytes(kA)), noErr);
  PluginListEntry entry = Entry("Acme-Delay", kPluginKindVst, 5);
  entry.uniqueId = 0x44656C79;
  entry.category = 4;
  entry.optionFlags = kPluginOptionEditorMustOpen;
  PluginInfo callers = {};
  // The file time comes from the caller's record, as the list entry supplies none in this test,
  // and it has to reach the file.
  callers.fileTime = 2.5e17;
  EXPECT_EQ(FindOrStorePluginInfo(&entry, 'S', &callers, 0), 1);
  Fields delay = Named("Delay", 1, 0x44656C79);
  delay.vendor = "Acme";
  delay.category = "Delay";
  delay.options = kPluginOptionEditorMustOpen;
  delay.fileTime = 2.5e17;
  EXPECT_EQ(ReadFileBytes(CachePath()), Header(2, 272) + RecordBytes(kA) + RecordBytes(delay));
  PluginListEntry again = Entry("Other-Delay", kPluginKindVst, 6);
  PluginInfo fetched = {};
  // The key is the name after the vendor part, so "Other-Delay" finds the record stored for
  // "Acme-Delay". Fetching copies the options and category from the record back into the entry.
  EXPECT_EQ(FindOrStorePluginInfo(&again, 'F', &fetched, 0), 1);
  EXPECT_EQ(again.optionFlags, kPluginOptionEditorMustOpen);
  EXPECT_EQ(again.category, 4);
  // An entry without a name is not stored.
  PluginListEntry unnamed = Entry("");
  EXPECT_EQ(FindOrStorePluginInfo(&unnamed, 'S', nullptr, 0), -1);
}

// ---------------------------------------------------------------------------
// Categories.

TEST_F(PluginCache, CategoriesByIndexNameAndText) {
  Str255 name;
  GetCategoryName(name, 25);
  EXPECT_EQ(PascalText(name), "Reverb");
  // Index 40 is the last category; anything above it, and a negative index, gives "(Other)" and
  // reads nothing outside the table.
  for (int32_t beyond : {40, 41, 1000, -1}) {
    GetCategoryName(name, beyond);
    EXPECT_EQ(PascalText(name), beyond == 40 ? "Workstation" : "(Other)") << beyond;
  }
  // This lookup ignores case, unlike the matching of plug-in names, and an unknown name gives 0,
  // the index of "(Other)".
  EXPECT_EQ(FindCategoryIndex(reinterpret_cast<ConstStringPtr>("\x06REVERB")), 25);
  EXPECT_EQ(FindCategoryIndex(reinterpret_cast<ConstStringPtr>("\x05Nope!")), 0);
  // The first byte of each text is its length. It is a separate literal before "comp" and "delay"
  // because their first letters are hexadecimal digits and would otherwise be read as part of the
  // escape.
  const struct {
    const char* text;
    int32_t category;
  } kTexts[] = {{"\x0Ainstrument", 32}, {"\x04" "comp", 3}, {"\x05" "delay", 4}, {"\x06" "zzzzzz", 7}};
  for (const auto& row : kTexts) {
    PluginListEntry entry = Entry("X");
    // Starts at a category none of the matching rows expects, so the last row shows that a text
    // without a match leaves the entry's category alone.
    entry.category = 7;
    Str255 scratch;
    MatchCategoryFromText(&entry, scratch, reinterpret_cast<ConstStringPtr>(row.text));
    EXPECT_EQ(entry.category, row.category) << row.text + 1;
  }
}

// ---------------------------------------------------------------------------
// The list, the recently used plug-ins and the menus built from the list.

class PluginListSide : public PluginCache {
 protected:
  void SetUp() override {
    // The base set-up runs first; the preferences, window settings and recent list are emptied
    // after it, because loading the list reads all three.
    PluginCache::SetUp();
    StartFromEmptyPreferences();
    gPluginWindowSettings = {};
    std::memset(gRecentPlugins, 0, sizeof gRecentPlugins);
  }
  void TearDown() override {
    // Frees the list with the count it has now, before the base tears down. A test that has
    // already disposed of its list arrives here with a count of 0.
    DisposePluginList(gPluginCount);
    PluginCache::TearDown();
  }
  // Appends a copy of the entry, creating the list on first use, and returns its index. The count
  // goes up together with the block, as the two must agree.
  int32_t Add(PluginListEntry entry) {
    if (gPluginList == 0) gPluginList = TbHandleNewZeroed(0);
    EXPECT_EQ(TbHandleAppendBytes(&entry, gPluginList, sizeof entry), noErr);
    return gPluginCount++;
  }
};

TEST_F(PluginListSide, NotingAPluginThirdInTheRecentListMovesItToTheFrontAndKeepsTheOthersInOrder) {
  for (uint32_t i = 0; i < 45; ++i) {
    PluginListEntry entry = Entry("P" + std::to_string(i));
    entry.uniqueId = 100 + i;
    Add(entry);
  }
  // Fills all 40 places with the identifiers 100 to 139, so entries 40 to 44 of the list are not
  // among the recent ones.
  for (int32_t i = 0; i < kRecentPluginCount; ++i) gRecentPlugins[i] = {100u + uint32_t(i), 0, 0, {0, 0}, i};
  gPluginWindowSettings.valid = 1;
  NoteRecentlyUsedPlugin(2);
  std::vector<uint32_t> order;
  for (const RecentPluginEntry& recent : gRecentPlugins) order.push_back(recent.uniqueId);
  std::vector<uint32_t> expected = {102, 100, 101};
  // The places above the old position do not move: 100 and 101 each go down by one to fill the
  // gap, and 103 to 139 stay where they were.
  for (uint32_t id = 103; id < 140; ++id) expected.push_back(id);
  EXPECT_EQ(order, expected);
  EXPECT_EQ(gRecentPlugins[0].listIndex, 2);
  // The new order is stored in the preferences at once, as the whole array under 140.
  const std::vector<uint8_t> stored = StoredBmidBytes(140);
  ASSERT_EQ(stored.size(), sizeof gRecentPlugins);
  EXPECT_EQ(std::memcmp(stored.data(), gRecentPlugins, stored.size()), 0);
  // A new plug-in pushes the oldest out.
  NoteRecentlyUsedPlugin(44);
  EXPECT_EQ(gRecentPlugins[0].uniqueId, 144u);
  EXPECT_EQ(gRecentPlugins[1].uniqueId, 102u);
  // Before this call place 39 held 139. Everything moves down by one, so 139 drops out and 138
  // takes the last place.
  EXPECT_EQ(gRecentPlugins[39].uniqueId, 138u);
}

TEST_F(PluginListSide, LoadingTheListReadsSettingsMatchesRecentPluginsAndNamesCategories) {
  PluginWindowSettings stored = {};
  stored.valid = 1;
  stored.sortColumn = 1025;
  // Lies outside the range that is accepted and must come back as 1.
  stored.menuView = 9;
  ASSERT_EQ(SaveBmidRecord(137, &stored, sizeof stored, nullptr), noErr);
  // The last number in each row is the remembered list index, wrong on purpose. Entries are found
  // again by identifier and kind, where a bridged VST and a plain one count as the same family.
  RecentPluginEntry recent[kRecentPluginCount] = {};
  recent[0] = {0x500, kPluginKindVst, 0, {0, 0}, 7};  // moved to index 1
  recent[1] = {0x600, kPluginKindVst, 0, {0, 0}, 0};  // gone
  recent[2] = {0x700, kPluginKindBridgedVst, 0, {0, 0}, 1000};  // a VST of the family at index 0
  ASSERT_EQ(SaveBmidRecord(140, recent, sizeof recent, nullptr), noErr);
  PluginListEntry first = Entry("Reverb");
  first.uniqueId = 0x700;
  Add(first);
  PluginListEntry second = Entry("Acme-Thing");
  second.uniqueId = 0x500;
  second.category = 3;
  Add(second);
  LoadPluginList(1, false);
  EXPECT_EQ(gPluginWindowSettings.sortColumn, 1025);
  EXPECT_EQ(gPluginWindowSettings.menuView, 1);
  EXPECT_NE(gPluginWindowSettings.valid, 0);
  EXPECT_EQ(PluginEntryAt(0)->category, 25) << "from its name";
  EXPECT_EQ(PluginEntryAt(1)->category, 3) << "kept";
  EXPECT_EQ(gRecentPlugins[0].listIndex, 1);
  EXPECT_EQ(gRecentPlugins[0].stale, 0);
  // An entry whose plug-in is no longer listed is marked, not removed, so it keeps its place.
  EXPECT_EQ(gRecentPlugins[1].stale, 0xFF);
  EXPECT_EQ(gRecentPlugins[2].listIndex, 0);
  // Valid settings are not read again after a scan; a rescan reads them.
  stored.sortColumn = 1030;
  ASSERT_EQ(SaveBmidRecord(137, &stored, sizeof stored, nullptr), noErr);
  LoadPluginList(1, false);
  EXPECT_EQ(gPluginWindowSettings.sortColumn, 1025);
  LoadPluginList(2, false);
  EXPECT_EQ(gPluginWindowSettings.sortColumn, 1030);
}

TEST_F(PluginListSide, StoredRecordsOfTheWrongSizeAreNotTaken) {
  Add(Entry("Only"));
  // Filled with 0x11 so that taking any of these bytes would show as a sort column other than 0.
  std::vector<uint8_t> shortSettings(37, 0x11);
  ASSERT_EQ(SaveBmidRecord(137, shortSettings.data(), 37, nullptr), noErr);
  // 481 bytes cannot be 40 entries of equal size, so the record is refused as a whole and not cut
  // to fit.
  std::vector<uint8_t> longRecent(481, 0x22);
  ASSERT_EQ(SaveBmidRecord(140, longRecent.data(), 481, nullptr), noErr);
  // An older form counts only without a current one.
  std::vector<uint8_t> older(240, 0);
  older[0] = 0x33;
  ASSERT_EQ(SaveBmidRecord(139, older.data(), 240, nullptr), noErr);
  LoadPluginList(2, false);
  // The refused record under 140 still counts as present, so the older form under 139 is not used
  // until 140 is removed.
  EXPECT_EQ(gPluginWindowSettings.sortColumn, 0);
  EXPECT_EQ(gRecentPlugins[0].uniqueId, 0u);
  RemoveBmidRecord(140);
  LoadPluginList(2, false);
  // The first byte of the old form is the low byte of the first identifier. No listed plug-in has
  // the identifier 0x33, so the entry is also marked stale.
  EXPECT_EQ(gRecentPlugins[0].uniqueId, 0x33u);
  EXPECT_EQ(gRecentPlugins[0].stale, 0xFF);
}

TEST_F(PluginListSide, DisposingTheListFreesItsFileReferences) {
  PluginListEntry entry = Entry("Referenced");
  entry.fileReference = TbHandleNewZeroed(16);
  Add(entry);
  // The handle is copied out because the entry that holds it is gone once the list has been
  // disposed of.
  const Handle reference = entry.fileReference;
  EXPECT_EQ(gPluginCount, 1);
  DisposePluginList(gPluginCount);
  EXPECT_FALSE(TbHandleIsValid(reference));
  EXPECT_EQ(gPluginList, Handle(0));
  EXPECT_EQ(gPluginCount, 0);
}

TEST_F(PluginListSide, TheStartUpLoadsTheListAndTheQuitBacksUpTheCache) {
  Add(Entry("Reverb"));
  BuildPluginList(1, 0);
  EXPECT_NE(gPluginWindowSettings.valid, 0);
  // The category was 0 and could come from nothing but the name, which shows that building the
  // list also runs the loading step.
  EXPECT_EQ(PluginEntryAt(0)->category, 25);
  ASSERT_EQ(WriteWhole(RecordBytes(kA)), noErr);
  // The cache is written before this call, since a backup copies the file as it stands on disk.
  SavePluginInfo();
  EXPECT_EQ(ReadFileBytes(CachePath() + "bu1"), Header(2, 136) + RecordBytes(kA));
}

}  // namespace
