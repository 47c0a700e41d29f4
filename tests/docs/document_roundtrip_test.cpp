// A song written, read back and written again: the song reads back the same
// (compared through a semantic dump) and the two files are byte-identical;
// the file's blocks match the committed list of blocks. With
// KESTEL_UPDATE_GOLDEN=1 the test rewrites that list and the fuzzing seed.
#include <cstddef>
#include <cstdlib>

#include "docs/document_read_bounds.h"
#include "docs/document_save_state.h"
#include "docs/header_swap.h"
#include "model/windows_hooks.h"
#include "tests/docs/document_test_song.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool UpdatingGolden() {
  const char* update = std::getenv("KESTEL_UPDATE_GOLDEN");
  return update != nullptr && update[0] == '1';
}

// tests/data/docs/... → the source tree's fuzz corpus folder.
std::string SeedPath() {
  std::string data = TestDataPath("docs");
  return data.substr(0, data.rfind("/tests/data/")) + "/fuzz/corpus/document_reader_fuzz/roundtrip.bysq";
}

class DocumentRoundTrip : public DocumentSong {};

TEST_F(DocumentRoundTrip, ReadsBackTheSameSongAndWritesTheSameBytes) {
  BuildSong();
  const std::string folder = MakeTestFolder("roundtrip");
  const std::string first = folder + "/first.bysq";
  const std::string second = folder + "/second.bysq";
  ASSERT_EQ(WriteTo(first), noErr);
  const std::string before = Dump();

  ReadFrom(first);
  EXPECT_TRUE(Messages().empty()) << Messages()[0];
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(gDocHeader.versionWord, gProgramVersionWord);
  EXPECT_EQ(gCurrentSectionIndex, 0);

  ASSERT_EQ(WriteTo(second), noErr);
  const std::vector<uint8_t> a = FileBytes(first);
  const std::vector<uint8_t> b = FileBytes(second);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "first difference at byte " << i;

  BlockWalker walker(a);
  const std::string blocks = walker.Walk();
  const std::string golden = TestDataPath("docs/roundtrip_blocks.txt");
  if (UpdatingGolden()) {
    std::ofstream(golden) << blocks;
    PutFile(SeedPath(), a);
  }
  EXPECT_EQ(blocks, ReadText(golden));
}

// A read names the document after its file and shows the name in the
// sections window; stationery reads untitled, under the default name.
TEST_F(DocumentRoundTrip, ReadingNamesTheDocumentAfterItsFile) {
  static std::string shown;
  const WindowsHooks saved = gWindows;
  gWindows.SetSectionsWindowTitle = [](ConstStringPtr title) {
    shown.assign(reinterpret_cast<const char*>(title + 1), title[0]);
  };
  BuildSong();
  const std::string folder = MakeTestFolder("named");
  struct Case {
    const char* file;
    const char* name;
  };
  for (const Case c : {Case{"Tune.bysq", "Tune.bysq"}, Case{"Pattern.ksd", "KestelDemoDoc.bysq"}}) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(WriteTo(folder + "/" + c.file), noErr);
    shown.clear();
    ReadFrom(folder + "/" + c.file);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gDocumentName + 1), gDocumentName[0]), c.name);
    EXPECT_EQ(shown, c.name);
  }
  gWindows = saved;
}

// Locking the song for writing marks the outputs of audible tracks and the
// tracks' loop state; none of that may reach the file.
TEST_F(DocumentRoundTrip, TwoWritesInARowGiveTheSameBytes) {
  BuildSong();
  Track* t = TrackAt(0);
  t->playFlags |= kTrackMultiOutput | kTrackAudible;
  t->outputCount = 1;
  t->outputs[0] = 1 << 8;
  // The output shows the program it starts with, as assigning outputs
  // makes it do.
  GetOutputRecord(1)->shownProgram = GetOutputRecord(1)->startProgram;
  t->program = GetOutputRecord(1)->startProgram;
  const std::string folder = MakeTestFolder("twice");
  ASSERT_EQ(WriteTo(folder + "/a.bysq"), noErr);
  ASSERT_EQ(WriteTo(folder + "/b.bysq"), noErr);
  const std::vector<uint8_t> a = FileBytes(folder + "/a.bysq");
  const std::vector<uint8_t> b = FileBytes(folder + "/b.bysq");
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "first difference at byte " << i;
}

// The mixer's View list hides strips for the song: a hidden main output
// reads back hidden, and the columns are numbered again from the flags
// (a column the file holds is not trusted).
TEST_F(DocumentRoundTrip, HiddenMixerStripsReadBackHiddenWithTheirColumnsNumberedAgain) {
  BuildSong();
  ASSERT_EQ(gMainOutputCount, 2);
  GetOutputRecord(0)->hidden = 1;
  GetOutputRecord(1)->displayColumn = 7;
  const std::string path = MakeTestFolder("hidden") + "/song.bysq";
  ASSERT_EQ(WriteTo(path), noErr);
  GetOutputRecord(0)->hidden = 0;
  ReadFrom(path);
  EXPECT_TRUE(Messages().empty()) << Messages()[0];
  ASSERT_EQ(gMainOutputCount, 2);
  EXPECT_NE(GetOutputRecord(0)->hidden, 0);
  EXPECT_EQ(GetOutputRecord(0)->displayColumn, kNoMixerColumn);
  EXPECT_EQ(GetOutputRecord(1)->hidden, 0);
  EXPECT_EQ(GetOutputRecord(1)->displayColumn, 0);
}

TEST_F(DocumentRoundTrip, FileHoldsNoHandleOrAddress) {
  BuildSong();
  const std::string path = MakeTestFolder("presence") + "/song.bysq";
  ASSERT_EQ(WriteTo(path), noErr);
  const std::vector<uint8_t> file = FileBytes(path);
  // Every header slot word is 0 or 1, and the second word of each is 0.
  for (int32_t offset = 248; offset < 352; offset += 8) {
    EXPECT_LE(LoadField<uint32_t>(file.data(), size_t(offset)), 1u) << offset;
    EXPECT_EQ(LoadField<uint32_t>(file.data(), size_t(offset + 4)), 0u) << offset;
  }
  EXPECT_EQ(ReadBE16(file.data() + 2), kDocumentWrittenVersion);
  EXPECT_EQ(file[128] & kDocFlagSectionsRead, 0);
}

TEST_F(DocumentRoundTrip, NoteValueKeepsItsWholePart) {
  BuildSong();
  gDocHeader.editorNoteValue = 96.75f;
  const std::string path = MakeTestFolder("note") + "/song.bysq";
  ASSERT_EQ(WriteTo(path), noErr);
  const std::vector<uint8_t> file = FileBytes(path);
  ReadFrom(path);
  EXPECT_EQ(gDocHeader.editorNoteValue, 96.0f);

  gDocHeader.editorNoteValue = 384.0f;
  ASSERT_EQ(WriteTo(path), noErr);
  const std::vector<uint8_t> again = FileBytes(path);
  const uint8_t stored[] = {0x00, 0x01, 0x00, 0x4F};
  EXPECT_EQ(std::memcmp(again.data() + 144, stored, 4), 0);
  ReadFrom(path);
  EXPECT_EQ(gDocHeader.editorNoteValue, 384.0f);
}

TEST_F(DocumentRoundTrip, WritingLeavesTheCurrentSectionAlone) {
  BuildSong();
  SelectSectionByIndex(1);
  RelockCurrentSection();
  SetCurrentTrackIndex(1);
  const Section* current = gCurrentSection;
  ASSERT_EQ(WriteTo(MakeTestFolder("current") + "/song.bysq"), noErr);
  EXPECT_EQ(gCurrentSectionIndex, 1);
  EXPECT_EQ(gCurrentSection, current);
  EXPECT_EQ(GetCurrentTrackIndex(), 1);
}

TEST_F(DocumentRoundTrip, AudioDataOfRateZeroReadsBackAt44100) {
  BuildSong();
  // A region (a gap: the song has no audio files) and an automation list
  // travel with the data.
  AudioRegion gap = MonoGap(0x12345678);
  GiveMonoRegion(0.0f, gap);
  uint8_t automation[32] = {};
  StoreField<uint32_t>(automation, 0, 100);
  automation[12] = 1;
  StoreField<uint32_t>(automation, 16, 0xFFFFFFFF);
  StoreField<Handle>(TbHandleDeref(TrackAt(3)->audioData), kAudioDataAutomation,
                     HandleOf({automation, automation + 32}));
  const std::string path = MakeTestFolder("audio") + "/song.bysq";
  ASSERT_EQ(WriteTo(path), noErr);
  ReadFrom(path);
  ASSERT_TRUE(Messages().empty()) << Messages()[0];
  SelectSectionByIndex(0);
  RelockCurrentSection();
  const Handle data = TrackAt(3)->audioData;
  ASSERT_NE(data, 0u);
  EXPECT_EQ(GetAudioDataSampleRate(data), 44100.0f);
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(data));
  const Handle readRegions = LoadField<Handle>(bytes, kAudioDataRegions);
  ASSERT_NE(readRegions, 0u);
  EXPECT_EQ(LoadField<uint64_t>(TbHandleDeref(readRegions), kRegionLength), 0x12345678ull);
  EXPECT_EQ(TbHandleSize(LoadField<Handle>(bytes, kAudioDataAutomation)), 32);
}

// A region saved while its samples were preloaded for playback, or while
// it played silent for a run because its file was offline: the memory
// block and both flags are the run's, never the document's.
TEST_F(DocumentRoundTrip, PreloadedRegionSamplesAreNotStored) {
  BuildSong();
  AudioRegion slice = MonoGap(100);
  slice.flags |= kRegionInMemory | kRegionOfflineForRun;
  slice.memoryBlock = 0x1234;
  GiveMonoRegion(44100.0f, slice);
  const std::string path = MakeTestFolder("preloaded") + "/song.bysq";
  ASSERT_EQ(WriteTo(path), noErr);
  ReadFrom(path);
  ASSERT_TRUE(Messages().empty()) << Messages()[0];
  SelectSectionByIndex(0);
  RelockCurrentSection();
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(TrackAt(3)->audioData));
  const auto* region = static_cast<const AudioRegion*>(TbHandleDeref(LoadField<Handle>(bytes, kAudioDataRegions)));
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->flags, kRegionGap | kRegionLast);
  EXPECT_EQ(region->memoryBlock, 0u);
  EXPECT_EQ(region->length, 100u);
}

TEST_F(DocumentRoundTrip, SectionTooLargeForItsSizeFieldIsRefused) {
  BuildSong();
  SelectSectionByIndex(1);
  RelockCurrentSection();
  gWalkAbort = 0;
  ForEachTrack(ClearTrackContents, nullptr);
  // 404 + 28 x (384 + 255 x 8) bytes: more than 65535 within 32 tracks.
  ResetSectionTracks(28);
  for (int32_t i = 0; i < 28; ++i) {
    SetCurrentTrackIndex(i);
    ResizeSubsectionRefs(255);
  }
  SelectSectionByIndex(0);
  RelockCurrentSection();
  EXPECT_EQ(WriteTo(MakeTestFolder("large") + "/song.bysq"), kErrRecordBadSize);
}

// The file's resolution is the one the written ticks are counted in: a
// header that never took one (0) still writes a document that reads back;
// without a working resolution nothing is written and the old file stays.
TEST_F(DocumentRoundTrip, TheFileTakesTheWorkingResolution) {
  BuildSong();
  const std::string path = MakeTestFolder("resolution") + "/song.bysq";
  gDocHeader.clocksPerQuarter = 0;
  ASSERT_EQ(WriteTo(path), noErr);
  const std::vector<uint8_t> written = FileBytes(path);
  ASSERT_GE(written.size(), size_t(12));
  EXPECT_EQ(ReadBE32(written.data() + offsetof(DocumentHeader, clocksPerQuarter)), uint32_t(gDocClocksPerQuarter));
  // Read back, the song is as it was with its header holding the resolution.
  gDocHeader.clocksPerQuarter = uint32_t(gDocClocksPerQuarter);
  const std::string before = Dump();
  ReadFrom(path);
  EXPECT_TRUE(Messages().empty()) << Messages()[0];
  EXPECT_EQ(Dump(), before);

  const int32_t working = gDocClocksPerQuarter;
  gDocClocksPerQuarter = 0;
  const FileSpec spec = SpecOf(path);
  ASSERT_EQ(OpenSpecAsCurrentFile(&spec), noErr);
  EXPECT_EQ(WriteDocument(), kErrParam);
  CloseFile(gCurrentFile);
  gCurrentFile = kNoNativeFile;
  gDocClocksPerQuarter = working;
  EXPECT_EQ(FileBytes(path), written);
}

TEST_F(DocumentRoundTrip, TenSectionsAllLoad) {
  BuildSong();
  for (int32_t slot = 2; slot < 10; ++slot) {
    gCurrentSectionIndex = slot;
    ASSERT_EQ(CreateSection(kSectionHeaderSize), noErr);
    ResetSectionTracks(1);
    SetCurrentTrackIndex(0);
    AttachList({Note(1, uint8_t(40 + slot), 24)});
  }
  SelectSectionByIndex(0);
  RelockCurrentSection();
  const std::string path = MakeTestFolder("ten") + "/song.bysq";
  ASSERT_EQ(WriteTo(path), noErr);
  ReadFrom(path);
  for (int32_t slot = 0; slot < 10; ++slot) EXPECT_NE(gSectionHandles[slot], 0u) << slot;
  EXPECT_EQ(SectionSlotCount(), 32);
}

// A song's outputs remember the id of the MIDI port each slot points at;
// once read, the ids are those of the ports the slots' indexes name in the
// song's table, whatever the file held, and a slot of another kind keeps
// its word.
TEST_F(DocumentRoundTrip, ReadingGivesTheOutputsMidiSlotsTheIdsOfTheirPorts) {
  BuildSong();
  ASSERT_EQ(gMainOutputCount, 2);
  MidiPort* second = PortTableEntry(1);
  ASSERT_NE(second, nullptr);
  *second = *PortTableEntry(0);
  second->id = 0x2468;
  second->hash = 0xABCD2468;
  std::memcpy(second->name, PStringLiteral("[Old Synth B]"), 14);
  OutputChannel* first = GetOutputRecord(0);
  first->slotType[0] = kDeviceTypeMidiPort;
  first->slotPort[0] = 1;
  first->slotPortId[0] = 0x0777;
  first->slotType[1] = kDeviceTypeSoftSynth;
  first->slotPort[1] = 3;
  first->slotPortId[1] = 0x0999;
  first->slotType[2] = kDeviceTypeMidiPort;
  first->slotPort[2] = 0;
  first->slotPortId[2] = 0;
  first->slotMask = 0x07;
  OutputChannel* other = GetOutputRecord(1);
  other->slotType[0] = kDeviceTypeMidiPort;
  other->slotPort[0] = 0;
  other->slotPortId[0] = 0x2468;
  const std::string path = MakeTestFolder("port_ids") + "/song.bysq";
  ASSERT_EQ(WriteTo(path), noErr);

  ReadFrom(path);
  EXPECT_TRUE(Messages().empty()) << Messages()[0];
  ASSERT_EQ(gMainOutputCount, 2);
  first = GetOutputRecord(0);
  other = GetOutputRecord(1);
  ASSERT_EQ(first->slotPort[0], 1);
  ASSERT_EQ(first->slotPort[2], 0);
  ASSERT_EQ(other->slotPort[0], 0);
  EXPECT_EQ(first->slotPortId[0], 0x2468);
  EXPECT_EQ(first->slotPortId[1], 0x0999);
  EXPECT_EQ(first->slotPortId[2], 0x1234);
  EXPECT_EQ(other->slotPortId[0], 0x1234);
}

}  // namespace
