// Resource files: the classic layout on disk, the chain of open files, the
// rules on changing resources, swappers, string lists, damaged forks and the
// overlay that takes the writes meant for the program's own resources.
#include "platform/resources.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/resource_file_format.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// The first two types have no swapper in the tests that read their data, so their bytes reach
// memory as they stand in the file; kSwapped is the type the swapper test registers procedures
// for.
const ResType kTest = FourCC("TEST");
const ResType kOther = FourCC("OTHR");
const ResType kSwapped = FourCC("SWP1");

// A path that cannot be opened gives an empty vector, because the iterator over a failed stream
// equals the end iterator at once. Callers that compare contents see a mismatch instead of an
// error.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncation matters where a test writes one path again with fewer bytes: no tail of the earlier
// contents is left. The stream closes on return, so the bytes are on disk before the next call
// opens the file.
void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The file need not exist yet: tests make a spec for a file they are about to create, or for one
// that is meant to be absent. The check is EXPECT because ASSERT cannot be used in a function that
// returns a value.
FileSpec SpecOf(const std::string& path) {
  FileSpec spec{};
  EXPECT_EQ(TbPathToFileSpec(path.c_str(), &spec), noErr);
  return spec;
}

// The first byte is the length, 0 to 255, and the text follows without a terminator, so the length
// has to be passed on explicitly.
std::string Pascal(ConstStringPtr s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// Holds a length-prefixed string for one call. The text must be at most 255 bytes: the length is
// cut to one byte while the copy uses the full size. An empty text gives length byte 0, which the
// tests use for a resource without a name.
struct PStr {
  uint8_t bytes[256];
  explicit PStr(const std::string& text) {
    bytes[0] = uint8_t(text.size());
    std::memcpy(bytes + 1, text.data(), text.size());
  }
  // The pointer leads into this object. A temporary such as PStr("LAST") lives until the end of
  // the full expression, which covers the call it is an argument of but nothing later.
  operator ConstStringPtr() const { return bytes; }
};

// The caller owns the block until TbResourceAdd succeeds; from then on it belongs to the open
// file. After a refused add the tests dispose of it themselves or offer it again.
Handle NewBlock(const std::string& contents) {
  Handle h = 0;
  EXPECT_EQ(TbHandleFromBytes(contents.data(), &h, int32_t(contents.size())), noErr);
  return h;
}

// A handle that cannot be dereferenced yields a marker text, so a failed lookup shows up as a
// readable mismatch and does not crash the test. The size comes from the handle, so zero bytes
// inside the data are kept.
std::string Contents(Handle h) {
  const auto* data = static_cast<const char*>(TbHandleDeref(h));
  return data == nullptr ? std::string("<bad handle>") : std::string(data, size_t(TbHandleSize(h)));
}

struct Item {
  ResType type;
  int16_t id;
  std::string name;  // empty: no name
  std::string data;
};

// A fork written by our own format writer.
Bytes BuildFork(const std::vector<Item>& items, uint16_t mapAttributes = 0) {
  // The fork items point into the strings of the given items and copy no data. That holds because
  // the items, even when passed as a temporary list, outlive the build call below.
  std::vector<ResourceForkItem> forkItems;
  for (const Item& item : items)
    forkItems.push_back({item.type, item.id, 0, !item.name.empty(), item.name,
                         reinterpret_cast<const uint8_t*>(item.data.data()),
                         uint32_t(item.data.size())});
  Bytes fork;
  EXPECT_EQ(ResourceForkBuild(mapAttributes, forkItems, &fork), noErr);
  return fork;
}

// Every file a test opens is closed again, so the chain starts empty.
class Resources : public ::testing::Test {
 protected:
  // The folder is named after the running test, so tests that use the same file names do not meet
  // in one folder.
  void SetUp() override {
    folder_ = MakeTestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    // This runs even when an ASSERT has ended the test early, so a file left open there cannot
    // stay in the next test's chain. Swappers are registered by type and not by file, hence the
    // separate reset after it.
    for (ResFileRef ref : opened_) TbResourceFileClose(ref);
    TbResourceSwapperRegister(kSwapped, nullptr);
  }

  std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }

  // A data file with the given fork as its sidecar.
  std::string MakeFile(const std::string& name, const Bytes& fork) {
    // Both files are overwritten if they exist, which lets the damaged-fork test reuse one name
    // for a whole table of cases.
    std::string path = PathOf(name);
    WriteFile(path, Bytes{'d', 'a', 't', 'a'});
    WriteFile(path + ".rsrc", fork);
    return path;
  }

  ResFileRef Open(const std::string& path, int8_t permission) {
    FileSpec spec = SpecOf(path);
    ResFileRef ref = TbResourceFileOpen(&spec, permission);
    // A failed open gives -1 and is not recorded. Opening a file that is already open gives the
    // same reference again, so a reference can stand in the list twice.
    if (ref != -1) opened_.push_back(ref);
    return ref;
  }

  // The erase removes each copy of the reference, or TearDown would close it a second time. It
  // makes no resource call, so the error of the close can still be read by the test afterwards.
  void Close(ResFileRef ref) {
    TbResourceFileClose(ref);
    opened_.erase(std::remove(opened_.begin(), opened_.end(), ref), opened_.end());
  }

  std::string folder_;
  std::vector<ResFileRef> opened_;
};

// --- The layout on disk -------------------------------------------------------

TEST_F(Resources, WriterProducesThePublishedLayoutByteForByte) {
  // One resource with a one-letter name and two data bytes exercises each part of the layout while
  // keeping the expected bytes short enough to write by hand.
  Bytes fork = BuildFork({{kTest, 128, "a", "xy"}});
  Bytes expected(256, 0);
  // Data starts at 0x100 = 256 and the map at 0x106, because the data area is 6 bytes: a 4-byte
  // length and "xy". The map is 0x34 = 52 bytes: 28 of fixed fields, 2 for the type count, 8 for
  // one type, 12 for one reference and 2 for the name. Names therefore start at 28 + 2 + 8 + 12 =
  // 50.
  const uint8_t header[16] = {0, 0, 1, 0, 0, 0, 1, 6, 0, 0, 0, 6, 0, 0, 0, 0x34};
  std::copy(header, header + 16, expected.begin());
  for (uint8_t b : Bytes{0, 0, 0, 2, 'x', 'y'}) expected.push_back(b);
  expected.insert(expected.end(), header, header + 16);  // the map's copy of the header
  for (uint8_t b :
       Bytes{0,   0,   0,   0,                             // next map
             0,   0,                                       // file reference
             0,   0,                                       // map attributes
             0,   28,                                      // type list offset
             0,   50,                                      // name list offset
             0,   0,                                       // type count - 1
             'T', 'E', 'S', 'T', 0, 0, 0, 10,              // type, count - 1, reference list
             0,   128, 0,   0,   0, 0, 0, 0,  0, 0, 0, 0,  // id, name, attributes + data, handle
             1,   'a'})
    expected.push_back(b);
  EXPECT_EQ(fork, expected);

  // An empty file: no type at all (count - 1 is 0xFFFF).
  Bytes empty = BuildFork({});
  // With no data the map follows the 256-byte header area directly. Its 30 bytes are the 28 fixed
  // ones and the 2-byte type count, which is the word checked at 256 + 28.
  ASSERT_EQ(empty.size(), 256u + 30u);
  EXPECT_EQ(ReadBE32(empty.data() + 12), 30u);
  EXPECT_EQ(ReadBE16(empty.data() + 256 + 28), 0xFFFF);
}

// A fork as another writer may lay it out: data right after the header, the
// map's header copy left zero, names shared, a foreign map attribute kept.
TEST_F(Resources, ReaderTakesAForeignLayout) {
  Bytes fork(16, 0);
  for (uint8_t b : Bytes{0, 0, 0, 3, 'o', 'n', 'e', 0, 0, 0, 0}) fork.push_back(b);  // 2 resources
  // The data takes 7 bytes for "one" with its length word and 4 for the empty resource, so the map
  // starts at 16 + 11 = 27. An odd offset shows that the reader does not depend on alignment.
  size_t mapAt = fork.size();
  Bytes map(28, 0);
  WriteBE16(map.data() + 22, 0x0004);  // an attribute we do not use
  // The type list starts right after the 28 fixed bytes. Reference list offsets count from there:
  // 2 bytes of count and two 8-byte type entries put the first list at 18, and its one 12-byte
  // reference puts the second at 30.
  WriteBE16(map.data() + 24, 28);
  for (uint8_t b :
       Bytes{0,    1,                                             // two types
             'S',  'T',  'R',  ' ',  0,    0, 0, 18,              // 'STR ': 1 resource
             'T',  'E',  'S',  'T',  0,    0, 0, 30,              // 'TEST': 1 resource
             0xFF, 0xF6, 0,    0,    0x20, 0, 0, 0,  0, 0, 0, 0,  // -10, name 0, purgeable
             0,    7,    0xFF, 0xFF, 0,    0, 0, 7,  0, 0, 0, 0,  // 7, no name, empty data
             3,    'o',  'n',  'e'})
    map.push_back(b);
  // The name list is the last 4 bytes, a length and "one". The map is 28 + 18 + 24 + 4 = 74 bytes
  // long, so this offset is 70.
  WriteBE16(map.data() + 26, uint16_t(map.size() - 4));
  fork.insert(fork.end(), map.begin(), map.end());
  WriteBE32(fork.data() + 0, 16);
  WriteBE32(fork.data() + 4, uint32_t(mapAt));
  WriteBE32(fork.data() + 8, uint32_t(mapAt - 16));
  WriteBE32(fork.data() + 12, uint32_t(map.size()));

  ResourceForkMap parsed;
  ASSERT_EQ(ResourceForkParse(fork.data(), fork.size(), &parsed), noErr);
  EXPECT_EQ(parsed.attributes, 0x0004);

  ResFileRef ref = Open(MakeFile("foreign", fork), kResPermRead);
  ASSERT_NE(ref, -1);
  // The id is stored as 0xFFF6 and has to be read as a signed 16-bit value to be found as -10.
  Handle text = TbStringHandleGet(-10);
  ASSERT_NE(text, 0u);
  EXPECT_EQ(Contents(text), "one");
  int16_t id = 0;
  ResType type = 0;
  Str255 name;
  TbResourceInfoGet(text, &id, &type, name);
  EXPECT_EQ(id, -10);
  EXPECT_EQ(type, FourCC("STR "));
  EXPECT_EQ(Pascal(name), "one");
  Handle empty = TbResourceGet(kTest, 7);
  ASSERT_NE(empty, 0u);
  // An empty resource is still a resource: it comes back as a real handle of size 0, unlike the
  // handle 0 that means not found.
  EXPECT_EQ(TbHandleSize(empty), 0);
  // The buffer still holds "one" from the call before, so this also shows that a missing name is
  // reported by clearing it.
  TbResourceInfoGet(empty, &id, &type, name);
  EXPECT_EQ(Pascal(name), "");
}

// Builds a file through the services alone, closes it, and checks the result twice: through the
// parser and through a fresh open. The items cover the edges: a negative id, the highest id, no
// name, no data, data longer than a Pascal string can hold, and a type with a byte outside ASCII.
TEST_F(Resources, WrittenFileReopensWithTheSameMap) {
  FileSpec spec = SpecOf(PathOf("built"));
  TbResourceFileCreate(&spec, FourCC("KSle"), FourCC("KPRF"));
  ASSERT_EQ(TbResourceLastError(), noErr);
  ResFileRef ref = Open(PathOf("built"), kResPermReadWrite);
  ASSERT_NE(ref, -1);
  EXPECT_EQ(TbResourceCountInCurrent(kTest), 0);

  const std::vector<Item> items = {{kTest, 128, "first", "alpha"},
                                   {kOther, 5, "", "other data"},
                                   {kTest, -3, "", ""},
                                   {kTest, 32767, "last", std::string(300, 'z')},
                                   {FourCC(0xA9, 'K', 'S', 'x'), 0, "Mac Roman code", "c"}};
  for (const Item& item : items) {
    PStr name(item.name);
    TbResourceAdd(NewBlock(item.data), item.type, item.id, name);
    ASSERT_EQ(TbResourceLastError(), noErr) << item.id;
  }
  // No write or update has been asked for. Closing by itself has to bring the added resources to
  // disk, and an error on the way would show in the check that follows.
  Close(ref);
  ASSERT_EQ(TbResourceLastError(), noErr);

  // The map as our reader sees it, and the services on top of it.
  ResourceForkMap parsed;
  Bytes fork = ReadFile(PathOf("built.rsrc"));
  ASSERT_EQ(ResourceForkParse(fork.data(), fork.size(), &parsed), noErr);
  EXPECT_EQ(parsed.entries.size(), items.size());

  ref = Open(PathOf("built"), kResPermRead);
  ASSERT_NE(ref, -1);
  EXPECT_EQ(TbResourceCount(kTest), 3);
  EXPECT_EQ(TbResourceCount(kOther), 1);
  for (const Item& item : items) {
    Handle h = TbResourceGet(item.type, item.id);
    ASSERT_NE(h, 0u) << item.id;
    EXPECT_EQ(Contents(h), item.data);
    // The resource bit in the handle's state tells a block that belongs to a resource file from a
    // plain one; detaching or removing the resource clears it.
    EXPECT_NE(TbHandleStateGet(h) & kHandleResource, 0);
    int16_t id = 0;
    ResType type = 0;
    Str255 name;
    TbResourceInfoGet(h, &id, &type, name);
    EXPECT_EQ(id, item.id);
    EXPECT_EQ(type, item.type);
    EXPECT_EQ(Pascal(name), item.name);
    EXPECT_EQ(TbResourceGet(item.type, item.id), h) << "a loaded resource comes back as is";
  }
  EXPECT_EQ(Contents(TbResourceGetNamed(kTest, PStr("LAST"))), std::string(300, 'z'))
      << "names compare without case";
  EXPECT_EQ(TbResourceGetNamed(kTest, PStr("missing")), 0u);
  EXPECT_EQ(TbResourceLastError(), kErrResNotFound);
  EXPECT_EQ(TbResourceGet(kTest, 129), 0u);
  EXPECT_EQ(TbResourceLastError(), kErrResNotFound);
}

// Creating makes both the data file and its fork. The comparison of the bytes before and after the
// second call shows that the refusal happens before the existing fork is touched.
TEST_F(Resources, CreateRefusesAnExistingFork) {
  FileSpec spec = SpecOf(PathOf("prefs"));
  TbResourceFileCreate(&spec, FourCC("KSle"), FourCC("KPRF"));
  EXPECT_EQ(TbResourceLastError(), noErr);
  EXPECT_TRUE(fs::exists(PathOf("prefs")));
  Bytes first = ReadFile(PathOf("prefs.rsrc"));
  TbResourceFileCreate(&spec, FourCC("KSle"), FourCC("KPRF"));
  EXPECT_EQ(TbResourceLastError(), kErrDuplicateFile);
  EXPECT_EQ(ReadFile(PathOf("prefs.rsrc")), first);

  FileSpec missing = SpecOf(PathOf("nowhere"));
  EXPECT_EQ(TbResourceFileOpen(&missing, kResPermRead), -1);
  EXPECT_EQ(TbResourceLastError(), kErrFileNotFound);
}

// --- The chain --------------------------------------------------------------

TEST_F(Resources, ChainIsSearchedFromTheCurrentFileDown) {
  // The two files overlap on purpose: id 128 is in both, and the name "shared" belongs to 300 in
  // the older and 200 in the newer. A lookup by id or by name thus shows which file was searched
  // first.
  std::string older = MakeFile("older", BuildFork({{kTest, 128, "", "older 128"},
                                                   {kTest, 129, "", "older 129"},
                                                   {kTest, 300, "shared", "older 300"}}));
  std::string newer = MakeFile(
      "newer", BuildFork({{kTest, 128, "", "newer 128"}, {kTest, 200, "shared", "newer 200"}}));
  ResFileRef a = Open(older, kResPermRead);
  ResFileRef b = Open(newer, kResPermRead);
  ASSERT_NE(a, -1);
  ASSERT_NE(b, -1);
  EXPECT_NE(a, b);
  EXPECT_EQ(TbResourceFileCurrent(), b) << "opening makes a file current";
  EXPECT_EQ(Open(newer, kResPermRead), b) << "a second open finds the open file";

  EXPECT_EQ(Contents(TbResourceGet(kTest, 128)), "newer 128");
  EXPECT_EQ(Contents(TbResourceGet(kTest, 129)), "older 129");
  EXPECT_EQ(TbResourceGetInCurrent(kTest, 129), 0u);
  EXPECT_EQ(Contents(TbResourceGetNamed(kTest, PStr("shared"))), "newer 200");
  // The same id in two files counts once: the older one cannot be reached.
  EXPECT_EQ(TbResourceCount(kTest), 4);
  // The newer file holds 128 and 200. The 4 above is these two plus 129 and 300 from the older
  // file, whose own 128 is hidden.
  EXPECT_EQ(TbResourceCountInCurrent(kTest), 2);
  std::vector<std::string> indexed;
  // Indexes run from 1 to the count, so this loop and the listing below depend on the count and
  // the indexed lookup hiding the same duplicates.
  for (int16_t i = 1; i <= TbResourceCount(kTest); ++i)
    indexed.push_back(Contents(TbResourceGetIndexed(kTest, i)));
  EXPECT_EQ(indexed,
            (std::vector<std::string>{"newer 128", "newer 200", "older 129", "older 300"}));
  // The same order without loading, with the ids and names.
  std::vector<std::pair<int16_t, std::string>> listed;
  for (int16_t i = 1; i <= TbResourceCount(kTest); ++i) {
    int16_t id = 0;
    Str255 name = {};
    ASSERT_EQ(TbResourceIndexedInfoGet(kTest, i, &id, name), noErr);
    listed.emplace_back(id, std::string(reinterpret_cast<const char*>(name + 1), name[0]));
  }
  // Only a matching id hides a resource. The name "shared" appears twice because ids 200 and 300
  // differ, although a lookup by name reaches just the newer one.
  EXPECT_EQ(listed, (std::vector<std::pair<int16_t, std::string>>{
                        {128, ""}, {200, "shared"}, {129, ""}, {300, "shared"}}));
  // Index 5 is one past the count of 4, and 0 lies below the first index. The outputs may be null
  // when the caller wants just the status.
  EXPECT_EQ(TbResourceIndexedInfoGet(kTest, 5, nullptr, nullptr), kErrResNotFound);
  EXPECT_EQ(TbResourceIndexedInfoGet(kTest, 0, nullptr, nullptr), kErrResNotFound);
  EXPECT_EQ(Contents(TbResourceGetIndexedInCurrent(kTest, 2)), "newer 200");
  EXPECT_EQ(TbResourceGetIndexedInCurrent(kTest, 3), 0u);
  EXPECT_EQ(TbResourceGetIndexed(kTest, 0), 0u);
  EXPECT_EQ(TbResourceLastError(), kErrResNotFound);

  // From the older file the newer one is not searched.
  TbResourceFileUse(a);
  EXPECT_EQ(TbResourceFileCurrent(), a);
  EXPECT_EQ(Contents(TbResourceGet(kTest, 128)), "older 128");
  EXPECT_EQ(TbResourceGet(kTest, 200), 0u);
  // The count follows the same search as the lookups: from the older file it sees 128, 129 and
  // 300.
  EXPECT_EQ(TbResourceCount(kTest), 3);

  // An unknown reference reports an error and leaves the current file alone, so a failed switch
  // does not redirect later lookups.
  TbResourceFileUse(12345);
  EXPECT_EQ(TbResourceLastError(), kErrResFileNotFound);
  EXPECT_EQ(TbResourceFileCurrent(), a);

  // Closing the current file makes the next older one current.
  TbResourceFileUse(b);
  Handle loaded = TbResourceGet(kTest, 200);
  Close(b);
  EXPECT_FALSE(TbHandleIsValid(loaded)) << "closing disposes the file's resources";
  EXPECT_EQ(TbResourceFileCurrent(), a);
  Close(a);
  EXPECT_EQ(TbResourceFileCurrent(), -1);
  EXPECT_EQ(TbResourceGet(kTest, 128), 0u);
}

// One file holds 128 and 130 and the other 129, so the first free id from 128 up is 131. Looking
// in the current file alone would give 128, which would then hide the older file's resource.
TEST_F(Resources, UniqueIdAvoidsEveryOpenFile) {
  ResFileRef a =
      Open(MakeFile("a", BuildFork({{kTest, 128, "", ""}, {kTest, 130, "", ""}})), kResPermRead);
  ResFileRef b = Open(MakeFile("b", BuildFork({{kTest, 129, "", ""}})), kResPermRead);
  ASSERT_NE(a, -1);
  ASSERT_NE(b, -1);
  EXPECT_EQ(TbResourceUniqueId(kTest), 131);
  EXPECT_EQ(TbResourceUniqueId(kOther), 128);
}

// --- Changing resources -----------------------------------------------------

TEST_F(Resources, RemoveDetachReleaseAndWriteFollowTheClassicRules) {
  std::string path = MakeFile(
      "rules",
      BuildFork({{kTest, 1, "one", "1111"}, {kTest, 2, "", "2222"}, {kTest, 3, "", "3333"}}));
  ResFileRef ref = Open(path, kResPermReadWrite);
  ASSERT_NE(ref, -1);

  // Detach: the caller owns a plain block; the resource stays in the file.
  Handle one = TbResourceGet(kTest, 1);
  // After detaching, the file no longer knows the handle, so the next lookup has to load the data
  // afresh. The old block is kept until that comparison is done; a disposed one might have its
  // handle value reused.
  TbResourceDetach(one);
  EXPECT_EQ(TbResourceLastError(), noErr);
  EXPECT_EQ(TbHandleStateGet(one) & kHandleResource, 0);
  Handle again = TbResourceGet(kTest, 1);
  EXPECT_NE(again, one);
  EXPECT_EQ(Contents(again), "1111");
  TbResourceInfoGet(one, nullptr, nullptr, nullptr);
  EXPECT_EQ(TbResourceLastError(), kErrResNotFound);
  TbHandleDispose(one);

  // Adding a second resource of an id the file holds is refused; the
  // detached-and-changed pattern of callers works: remove, then add.
  Handle twin = NewBlock("twin");
  // The refusal leaves the block a plain one that the caller still owns, which is why the same
  // handle can be added further down once id 2 is free.
  TbResourceAdd(twin, kTest, 2, nullptr);
  EXPECT_EQ(TbResourceLastError(), kErrAddResFailed);
  Handle two = TbResourceGet(kTest, 2);
  TbResourceRemove(two);
  EXPECT_EQ(TbResourceLastError(), noErr);
  EXPECT_EQ(TbHandleStateGet(two) & kHandleResource, 0);
  EXPECT_EQ(TbResourceGet(kTest, 2), 0u);
  // Removing takes the resource out of the file but does not free its memory. The block passes
  // back to the caller, who has to dispose of it.
  TbHandleDispose(two);
  TbResourceAdd(twin, kTest, 2, PStr("twin"));
  EXPECT_EQ(TbResourceLastError(), noErr);
  // Id 4 is free, so the refusal comes from the handle, which already belongs to resource 2.
  TbResourceAdd(twin, kTest, 4, nullptr);
  EXPECT_EQ(TbResourceLastError(), kErrAddResFailed) << "a resource cannot be added twice";

  // A changed resource may not be detached or released until written.
  Handle three = TbResourceGet(kTest, 3);
  // The new data has the same 4 bytes of length, so the block needs no resize. The change is in
  // memory alone until it is marked and written.
  std::memcpy(TbHandleDeref(three), "3bis", 4);
  TbResourceMarkChanged(three);
  TbResourceRelease(three);
  EXPECT_EQ(TbResourceLastError(), kErrResAttr);
  TbResourceDetach(three);
  EXPECT_EQ(TbResourceLastError(), kErrResAttr);
  // Writing hands the data to the file and clears the changed mark, which is what makes the
  // release after it legal. Release then frees the block, so the handle is dead from there on.
  TbResourceWrite(three);
  EXPECT_EQ(TbResourceLastError(), noErr);
  TbResourceRelease(three);
  EXPECT_EQ(TbResourceLastError(), noErr);
  EXPECT_FALSE(TbHandleIsValid(three));

  // Written data reaches the disk with the file's update, not before.
  Bytes before = ReadFile(path + ".rsrc");
  TbResourceWrite(twin);
  EXPECT_EQ(ReadFile(path + ".rsrc"), before);
  // The update carries both pending changes to disk: the new data of resource 3, written earlier,
  // and the replaced resource 2. The folder is then searched for a temporary file left beside the
  // result.
  TbResourceFileUpdate(ref);
  EXPECT_EQ(TbResourceLastError(), noErr);
  EXPECT_NE(ReadFile(path + ".rsrc"), before);
  for (const auto& entry : fs::directory_iterator(folder_))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  Close(ref);

  // A fresh open proves that the contents came from disk and not from blocks still in memory.
  // Resource 1 kept its data although its handle was detached and disposed of.
  ref = Open(path, kResPermRead);
  EXPECT_EQ(Contents(TbResourceGet(kTest, 1)), "1111");
  EXPECT_EQ(Contents(TbResourceGet(kTest, 2)), "twin");
  EXPECT_EQ(Contents(TbResourceGet(kTest, 3)), "3bis");
  Str255 name;
  TbResourceInfoGet(TbResourceGet(kTest, 2), nullptr, nullptr, name);
  EXPECT_EQ(Pascal(name), "twin");
}

// Each kind of change has its own error: adding, removing and marking fail with different codes.
// Reading still works, and closing does not rewrite the file.
TEST_F(Resources, ReadOnlyFileRefusesEveryChange) {
  std::string path = MakeFile("readonly", BuildFork({{kTest, 1, "", "data"}}));
  Bytes before = ReadFile(path + ".rsrc");
  ResFileRef ref = Open(path, kResPermRead);
  ASSERT_NE(ref, -1);
  Handle block = NewBlock("new");
  TbResourceAdd(block, kTest, 2, nullptr);
  EXPECT_EQ(TbResourceLastError(), kErrAddResFailed);
  TbHandleDispose(block);
  Handle one = TbResourceGet(kTest, 1);
  TbResourceRemove(one);
  EXPECT_EQ(TbResourceLastError(), kErrRemoveResFailed);
  TbResourceMarkChanged(one);
  EXPECT_EQ(TbResourceLastError(), kErrResAttr);
  Close(ref);
  EXPECT_EQ(ReadFile(path + ".rsrc"), before);

  // A map marked read-only is opened read-only whatever the permission:
  // its changes go to an overlay, never into the file.
  std::string marked = MakeFile("marked", BuildFork({{kTest, 1, "", "data"}}, kMapAttrReadOnly));
  ref = Open(marked, kResPermReadWrite);
  ASSERT_NE(ref, -1);
  // The same permission problem has a different outcome here: the file was opened for writing, so
  // the add succeeds and is kept aside in the overlay, which exists on disk once the file is
  // closed.
  TbResourceAdd(NewBlock("x"), kTest, 2, nullptr);
  EXPECT_EQ(TbResourceLastError(), noErr);
  Bytes markedBefore = ReadFile(marked + ".rsrc");
  Close(ref);
  EXPECT_EQ(ReadFile(marked + ".rsrc"), markedBefore);
  EXPECT_TRUE(fs::exists(TestHome() + "/Resources/marked.rsrc"));
}

// The file must notice a handle that was disposed of behind its back. A resource that is on disk
// is simply loaded again; one that was added and not yet written has no other copy, so it is gone.
TEST_F(Resources, DisposedResourceHandleIsForgotten) {
  std::string path = MakeFile("disposed", BuildFork({{kTest, 1, "", "kept"}}));
  ResFileRef ref = Open(path, kResPermReadWrite);
  Handle one = TbResourceGet(kTest, 1);
  TbHandleDispose(one);  // against the rules, but it must not hurt
  Handle again = TbResourceGet(kTest, 1);
  ASSERT_NE(again, 0u);
  EXPECT_EQ(Contents(again), "kept");
  Handle added = NewBlock("lost");
  TbResourceAdd(added, kTest, 2, nullptr);
  TbHandleDispose(added);
  EXPECT_EQ(TbResourceGet(kTest, 2), 0u);
  TbResourceFileUpdate(ref);
  EXPECT_EQ(TbResourceLastError(), noErr);
  Close(ref);
  ResourceForkMap parsed;
  Bytes fork = ReadFile(path + ".rsrc");
  ASSERT_EQ(ResourceForkParse(fork.data(), fork.size(), &parsed), noErr);
  // Only the resource that was in the file from the start remains; the update left out the entry
  // whose block had gone and still succeeded.
  EXPECT_EQ(parsed.entries.size(), 1u);
}

// --- Swappers ---------------------------------------------------------------

// Two big-endian 16-bit fields; refuses records shorter than 4 bytes.
OSErr SwapTwoWords(Handle resource, uint8_t /*direction*/) {
  // The size has to be checked before the first swap, since both fields together need 4 bytes. The
  // error is passed on to whoever asked for the resource.
  if (TbHandleSize(resource) < 4) return kErrRecordTooShort;
  auto* data = static_cast<uint8_t*>(TbHandleDeref(resource));
  // Swapping two bytes is its own inverse, so the same code serves loading and writing and the
  // direction can be ignored.
  SwapField16(data, 0);
  SwapField16(data, 2);
  return noErr;
}

// Direction 1 is the conversion back for writing. Loading still works with this procedure, so a
// test can make the write alone fail.
OSErr RefuseToWrite(Handle resource, uint8_t direction) {
  return direction == 1 ? kErrRecordBadSize : SwapTwoWords(resource, direction);
}

// Follows one record from big-endian bytes on disk to native values in memory and back, then makes
// the way back fail and recover. The type without a swapper in the same file shows that conversion
// goes by type.
TEST_F(Resources, SwapperConvertsOnLoadAndBackOnWrite) {
  Bytes fork = BuildFork({{kSwapped, 1, "", std::string("\x12\x34\xAB\xCD", 4)},
                          {kSwapped, 2, "", std::string("\x01", 1)},
                          {kTest, 1, "", std::string("\x12\x34", 2)}});
  std::string path = MakeFile("swapped", fork);
  // The procedure has to be in place before the first lookup, because conversion happens as a
  // resource is loaded.
  ASSERT_EQ(TbResourceSwapperRegister(kSwapped, SwapTwoWords), noErr);
  ResFileRef ref = Open(path, kResPermReadWrite);

  Handle record = TbResourceGet(kSwapped, 1);
  ASSERT_NE(record, 0u);
  EXPECT_EQ(LoadField<uint16_t>(TbHandleDeref(record), 0), 0x1234);
  EXPECT_EQ(LoadField<uint16_t>(TbHandleDeref(record), 2), 0xABCD);
  EXPECT_EQ(Contents(TbResourceGet(kTest, 1)), std::string("\x12\x34", 2)) << "no swapper: bytes";

  // A record the swapper refuses cannot be had.
  EXPECT_EQ(TbResourceGet(kSwapped, 2), 0u);
  EXPECT_EQ(TbResourceLastError(), kErrRecordTooShort);

  // Written back unchanged, the file is byte-identical; memory keeps native order.
  TbResourceMarkChanged(record);
  TbResourceWrite(record);
  // Memory still has to be native after the write: the converted form goes to the file, and the
  // caller may keep using the record.
  EXPECT_EQ(LoadField<uint16_t>(TbHandleDeref(record), 0), 0x1234);
  TbResourceFileUpdate(ref);
  EXPECT_EQ(TbResourceLastError(), noErr);
  // The match includes record 2, which could not be loaded. Its bytes are carried over as they
  // were and not put through the swapper.
  EXPECT_EQ(ReadFile(path + ".rsrc"), fork);

  // A swapper that refuses to write leaves the file as it was.
  ASSERT_EQ(TbResourceSwapperRegister(kSwapped, RefuseToWrite), noErr);
  // Stores a native value in memory; converted for the file it would be the bytes 55 66.
  StoreField<uint16_t>(TbHandleDeref(record), 0, 0x5566);
  TbResourceMarkChanged(record);
  TbResourceWrite(record);
  EXPECT_EQ(TbResourceLastError(), kErrRecordBadSize);
  // The failed write leaves the change pending, so the update tries it again, fails with the same
  // error and leaves the file on disk untouched.
  TbResourceFileUpdate(ref);
  EXPECT_EQ(TbResourceLastError(), kErrRecordBadSize);
  EXPECT_EQ(ReadFile(path + ".rsrc"), fork);

  // Registering again replaces the procedure.
  ASSERT_EQ(TbResourceSwapperRegister(kSwapped, SwapTwoWords), noErr);
  // With a working procedure back in place, closing writes the change that was still pending. The
  // two failures lost nothing.
  Close(ref);
  EXPECT_EQ(TbResourceLastError(), noErr);
  Bytes written = ReadFile(path + ".rsrc");
  ResourceForkMap parsed;
  ASSERT_EQ(ResourceForkParse(written.data(), written.size(), &parsed), noErr);
  // The parsed start is a position in the whole file, past the resource's length word. Reading it
  // big-endian as 0x5566 shows that the value was converted on the way out.
  EXPECT_EQ(ReadBE16(written.data() + parsed.entries[0].dataStart), 0x5566);
}

// --- String lists -----------------------------------------------------------

TEST_F(Resources, StringListEntriesCountFromOneAndStayInsideTheList) {
  // A list is a 2-byte count followed by length-prefixed strings, here "one", an empty string and
  // "three". Pieces with a zero byte are given an explicit size or count, since a literal would
  // end there.
  std::string list = std::string("\x00\x03", 2) + "\x03one" + std::string(1, '\0') + "\x05three";
  // The count claims 9 strings but two begin, and the second claims 9 bytes with 5 left. Entry 1
  // can still be read; entry 2 must come back empty and not run past the block.
  std::string damaged = std::string("\x00\x09", 2) + "\x02ok" + "\x09short";
  // One byte is less than the count itself, so even reading the count has to be guarded by the
  // size.
  std::string tooShort = std::string("\x00", 1);
  ResFileRef ref = Open(MakeFile("strings", BuildFork({{FourCC("STR#"), 128, "", list},
                                                       {FourCC("STR#"), 129, "", damaged},
                                                       {FourCC("STR#"), 130, "", tooShort},
                                                       {FourCC("STR "), 5, "", "\x04solo"}})),
                        kResPermRead);
  ASSERT_NE(ref, -1);
  struct Case {
    int16_t id;
    int16_t index;
    const char* expected;
  };
  const Case cases[] = {{128, 1, "one"}, {128, 2, ""},  {128, 3, "three"}, {128, 4, ""},
                        {128, 0, ""},    {128, -1, ""}, {129, 1, "ok"},    {129, 2, ""},
                        {129, 3, ""},    {130, 1, ""},  {131, 1, ""}};
  for (const Case& c : cases) {
    Str255 out;
    // The buffer starts with length byte 0x7F. A call that failed without writing would leave 127
    // characters there, so an empty result proves that the service cleared it.
    std::memset(out, 0x7F, sizeof out);
    TbStringListGet(out, c.id, c.index);
    EXPECT_EQ(Pascal(out), c.expected) << c.id << " #" << c.index;
  }
  Str255 out;
  TbStringListGet(out, 131, 1);
  EXPECT_EQ(TbResourceLastError(), kErrResNotFound);
  // The handle gives the resource as stored, with its length byte, whereas a list entry is copied
  // out as a finished string.
  EXPECT_EQ(Contents(TbStringHandleGet(5)), "\x04solo");
  EXPECT_EQ(TbStringHandleGet(6), 0u);
}

// --- Damaged forks ----------------------------------------------------------

TEST_F(Resources, DamagedForksAreRefusedWhole) {
  // The data area is 4 + 4 + 4 + 1 = 13 bytes, so the map starts at 256 + 13 = 269. The cases
  // locate their fields from the map offset in the header.
  const Bytes good = BuildFork({{kTest, 128, "name", "data"}, {kOther, 1, "", "x"}});
  const size_t map = ReadBE32(good.data() + 4);
  // Copies the good fork and overwrites one field of 1, 2 or 4 bytes, so each case built with it
  // differs from a readable fork in a single place.
  auto with = [&](size_t at, uint32_t value, int width) {
    Bytes fork = good;
    if (width == 4) WriteBE32(fork.data() + at, value);
    if (width == 2) WriteBE16(fork.data() + at, uint16_t(value));
    if (width == 1) fork[at] = uint8_t(value);
    return fork;
  };
  const size_t types = map + 28;
  // Two 8-byte type entries follow the 2-byte type count, so the first reference stands 18 bytes
  // into the type list. This is also the offset that the shared-list case writes into the second
  // type.
  const size_t firstRef = types + 2 + 2 * 8;
  struct Case {
    const char* what;
    Bytes fork;
    OSErr status;
  };
  // A range that leaves the file or the data area gives kErrEndOfFile; a map whose own parts do
  // not fit gives kErrMapRead. The data length 0xFFFFFFF0 tests the arithmetic too: added to 256
  // in 32 bits it wraps to 240, which would look valid.
  const std::vector<Case> cases = {
      {"empty", {}, kErrEndOfFile},
      {"shorter than the header", Bytes(good.begin(), good.begin() + 10), kErrEndOfFile},
      {"truncated map", Bytes(good.begin(), good.end() - 3), kErrEndOfFile},
      {"truncated data", Bytes(good.begin(), good.begin() + 258), kErrEndOfFile},
      {"map offset past the end", with(4, uint32_t(good.size()), 4), kErrEndOfFile},
      {"data length past the end", with(8, 0xFFFFFFF0u, 4), kErrEndOfFile},
      {"map length too small", with(12, 20, 4), kErrMapRead},
      {"data offset inside the header", with(0, 4, 4), kErrMapRead},
      {"type list past the map", with(map + 24, 0xFFF0, 2), kErrMapRead},
      {"name list past the map", with(map + 26, 0xFFF0, 2), kErrMapRead},
      {"type count too big", with(types, 0x0400, 2), kErrMapRead},
      {"resource count too big", with(types + 2 + 4, 0x7000, 2), kErrMapRead},
      {"reference list past the map", with(types + 2 + 6, 0xFF00, 2), kErrMapRead},
      {"shared reference lists", with(types + 2 + 8 + 6, 18, 2), noErr},
      {"name offset past the end", with(firstRef + 2, 0x7000, 2), kErrMapRead},
      {"name longer than the map", with(ReadBE16(good.data() + map + 26) + map, 200, 1),
       kErrMapRead},
      {"data length word past the data", with(256, 0x00FFFFFF, 4), kErrEndOfFile},
  };
  for (const Case& c : cases) {
    ResourceForkMap parsed;
    EXPECT_EQ(ResourceForkParse(c.fork.data(), c.fork.size(), &parsed), c.status) << c.what;
    // Sharing a reference list is legal as long as the total fits the map, so that case has no
    // failed open to check.
    if (c.status == noErr) continue;
    std::string path = MakeFile("damaged", c.fork);
    Bytes before = ReadFile(path + ".rsrc");
    // Write permission is asked for on purpose: a damaged fork must not be opened as an empty one
    // and then replaced when it is closed.
    EXPECT_EQ(Open(path, kResPermReadWrite), -1) << c.what;
    EXPECT_EQ(TbResourceLastError(), c.status) << c.what;
    EXPECT_EQ(ReadFile(path + ".rsrc"), before) << c.what;
  }
  // A reference whose data offset runs past the data area.
  Bytes pastData = good;
  // The four bytes are one attribute byte and a 3-byte data offset, so this sets the attributes to
  // 0 and the offset to 0xFFFFF0.
  WriteBE32(pastData.data() + firstRef + 4, 0x00FFFFF0);
  ResourceForkMap parsed;
  EXPECT_EQ(ResourceForkParse(pastData.data(), pastData.size(), &parsed), kErrEndOfFile);

  // Many types sharing one reference list would describe more resources than
  // the map can hold: refused before anything is allocated for them.
  const size_t typeCount = 20, perType = 20;
  Bytes bomb(260, 0);  // one empty resource at data offset 0
  // The map has room for one list of 20 references: 28 + 2 + 160 + 240 = 430 bytes. The 20 types
  // together claim 20 * 20 = 400 resources, which at 12 bytes each would need 4800.
  Bytes bombMap(28 + 2 + typeCount * 8 + perType * 12, 0);
  WriteBE16(bombMap.data() + 24, 28);
  // The name list starts at the end of the map and is empty; the references below are marked as
  // having no name.
  WriteBE16(bombMap.data() + 26, uint16_t(bombMap.size()));
  WriteBE16(bombMap.data() + 28, typeCount - 1);
  for (size_t t = 0; t < typeCount; ++t) {
    // Adding the index to the code makes 20 different types, so the fork is not refused for a
    // repeated type.
    WriteBE32(bombMap.data() + 30 + t * 8, kTest + uint32_t(t));
    WriteBE16(bombMap.data() + 30 + t * 8 + 4, perType - 1);
    // Each type points to the same list, which starts after the count and the 20 type entries, at
    // 2 + 160 = 162 from the type list.
    WriteBE16(bombMap.data() + 30 + t * 8 + 6, uint16_t(2 + typeCount * 8));
  }
  for (size_t r = 0; r < perType; ++r)
    WriteBE16(bombMap.data() + 30 + typeCount * 8 + r * 12 + 2, kNoNameOffset);
  WriteBE32(bomb.data() + 0, 256);
  WriteBE32(bomb.data() + 4, 260);
  WriteBE32(bomb.data() + 8, 4);
  WriteBE32(bomb.data() + 12, uint32_t(bombMap.size()));
  bomb.insert(bomb.end(), bombMap.begin(), bombMap.end());
  EXPECT_EQ(ResourceForkParse(bomb.data(), bomb.size(), &parsed), kErrMapRead);
  // The count is stored minus one, so 0 leaves just the first type. Its list still lies at 162,
  // past the type entries that are no longer counted, and gives 20 resources.
  WriteBE16(bomb.data() + 260 + 28, 0);  // one type alone is fine
  EXPECT_EQ(ResourceForkParse(bomb.data(), bomb.size(), &parsed), noErr);
  EXPECT_EQ(parsed.entries.size(), perType);
}

// --- The program's own resources --------------------------------------------

TEST_F(Resources, AppendedForkIsNeverWrittenAndItsOverlayTakesTheChanges) {
  // An "executable" with its resources appended, as the resource compiler does it.
  Bytes image = {0x7F, 'E', 'L', 'F', 1, 2, 3};
  Bytes fork = BuildFork({{kTest, 128, "factory", "base 128"},
                          {kTest, 129, "", "base 129"},
                          {FourCC("STR#"), 1, "", std::string("\x00\x01\x02hi", 5)}});
  // The order is image, fork, trailer. The trailer at the very end records where the fork starts,
  // here 7, so a reader can find it from the file's size.
  Bytes program = image;
  program.insert(program.end(), fork.begin(), fork.end());
  uint8_t trailer[kAppendedForkTrailerSize];
  AppendedForkTrailerMake(image.size(), trailer);
  program.insert(program.end(), trailer, trailer + sizeof trailer);
  std::string path = PathOf("kestel");
  WriteFile(path, program);
  const std::string overlay = TestHome() + "/Resources/kestel.rsrc";
  // The overlay lies outside the test's own folder, so one left by an earlier run would be picked
  // up on opening and change what is found.
  fs::remove(overlay);

  // Read-only: nothing can change.
  ResFileRef ref = Open(path, kResPermRead);
  ASSERT_NE(ref, -1);
  EXPECT_EQ(Contents(TbResourceGet(kTest, 128)), "base 128");
  Handle refused = NewBlock("x");
  // With read permission the add is refused outright and not diverted to the overlay. The block
  // stays with the test, which disposes of it.
  TbResourceAdd(refused, kTest, 1, nullptr);
  EXPECT_EQ(TbResourceLastError(), kErrAddResFailed);
  TbHandleDispose(refused);
  Close(ref);

  ref = Open(path, kResPermReadWrite);
  ASSERT_NE(ref, -1);
  // No overlay exists yet, and that is not an error: a program that has changed nothing opens
  // normally.
  EXPECT_EQ(TbResourceLastError(), noErr);
  Str255 hi;
  TbStringListGet(hi, 1, 1);
  EXPECT_EQ(Pascal(hi), "hi");
  TbResourceAdd(NewBlock("added"), kTest, 500, PStr("user"));
  EXPECT_EQ(TbResourceLastError(), noErr);
  Handle factory = TbResourceGet(kTest, 128);
  ASSERT_NE(factory, 0u);
  // The data grows from 8 to 12 bytes. The resize comes first and the handle is dereferenced again
  // after it, because the block may have moved.
  TbHandleResize(factory, 12);
  std::memcpy(TbHandleDeref(factory), "changed  128", 12);
  // Marking a resource of the program itself as changed makes it one for the overlay, which is why
  // it succeeds although the file it came from is not written.
  TbResourceMarkChanged(factory);
  EXPECT_EQ(TbResourceLastError(), noErr);
  TbResourceWrite(factory);
  EXPECT_EQ(TbResourceLastError(), noErr);
  Handle base129 = TbResourceGet(kTest, 129);
  TbResourceRemove(base129);
  EXPECT_EQ(TbResourceLastError(), kErrRemoveResFailed) << "the program's resources stay";
  TbResourceFileUpdate(ref);
  EXPECT_EQ(TbResourceLastError(), noErr);
  EXPECT_EQ(ReadFile(path), program);
  ASSERT_TRUE(fs::exists(overlay));
  Close(ref);
  EXPECT_EQ(ReadFile(path), program) << "the executable is never written";

  ResourceForkMap parsed;
  Bytes written = ReadFile(overlay);
  ASSERT_EQ(ResourceForkParse(written.data(), written.size(), &parsed), noErr);
  // The overlay holds the changed 128 and the added 500 and nothing else. Resources that were not
  // touched are not copied into it.
  ASSERT_EQ(parsed.entries.size(), 2u);

  // Reopened, the overlay is searched first and the base shows through it.
  ref = Open(path, kResPermReadWrite);
  ASSERT_NE(ref, -1);
  EXPECT_EQ(Contents(TbResourceGet(kTest, 128)), "changed  128");
  EXPECT_EQ(Contents(TbResourceGet(kTest, 129)), "base 129");
  EXPECT_EQ(Contents(TbResourceGet(kTest, 500)), "added");
  // The changed copy kept the name of the resource it replaced, so it is found by name as well as
  // by id.
  EXPECT_EQ(Contents(TbResourceGetNamed(kTest, PStr("factory"))), "changed  128");
  // The overlay and the program's fork count as one file: 128, 129 and 500, with the two versions
  // of 128 counted once.
  EXPECT_EQ(TbResourceCountInCurrent(kTest), 3);
  // A factory resource already shadowed in the overlay cannot change through
  // its old handle: the change would have two places to go.
  Handle factory129 = TbResourceGet(kTest, 129);
  Handle shadow = NewBlock("shadow");
  TbResourceAdd(shadow, kTest, 129, nullptr);
  EXPECT_EQ(TbResourceLastError(), noErr);
  EXPECT_EQ(TbResourceGet(kTest, 129), shadow);
  TbResourceMarkChanged(factory129);
  EXPECT_EQ(TbResourceLastError(), kErrResAttr);
  // The shadow is written and then removed before an update, so it does not end up in the overlay
  // on disk.
  TbResourceWrite(shadow);
  TbResourceRemove(shadow);
  EXPECT_EQ(TbResourceLastError(), noErr);
  TbHandleDispose(shadow);
  // The hidden resource stayed loaded all the while, so the same handle is found again once the
  // shadow is gone.
  EXPECT_EQ(TbResourceGet(kTest, 129), factory129);
  // Removing the changed copy brings the factory resource back.
  Handle changed = TbResourceGet(kTest, 128);
  TbResourceRemove(changed);
  EXPECT_EQ(TbResourceLastError(), noErr);
  // Disposing of the removed copy does not affect the lookup after it, which takes the data from
  // the program's own fork.
  TbHandleDispose(changed);
  EXPECT_EQ(Contents(TbResourceGet(kTest, 128)), "base 128");
  Close(ref);
  EXPECT_EQ(ReadFile(path), program);
}

// A bad overlay must not cost the program its own resources. The open succeeds and the error
// reports the overlay, so a caller has to look at both the reference and the last error.
TEST_F(Resources, DamagedOverlayLeavesTheProgramResourcesReadable) {
  Bytes fork = BuildFork({{kTest, 1, "", "base"}});
  Bytes program = {'E', 'L', 'F'};
  program.insert(program.end(), fork.begin(), fork.end());
  uint8_t trailer[kAppendedForkTrailerSize];
  AppendedForkTrailerMake(3, trailer);
  program.insert(program.end(), trailer, trailer + sizeof trailer);
  std::string path = PathOf("damagedoverlay");
  WriteFile(path, program);
  // The overlay is planted before the file has been opened, so the test makes its folder itself
  // and does not count on its being there.
  fs::create_directories(TestHome() + "/Resources");
  const std::string overlay = TestHome() + "/Resources/damagedoverlay.rsrc";
  WriteFile(overlay, Bytes{1, 2, 3});

  ResFileRef ref = Open(path, kResPermReadWrite);
  ASSERT_NE(ref, -1);
  EXPECT_EQ(TbResourceLastError(), kErrEndOfFile);
  EXPECT_EQ(Contents(TbResourceGet(kTest, 1)), "base");
  // Despite the write permission there is nowhere for a change to go: the program's file is not
  // written, and the damaged overlay must stay as it was found.
  Handle refused = NewBlock("x");
  TbResourceAdd(refused, kTest, 2, nullptr);
  EXPECT_EQ(TbResourceLastError(), kErrAddResFailed);
  TbHandleDispose(refused);
  Close(ref);
  EXPECT_EQ(ReadFile(overlay), (Bytes{1, 2, 3}));
}

// The trailer is 8 bytes of mark followed by the fork's start as a 64-bit big-endian number. The
// first value has eight different bytes so that a wrong order would show.
TEST(AppendedForkTrailer, MarksOnlyAForkInsideTheFile) {
  uint8_t trailer[kAppendedForkTrailerSize];
  AppendedForkTrailerMake(0x0102030405060708ull, trailer);
  EXPECT_EQ(std::memcmp(trailer, "KSTLRSRC", 8), 0);
  EXPECT_EQ(trailer[8], 0x01);
  EXPECT_EQ(trailer[15], 0x08);
  uint64_t start = 0;
  uint64_t length = 0;
  AppendedForkTrailerMake(100, trailer);
  EXPECT_TRUE(AppendedForkTrailerParse(trailer, 400, &start, &length));
  EXPECT_EQ(start, 100u);
  // The fork runs from its start to the trailer: 400 - 100 - 16 = 284.
  EXPECT_EQ(length, 284u);
  // In a file of 110 bytes the trailer starts at 94, so a fork starting at 100 would have a
  // negative length. It has to be refused before the subtraction.
  EXPECT_FALSE(AppendedForkTrailerParse(trailer, 110, &start, &length)) << "start past the trailer";
  trailer[0] = 'X';
  EXPECT_FALSE(AppendedForkTrailerParse(trailer, 400, &start, &length));
}

// --- Before start-up --------------------------------------------------------

TEST_F(Resources, EveryServiceAnswersNotStartedBeforeStartUp) {
  std::string path = MakeFile("early", BuildFork({{kTest, 1, "", "x"}}));
  // The spec is made while the layer is still running, so that the calls below fail for want of
  // the resource services and not for want of a valid spec.
  FileSpec spec = SpecOf(path);
  TbLayerTerm();
  // The service is called directly so that the reference and the error are checked with nothing in
  // between. Lookups then answer with the same empty values as a failed search, and the error code
  // tells the two apart.
  EXPECT_EQ(TbResourceFileOpen(&spec, kResPermRead), -1);
  EXPECT_EQ(TbResourceLastError(), kErrLayerNotStarted);
  EXPECT_EQ(TbResourceGet(kTest, 1), 0u);
  EXPECT_EQ(TbResourceGetNamed(kTest, PStr("x")), 0u);
  EXPECT_EQ(TbResourceGetIndexed(kTest, 1), 0u);
  EXPECT_EQ(TbResourceCount(kTest), 0);
  EXPECT_EQ(TbResourceIndexedInfoGet(kTest, 1, nullptr, nullptr), kErrLayerNotStarted);
  EXPECT_EQ(TbResourceUniqueId(kTest), 0);
  EXPECT_EQ(TbResourceFileCurrent(), -1);
  EXPECT_EQ(TbStringHandleGet(1), 0u);
  EXPECT_EQ(TbResourceSwapperRegister(kTest, SwapTwoWords), kErrLayerNotStarted);
  // The buffer starts out as "abc", so the length of 0 below shows that the string is cleared even
  // when the layer is down.
  Str255 out = {3, 'a', 'b', 'c'};
  TbStringListGet(out, 1, 1);
  EXPECT_EQ(out[0], 0);
  TbResourceFileCreate(&spec, 0, 0);
  EXPECT_EQ(TbResourceLastError(), kErrLayerNotStarted);
  // The layer has to run again before the test ends, because TearDown and the tests after it use
  // its services.
  TbLayerInit(0x47);
  EXPECT_EQ(TbResourceFileCurrent(), -1) << "nothing was opened";
}

}  // namespace
