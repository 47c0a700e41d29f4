// The resource compiler (tools/rescomp/rescomp.py) end to end: sources
// compiled by the Python tool are read back through the platform's resource
// services, so the two sides are held to the same classic file format.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/resource_swappers.h"
#include "platform/bytes.h"
#include "platform/draw/offscreen.h"
#include "platform/draw/picture.h"
#include "platform/draw/port.h"
#include "platform/draw/surface.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resource_file_format.h"
#include "platform/resources.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

// Puts s in single quotes so that the shell behind std::system takes it as one word, spaces
// included. Nothing inside s is escaped, so s must not hold a single quote itself.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// The repository root, above tests/data.
fs::path RepoRoot() { return fs::path(TestDataPath("rescomp")).parent_path().parent_path().parent_path(); }

// Outcome of one run of the compiler. exitCode is -1 when the shell did not end by a normal exit,
// so it can't be mistaken for a status the tool returned.
struct RunResult {
  int exitCode;
  std::string output;  // stdout and stderr together
};

// Runs the compiler with the system interpreter, as the build does.
RunResult Rescomp(const std::string& arguments) {
  // The counter lives as long as the test process and gives each run a log folder name of its own
  // (rescomp-log-0, rescomp-log-1 and so on), so a later run doesn't write over the log of an
  // earlier one.
  static int serial = 0;
  std::string log = MakeTestFolder("rescomp-log-" + std::to_string(serial++)) + "/out.txt";
  // The system interpreter is taken by its full path when it exists; otherwise the shell looks
  // python3 up on PATH.
  std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  // The arguments go into the command line as they are, so callers must quote their paths with
  // Quoted. The order of the redirections matters: stdout is sent to the log first and "2>&1" then
  // makes stderr follow it, so error messages land in the log as well.
  std::string command = python + " " + Quoted((RepoRoot() / "tools/rescomp/rescomp.py").string()) +
                        " " + arguments + " > " + Quoted(log) + " 2>&1";
  int status = std::system(command.c_str());
  // std::system returns a wait status, not the exit code, so it has to be unpacked. When
  // std::system itself fails it returns -1, which WIFEXITED rejects, and the code stays -1.
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return {code, ReadFileBytes(log)};
}

// Byte 0 of a Pascal string is its length and the text starts at byte 1, with no terminator
// needed: {3, 'E', 'r', 'r'} gives "Err".
std::string PString(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Reads one entry of a string list through the resource services. The buffer starts as an empty
// string, so a lookup that writes nothing gives "" and not leftover stack bytes. An empty result
// therefore means either an empty entry or no such entry.
std::string ListEntry(int16_t id, int16_t index) {
  Str255 out;
  out[0] = 0;
  TbStringListGet(out, id, index);
  return PString(out);
}

// Copies the block out, so the result no longer depends on the handle and stays usable after the
// resource or its file is released. A handle that gives no pointer yields an empty vector.
std::vector<uint8_t> HandleBytes(Handle h) {
  auto* p = static_cast<const uint8_t*>(TbHandleDeref(h));
  if (!p) return {};
  return std::vector<uint8_t>(p, p + TbHandleSize(h));
}

// Opens the resources of the file at `path`: its appended fork, or else its
// sidecar "<path>.rsrc".
ResFileRef OpenResourceFile(const std::string& path, int8_t permission) {
  // The path is the owner's, without ".rsrc". A path that can't be turned into a spec returns -1,
  // which fails the callers' checks just as a failed open does.
  FileSpec spec;
  if (TbPathToFileSpec(path.c_str(), &spec) != noErr) return -1;
  return TbResourceFileOpen(&spec, permission);
}

// The raw (file-order) map of a resource file, read without the services.
struct RawFork {
  // The whole file is kept beside its parsed map because the map entries hold only offsets into
  // it. Check status for noErr before relying on the entries.
  std::string bytes;
  ResourceForkMap map;
  OSErr status;
  // Returns the first entry with this type and id, or null. The pointer leads into map.entries, so
  // it is good only while this RawFork lives and its map is not changed.
  const ResourceMapEntry* Find(ResType type, int16_t id) const {
    for (const auto& e : map.entries)
      if (e.type == type && e.id == id) return &e;
    return nullptr;
  }
  // Cuts the resource's bytes out of the file with no byte swapping at all, which is what lets the
  // tests compare the disk layout. A missing resource gives an empty vector, the same as a
  // resource of no bytes, so comparing with a non-empty expectation also proves that the resource
  // exists.
  std::vector<uint8_t> Data(ResType type, int16_t id) const {
    const ResourceMapEntry* e = Find(type, id);
    if (!e) return {};
    auto* base = reinterpret_cast<const uint8_t*>(bytes.data()) + e->dataStart;
    return std::vector<uint8_t>(base, base + e->dataSize);
  }
};

// Parses the file from its first byte, so it suits a plain fork such as a ".rsrc" file, not a
// program with a fork appended. A parse error is not asserted here; it is handed on in status for
// the caller to check.
RawFork ReadRawFork(const std::string& path) {
  RawFork fork;
  fork.bytes = ReadFileBytes(path);
  fork.status = ResourceForkParse(reinterpret_cast<const uint8_t*>(fork.bytes.data()),
                                  fork.bytes.size(), &fork.map);
  return fork;
}

// Shares one compiled copy of the fixture source among its tests, since each compile starts a
// Python process. The shared file must stay as compiled: a test that writes takes a copy from
// CopyOfFixture first.
class RescompTest : public ::testing::Test {
 protected:
  // Compiled sources are opened as the sidecar forks of a file "<name>",
  // which need not exist.
  static void SetUpTestSuite() {
    // The shared values are static pointers, created before the first test of the suite and
    // deleted after the last.
    folder_ = new std::string(MakeTestFolder("rescomp"));
    compiled_ = new std::string(*folder_ + "/fixture.rsrc");
    RunResult r = Rescomp("compile -o " + Quoted(*compiled_) + " --include " +
                          Quoted(TestDataPath("rescomp")) + " " +
                          Quoted(TestDataPath("rescomp/fixture.r")));
    // The result is kept whole, so SetUp can check it for each test and print the compiler's
    // messages when the fixture did not compile.
    compileResult_ = new RunResult(r);
    // The colour scheme test depends on the byte-order procedures registered here, so this has to
    // come before any test loads a resource through the services.
    ASSERT_EQ(RegisterResourceSwappers(), noErr);
  }
  static void TearDownTestSuite() {
    delete folder_;
    delete compiled_;
    delete compileResult_;
  }
  void SetUp() override {
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs on a
    // fixture that failed to compile.
    ASSERT_EQ(compileResult_->exitCode, 0) << compileResult_->output;
  }
  // A private copy "<name>.rsrc", so that a test may write to it.
  static std::string CopyOfFixture(const std::string& name) {
    std::string path = *folder_ + "/" + name + ".rsrc";
    // Overwriting lets the test be repeated in the same folder; without the option copy_file
    // throws when the copy already exists.
    fs::copy_file(*compiled_, path, fs::copy_options::overwrite_existing);
    return path;
  }
  // Drops the 5 characters of ".rsrc" to get the name the platform opens: "scheme.rsrc" becomes
  // "scheme". The argument must end in that suffix, as nothing checks it.
  static std::string Owner(const std::string& fork) { return fork.substr(0, fork.size() - 5); }

  static std::string* folder_;
  static std::string* compiled_;
  static RunResult* compileResult_;
};
std::string* RescompTest::folder_ = nullptr;
std::string* RescompTest::compiled_ = nullptr;
RunResult* RescompTest::compileResult_ = nullptr;

TEST_F(RescompTest, StringListsReadByIndexFromOne) {
  ResFileRef file = OpenResourceFile(Owner(*compiled_), kResPermRead);
  ASSERT_GE(file, 0);
  EXPECT_EQ(ListEntry(128, 1), "first");
  EXPECT_EQ(ListEntry(128, 2), "Hello, world");
  EXPECT_EQ(ListEntry(128, 3), "tab\there\rcr \"quoted\" back\\slash A");
  EXPECT_EQ(ListEntry(128, 4), "");
  // The literal is broken up before "c" and "d" because a hex escape takes in every hex digit
  // after it: "\xAFc" would be read as one oversized value.
  EXPECT_EQ(ListEntry(128, 5), "\xC3\x9Cn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9 \xE2\x80\x99quotes\xE2\x80\x99");
  // Entry 4 exists and is empty, 6 lies past the end and 0 before the first entry; all of them
  // read as "", with no error to tell them apart.
  EXPECT_EQ(ListEntry(128, 6), "");  // past the end
  EXPECT_EQ(ListEntry(128, 0), "");
  Handle one = TbResourceGet(FourCC("STR "), 200);
  ASSERT_NE(one, 0u);
  std::vector<uint8_t> bytes = HandleBytes(one);
  // A single string is stored as a Pascal string too: the leading \x0D is its length, 13, for the
  // 13 characters of "single string".
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("\x0Dsingle string"));
  Str255 name;
  int16_t id = 0;
  ResType type = 0;
  TbResourceInfoGet(one, &id, &type, name);
  EXPECT_EQ(PString(name), "One");
  TbResourceFileClose(file);
}

// Every layout's bytes as they stand in the file: big-endian, packed.
TEST_F(RescompTest, RecordLayoutsAreBigEndianOnDisk) {
  // The file is read raw on purpose: the resource services may swap a record on load, which would
  // hide the order of the bytes on disk.
  RawFork fork = ReadRawFork(*compiled_);
  ASSERT_EQ(fork.status, noErr);
  struct Case {
    const char* type;
    int16_t id;
    std::vector<uint8_t> bytes;
  };
  // Texts carry their length in the byte before them, so whoever changes a text here must change
  // that byte as well: 0x04 stands before "File", and 0x0B before the 11 characters from "New" to
  // "Ctrl+N" with the tab and the space between.
  const std::vector<Case> cases = {
      {"TEST", 1, {0xFE, 0xFE, 0x12, 0x34, 0xFF, 0xFE, 0xDE, 0xAD, 0xBE, 0xEF, 0xFF, 0xFE, 0x79, 0x60,
                   'K', 'S', 'G', 0xA8,                                  // fourcc, (R) in Mac Roman
                   0x00, 0x0A, 0xFF, 0xEC, 0x00, 0x1E, 0x00, 0x2A,       // rect
                   0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00,                   // rgb
                   0x02, 'a', 'b', 'c', 'd', 0x00, 0xAA, 0xAA, 0xAA,     // pstr, cstr, fill
                   0x01, 0x02, 0x0A, 0x0B, 0x00, 0x11, 'a', 'b', 'c', 'd'}},
      {"TEST", 2, {0x00, 0x01, 0x02, 0x03, 0xFE, 0xFF}},
      {"ALRT", 400, {0, 40, 0, 40, 0, 140, 0, 240, 0x01, 0x90, 0x55, 0x55}},
      {"clut", 500, {0, 0, 0, 7, 0x80, 0x00, 0x00, 0x01,
                     0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                     0, 1, 0, 0, 0, 0, 0, 0}},
      {"KMNU", 300, {0x00, 0x00, 0x01,                                   // title "", one item
                     0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 'F', 'i', 'l', 'e', 0x00, 0x04,
                     0x01, 0x00, 0x03, 0xE8, 'N', 0x00, 0x0B, 'N', 'e', 'w', '\t', ' ', 'C', 't',
                     'r', 'l', '+', 'N',
                     0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                     0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 'O', 'p', 'e', 'n', 0x00, 0x01,
                     0x01, 0x02, 0x03, 0xE9, 0x00, 0x12, 0x07, 'O', 'p', 'e', 'n', '.', '.', '.',
                     0x01, 0x01, 0x03, 0xFC, 0x00, 0x00, 0x08, 'L', 'i', 'n', 'k', 's', '.', '.',
                     '.'}},
      {"KDLG", 400, {0, 0, 0, 0, 0, 100, 0, 200, 0x05, 'T', 'i', 't', 'l', 'e', 0x00, 0x05,
                     0x00, 0x01, 1, 0x03, 0, 70, 0, 120, 0, 90, 0, 190, 0, 0, 2, 'O', 'K',
                     0x00, 0x03, 2, 0x01, 0, 10, 0, 10, 0, 60, 0, 190, 0, 0, 4, 'T', 'e', 'x', 't',
                     0x00, 0x02, 4, 0x00, 0, 70, 0, 10, 0, 90, 0, 100, 0, 0, 5, 'C', 'h', 'e', 'c',
                     'k',
                     0x00, 0x64, 7, 0x01, 0, 0, 0, 0, 0, 16, 0, 16, 0x02, 0x1B, 0,
                     0x00, 0x05, 9, 0x05, 0, 10, 0, 10, 0, 60, 0, 100, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // FourCC takes four separate characters, hence the split of the type name. The type and id are
    // printed on a mismatch because the loop uses one check for all the cases.
    EXPECT_EQ(fork.Data(FourCC(c.type[0], c.type[1], c.type[2], c.type[3]), c.id), c.bytes)
        << c.type << " " << c.id;
  }
  // The PNG payload is the file, unchanged.
  std::string png = ReadFileBytes(TestDataPath("rescomp/pixel.png"));
  EXPECT_EQ(fork.Data(FourCC("PNG "), 1), std::vector<uint8_t>(png.begin(), png.end()));
}

// A colour scheme goes through the registered byte-order procedure on load
// and on write: native in memory, byte-identical on disk after a rewrite.
TEST_F(RescompTest, ColorSchemeRecordSwapsAndWritesBackIdentical) {
  const std::string path = CopyOfFixture("scheme");
  // The bytes are taken before the platform opens the file for writing, as the rewrite below
  // replaces them in the copy.
  const std::vector<uint8_t> original = ReadRawFork(path).Data(FourCC("KSTL"), 128);
  ASSERT_EQ(original.size(), 768u);

  ResFileRef file = OpenResourceFile(Owner(path), kResPermReadWrite);
  ASSERT_GE(file, 0);
  Handle scheme = TbResourceGet(FourCC("KSTL"), 128);
  ASSERT_NE(scheme, 0u);
  ASSERT_EQ(TbHandleSize(scheme), 768);
  {
    // The offsets are read in the machine's own order, so the 16-bit checks hold only if the load
    // put the two bytes in native order. Flag bytes are mirrored bit by bit instead: 0x80 in
    // memory stands for 0x01 on disk, and 0xC0 for 0x03. Offset 767 is the last byte of the
    // 768-byte record.
    const void* p = TbHandleDeref(scheme);
    EXPECT_EQ(LoadField<uint16_t>(p, 0), 0x0102);
    EXPECT_EQ(LoadField<uint16_t>(p, 56), 0xA1B2);
    EXPECT_EQ(LoadField<uint8_t>(p, 58), 0x80);  // packed flags: bit order reversed
    EXPECT_EQ(LoadField<uint8_t>(p, 59), 0xC0);
    EXPECT_EQ(LoadField<uint16_t>(p, 60), 0x1234);
    EXPECT_EQ(LoadField<uint16_t>(p, 638), 0xC3D4);
    EXPECT_EQ(LoadField<uint8_t>(p, 640), 0x80);
    EXPECT_EQ(LoadField<uint8_t>(p, 641), 0x81);
    EXPECT_EQ(LoadField<uint16_t>(p, 642), 0x0A0B);
    EXPECT_EQ(LoadField<uint16_t>(p, 644), 0x0C0D);
    EXPECT_EQ(LoadField<uint8_t>(p, 743), 0x01);  // not a flag byte
    EXPECT_EQ(LoadField<uint8_t>(p, 767), 0x99);
  }
  // The contents are not edited, only marked as changed, so whatever differs on disk afterwards
  // comes from swapping and writing alone. The steps run in this order: mark, write, update the
  // file, close it.
  TbResourceMarkChanged(scheme);
  TbResourceWrite(scheme);
  TbResourceFileUpdate(file);
  EXPECT_EQ(TbResourceLastError(), noErr);
  TbResourceFileClose(file);

  // Read again only after the close, so the comparison sees what reached the disk. Equal bytes
  // show that the swap on write undoes the swap on load, flag bits included.
  RawFork rewritten = ReadRawFork(path);
  ASSERT_EQ(rewritten.status, noErr);
  EXPECT_EQ(rewritten.Data(FourCC("KSTL"), 128), original);
}

// The platform's writer and the compiler agree on the format both ways: a
// fork rewritten by the platform has the same map, and the compiler's
// reader understands it.
TEST_F(RescompTest, PlatformRewriteKeepsTheMap) {
  const std::string path = CopyOfFixture("rewritten");
  ResFileRef file = OpenResourceFile(Owner(path), kResPermReadWrite);
  ASSERT_GE(file, 0);
  Handle text = TbResourceGet(FourCC("STR#"), 128);
  ASSERT_NE(text, 0u);
  // Just this one resource is marked, and it is written by the file update without a call of its
  // own. The loop below then checks that the resources nobody touched come through the rewrite as
  // well.
  TbResourceMarkChanged(text);
  TbResourceFileUpdate(file);
  EXPECT_EQ(TbResourceLastError(), noErr);
  TbResourceFileClose(file);

  RawFork before = ReadRawFork(*compiled_);
  RawFork after = ReadRawFork(path);
  ASSERT_EQ(after.status, noErr);
  // Equal counts, together with finding each old entry in the new map, rule out both lost and
  // added entries. Entries are matched by type and id, so the rewrite is free to store them in
  // another order.
  ASSERT_EQ(after.map.entries.size(), before.map.entries.size());
  for (const auto& e : before.map.entries) {
    const ResourceMapEntry* a = after.Find(e.type, e.id);
    ASSERT_NE(a, nullptr) << e.id;
    EXPECT_EQ(a->named, e.named);
    EXPECT_EQ(a->name, e.name);
    EXPECT_EQ(after.Data(e.type, e.id), before.Data(e.type, e.id)) << e.id;
  }

  RunResult dumpBefore = Rescomp("dump " + Quoted(*compiled_));
  RunResult dumpAfter = Rescomp("dump " + Quoted(path));
  ASSERT_EQ(dumpBefore.exitCode, 0) << dumpBefore.output;
  ASSERT_EQ(dumpAfter.exitCode, 0) << dumpAfter.output;
  // Collects the lines of a dump without their order but with their number, so two dumps match
  // when they list the same lines in a different order, while a line missing or doubled still
  // shows.
  auto lines = [](const std::string& text) {
    std::multiset<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.insert(line);
    return out;
  };
  EXPECT_EQ(lines(dumpAfter.output), lines(dumpBefore.output));
  EXPECT_NE(dumpBefore.output.find("'KSTL'    128 \"Scheme\""), std::string::npos) << dumpBefore.output;
}

// Appending puts the fork and its trailer after the image; a second append
// replaces the first fork instead of stacking another one.
TEST_F(RescompTest, AppendIsIdempotentAndOpensAsTheFilesFork) {
  const std::string exe = *folder_ + "/program";
  // The split keeps "E" out of the hex escape, as "\x7FE" would be read as a single value. The
  // bytes need not be a working program, because nothing runs them.
  const std::string image = "\x7F" "ELF pretend image bytes";
  WriteFileBytes(exe, image);
  ASSERT_EQ(Rescomp("append " + Quoted(exe) + " " + Quoted(*compiled_)).exitCode, 0);
  const std::string once = ReadFileBytes(exe);
  RunResult again = Rescomp("append " + Quoted(exe) + " " + Quoted(*compiled_));
  ASSERT_EQ(again.exitCode, 0) << again.output;
  EXPECT_EQ(ReadFileBytes(exe), once);

  const std::string fork = ReadFileBytes(*compiled_);
  // The file is exactly image, fork and trailer. A second fork stacked on the first would make it
  // longer, and so would padding between the parts.
  ASSERT_EQ(once.size(), image.size() + fork.size() + kAppendedForkTrailerSize);
  EXPECT_EQ(once.substr(0, image.size()), image);
  EXPECT_EQ(once.substr(image.size(), fork.size()), fork);
  uint64_t start = 0, length = 0;
  // The parser gets a pointer to the trailer, the last bytes of the file, along with the size of
  // the whole file. The start it gives back counts from the beginning of the file, so it equals
  // the length of the image.
  ASSERT_TRUE(AppendedForkTrailerParse(
      reinterpret_cast<const uint8_t*>(once.data()) + once.size() - kAppendedForkTrailerSize,
      once.size(), &start, &length));
  EXPECT_EQ(start, image.size());
  EXPECT_EQ(length, fork.size());

  // The path goes in without any suffix change, and this test writes no "program.rsrc" beside it,
  // so the entry read below comes from the appended fork.
  ResFileRef file = OpenResourceFile(exe, kResPermRead);
  ASSERT_GE(file, 0);
  EXPECT_EQ(ListEntry(128, 1), "first");
  TbResourceFileClose(file);

  RunResult dump = Rescomp("dump " + Quoted(exe));
  EXPECT_EQ(dump.exitCode, 0);
  // rfind with position 0 can match only at the very start, so this tests a prefix: the result is
  // 0 when the dump begins with the line, and npos otherwise.
  EXPECT_EQ(dump.output.rfind("10 resources in 9 types\n", 0), 0u) << dump.output;
}

// Forty bytes of 0xFF make no valid fork. The last check matters most: the target must be left as
// it was, so the tool has to examine the fork before it alters the program file.
TEST_F(RescompTest, AppendRefusesAFileThatIsNoResourceFile) {
  const std::string exe = *folder_ + "/program2";
  const std::string junk = *folder_ + "/junk.rsrc";
  WriteFileBytes(exe, "image");
  WriteFileBytes(junk, std::string(40, '\xFF'));
  RunResult r = Rescomp("append " + Quoted(exe) + " " + Quoted(junk));
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.output.find("not a resource file"), std::string::npos) << r.output;
  EXPECT_EQ(ReadFileBytes(exe), "image");
}

// The classic records and the Windows icon directory, byte for byte.
TEST(RescompClassicRecords, LayoutsOnDisk) {
  const std::string folder = MakeTestFolder("rescomp-classic");
  WriteFileBytes(folder + "/classic.r", R"(
resource 'WIND' 353 { bounds 40 10 300 600  proc 8  visible  refcon -2  title "Tr" }
resource 'CNTL' 700 { title "Go"  bounds 2 4 22 64  min 506  proc 0x199  visible }
resource 'MENU' 506 { title "M"  item "A" key 'R'  separator  item "S" submenu 'V'  item "D" disabled style 1 }
resource 'MENU' 507 { id 9  disabled  item "A" }
resource 'KCOL' 1 { entry 255 0 1 }
resource 'ppat' 129 { pattern "FF00FF00FF00FF00" }
resource 'ppat' 130 { size 4 1  depth 2  pixels "1B00"  entry 3 rgb 1 2 3 }
resource 'cicn' 128 { size 1 1  depth 1  mask "8000"  pixels "8000" }
resource 'PICT' 140 { frame 0 0 20 30  u8 0xFF }
resource 'JPEG' 10005 { }
resource 'KICO' 201 { cursors  image 256 32 hotspot 3 4 bytes "AABB" }
)");
  RunResult r = Rescomp("compile -o " + Quoted(folder + "/classic.rsrc") + " " + Quoted(folder + "/classic.r"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  RawFork fork = ReadRawFork(folder + "/classic.rsrc");
  ASSERT_EQ(fork.status, noErr);
  // The pixel map shared by the expected 'ppat' 130. Its last field places the colour table at 80,
  // counted from the start of the whole record: 28 bytes of pattern header, 50 of this pixel map
  // and 2 of pixel data. A change in size to any of these parts moves that offset.
  const std::vector<uint8_t> pixmap4x1 = {0, 0, 0, 0, 0x80, 0x02, 0, 0, 0, 0, 0, 1, 0, 4,  // row bytes, bounds
                                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0x48, 0, 0, 0, 0x48, 0, 0,
                                          0, 0, 0, 2, 0, 1, 0, 2, 0, 0, 0, 0,          // type, depth, components
                                          0, 0, 0, 80, 0, 0, 0, 0};                    // colour table at 80
  // The header holds offsets from the start of the record: 28 for the pixel map, right after these
  // 28 bytes, and 78 for the pixel data, after the 50 bytes of the map.
  std::vector<uint8_t> ppat = {0, 1, 0, 0, 0, 28, 0, 0, 0, 78, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0,
                               0, 0, 0, 0, 0, 0, 0, 0};
  ppat.insert(ppat.end(), pixmap4x1.begin(), pixmap4x1.end());
  // Four pixels of 2 bits fill one byte, 0x1B for the values 0, 1, 2, 3, and the row is padded to
  // an even 2 bytes. The colour table follows, its single entry written as 16-bit numbers: index
  // 3, then 1, 2, 3.
  const std::vector<uint8_t> tail = {0x1B, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 0, 2, 0, 3};
  ppat.insert(ppat.end(), tail.begin(), tail.end());
  std::vector<uint8_t> cicn = {0, 0, 0, 0, 0x80, 0x02, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                               0, 0x48, 0, 0, 0, 0x48, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0,
                               0, 0, 0, 0, 0, 0, 0, 0,
                               0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 1,   // mask
                               0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1,   // no one-bit image
                               0, 0, 0, 0, 0x80, 0x00,                     // icon data, mask
                               0, 0, 0, 0, 0, 0, 0xFF, 0xFF,               // empty colour table
                               0x80, 0x00};                                // pixels
  struct Case {
    const char* type;
    int16_t id;
    std::vector<uint8_t> bytes;
  };
  // In 'MENU' 506 the flags end in 0x0B: bit 0 is the menu, bits 1 and 3 the items "A" and "S";
  // the separator and the disabled "D" leave bits 2 and 4 clear. Menu 507 is disabled but its item
  // is not, which gives 0x02. 'KICO' follows the Windows format and is little-endian: the width
  // has one byte, so 256 is stored as 0, and the data offset 22 is a 6-byte header plus one
  // 16-byte entry.
  const std::vector<Case> cases = {
      {"WIND", 353, {0, 40, 0, 10, 1, 0x2C, 2, 0x58, 0, 8, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE, 2, 'T', 'r'}},
      {"CNTL", 700, {0, 2, 0, 4, 0, 22, 0, 64, 0, 0, 1, 0, 0, 0, 0x01, 0xFA, 0x01, 0x99, 0, 0, 0, 0,
                     2, 'G', 'o'}},
      {"MENU", 506, {0x01, 0xFA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0B, 1, 'M',
                     1, 'A', 0, 'R', 0, 0, 1, '-', 0, 0, 0, 0, 1, 'S', 0, 0x1B, 'V', 0,
                     1, 'D', 0, 0, 0, 1, 0}},
      {"MENU", 507, {0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 1, 'A', 0, 0, 0, 0, 0}},
      {"KCOL", 1, {0, 1, 255, 0, 1, 0}},
      {"ppat", 129, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                     0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0}},
      {"ppat", 130, ppat},
      {"cicn", 128, cicn},
      {"PICT", 140, {0, 11, 0, 0, 0, 0, 0, 20, 0, 30, 0xFF}},
      {"JPEG", 10005, {'x', 'T', 'S', 'K', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       0, 0, 0, 0, 0, 0, 0, 0}},
      {"KICO", 201, {0, 0, 2, 0, 1, 0, 0, 32, 0, 0, 3, 0, 4, 0, 2, 0, 0, 0, 22, 0, 0, 0, 0xAA, 0xBB}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fork.Data(FourCC(c.type[0], c.type[1], c.type[2], c.type[3]), c.id), c.bytes)
        << c.type << " " << c.id;
}

// A picture written as pixels is a PNG after the header, which the drawing
// layer decodes and draws; the same PNG as a file gives the same record.
TEST(RescompPictures, PixelsAndImageFilesDrawBack) {
  const std::string folder = MakeTestFolder("rescomp-pictures");
  WriteFileBytes(folder + "/pictures.r",
                 "resource 'PICT' 141 { frame 0 0 1 2  pixels 2 1 \"FFFF0000 FF0000FF\" }\n");
  RunResult r = Rescomp("compile -o " + Quoted(folder + "/pictures.rsrc") + " " + Quoted(folder + "/pictures.r"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const ResFileRef file = OpenResourceFile(folder + "/pictures", kResPermRead);
  ASSERT_NE(file, -1);
  Handle picture = TbPictureGet(141);
  ASSERT_NE(picture, 0);
  Rect frame{};
  ASSERT_EQ(TbPictureFrameGet(picture, &frame), noErr);
  EXPECT_EQ(frame.bottom, 1);
  EXPECT_EQ(frame.right, 2);
  const std::vector<uint8_t> record = HandleBytes(picture);
  ASSERT_GT(record.size(), 10u);
  // The record starts with its own length as a big-endian 16-bit number, so the compiler must fill
  // it in after the PNG has been made.
  EXPECT_EQ(ReadBE16(record.data()), record.size());

  // Twice the picture's frame in both directions, 4 wide and 2 high, so each source pixel has to
  // cover a 2 x 2 block: columns 0 and 1 show the first pixel, red, and columns 2 and 3 the
  // second, blue.
  const Rect bounds{0, 0, 2, 4};
  TbPort* world = nullptr;
  ASSERT_EQ(TbOffscreenNew(&world, 0, &bounds), noErr);
  // TbPictureDraw is given no port, so the offscreen world has to be made the current one before
  // drawing.
  TbPortCurrentSet(world);
  EXPECT_EQ(TbPictureDraw(picture, &bounds), noErr);
  EXPECT_EQ(DrawSurfacePixel(world->surface, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(DrawSurfacePixel(world->surface, 1, 1), 0xFFFF0000u);
  EXPECT_EQ(DrawSurfacePixel(world->surface, 2, 0), 0xFF0000FFu);
  EXPECT_EQ(DrawSurfacePixel(world->surface, 3, 1), 0xFF0000FFu);
  TbOffscreenDispose(world);
  TbPictureDispose(picture);
  TbResourceFileClose(file);

  // The first 10 bytes are the record's header, 2 for the length and 8 for the frame; the rest is
  // the PNG itself. Compiling that PNG as a file must then give the same record byte for byte,
  // which shows that an image file is stored unchanged.
  WriteFileBytes(folder + "/picture.png", std::string(record.begin() + 10, record.end()));
  WriteFileBytes(folder + "/image.r", "resource 'PICT' 141 { frame 0 0 1 2  image \"picture.png\" }\n");
  r = Rescomp("compile -o " + Quoted(folder + "/image.rsrc") + " " + Quoted(folder + "/image.r"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(ReadRawFork(folder + "/image.rsrc").Data(FourCC("PICT"), 141), record);
}

// Errors name the file and line and leave no output file behind.
TEST(RescompErrors, ReportFileLineAndFail) {
  const std::string folder = MakeTestFolder("rescomp-errors");
  struct Case {
    const char* source;
    int line;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"resource 'STR#' 1 { \"a\" }\n\nresource 'STR#' 1 { \"b\" }\n", 3, "duplicate resource 'STR#' 1"},
      {"resource 'TEST' 1 {\n  u8 256\n}\n", 2, "out of range for u8"},
      {"resource 'TEST' 1 { s16 -32769 }\n", 1, "out of range for s16"},
      {"resource 'TEST' 70000 { }\n", 1, "resource id 70000 out of range"},
      {"resource 'TEST' 1 { u8 kMissing }\n", 1, "unknown name 'kMissing'"},
      {"resource 'TES' 1 { }\n", 1, "exactly 4 bytes"},
      {"resource 'STR#' 1 { \"a\\q\" }\n", 1, "unknown escape"},
      {"\n\nresource 'STR#' 1 { \"open\n", 3, "unterminated string"},
      {"resource 'TEST' 1 { u8 1\n", 2, "missing '}'"},
      {"resource 'TEST' 1 { png \"fixture.r\" }\n", 1, "not a PNG image"},
      {"resource 'TEST' 1 { file \"absent.bin\" }\n", 1, "not found"},
      {"resource 'KDLG' 1 { bounds 0 0 1 1\n item 1 button rect 0 0 1 1\n item 1 static rect 0 0 1 1 }\n",
       3, "duplicate item 1"},
      {"resource 'TEST' 1 { hex \"abc\" }\n", 1, "even number of hex digits"},
      {"resource 'WIND' 1 { title \"x\" }\n", 1, "a window without 'bounds'"},
      {"resource 'WIND' 1 { bounds 0 0 1 1\n visible visible }\n", 2, "'visible' given twice"},
      {"resource 'CNTL' 1 { bounds 0 0 1 1 colour 2 }\n", 1, "found 'colour'"},
      {"resource 'MENU' 1 { item \"\" }\n", 1, "needs a text"},
      {"resource 'ppat' 1 { size 4 2 depth 2\n pixels \"00\" }\n", 2, "needs 4"},
      {"resource 'ppat' 1 { size 4 2 depth 3 }\n", 1, "depth 3 is not"},
      {"resource 'cicn' 1 { size 1 1 depth 1 pixels \"8000\" }\n", 1, "without 'mask'"},
      {"resource 'PICT' 1 { u8 1 }\n", 1, "begins with its 'frame'"},
      {"resource 'PICT' 1 { frame 0 0 1 1\n image \"fixture.r\" }\n", 2, "must be a PNG or JPEG file"},
      {"resource 'PICT' 1 { frame 0 0 1 2 pixels 2 1 \"FF000000\" }\n", 1, "need 16 hex digits, found 8"},
      {"resource 'PICT' 1 { frame 0 0 1 1 pixels 0 1 \"\" }\n", 1, "picture side 0 out of range"},
      {"resource 'JPEG' 1 { u8 1 }\n", 1, "marker has no fields"},
      {"resource 'CURS' 1 { row \"...\" }\n", 1, "16 of '.', '#', 'o', 'x'"},
      {"resource 'CURS' 1 {\n hotspot 0 16 }\n", 2, "outside the 16 x 16"},
      {"resource 'KICO' 1 {\n image 16 16 hotspot 1 1 bytes \"00\" }\n", 2, "belongs to a cursor"},
      {"resource 'KICO' 1 { image 257 16 bytes \"00\" }\n", 1, "out of range (1..256)"},
      {"resource 'KBMP' 1 { }\n", 1, "needs its 'image' or 'pixels'"},
      {"resource 'KBMP' 1 { pixels 1 1 \"FF000000\"\n pixels 1 1 \"FF000000\" }\n", 2, "holds one image"},
      {"resource 'KBMP' 1 { u8 1 }\n", 1, "not 'u8'"},
      {"resource 'KBMP' 1 {\n image \"fixture.r\" }\n", 2, "not a PNG image"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string source = folder + "/case" + std::to_string(n) + ".r";
    // The counter moves on only here, after the source name has used it, so both names of a case
    // share one number. Since each case has an output name of its own, the check that no output
    // exists can't trip over a file from another case.
    const std::string out = folder + "/case" + std::to_string(n++) + ".rsrc";
    WriteFileBytes(source, c.source);
    RunResult r = Rescomp("compile -o " + Quoted(out) + " --include " +
                          Quoted(TestDataPath("rescomp")) + " " + Quoted(source));
    EXPECT_EQ(r.exitCode, 1) << c.source;
    // The exit code alone would not be enough, because a Python script that dies of an uncaught
    // exception also exits with 1. The prefix of file, line and "error:" shows that the compiler
    // reported the fault itself.
    EXPECT_NE(r.output.find(source + ":" + std::to_string(c.line) + ": error: "), std::string::npos)
        << c.source << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.source << "\n" << r.output;
    EXPECT_FALSE(fs::exists(out)) << c.source;
  }

  // A pstr of 256 bytes is one too long; 255 fit.
  const std::string longSource = folder + "/long.r";
  WriteFileBytes(longSource, "resource 'TEST' 1 { pstr \"" + std::string(255, 'x') + "\" }\n\n"
                        "resource 'TEST' 2 { pstr \"" + std::string(256, 'x') + "\" }\n");
  RunResult r = Rescomp("compile -o " + Quoted(folder + "/long.rsrc") + " " + Quoted(longSource));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find(longSource + ":3: error: string of 256 bytes is longer than 255 bytes"),
            std::string::npos)
      << r.output;

  // The syntax-error fixture: the unknown field is on line 4.
  RunResult bad = Rescomp("compile -o " + Quoted(folder + "/bad.rsrc") + " " +
                          Quoted(TestDataPath("rescomp/bad_syntax.r")));
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.output.find("bad_syntax.r:4: error: unknown field kind 'u17'"), std::string::npos)
      << bad.output;
}

// The program's own messages, read from the built program's resources
// exactly as the program reads them (entry = status code + 1).
class ProgramResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = OpenResourceFile(TestBinaryDir() + "/kestel", kResPermRead);
    ASSERT_GE(file_, 0) << "status " << TbResourceLastError();
  }
  void TearDown() override {
    // TearDown also runs after SetUp has failed, hence the check: file_ is negative when the open
    // did not succeed.
    if (file_ >= 0) TbResourceFileClose(file_);
  }
  ResFileRef file_ = -1;
};

TEST_F(ProgramResourcesTest, ErrMessagesReadBackExactly) {
  struct Case {
    int code;
    const char* text;
  };
  // Codes count from 0 and list entries from 1, so code 0 is entry 1 and code 128 is entry 129,
  // the last. Code 25 has an empty text on purpose of the list. Code 15 is left to the check of
  // entry 16 below, which compares only the beginning and the end of its text.
  const std::vector<Case> cases = {
      {0, "Input buffer overflowed during record! Playback of data may produce unpredictable results."},
      {3, "MIDI chasing logic error #1."},
      {11, "Sorry, not enough memory to Undo."},
      {12, "This song cannot be saved: a section holds more than 32 tracks, or a track without a number from 1 "
           "to 32. Remove the extra tracks and save again."},
      {14, "This Data file is too old. Try using the old version to Export, then Import."},
      {21, "Can\xE2\x80\x99t load linked data file because its alias cannot be resolved."},
      {24, "There is not enough memory to use full color windows. Closing other programs should alleviate "
           "this problem.\r"},
      {25, ""},
      {41, " needs your attention."},
      {42, "Can\xE2\x80\x99t connect to Zire\xE2\x84\xA2 II because it is not launched.\r"},
      {47, "Hard Disk too slow for playback. Try:\r1. Reducing the number of tracks or parts per "
           "quarter note (PPQ). \r2. Exporting Audio Tracks (to different disks if possible).\r3. "
           "Changing Playback Buffer Size.\r4. Removing any CD from drive.\r"},
      {61, "Some sample rate conversions of high bit rate and size not yet supported.  (e.g. 32 bit "
           "96kHz to 24 bit 48kHz)"},
      {112, "No valid audio Kestel output available. Create an audio output from the special "
            "menu\xE2\x80\x99s \xE2\x80\x9CModify Outputs and Busses\xE2\x80\x9D dialog."},
      {115, "Computer too slow for playback. Try increasing the audio packet size in Digital Audio "
            "Setup.\r"},
      {126, "PopPlayProcedure Logic Error."},
      {127, "Too many notes sound at once: some notes of this song were not played."},
      {128, "This section is full: it holds 32 tracks, the most a section can hold. Remove a track first."},
  };
  for (const Case& c : cases) EXPECT_EQ(ListEntry(505, int16_t(c.code + 1)), c.text) << c.code;
  const std::string tooNew = ListEntry(505, 16);
  EXPECT_EQ(tooNew.rfind("This Data file is too new or not supported in this version. Contact "
                         "Tavrel Technology ", 0), 0u) << tooNew;
  const std::string tail = " for update information. ";
  // Guards the next line: with a shorter text the subtraction would wrap around, as sizes are
  // unsigned, and substr would throw.
  ASSERT_GE(tooNew.size(), tail.size());
  EXPECT_EQ(tooNew.substr(tooNew.size() - tail.size()), tail);
  EXPECT_EQ(ListEntry(505, 130), "");

  // 129 entries, found by id and by the name "Err".
  RawFork fork = ReadRawFork(TestBinaryDir() + "/kestel.rsrc");
  ASSERT_EQ(fork.status, noErr);
  std::vector<uint8_t> list = fork.Data(FourCC("STR#"), 505);
  ASSERT_GE(list.size(), 2u);
  // A string list begins with its number of entries in 16 bits. This is what proves the count,
  // since reading entry 130 as "" could also mean an empty entry.
  EXPECT_EQ(ReadBE16(list.data()), 129);
  const uint8_t errName[] = {3, 'E', 'r', 'r'};
  EXPECT_NE(TbResourceGetNamed(FourCC("STR#"), errName), 0u);
}

TEST_F(ProgramResourcesTest, MiscEntriesAndErrorDialog) {
  struct Case {
    int entry;
    const char* text;
  };
  // The numbers here are list entries as they stand, counted from 1, with no status code to add
  // one to.
  const std::vector<Case> cases = {
      {9, "Save Kestel Document as:"}, {10, " SubSection"}, {24, "None"},
      {27, "Port:"},                   {30, " Copy "},      {31, "Sub "},
      {32, "Sect "},                   {53, " has bad track data (unknown event types) in it. Some data may be unrecoverable."},
      {72, "Out of memory"},           {74, "Fatal resource not found Error!"},
      {75, "Fatal out of memory Error!"}, {82, "Mix.AIF"}, {93, "Finishing\xE2\x80\xA6"},
      {97, "Presets"},                 {115, "R.caf"},
  };
  for (const Case& c : cases) EXPECT_EQ(ListEntry(129, int16_t(c.entry)), c.text) << c.entry;
  const uint8_t miscName[] = {4, 'M', 'i', 's', 'c'};
  EXPECT_NE(TbResourceGetNamed(FourCC("STR#"), miscName), 0u);

  // The Error dialog: OK 1, Cancel 2, the message in static item 3.
  RawFork fork = ReadRawFork(TestBinaryDir() + "/kestel.rsrc");
  std::vector<uint8_t> dialog = fork.Data(FourCC("KDLG"), 804);
  ASSERT_GT(dialog.size(), 12u);
  // The bounds take 8 bytes, then comes the title's length byte at offset 8 and the title itself.
  // A title of 5 letters would put the item count at 8 + 1 + 5 = 14. The size check above makes
  // sure that the length byte can be read.
  size_t at = 8 + 1 + dialog[8];  // bounds, title
  ASSERT_LE(at + 2, dialog.size());
  int count = ReadBE16(&dialog[at]);
  at += 2;
  std::vector<std::pair<int, int>> items;  // id, kind
  // An item has 14 fixed bytes and then a length byte at offset 14, so at least 15 bytes must be
  // left before it is read. A cut-off record ends the loop early instead of being read past its
  // end.
  for (int i = 0; i < count && at + 15 <= dialog.size(); ++i) {
    items.emplace_back(ReadBE16(&dialog[at]), dialog[at + 2]);
    // Steps over the fixed part, the length byte and the text, so an item labelled "OK" takes 14 +
    // 1 + 2 = 17 bytes.
    at += 14 + 1 + dialog[at + 14];
  }
  // Ending exactly at the last byte shows that the item count and the text lengths fit the record;
  // a wrong length would leave the walk short of the end or beyond it.
  EXPECT_EQ(at, dialog.size());
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items[0], std::make_pair(1, 1));  // button
  EXPECT_EQ(items[1], std::make_pair(2, 1));  // button
  EXPECT_EQ(items[2], std::make_pair(3, 2));  // static text
}

}  // namespace
