// The undo store: a script of edits through the undo wrappers with a hash
// of the whole song after every step, undone and redone against those
// hashes; the ring's arithmetic; refusals for lack of memory; the Edit menu
// texts; and the record kinds the store treats apart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/memory_helpers.h"
#include "core/message_journal.h"
#include "core/standin_ui.h"
#include "tests/support/dialog_answers.h"
#include "midi/wiring.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/iterators.h"
#include "model/markers_list.h"
#include "model/midi_hooks.h"
#include "model/program_name_lists.h"
#include "model/section.h"
#include "model/section_lifecycle.h"
#include "model/selection.h"
#include "model/track_end.h"
#include "model/track_names.h"
#include "model/track_numbers.h"
#include "model/track_records.h"
#include "model/undo_exchange.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/feedback_answers.h"
#include "tests/support/test_env.h"

namespace {

// ---------------------------------------------------------------------------
// A content hash of the whole song. Handles are hashed by what their blocks
// hold, never by their ids (a restored song holds copies). Left out are the
// bytes that are views or run-time state rather than song data: the
// snapshot position word, the current track index, the stored selection
// and range (the wrappers store the command's selection there), the
// run-time pointers and play state bits, the tracks window's cache byte,
// and the event summary and generator state handles.

struct Hasher {
  // The running hash. Each call folds its bytes into this value, so the order of the calls counts
  // as much as their data.
  uint64_t value = 1469598103934665603ull;
  void Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
      value ^= p[i];
      value *= 1099511628211ull;
    }
  }
  // Hashes the word as it lies in memory. The hashes are only compared within one run, so byte
  // order does not matter.
  void Word(uint64_t w) { Bytes(&w, sizeof w); }
  void Block(Handle h) {
    if (h == 0) return Word(0);
    // The size plus one keeps an empty block apart from a missing one: a block of 0 bytes hashes
    // the word 1, a null handle the word 0.
    Word(uint64_t(TbHandleSize(h)) + 1);
    Bytes(TbHandleDeref(h), size_t(TbHandleSize(h)));
  }
};

// Declared ahead because tracks and sections hash each other: a section hashes its tracks, and a
// track the subsections it refers to.
void HashSection(Hasher* hash, Handle section, int depth);

// Works on a copy of the fixed part of the record, so that run-time fields can be blanked without
// touching the live track. The references behind the fixed part are read from the record itself.
void HashTrack(Hasher* hash, const uint8_t* record, int depth) {
  Track t;
  std::memcpy(&t, record, kTrackRecordSize);
  const Handle owned[] = {t.eventList, t.loopRecord, t.audioData, t.drumSet, t.audioData2, t.generatorSettings};
  // Clears the span from playPointer up to, but not including, reserved276. The span rests on the
  // order of the fields in Track: a field added between the two would silently drop out of the
  // hash.
  std::memset(reinterpret_cast<uint8_t*>(&t) + offsetof(Track, playPointer), 0,
              offsetof(Track, reserved276) - offsetof(Track, playPointer));
  // Reached by byte offset, not by field name, so a change to the layout of Track before this byte
  // must be followed here.
  reinterpret_cast<uint8_t*>(&t)[107] = 0;
  // Only this bit is masked out; a change in another state flag still shows in the hash.
  t.stateFlags &= uint8_t(~kTrackStateLoopPlays);
  hash->Bytes(&t, sizeof t);
  for (Handle h : owned) hash->Block(h);
  // The references follow the fixed record directly, entry i at kTrackRecordSize + i *
  // kSubsectionRefSize. Of each entry only the section it points to is hashed, by content.
  for (int32_t i = 0; i < t.subsectionRefCount; ++i) {
    SubsectionRefEntry entry;
    std::memcpy(&entry, record + kTrackRecordSize + i * kSubsectionRefSize, sizeof entry);
    HashSection(hash, entry.section, depth + 1);
  }
}

// Hashes the header with its view fields blanked, then the blocks of its lists, then the track
// records in their order, so the same tracks in another order give another hash.
void HashSection(Hasher* hash, Handle section, int depth) {
  // A null section and one nested too deep both count as a single zero word. Slots start at depth
  // 0, so four levels of subsections below a slot are followed, and a reference that leads back to
  // its own section cannot recurse without end.
  if (section == 0 || depth > 4) return hash->Word(0);
  const auto* s = static_cast<const Section*>(TbHandleDeref(section));
  Section header;
  std::memcpy(&header, s, kSectionHeaderSize);
  // The handles are taken here because the copy's fields are zeroed below, before the header is
  // hashed; the blocks are hashed afterwards through this array.
  const Handle lists[] = {header.conductorList, header.markerList, header.editorTrackRows, header.secondEditorBlock};
  header.undoPosition = 0;
  header.currentTrackIndex = 0;
  std::memset(header.trackSelection, 0, sizeof header.trackSelection);
  header.selectionStart = header.selectionEnd = 0;
  header.selectionSampleRate = 0;
  header.playFlags &= uint8_t(~kSectionLocatorMode);
  std::memset(header.playChainNext, 0, sizeof header.playChainNext);
  std::memset(header.conductorPosition, 0, sizeof header.conductorPosition);
  std::memset(header.subsectionPlayNext, 0, sizeof header.subsectionPlayNext);
  header.conductorList = header.markerList = header.editorTrackRows = header.secondEditorBlock = 0;
  hash->Bytes(&header, sizeof header);
  for (Handle h : lists) hash->Block(h);
  // Track records vary in length with their subsection references, so the walk advances by each
  // record's own recordSize. A wrong recordSize would misplace the tracks after it.
  int32_t offset = kSectionHeaderSize;
  for (int32_t i = 0; i < header.trackCount; ++i) {
    const auto* record = reinterpret_cast<const uint8_t*>(TbHandleDeref(section)) + offset;
    HashTrack(hash, record, depth);
    offset += reinterpret_cast<const Track*>(record)->recordSize;
  }
  // Hashes the bytes left over behind the last track. The word is 0 when the block ends exactly
  // with its tracks, so a restored block of another size shows even if the tracks agree.
  hash->Word(uint64_t(TbHandleSize(section)) - uint64_t(offset));
}

// Hashes the section slots and then the output channels. Both counts go in first, so a slot or
// channel added or lost changes the result even when it holds nothing.
uint64_t HashSong() {
  Hasher hash;
  hash.Word(uint64_t(SectionSlotCount()));
  for (int32_t i = 0; i < SectionSlotCount(); ++i) HashSection(&hash, gSectionHandles[i], 0);
  // Without an outputs block the count is 0 and the loop below does not run; otherwise the block's
  // size gives the count.
  const int32_t outputs = gOutputsHandle ? TbHandleSize(gOutputsHandle) / kOutputChannelSize : 0;
  hash.Word(uint64_t(outputs));
  for (int32_t i = 0; i < outputs; ++i) {
    // Taken by value, so that zeroing the handles below leaves the live channel alone.
    OutputChannel channel = static_cast<const OutputChannel*>(TbHandleDeref(gOutputsHandle))[i];
    const Handle owned[] = {channel.storedSysex, channel.storedSysex2, channel.audioData};
    channel.storedSysex = channel.storedSysex2 = channel.audioData = 0;
    hash.Bytes(&channel, sizeof channel);
    for (Handle h : owned) hash.Block(h);
  }
  return hash.value;
}

// Turns a length-prefixed string into a std::string: byte 0 is the length, the characters start at
// byte 1.
std::string Text(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

std::string MenuText(int16_t item) {
  Str255 text;
  GetStandInMenuItemPString(uint32_t(kEditMenu), item, text);
  return Text(text);
}

// Keeps the texts of message entries only; other kinds of journal entry are skipped, so an empty
// result means that no message was logged, not that the journal is empty.
std::vector<std::string> JournalTexts() {
  std::vector<std::string> texts;
  for (const JournalEntry& e : MessageJournalEntries()) {
    if (e.kind == JournalEntryKind::kMessage) texts.push_back(e.text);
  }
  return texts;
}

// ---------------------------------------------------------------------------
// The edits of the script. Operations take no arguments: they read these.

int32_t gEditTick = 1;
// Counts the runs of the edits themselves. Tests compare it to show that Undo and Redo exchange
// stored data without running the edit again, and that a refused step did not run its edit.
int32_t gOperationCalls = 0;

// What the program does after every applied exchange, done by the edits
// too, so that the states compared are the settled ones.
void SettleSection() {
  gPlayEngine.ActivateCurrentSection(false);
  CountRecordArmedTracks();
}

// Puts three control changes 96 ticks apart. With gEditTick at 201 they fall on 201, 297 and 393,
// with first data bytes 7, 8 and 9.
void InsertOnCurrentTrack() {
  ++gOperationCalls;
  // The kind is set from inside the operation, when the wrapper has already begun the step. It
  // decides the name shown in the Edit menu.
  SetUndoKindInsert();
  for (int32_t i = 0; i < 3; ++i) InsertShortEvent(gEditTick + i * 96, 0xB0, 0, uint8_t(7 + i), 100);
  RecalcTrackEnd(true);
  SettleSection();
}

// The callback for ForEachTrack. The tick is shifted by the track's number, so the tracks receive
// different edits and a mix-up between them on restoring shows in the hash.
void InsertOnThisTrack(void*) {
  InsertShortEvent(gEditTick + gCurrentTrack->number, 0xB0, 0, 60, 90);
  // The literal is split because E and d are hex digits: written in one piece, the escape would
  // run on into the name and spoil the length byte.
  SetCurrentTrackName(reinterpret_cast<const uint8_t*>("\x06" "Edited"));
  RecalcTrackEnd(true);
}

void InsertOnEveryTrack() {
  ++gOperationCalls;
  SetUndoKindTranspose();
  // Cleared before the walk, so that an abort left over from an earlier walk does not carry into
  // this one.
  gWalkAbort = 0;
  ForEachTrack(InsertOnThisTrack, nullptr);
  SettleSection();
}

void AddTrackWithEvents() {
  ++gOperationCalls;
  SetCurrentUndoKind(kUndoKindInsert);
  FindFreeTrackNumber();
  AppendEmptyTrack();
  InsertShortEvent(gEditTick, 0xC0, 0, 5, 0);
  RecalcTrackEnd(true);
  RebuildTrackNumberMap();
  SettleSection();
}

// Empties the track before removing its record, then rebuilds the number map before a track is
// selected by number again, since the removal shifts the records behind it.
void DeleteTrackOne() {
  ++gOperationCalls;
  SetUndoKindDelete();
  SelectTrackNumber(1);
  ClearTrackContents(nullptr);
  DeleteCurrentTrack();
  RebuildTrackNumberMap();
  SelectTrackNumber(0);
  SettleSection();
}

// The script runs this under the one-track wrapper although the marker goes into a list of the
// section. The step thus shows that such a snapshot reaches beyond the track's own events.
void TempoAndMarker() {
  ++gOperationCalls;
  SetUndoKindTempo();
  SetTempoAt(gEditTick, 900);
  Marker marker{};
  marker.time = gEditTick;
  marker.kind = kMarkerKindMarker;
  marker.name[0] = 1;
  marker.name[1] = 'M';
  InsertMarkerInList(gCurrentSection->markerList, &marker, -1, -1);
  SettleSection();
}

// Makes slot 1 a section of two tracks with events, and edits slot 0.
void NewSectionAndEdit() {
  ++gOperationCalls;
  SetCurrentUndoKind(kUndoKindGrow);
  const int32_t saved = gCurrentSectionIndex;
  // The index is moved to slot 1 before CreateSection, which takes no slot argument. The old index
  // is kept in saved for the way back.
  gCurrentSectionIndex = 1;
  CreateSection(kSectionHeaderSize);
  ResetSectionTracks(2);
  RebuildTrackNumberMap();
  // Index 1 is the second of the new section's two tracks; the event below goes there.
  SetCurrentTrackIndex(1);
  InsertShortEvent(50, 0xB0, 1, 10, 64);
  // Back to the first section: it is selected and relocked, and the number map, which was built
  // for the new section, is rebuilt before a track is selected by number.
  SelectSectionByIndex(saved);
  RelockCurrentSection();
  RebuildTrackNumberMap();
  SelectTrackNumber(0);
  InsertShortEvent(gEditTick, 0xE0, 0, 0, 64);
  RecalcTrackEnd(true);
  SettleSection();
}

// Changes a volume, a name and a stored block in three different channels, so it needs at least
// three output records. It touches no section, and so does not settle one.
void EditOutputs() {
  ++gOperationCalls;
  SetCurrentUndoKind(kUndoKindChangePorts);
  gOutputs[0].volume = 64;
  gOutputs[1].name[0] = 3;
  std::memcpy(gOutputs[1].name + 1, "Pad", 3);
  const uint8_t sysex[] = {0xF0, 0x41, 0x10, 0xF7};
  Handle stored = 0;
  TbHandleFromBytes(sysex, &stored, sizeof sysex);
  // The channel record now holds the block; TearDown releases what the live channels still hold.
  gOutputs[2].storedSysex = stored;
}

// Drops section 1 and turns the master's volume down.
void DropSectionOneAndOutputs() {
  ++gOperationCalls;
  SetUndoKindClear();
  // Section 1 must be current to be disposed of, so the current section is pushed here and popped
  // and relocked after the disposal.
  PushCurrentSection();
  SelectSectionByIndex(1);
  RelockCurrentSection();
  const DisposeSectionContext force = {1};
  DisposeCurrentSection(&force);
  PopCurrentSection();
  RelockCurrentSection();
  // The number of records comes from the size of the block; the last one is at records - 1.
  const int32_t records = TbHandleSize(gOutputsHandle) / kOutputChannelSize;
  gOutputs[records - 1].volume = 20;
  SettleSection();
}

// One event per call, its value taken from the tick and masked to the 7 bits of a MIDI data byte.
// Ticks 10 and 20 give the values 10 and 20, so successive steps give songs that differ.
void CountCall() {
  ++gOperationCalls;
  SetUndoKindDrag();
  InsertShortEvent(gEditTick, 0xB0, 0, 1, uint8_t(gEditTick & 0x7F));
  RecalcTrackEnd(true);
  SettleSection();
}

// This does change the song. That makes the check on the kind meaningful: if Undo leaves the hash
// as it was, nothing was exchanged.
void PassedOverKind() {
  ++gOperationCalls;
  SetCurrentUndoKind(kUndoKindPassedOver);
  InsertShortEvent(gEditTick, 0xB0, 0, 2, 2);
  SettleSection();
}

// ---------------------------------------------------------------------------

class UndoStoreTest : public TrackSong {
 protected:
  static void TearDownTestSuite() { CloseProgramResources(&file_); }

  // Each applied exchange is settled by making the section current again,
  // which the engine does.
  void SetUp() override {
    WireMidi();
    ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&file_, "undo_resources"));
    MessageJournalClear();
    RecordReports();
    gModalActive = 0;
    AnswerDialogsWith(kItemOk);
    ASSERT_NO_FATAL_FAILURE(MakeSong(3));
    ASSERT_NO_FATAL_FAILURE(MakeOutputs(3, 1));
    // Each track gets its own tick and data byte, 10 and 60 on the first up to 12 and 62 on the
    // third, so tracks restored in the wrong order do not hash alike.
    for (int32_t i = 0; i < 3; ++i) {
      SetCurrentTrackIndex(i);
      InsertShortEvent(10 + i, 0xB0, 0, uint8_t(60 + i), 100);
      RecalcTrackEnd(true);
    }
    SetCurrentTrackIndex(0);
    gCurrentTrackNumber = 0;
    SettleSection();
    StoreSelectionInSection();
    ASSERT_EQ(AllocUndoStore(10), noErr);
    // Length-prefixed texts: 7 is the tab plus the six characters of Ctrl+Z, 13 the tab plus the
    // twelve of Ctrl+Shift+Z. The length must be changed together with the text.
    static const uint8_t kUndoKey[] = "\x07\tCtrl+Z";
    static const uint8_t kRedoKey[] = "\x0D\tCtrl+Shift+Z";
    std::memcpy(gUndoShortcutText, kUndoKey, sizeof kUndoKey);
    std::memcpy(gRedoShortcutText, kRedoKey, sizeof kRedoKey);
    // Reset last, so that each test counts from zero and starts at tick 1 whatever the test before
    // it left.
    gOperationCalls = 0;
    gEditTick = 1;
  }

  void TearDown() override {
    StopAnsweringDialogs();
    // Lifted before anything else is done: a failed assertion can leave a test while its memory
    // limit is still set.
    TbMemorySetLimit(kNoMemoryLimit);
    DropUndoRecords(1, false);
    // The store has one slot more than it has levels, hence the <=. With 10 levels, slots 0 to 10
    // are freed.
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    if (gProgramNameList != 0) FreeProgramNameList(&gProgramNameList, true);
    if (gOutputsHandle != 0) {
      for (int32_t i = 0; i < TbHandleSize(gOutputsHandle) / kOutputChannelSize; ++i) {
        Handle h = gOutputs[i].storedSysex;
        DisposeHandleAndClear(&h);
        gOutputs[i].storedSysex = 0;
      }
    }
    // A test that stopped midway may have left another section current; slot 0 is selected again
    // before the base class cleans up.
    SelectSectionByIndex(0);
    RelockCurrentSection();
    TrackSong::TearDown();
  }

  // Counts by undoing, so it changes the song: afterwards it stands at the oldest state the
  // history can reach.
  int32_t UndoCount() {
    int32_t n = 0;
    while (CanUndo()) {
      UndoLastStep();
      ++n;
    }
    return n;
  }

  // Static because TearDownTestSuite closes it after the last test, when there is no fixture
  // object.
  static ResFileRef file_;
};
ResFileRef UndoStoreTest::file_ = -1;

// Every kind of wrapper, one after another; Undo walks the hashes back to
// the first, Redo forward to the last, and the tracks come back in order.
TEST_F(UndoStoreTest, ScriptOfEditsUndoesAndRedoesToTheSameSongs) {
  struct Step {
    const char* name;
    bool (*run)();
  };
  // The wrappers report success differently: RunUndoableAllTracks returns noErr, the others used
  // here return 1. Each lambda turns its result into a bool, and none captures, so they convert to
  // plain function pointers.
  const Step steps[] = {
      {"one track", [] { return RunUndoableCurrentTrack(InsertOnCurrentTrack) == 1; }},
      {"all tracks", [] { return RunUndoableAllTracks(InsertOnEveryTrack) == noErr; }},
      {"add a track", [] { return RunUndoableAllTracks(AddTrackWithEvents) == noErr; }},
      {"delete a middle track", [] { return RunUndoableAllTracks(DeleteTrackOne) == noErr; }},
      {"tempo and marker", [] { return RunUndoableCurrentTrack(TempoAndMarker) == 1; }},
      {"all sections", [] { return RunUndoableOnAllSections(NewSectionAndEdit, false) == 1; }},
      {"outputs", [] { return RunUndoableKeepLocators(EditOutputs) == 1; }},
      {"all sections and outputs", [] { return RunUndoableOnAllSections(DropSectionOneAndOutputs, true) == 1; }},
      {"one track again", [] { return RunUndoableCurrentTrack(InsertOnCurrentTrack) == 1; }},
  };
  // hashes[k] is the song after k steps, with hashes[0] the untouched song, so there is one hash
  // more than there are steps.
  std::vector<uint64_t> hashes = {HashSong()};
  for (const Step& step : steps) {
    // The advance of 200 exceeds the 192 ticks that InsertOnCurrentTrack covers, so the inserts of
    // one step end before the next step's tick.
    gEditTick += 200;
    ASSERT_TRUE(step.run()) << step.name;
    hashes.push_back(HashSong());
    // An edit without effect would let the comparisons below pass without proving anything.
    EXPECT_NE(hashes.back(), hashes[hashes.size() - 2]) << step.name << " changed nothing";
  }
  EXPECT_EQ(gOperationCalls, int32_t(std::size(steps)));
  EXPECT_EQ(MenuText(kEditUndoItem), "Undo Insert\tCtrl+Z");

  // Undoing step k - 1 must give the song as it was before that step, which is hashes[k - 1].
  for (size_t k = std::size(steps); k > 0; --k) {
    ASSERT_TRUE(CanUndo()) << steps[k - 1].name;
    UndoLastStep();
    EXPECT_EQ(HashSong(), hashes[k - 1]) << "undo of " << steps[k - 1].name;
  }
  EXPECT_FALSE(CanUndo());
  EXPECT_EQ(MenuText(kEditRedoItem), "Redo Insert\tCtrl+Shift+Z");

  // Redoing step k - 1 leads to the song after it, hashes[k], the mirror of the loop above.
  for (size_t k = 1; k <= std::size(steps); ++k) {
    ASSERT_TRUE(CanRedo()) << steps[k - 1].name;
    RedoNextStep();
    EXPECT_EQ(HashSong(), hashes[k]) << "redo of " << steps[k - 1].name;
  }
  EXPECT_FALSE(CanRedo());
  // The count has not moved since the edits first ran: neither Undo nor Redo called them again.
  EXPECT_EQ(gOperationCalls, int32_t(std::size(steps)));
  EXPECT_TRUE(JournalTexts().empty());
}

// Undo brings back the window frame that was set when the step was recorded, not the one in force
// just before the Undo. The song is compared by hash.
TEST_F(UndoStoreTest, RedoRightAfterUndoRestoresTheStateBeforeTheUndo) {
  const int16_t frame[4] = {10, 20, 300, 400};
  gWindows.SetEffectsWindowFrame(frame);
  ASSERT_TRUE(RunUndoableCurrentTrack(InsertOnCurrentTrack));
  const uint64_t after = HashSong();
  const int16_t resized[4] = {10, 20, 500, 400};  // the window was resized after the step
  gWindows.SetEffectsWindowFrame(resized);
  UndoLastStep();
  int16_t shown[4];
  gWindows.GetEffectsWindowFrame(shown);
  EXPECT_EQ(std::memcmp(shown, frame, sizeof frame), 0);
  EXPECT_EQ(MenuText(kEditRedoItem), "Redo Insert\tCtrl+Shift+Z");
  RedoNextStep();
  EXPECT_EQ(HashSong(), after);
  EXPECT_EQ(MenuText(kEditUndoItem), "Undo Insert\tCtrl+Z");
  // A second round trip shows that an exchange leaves the record fit to be exchanged again.
  UndoLastStep();
  RedoNextStep();
  EXPECT_EQ(HashSong(), after);
}

TEST_F(UndoStoreTest, ElevenStepsKeepTen) {
  std::vector<uint64_t> hashes = {HashSong()};
  for (int32_t step = 1; step <= 11; ++step) {
    gEditTick = step * 10;
    ASSERT_TRUE(RunUndoableCurrentTrack(CountCall));
    hashes.push_back(HashSong());
  }
  // The walk back uses up the whole history, and so the hash and the positions below are those at
  // the tail.
  EXPECT_EQ(UndoCount(), 10);
  EXPECT_EQ(HashSong(), hashes[1]);  // the first step can no longer be undone
  EXPECT_EQ(gUndoStore->current, gUndoStore->tail);
}

// Levels 3: four slots. Five steps wrap the ring; Undo goes from position
// 1 to slot 0 and position 0, then to the last slot, and stops at the tail.
TEST_F(UndoStoreTest, UndoAcrossTheWrapOfTheRing) {
  ASSERT_EQ(AllocUndoStore(3), noErr);
  std::vector<uint64_t> hashes = {HashSong()};
  for (int32_t step = 1; step <= 5; ++step) {
    gEditTick = step * 10;
    ASSERT_TRUE(RunUndoableCurrentTrack(CountCall));
    hashes.push_back(HashSong());
  }
  // The position starts at 0 and runs 1, 2, 3, 0, 1 over the five steps. Three levels can be kept,
  // so the tail lies three slots behind the head: 1 - 3 + 4 = 2.
  EXPECT_EQ(gUndoStore->current, 1);
  EXPECT_EQ(gUndoStore->tail, 2);
  UndoLastStep();
  EXPECT_EQ(gUndoStore->current, 0);
  EXPECT_EQ(HashSong(), hashes[4]);
  UndoLastStep();
  EXPECT_EQ(gUndoStore->current, 3);
  EXPECT_EQ(HashSong(), hashes[3]);
  UndoLastStep();
  EXPECT_EQ(gUndoStore->current, 2);
  EXPECT_EQ(HashSong(), hashes[2]);
  EXPECT_FALSE(CanUndo());
  UndoLastStep();  // refused: the position stays at the tail
  EXPECT_EQ(gUndoStore->current, 2);
  EXPECT_EQ(HashSong(), hashes[2]);
}

// The smallest history, one step without a wrap: the position goes from 1 to 0, and 0 must count
// as the tail here and not lead on to the last slot.
TEST_F(UndoStoreTest, UndoFromPositionOneToTheTailAtSlotZero) {
  const uint64_t before = HashSong();
  ASSERT_TRUE(RunUndoableCurrentTrack(CountCall));
  EXPECT_EQ(gUndoStore->current, 1);
  UndoLastStep();
  EXPECT_EQ(gUndoStore->current, 0);
  EXPECT_FALSE(CanUndo());
  EXPECT_TRUE(CanRedo());
  EXPECT_EQ(HashSong(), before);
}

TEST_F(UndoStoreTest, ANewStepAfterUndoesDropsTheRedoSteps) {
  std::vector<uint64_t> hashes = {HashSong()};
  for (int32_t step = 1; step <= 3; ++step) {
    gEditTick = step * 10;
    ASSERT_TRUE(RunUndoableCurrentTrack(CountCall));
    hashes.push_back(HashSong());
  }
  // Two undos from position 3 leave the position at 1 with two steps to redo. The insert below
  // takes the next place and becomes the newest step.
  UndoLastStep();
  UndoLastStep();
  EXPECT_EQ(HashSong(), hashes[1]);
  gEditTick = 500;
  ASSERT_TRUE(RunUndoableCurrentTrack(InsertOnCurrentTrack));
  EXPECT_FALSE(CanRedo());
  EXPECT_EQ(gUndoStore->head, gUndoStore->current);
  UndoLastStep();
  EXPECT_EQ(HashSong(), hashes[1]);
  // The menu names the step that would be undone next. With the insert undone, that is the first
  // CountCall, which set the drag kind.
  EXPECT_EQ(MenuText(kEditUndoItem), "Undo Drag\tCtrl+Z");
  UndoLastStep();
  EXPECT_EQ(HashSong(), hashes[0]);
  EXPECT_FALSE(CanUndo());
}

// Copies of audio data carry no plug-in rack: the rack stays with the live
// track through Undo and Redo and is never owned by both sides.
TEST_F(UndoStoreTest, PluginRacksStayWithTheLiveTrack) {
  ASSERT_NO_FATAL_FAILURE(GiveAudioData(0, 44100.0f));
  const Handle rack = TbHandleNewZeroed(16);
  auto* data = static_cast<uint8_t*>(TbHandleDeref(TrackAt(0)->audioData));
  StoreField<Handle>(data, kAudioDataRack, rack);
  data[kAudioDataFlags] |= kAudioDataSavedRack;
  const uint64_t before = HashSong();
  ASSERT_TRUE(RunUndoableCurrentTrack(InsertOnCurrentTrack));
  const uint64_t after = HashSong();
  // Looks the rack up afresh on each call, because Undo and Redo may put another audio data block
  // in the track.
  auto rackOfTrackZero = [this] {
    const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(TrackAt(0)->audioData));
    return LoadField<Handle>(bytes, kAudioDataRack);
  };
  UndoLastStep();
  EXPECT_EQ(HashSong(), before);
  EXPECT_EQ(rackOfTrackZero(), rack);
  RedoNextStep();
  EXPECT_EQ(HashSong(), after);
  EXPECT_EQ(rackOfTrackZero(), rack);
}

// A track's generator settings are the bytes the song file carried (a
// count, the big-endian record, its nested blocks inline): the step's copy
// holds them byte for byte, even where the record's words at 86 and 320
// happen to hold the number of a live block.
TEST_F(UndoStoreTest, ATracksCarriedGeneratorSettingsAreCopiedAsTheyStand) {
  constexpr int32_t kRecordSize = 328;
  const Handle other = TbHandleNewZeroed(8);
  // Four bytes of count, then the record. The count is big-endian: 328 is 0x148, so the bytes are
  // 0, 0, 1 and 0x48, and only the last two need setting.
  std::vector<uint8_t> carried(size_t(4 + kRecordSize), 0);
  carried[2] = uint8_t(kRecordSize >> 8);
  carried[3] = uint8_t(kRecordSize & 0xFF);
  for (size_t at : {size_t(86), size_t(320)}) std::memcpy(carried.data() + at, &other, sizeof other);
  carried[4 + 206] = 1;
  Handle settings = 0;
  ASSERT_EQ(TbHandleFromBytes(carried.data(), &settings, int32_t(carried.size())), noErr);
  SetCurrentTrackIndex(0);
  gCurrentTrack->generatorSettings = settings;
  auto bytesOf = [](Handle h) {
    const auto* p = static_cast<const uint8_t*>(TbHandleDeref(h));
    return std::vector<uint8_t>(p, p + TbHandleSize(h));
  };

  ASSERT_TRUE(RunUndoableCurrentTrack(InsertOnCurrentTrack));
  const UndoRecord* record = GetCurrentUndoRecord();
  const Track* copied = SectionFirstTrack(static_cast<Section*>(TbHandleDeref(record->snapshotSection)));
  ASSERT_NE(copied->generatorSettings, 0u);
  // A different handle with equal bytes: the record holds a copy of its own and does not share the
  // live track's block.
  EXPECT_NE(copied->generatorSettings, settings);
  EXPECT_EQ(bytesOf(copied->generatorSettings), carried);
  UndoLastStep();
  EXPECT_EQ(bytesOf(TrackAt(0)->generatorSettings), carried);
  // This block stayed the test's own throughout; neither the copying nor the Undo was to take it
  // over.
  TbHandleDispose(other);
}

// A subsection block that a track refers to is copied with the track: the
// copy is held by the record, and the live track gets its block back.
TEST_F(UndoStoreTest, SubsectionReferencesAreCopiedWithTheirTrack) {
  // A minimal subsection: a header and one track record. trackCount and recordSize must be filled
  // in, since a walk over the tracks, such as the one in HashSection, depends on both.
  const Handle block = TbHandleNewZeroed(kSectionHeaderSize + kTrackRecordSize);
  auto* sub = static_cast<Section*>(TbHandleDeref(block));
  sub->trackCount = 1;
  sub->sectionFlags = kSectionIsSubsection;
  SectionFirstTrack(sub)->recordSize = kTrackRecordSize;
  SectionFirstTrack(sub)->endTick = 777;
  SetCurrentTrackIndex(0);
  ResizeSubsectionRefs(1);
  ASSERT_EQ(gCurrentTrack->subsectionRefCount, 1);
  // The reference is written through gCurrentTrack after the resize, not through a pointer taken
  // before it, since the track has grown.
  TrackSubsectionRef(gCurrentTrack, 0)->section = block;
  const uint64_t before = HashSong();

  ASSERT_TRUE(RunUndoableCurrentTrack(InsertOnCurrentTrack));
  const UndoRecord* record = GetCurrentUndoRecord();
  Track* copied = SectionFirstTrack(static_cast<Section*>(TbHandleDeref(record->snapshotSection)));
  ASSERT_EQ(copied->subsectionRefCount, 1);
  // Copied by value, because the Undo below exchanges the record's contents and a pointer into the
  // snapshot might not outlast it.
  const SubsectionRefEntry entry = *TrackSubsectionRef(copied, 0);
  const Handle copiedBlock = entry.section;
  EXPECT_NE(copiedBlock, block);
  // UndoHoldsSongData takes no argument and answers for the current section, so the copy is made
  // current for the question and the old section is put back.
  PushCurrentSection();
  SetCurrentSection(entry.section);
  EXPECT_TRUE(UndoHoldsSongData());
  PopCurrentSection();

  UndoLastStep();
  EXPECT_EQ(HashSong(), before);
  const Handle restored = TrackSubsectionRef(TrackAt(0), 0)->section;
  // The live track now has the very handle that the record held: Undo moved the copy in and did
  // not copy once more.
  EXPECT_EQ(restored, entry.section);
}

// Snapshot sections live only in the history: they are held, walked and
// answered for as such.
TEST_F(UndoStoreTest, RecordsInUseAreKnownAsHoldingTheirSections) {
  ASSERT_EQ(RunUndoableOnAllSections(CountCall, false), 1);
  const UndoRecord* record = GetCurrentUndoRecord();
  ASSERT_NE(record->snapshotSection, 0u);
  // The live section is current here and must not be taken for one of the history's.
  EXPECT_FALSE(UndoHoldsSongData());
  PushCurrentSection();
  SetCurrentSection(record->snapshotSection);
  EXPECT_TRUE(UndoHoldsSongData());
  SetCurrentSection(LoadField<Handle>(TbHandleDeref(record->sectionArray), 0));
  EXPECT_TRUE(UndoHoldsSongData());
  PopCurrentSection();

  struct Walk {
    int32_t sections = 0;
  } walk;
  // The callback captures nothing, so the counter travels in the context's data pointer.
  DeepWalkContext context = {[](DeepWalkContext* c) { ++static_cast<Walk*>(c->data)->sections; }, &walk};
  PushCurrentSection();
  gWalkAbort = 0;
  ForEachUndoSnapshotTrack(&context);
  PopCurrentSection();
  EXPECT_EQ(walk.sections, 2);  // the copy of slot 0 and the snapshot section
}

// An allocation refused by the memory floor: the history empties, the
// command does not run, the song is unchanged and the message shows.
TEST_F(UndoStoreTest, SnapshotOutOfMemoryLeavesNoHistoryAndDoesNotRun) {
  // One step is recorded first, so that the empty history checked below is the work of the refusal
  // and not the starting state.
  ASSERT_TRUE(RunUndoableCurrentTrack(CountCall));
  ASSERT_TRUE(CanUndo());
  std::vector<std::vector<uint8_t>> records;
  // 20000 events make the copy of the event list far larger than the room left below.
  for (int32_t i = 0; i < 20000; ++i) records.push_back(Short(100 + i, 7));
  DisposeList(gCurrentTrack->eventList);
  AttachList(records);
  const uint64_t before = HashSong();
  const int32_t calls = gOperationCalls;

  TbMemorySetLimit(200000000);
  ASSERT_LT(GetFreeMemory(), 200000000);  // the limit governs, not the machine
  // With a known limit set, the limit less the free memory is what is in use. If 190000000 were
  // free, held would be 10000000, and the new limit would leave the floor plus 60000 bytes.
  const int64_t held = 200000000 - GetFreeMemory();
  // Room for the small blocks of the snapshot but not for the list's copy.
  TbMemorySetLimit(held + kFreeMemoryFloor + 60000);
  MessageJournalClear();
  RecordReports();
  EXPECT_EQ(RunUndoableCurrentTrack(InsertOnCurrentTrack), 0);
  // Lifted before the checks, so that they do not run short of memory themselves.
  TbMemorySetLimit(kNoMemoryLimit);

  EXPECT_EQ(gOperationCalls, calls);
  EXPECT_EQ(HashSong(), before);
  EXPECT_FALSE(CanUndo());
  EXPECT_FALSE(CanRedo());
  EXPECT_EQ(gUndoStore->head, gUndoStore->tail);
  const std::vector<std::string> texts = JournalTexts();
  // An assertion and not an expectation, because back() on an empty vector is undefined.
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "Sorry, not enough memory to Undo.");
  // An emptied history leaves the prefix without a step name, so its trailing space stands
  // directly before the tab.
  EXPECT_EQ(MenuText(kEditUndoItem), "Undo \tCtrl+Z");

  // With memory back, the next step is recorded again.
  ASSERT_TRUE(RunUndoableCurrentTrack(InsertOnCurrentTrack));
  UndoLastStep();
  EXPECT_EQ(HashSong(), before);
}

TEST_F(UndoStoreTest, WholeSongStepWithoutMemoryDoesNotRun) {
  const uint64_t before = HashSong();
  TbMemorySetLimit(1);
  MessageJournalClear();
  RecordReports();
  EXPECT_EQ(RunUndoableOnAllSections(CountCall, true), 0);
  TbMemorySetLimit(kNoMemoryLimit);
  EXPECT_EQ(gOperationCalls, 0);
  EXPECT_EQ(HashSong(), before);
  EXPECT_FALSE(CanUndo());
  // Unlike the refused one-track step above, a refused whole-song step must not log this message.
  for (const std::string& text : JournalTexts()) EXPECT_NE(text, "Sorry, not enough memory to Undo.");
}

TEST_F(UndoStoreTest, NullOperationRecordsNothingAndSucceeds) {
  const UndoStoreHeader positions = *gUndoStore;
  UndoCopyContext context{};
  // Set beforehand, so that the check below shows the wrapper clearing it.
  context.failed = 1;
  EXPECT_EQ(RunUndoableOperation(&context, nullptr, false), 1);
  EXPECT_EQ(context.failed, 0);
  EXPECT_EQ(RunUndoableAllTracks(nullptr), noErr);
  EXPECT_EQ(std::memcmp(gUndoStore, &positions, sizeof positions), 0);
}

TEST_F(UndoStoreTest, KindThirtyNineIsPassedOverAndFortyNineSwapsProgramNames) {
  ASSERT_TRUE(RunUndoableCurrentTrack(PassedOverKind));
  const uint64_t after = HashSong();
  UndoLastStep();
  EXPECT_EQ(HashSong(), after);  // nothing exchanged
  // The position still moves back from 1 to 0, although the record was passed over.
  EXPECT_EQ(gUndoStore->current, 0);

  // A program-name step keeps a copy of the list; Undo and Redo swap it.
  const uint8_t names[128] = {1};
  Handle list = 0;
  ASSERT_EQ(TbHandleFromBytes(names, &list, sizeof names), noErr);
  gProgramNameList = list;
  // The record is begun by hand and not through a wrapper, and the test fills in the copy that the
  // step is to hold.
  UndoRecord* record = BeginUndoRecord();
  // Cleared first, so that the record holds no stale handle if the cloning below fails and ends
  // the test.
  record->programNames = 0;
  ASSERT_EQ(CloneHandleChecked(gProgramNameList, &list), noErr);
  record->programNames = list;
  SetCurrentUndoKind(kUndoKindProgramNames);
  EXPECT_EQ(MenuText(kEditUndoItem), "Undo Program Names\tCtrl+Z");
  TbHandleDispose(gProgramNameList);
  // The live list gets another size than the recorded one, so the sizes tell them apart: Undo
  // brings the 128 bytes in and Redo the 256 back.
  gProgramNameList = TbHandleNewZeroed(256);
  const uint64_t song = HashSong();
  UndoLastStep();
  EXPECT_EQ(TbHandleSize(gProgramNameList), 128);
  // HashSong does not cover the program names, so an equal hash shows that the exchange touched
  // nothing else in the song.
  EXPECT_EQ(HashSong(), song);
  RedoNextStep();
  EXPECT_EQ(TbHandleSize(gProgramNameList), 256);
}

TEST_F(UndoStoreTest, KeepLocatorsGivesTheSelectionAndRangeBack) {
  SelectTrackRange(1, 1);
  SetRangeTicks(100, 900);
  const TrackSelection selection = gTrackSelection;
  ASSERT_EQ(RunUndoableKeepLocators(EditOutputs), 1);
  EXPECT_EQ(std::memcmp(&gTrackSelection, &selection, sizeof selection), 0);
  EXPECT_EQ(gSelectionStartTick, 100);
  EXPECT_EQ(gSelectionEndTick, 900);
  // The snapshot must carry the selection and range too, not only the live globals.
  const auto* snapshot = static_cast<const Section*>(TbHandleDeref(GetCurrentUndoRecord()->snapshotSection));
  EXPECT_EQ(std::memcmp(snapshot->trackSelection, &selection, sizeof selection), 0);
  const int32_t start = snapshot->selectionStart;
  const int32_t end = snapshot->selectionEnd;
  EXPECT_EQ(start, 100);
  EXPECT_EQ(end, 900);
}

TEST_F(UndoStoreTest, ChangingTheLevelsDiscardsTheHistory) {
  ASSERT_TRUE(RunUndoableCurrentTrack(CountCall));
  ASSERT_TRUE(CanUndo());
  ASSERT_EQ(AllocUndoStore(10), noErr);  // the same count keeps it
  EXPECT_TRUE(CanUndo());
  ASSERT_EQ(AllocUndoStore(5), noErr);
  EXPECT_EQ(gUndoLevels, 5);
  EXPECT_FALSE(CanUndo());
  EXPECT_FALSE(CanRedo());
  // A negative count is refused with an error code.
  EXPECT_EQ(AllocUndoStore(-1), kErrParam);
  DropUndoRecords(0, false);  // nothing to drop: the positions stay
  EXPECT_EQ(gUndoStore->head, 0);
  EXPECT_EQ(gUndoStore->tail, 0);
}

TEST_F(UndoStoreTest, MenuTextsFollowTheKindsAndReset) {
  ResetUndoMenuTexts();
  EXPECT_EQ(MenuText(kEditUndoItem), "Undo \tCtrl+Z");
  EXPECT_EQ(MenuText(kEditRedoItem), "Redo \tCtrl+Shift+Z");
  const struct {
    void (*setter)();
    const char* text;
  } kinds[] = {
      {SetUndoKindNameEdit, "Undo Name Edit"},     {SetUndoKindRecord, "Undo Record"},
      {SetUndoKindSignatures, "Undo Time & Key Signatures"}, {SetUndoKindInsertPlugin, "Undo Insert plug-in"},
      {SetUndoKindCadrille, "Undo Cadrille"},
  };
  for (const auto& kind : kinds) {
    // The setter itself serves as the operation: the step names its kind and edits nothing, which
    // is enough for the menu text.
    ASSERT_TRUE(RunUndoable(kind.setter));
    EXPECT_EQ(MenuText(kEditUndoItem), std::string(kind.text) + "\tCtrl+Z");
  }
  SetCurrentUndoKind(33);  // a kind without a name
  EXPECT_EQ(MenuText(kEditUndoItem), "Undo \tCtrl+Z");
  EXPECT_EQ(Text(GetUndoPrefix(kRedoPrefix)), "Redo ");
  ClearUndoHistory();
  EXPECT_EQ(MenuText(kEditUndoItem), "Undo \tCtrl+Z");
  EXPECT_FALSE(CanUndo());
}

}  // namespace
