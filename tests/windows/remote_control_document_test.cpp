// A song's remote-control list written and read back through the document
// writer and reader: the entries come back as they were, two saves are the
// same bytes, and a song without a list leaves none behind.
#include "midi/input/remote_control_entry.h"
#include "model/generators_hooks.h"
#include "tests/docs/document_test_song.h"
#include "windows/remote_control_matching.h"
#include "windows/remote_control_storage.h"

namespace {

class RemoteDocument : public DocumentSong {
 protected:
  void SetUp() override {
    DocumentSong::SetUp();
    saved_ = gGenerators;
    gGenerators.WriteDocumentRemoteList = WriteDocumentRemoteList;
    gGenerators.ReadDocumentRemoteList = ReadDocumentRemoteList;
    for (int32_t list = 0; list < kRemoteListCount; ++list) GetRemoteList(list).clear();
  }
  void TearDown() override {
    gGenerators = saved_;
    for (int32_t list = 0; list < kRemoteListCount; ++list) GetRemoteList(list).clear();
    DocumentSong::TearDown();
  }
  GeneratorHooks saved_ = {};
};

TEST_F(RemoteDocument, TheSongsListIsSavedAndReopenedTheSameBytes) {
  BuildSong();
  ASSERT_EQ(AddRemoteControlEntry(0xB3, 7, kRemoteAnyData, 54, 2 << kRemoteArgumentNumberShift, kRemoteListDocument),
            noErr);
  ASSERT_EQ(AddRemoteControlEntry(0x90, 36, kRemoteAnyData, 1, 0, kRemoteListDocument), noErr);
  uint8_t* second = gDocumentRemoteList.data() + kRemoteEntrySize;
  second[kRemoteConditionAt] = kRemoteConditionShift;
  SetRemoteField32(second, kRemoteOutHighAt, 99);
  const std::vector<uint8_t> entries = gDocumentRemoteList;
  const std::string folder = MakeTestFolder("remote_document");
  ASSERT_EQ(WriteTo(folder + "/first.bysq"), noErr);

  // Another song's list in between.
  gDocumentRemoteList.assign(kRemoteEntrySize, 0x11);
  ReadFrom(folder + "/first.bysq");
  EXPECT_TRUE(Messages().empty()) << Messages()[0];
  EXPECT_EQ(gDocumentRemoteList, entries);
  EXPECT_TRUE(gGlobalRemoteList.empty()) << "the program's list is not the song's";

  ASSERT_EQ(WriteTo(folder + "/second.bysq"), noErr);
  const std::vector<uint8_t> a = FileBytes(folder + "/first.bysq");
  const std::vector<uint8_t> b = FileBytes(folder + "/second.bysq");
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "first difference at byte " << i;

  // A song saved without a list opens without one.
  gDocumentRemoteList.clear();
  ASSERT_EQ(WriteTo(folder + "/none.bysq"), noErr);
  gDocumentRemoteList = entries;
  ReadFrom(folder + "/none.bysq");
  EXPECT_TRUE(Messages().empty()) << Messages()[0];
  EXPECT_TRUE(gDocumentRemoteList.empty());
}

}  // namespace
