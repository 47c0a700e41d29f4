// Program-name files read for the Program Names dialog: the names block and
// the bank-select event list of the two forms, the "too old" rule, and
// damaged files, which hand out nothing and are named with their reason.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "core/standin_user_feedback.h"
#include "core/ui_hooks.h"
#include "docs/file_stream.h"
#include "docs/side_files.h"
#include "docs/track_record_swap.h"
#include "midi/files/program_name_import.h"
#include "model/track_event.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "tests/support/test_env.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The chooser hook is a plain function pointer, so the tests pass the path in, and the slot back
// out, through these globals. An empty path stands for a cancelled dialog.
std::string gChosenPath;
int16_t gChosenSlot = -1;
OSErr AnswerChooser(const OSType*, int16_t, FileReply* reply, int16_t slot) {
  gChosenSlot = slot;
  if (gChosenPath.empty()) return kErrUserCanceled;
  reply->good = 1;
  reply->spec = SpecOfPath(gChosenPath);
  return noErr;
}

// Puts a four-byte big-endian count before the contents, and the count leaves itself out: four
// bytes of names become 00 00 00 04 and then the names.
Bytes Block(const Bytes& contents) {
  Bytes b(4);
  WriteBE32(b.data(), uint32_t(contents.size()));
  b.insert(b.end(), contents.begin(), contents.end());
  return b;
}
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A bank-select list in memory order: two controllers and the end record.
Bytes BankSelectList() {
  Bytes list;
  for (uint8_t controller : {uint8_t(0), uint8_t(32)}) {
    ShortEvent e = {1, 0, 0xB0, controller, 5};
    const auto* p = reinterpret_cast<const uint8_t*>(&e);
    list.insert(list.end(), p, p + sizeof e);
  }
  list.resize(list.size() + kEventEndRecordSize, 0);
  return list;
}
// Takes the list by value, so the caller's copy stays in memory order and can serve as the
// expected result. The check is an EXPECT because an ASSERT cannot be used in a function that
// returns a value.
Bytes InFileOrder(Bytes list) {
  EXPECT_EQ(SwapEventList(list.data(), int32_t(list.size()), kToFile, 933), noErr);
  return list;
}

// A zero handle and an empty block both come back as empty bytes, so a test that must tell them
// apart has to look at the handle as well.
Bytes Contents(Handle h) {
  if (h == 0) return {};
  const auto* p = static_cast<const uint8_t*>(TbHandleDeref(h));
  return Bytes(p, p + TbHandleSize(h));
}

class ProgramNameImport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook is global to the program, so the old one is kept here and put back in TearDown;
    // otherwise later tests would get this chooser.
    folder_ = MakeTestFolder("names");
    saved_ = gUserInterface.ChooseFileToOpen;
    gUserInterface.ChooseFileToOpen = AnswerChooser;
    ClearKeptFeedback();
  }
  void TearDown() override { gUserInterface.ChooseFileToOpen = saved_; }
  std::string folder_;
  OSErr (*saved_)(const OSType*, int16_t, FileReply*, int16_t) = nullptr;
};

TEST_F(ProgramNameImport, BothFormsGiveTheirBlocksAndOldListsAreDropped) {
  const Bytes storedNames = {0x00, 0x02, 'a', 'b'};  // first word big-endian
  Bytes names = storedNames;
  // Only the leading word is swapped; the letters after it are single bytes and stay as stored.
  SwapField16(names.data(), 0);
  const Bytes list = BankSelectList();
  const Bytes fileList = InFileOrder(list);
  // The version is a big-endian word: 0x03A5 is 933, the same version InFileOrder passes to the
  // swap, and 0x02BC is 700.
  const Bytes v933 = {0x03, 0xA5};
  const Bytes v700 = {0x02, 0xBC};
  const Bytes badList = {0, 0, 0, 1, 0, 0x40, 0x7F, 0x7F, 0x7F, 0x7F};  // a SysEx record far past its block

  struct Case {
    const char* what;
    std::string file;
    Bytes bytes;
    // Expected status. A row with kErrRecordBadSize accepts any error, while the others must match
    // exactly.
    OSErr status;
    Bytes names;  // empty: no block
    Bytes events;
    bool reported;
  };
  // "Too old" is an error status that still hands out the names, whereas the damaged rows expect
  // no blocks at all. In the names count row, the count is 0x100, or 256, with only two bytes
  // behind it.
  const std::vector<Case> cases = {
      {"names only", "Synth.kpnm", Block(storedNames), noErr, names, {}, false},
      {"the first form with a list", "Synth.kpnm", Concat({Block(storedNames), Block(fileList)}), kMsgDocumentTooOld,
       names, {}, true},
      {"a versioned file with a list", "Synth.kpn2", Concat({v933, Block(storedNames), Block(fileList)}), noErr, names,
       list, false},
      {"a versioned file without a list", "Synth.kpn2", Concat({v933, Block(storedNames)}), noErr, names, {}, false},
      {"a list older than lists are read", "Synth.kpn2", Concat({v700, Block(storedNames), Block(fileList)}),
       kMsgDocumentTooOld, names, {}, true},
      {"a names count past the file", "Synth.kpnm", {0, 0, 1, 0, 0x00, 0x02}, kErrEndOfFile, {}, {}, true},
      {"a list count past the file", "Synth.kpn2", Concat({v933, Block(storedNames), {0, 0, 0, 9, 1}}), kErrEndOfFile,
       {}, {}, true},
      {"a damaged list", "Synth.kpn2", Concat({v933, Block(storedNames), Block(badList)}), kErrRecordBadSize, {}, {},
       true},
      {"no version word", "Synth.kpn2", {0x03}, kErrEndOfFile, {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reports are counted per row, so those of the row before must go first.
    ClearKeptFeedback();
    gChosenPath = folder_ + "/" + c.file;
    WriteFileBytes(gChosenPath, std::string(c.bytes.begin(), c.bytes.end()));
    Handle namesBlock = 0;
    Handle eventsBlock = 0;
    const OSErr status = ImportProgramNameFile(&namesBlock, &eventsBlock);
    if (c.status == kErrRecordBadSize) {
      EXPECT_NE(status, noErr);
    } else {
      EXPECT_EQ(status, c.status);
    }
    EXPECT_EQ(Contents(namesBlock), c.names);
    // Contents alone would let an empty block pass for no block, so the handle itself is checked
    // too.
    EXPECT_EQ(eventsBlock != 0, !c.events.empty());
    EXPECT_EQ(Contents(eventsBlock), c.events);
    EXPECT_EQ(LastKeptReport().count, c.reported ? 1u : 0u);
    // The scratch string starts with its length byte. It must hold the file name without folder or
    // extension, even when the import fails.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gPascalScratch + 1), gPascalScratch[0]), "Synth");
    EXPECT_EQ(gChosenSlot, kProgramNamesFolderSlot);
    EXPECT_EQ(gCurrentFile, kNoNativeFile);
    TbHandleDispose(namesBlock);
    TbHandleDispose(eventsBlock);
  }
}

TEST_F(ProgramNameImport, ACancelledChooserReadsAndShowsNothing) {
  gChosenPath.clear();
  // Starting from nonzero values shows that the import itself sets both handles to zero on a
  // cancel.
  Handle names = 1;
  Handle events = 1;
  EXPECT_EQ(ImportProgramNameFile(&names, &events), kErrUserCanceled);
  EXPECT_EQ(names, 0u);
  EXPECT_EQ(events, 0u);
  EXPECT_EQ(LastKeptReport().count, 0u);
}

}  // namespace
