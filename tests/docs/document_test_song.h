// The song the document tests write and read: two sections, tracks with
// notes, controllers, pitch bend, a program change, SysEx, a loop record and
// two subsection references (one flagged subsection block, one plain section
// copy with its own events and lists), a conductor list with tempo, meter
// and key changes, markers, an outputs table with a stored SysEx record, a
// MIDI port table, a Note Pad text and an opaque block. Helpers write the
// open document to a file, read one back, give a semantic dump of the song,
// and walk a written file block by block.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/message_journal.h"
#include "core/pascal_strings.h"
#include "docs/document_note_pad.h"
#include "docs/document_reader.h"
#include "docs/document_save.h"
#include "docs/document_writer.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "model/audio_records.h"
#include "model/conductor_list.h"
#include "model/document_header.h"
#include "model/iterators.h"
#include "model/loops.h"
#include "model/markers.h"
#include "model/midi_hooks.h"
#include "model/outputs_table_records.h"
#include "model/port_table_records.h"
#include "model/section_lifecycle.h"
#include "model/subsection_refs.h"
#include "model/track_outputs.h"
#include "model/track_records.h"
#include "model/undo_store.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "tests/docs/document_file.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/feedback_answers.h"
#include "tests/support/handle_bytes.h"
#include "tests/support/test_env.h"

// Builds a known song in the program's global state, so that a test can write it, read it back and
// compare two text dumps, or check the framing of the written bytes. BuildSong makes section 0,
// section 1 and the document blocks in that order, and leaves section 0 with its first track
// current. AttachList and the conductor calls name no track or section, so the right ones must be
// selected before them. Dump reads the same globals and blanks fields whose raw values say nothing
// about the song. BlockWalker works on file bytes alone and shares no state with the fixture.
class DocumentSong : public TrackSong {
 protected:
  // The program's messages come from its compiled resources.
  static void SetUpTestSuite() {
    // Opened once for the whole suite and shared by its tests through resources_;
    // TearDownTestSuite closes it after the last one.
    resources_ = OpenProgramResourcesCopy("document_resources");
  }
  static void TearDownTestSuite() { CloseProgramResources(&resources_); }
  static inline ResFileRef resources_ = -1;

  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without the
    // message texts. TearDown still runs.
    ASSERT_NE(resources_, -1) << "build kestel_resources";
    MessageJournalClear();
    RecordReports();
    AnswerDialogsWith(kItemOk);
    gProgramVersionWord = 0x751;
  }

  void TearDown() override {
    StopAnsweringDialogs();
    StopRecordingReports();
    ReleaseDocumentState();
    TrackSong::TearDown();
  }

  static std::vector<DocumentBlockSlot*> AllSlots() {
    std::vector<DocumentBlockSlot*> slots;
    // The table holds pointers to members. Binding them to gDocHeader gives the addresses of the
    // live slots, so a caller that writes through one changes the document itself.
    for (DocumentBlockSlot DocumentHeader::*slot : kDocumentBlockSlots) slots.push_back(&(gDocHeader.*slot));
    return slots;
  }

  static std::vector<uint8_t> Bytes(const char* text) { return {text, text + std::strlen(text)}; }
  static void Name(Track* t, const char* name) {
    // Track names are padded with spaces and have neither length byte nor terminator, unlike the
    // Pascal strings used for section names. The name must fit in kTrackNameLength, since the copy
    // takes its full length.
    std::memset(t->name, ' ', kTrackNameLength);
    std::memcpy(t->name, name, std::strlen(name));
  }
  static std::vector<uint8_t> ProgramChange(int32_t time, uint8_t program) { return Short(time, program, 0xC0); }
  static std::vector<uint8_t> PitchBend(int32_t time, uint8_t lsb, uint8_t msb) {
    // The bend is two 7-bit halves, low one first. The song's event with lsb 0 and msb 64 is 64 *
    // 128 + 0 = 8192, the MIDI centre position.
    ShortEvent e = {time, 0, 0xE0, lsb, msb};
    const auto* b = reinterpret_cast<const uint8_t*>(&e);
    return {b, b + sizeof e};
  }

  // A SysEx event as documents store it: size at 6, message length at 10,
  // the message from 30 (padded to even), then the 8-byte tail that repeats
  // the size.
  static std::vector<uint8_t> SysexEvent(int32_t time, int32_t length) {
    // For length 5 the message takes 6 bytes with its padding, so total is 30 + 6 + 8 = 44. Data
    // bytes 0x41 to 0x44 land at 30 to 33, 0xF7 at 34 and the zero pad at 35. The repeated size
    // starts at 36 and the marker byte stands at 41.
    const int32_t total = 30 + ((length + 1) & ~1) + kSysexTailSize;
    std::vector<uint8_t> r(size_t(total), 0);
    SysexEventHead head = {time, 0, kEventKindSysex, total};
    std::memcpy(r.data(), &head, sizeof head);
    StoreField<int32_t>(r.data(), 10, length);
    // The message after its 0xF0: data bytes, then the 0xF7.
    for (int32_t i = 0; i < length; ++i) r[size_t(30 + i)] = i + 1 < length ? uint8_t(0x41 + i) : uint8_t(0xF7);
    StoreField<int32_t>(r.data(), size_t(total - kSysexTailSize), total);
    r[size_t(total - 3)] = kEventSysexMarker;
    return r;
  }

  // A stored SysEx record of an output channel: head words, the message's
  // length at 10, the message and the record size after it.
  static std::vector<uint8_t> StoredSysex(int32_t length) {
    // Length 6 gives 30 + 6 + 4 = 40 bytes; length 3 is padded to 4 and gives 38. The tail is only
    // the four-byte size, without the marker a track event has.
    const int32_t total = 30 + ((length + 1) & ~1) + 4;
    std::vector<uint8_t> r(size_t(total), 0);
    StoreField<int32_t>(r.data(), 6, total);
    StoreField<int32_t>(r.data(), 10, length);
    // Three different values, so that a lost or swapped word shows up in the hex dump.
    StoreField<int32_t>(r.data(), 16, 0x1111);
    StoreField<int32_t>(r.data(), 20, 0x2222);
    StoreField<int32_t>(r.data(), 24, 0x3333);
    // The message after its 0xF0: data bytes, then the 0xF7.
    for (int32_t i = 0; i < length; ++i) r[size_t(30 + i)] = i + 1 < length ? uint8_t(0x41 + i) : uint8_t(0xF7);
    StoreField<int32_t>(r.data(), size_t(total - 4), total);
    return r;
  }

  void BuildSection0() {
    MakeSong(4);
    gCurrentSection->sectionNumber = 1;
    // Six bytes are the length byte and the five letters of a Pascal string.
    std::memcpy(gCurrentSection->name, PStringLiteral("Verse"), 6);
    Track* t = TrackAt(0);
    Name(t, "Piano");
    SetCurrentTrackIndex(0);
    // AttachList takes no track: the events go to the current one, which is why
    // SetCurrentTrackIndex comes first here and for the tracks below.
    AttachList({Note(1, 60, 192), Short(1, 7, 0xB0), PitchBend(193, 0, 64), SysexEvent(385, 5),
                Note(769, 64, 96), ProgramChange(1153, 5)});
    t->endTick = 1249;

    SetCurrentTrackIndex(1);
    Name(TrackAt(1), "Bass");
    AttachList({Short(1, 10, 0xB0), Note(97, 36, 48), Short(385, 1, 0xD0), Note(481, 38, 48)});
    // The last note starts at 481 and lasts 48 ticks, so the track ends at 529. Track 0 instead
    // ends at 1249, 96 ticks past its last event, so its end cannot be worked out from a note.
    TrackAt(1)->endTick = 529;
    const LoopParameters loop = {1, 769, 4};
    // ASSERT macros return from the function they stand in, so the helpers that use them must
    // return void, and a failure leaves only that helper.
    ASSERT_EQ(AddLoopEntry(&loop, TrackAt(1)), 0);

    // Track 2 plays two subsections: a flagged subsection block and a
    // section copy with events and lists of its own.
    SetCurrentTrackIndex(2);
    Name(TrackAt(2), "Parts");
    AttachList({Note(49, 67, 24)});
    ResizeSubsectionRefs(2);
    for (int32_t ref = 0; ref < 2; ++ref) {
      GetSubsectionRef(ref);
      // The new subsection becomes the current section, so the lines up to SelectSectionByIndex
      // edit it and not section 0. Reference 0 is the flagged kind and gets number 7; reference 1
      // is the plain copy and gets number 8 and a track with events.
      ASSERT_EQ(CreateSubsection(ref == 0), noErr);
      gCurrentSection->sectionNumber = uint16_t(7 + ref);
      if (ref == 1) {
        SetCurrentTrackIndex(0);
        Name(gCurrentTrack, "Copied");
        AttachList({Note(1, 72, 12), Short(13, 64, 0xB0)});
      }
      // Goes back to section 0 and track 2 before the next pass, because GetSubsectionRef is given
      // only an index and needs the owning track to be current.
      SelectSectionByIndex(0);
      RelockCurrentSection();
      SetCurrentTrackIndex(2);
    }
    // References count from 0, so -1 is no valid index and neither reference counts as current
    // when the subsection events go in.
    gCurrentSubsectionRef = -1;
    ASSERT_EQ(InsertSubsectionEvent(0, 97, 481, 0), noErr);
    ASSERT_EQ(InsertSubsectionEvent(1, 577, 769, 3), noErr);

    SetCurrentTrackIndex(3);
    Name(TrackAt(3), "Drums");
    AttachList({Note(1, 36, 24), Note(193, 38, 24), Note(385, 42, 12)});

    ASSERT_EQ(SetTempoAt(769, 1400), noErr);
    // SetMeterAt and SetKeySignatureAt are given only a time; the values come from gConductorState
    // and must be stored there first. Three beats of 384 clocks make a bar of 1152.
    gConductorState.beatsPerBar = 3;
    gConductorState.clocksPerBar = 3 * 384;
    ASSERT_EQ(SetMeterAt(1537), noErr);
    gConductorState.key = 2;
    ASSERT_EQ(SetKeySignatureAt(2305), noErr);
    ASSERT_EQ(AddMarker(PStringLiteral("Intro"), 1, kMarkerKindMarker, false, 0), noErr);
    ASSERT_EQ(AddMarker(PStringLiteral("la la land!"), 769, kMarkerKindLyric, false, 0), noErr);
    SetCurrentTrackIndex(0);
  }

  void BuildSection1() {
    // CreateSection is given only a size, so the index that names the slot has to be set before
    // it.
    gCurrentSectionIndex = 1;
    ASSERT_EQ(CreateSection(kSectionHeaderSize), noErr);
    ResetSectionTracks(2);
    gCurrentSection->sectionNumber = 2;
    std::memcpy(gCurrentSection->name, PStringLiteral("Chorus"), 7);
    SetCurrentTrackIndex(0);
    Name(gCurrentTrack, "Lead");
    // Times count from 1: the first note covers ticks 1 to 384 and the second starts at 385 with
    // no gap. The 768-tick note on the other track ends together with the second one.
    AttachList({Note(1, 76, 384), Note(385, 74, 384)});
    SetCurrentTrackIndex(1);
    Name(gCurrentTrack, "Strings");
    AttachList({Short(1, 91, 0xB0), Note(1, 55, 768)});
    ASSERT_EQ(SetTempoAt(385, 1300), noErr);
    // Leaves section 0 and its first track current again, as BuildSection0 did, so callers start
    // from the same place with or without this section.
    SelectSectionByIndex(0);
    RelockCurrentSection();
    SetCurrentTrackIndex(0);
  }

  void BuildDocumentBlocks() {
    MakeOutputs(2, 1);
    for (int32_t i = 0; i < gMainOutputCount; ++i) SetOutputPortsOfEntry(GetOutputRecord(i));
    gPlayEngine.ResetMasterRecord(false);
    // Output 0 fills only the first SysEx field and output 1 only the second, with different
    // lengths. A mix-up of fields or of outputs therefore changes the dump.
    GetOutputRecord(0)->storedSysex = HandleOf(StoredSysex(6));
    GetOutputRecord(1)->storedSysex2 = HandleOf(StoredSysex(3));

    // One port, reconciled once so that reading (which reconciles again)
    // finds it as it was.
    const Handle ports = TbHandleNewZeroed(kPortTableCapacity * 64);
    auto* port = static_cast<MidiPort*>(TbHandleDeref(ports));
    port->id = 0x1234;
    port->hash = 0xABCD1234;
    port->kind = kPortKindMidiOut;
    port->channelMask = 0xFFFF;
    std::memcpy(port->name, PStringLiteral("Old Synth A"), 12);
    // ReconcilePortTable is given no table, so the slot and the count must be in the header before
    // the call. The count is the table's capacity, not the one entry in use; the other entries
    // stay zero.
    gDocHeader.midiPortSlot.presence = ports;
    gDocHeader.midiPortCount = kPortTableCapacity;
    gPlayEngine.ReconcilePortTable(false);

    gDocHeader.opaqueSlotA.presence = HandleOf(Bytes("opaque block A: kept as it came"));
    gDocHeader.remoteControlSlot.presence = HandleOf(Bytes("remote-control list"));
    SetNotePadText(HandleOf(Bytes("{\\rtf1\\ansi Note Pad\\par}")), true);
    gDocHeader.clocksPerQuarter = 384;
    gDocHeader.editorNoteValue = 384.0f;
    gDocHeader.gridDivision = 4;
    gDocHeader.alternateGridDivision = 16;
    gDocHeader.listFontSize = 10;
    std::memcpy(gDocHeader.listFontName, PStringLiteral("Geneva"), 7);
    gDocHeader.documentFlags = kDocFlagNotePadRtf | kDocFlagSizedLayoutRects;
  }

  // BuildSection0 has to run first, since its MakeSong call sets up the song that the other two
  // steps add to.
  void BuildSong() {
    BuildSection0();
    BuildSection1();
    BuildDocumentBlocks();
    gCurrentTrackNumber = 0;
  }

  // One 16-bit mono gap region of `length` frames, the last of its table.
  static AudioRegion MonoGap(uint64_t length) {
    AudioRegion gap = {};
    gap.channels = 1;
    gap.bits = 16;
    gap.bytesPerFrame = 2;
    gap.step = 1;
    gap.flags = kRegionGap | kRegionLast;
    gap.length = length;
    return gap;
  }

  // Track 3 gets 16-bit mono audio data at `rate` holding one region.
  void GiveMonoRegion(float rate, const AudioRegion& region) {
    GiveAudioData(3, rate);
    auto* channel = static_cast<AudioChannelData*>(TbHandleDeref(TrackAt(3)->audioData));
    channel->format.channels = 1;
    channel->format.bits = 16;
    Handle regions = 0;
    ASSERT_EQ(TbHandleFromBytes(&region, &regions, kRegionSize), noErr);
    // The audio data is dereferenced anew here and the earlier pointer is not reused, since the
    // allocation just before may move blocks.
    StoreField<Handle>(TbHandleDeref(TrackAt(3)->audioData), kAudioDataRegions, regions);
  }

  static FileSpec SpecOf(const std::string& path) { return DocumentSpecOf(path); }
  static OSErr WriteTo(const std::string& path) { return WriteDocumentTo(path); }

  static std::vector<uint8_t> FileBytes(const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    return {bytes.begin(), bytes.end()};
  }
  static void PutFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  static void ReadFrom(const std::string& path) { ReadDocumentFrom(path); }

  // Messages shown, and reports made (see RecordReports), since
  // ClearMessages.
  static std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    // The journal holds entries of other kinds too; only the message texts are returned, in
    // journal order.
    for (const JournalEntry& e : MessageJournalEntries()) {
      if (e.kind == JournalEntryKind::kMessage) texts.push_back(e.text);
    }
    return texts;
  }
  static void ClearMessages() { MessageJournalClear(); }

  // --- Semantic dump ----------------------------------------------------------
  static std::string Hex(const uint8_t* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
      s += digits[p[i] >> 4];
      s += digits[p[i] & 15];
    }
    return s;
  }
  static std::string HexOf(Handle h) {
    // A missing block gives "-" and an empty one gives an empty string, so the dump tells the two
    // apart.
    if (h == 0) return "-";
    return Hex(static_cast<const uint8_t*>(TbHandleDeref(h)), size_t(TbHandleSize(h)));
  }
  // The bytes of a record with the given ranges blanked.
  static std::string Masked(const void* record, size_t size, std::vector<std::pair<size_t, size_t>> masks) {
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(record), static_cast<const uint8_t*>(record) + size);
    // Ranges are half-open and cut at the record's end: {26, 30} blanks bytes 26 to 29. Blanked
    // bytes print as 00, so the text keeps its length and later offsets still line up.
    for (auto [from, to] : masks) {
      for (size_t i = from; i < to && i < size; ++i) copy[i] = 0;
    }
    return Hex(copy.data(), copy.size());
  }

  static void DumpConductor(std::ostringstream& out) {
    // The loop stops only at a kConductorEnd event, so the list must have one. That last event is
    // not printed.
    for (ConductorEvent* e = GetConductorList(gCurrentSection); e->type != kConductorEnd; e = NextConductorEvent(e)) {
      out << "  cond " << int(e->type) << " " << int(e->flags) << " " << e->time << " " << e->value << " "
          << e->clocksPerBar << "\n";
    }
  }
  static void DumpMarkers(std::ostringstream& out) {
    for (int32_t i = 0; i < GetMarkerCount(); ++i) {
      const Marker* m = GetMarker(i);
      out << "  marker " << m->time << " " << int(m->kind) << " " << Masked(m, size_t(MarkerSize(m)), {}) << "\n";
    }
  }

  // The current section: header, lists, tracks with their data, and the
  // subsections they refer to.
  static void DumpSection(std::ostringstream& out, bool lists) {
    // The range 348 to 403 takes in offsets 380 and 388, where BlockWalker looks for the section's
    // optional blocks. The contents of the section's own blocks are printed separately.
    out << " header " << Masked(gCurrentSection, kSectionHeaderSize, {{26, 30}, {44, 46}, {48, 49}, {348, 404}})
        << "\n";
    if (lists) {
      DumpConductor(out);
      DumpMarkers(out);
      out << "  second " << HexOf(gCurrentSection->secondEditorBlock) << " rows "
          << HexOf(gCurrentSection->editorTrackRows) << "\n";
    }
    for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
      Track* t = GetTrackByIndex(i);
      // The range 192 to 275 covers the block fields that BlockWalker tests at 224 to 264. A
      // handle's value can differ after a reload, so the blocks are compared by content in the
      // lines below.
      out << " track " << i << " " << Masked(t, kTrackRecordSize, {{22, 26}, {59, 60}, {192, 276}}) << "\n";
      out << "  events " << HexOf(t->eventList) << "\n";
      out << "  loop " << HexOf(t->loopRecord) << " drums " << HexOf(t->drumSet) << " summary "
          << HexOf(t->eventSummary) << " generator " << HexOf(t->generatorSettings) << "\n";
      out << "  audio " << HexOf(t->audioData) << " audio2 " << HexOf(t->audioData2) << "\n";
      for (int32_t r = 0; r < t->subsectionRefCount; ++r) {
        const Handle sub = TrackSubsectionRef(t, r)->section;
        out << "  ref " << r << (sub ? "" : " none") << "\n";
        if (sub == 0) continue;
        // The nested dump changes the current section, so it is saved here and restored
        // afterwards. A flagged subsection is dumped without its lists.
        PushCurrentSection();
        SetCurrentSection(sub);
        RefreshCurrentTrack();
        DumpSection(out, (gCurrentSection->sectionFlags & kSectionIsSubsection) == 0);
        PopCurrentSection();
        // The track is fetched again because switching sections may have moved the block that t
        // pointed into.
        t = GetTrackByIndex(i);
      }
    }
  }

  static std::string Dump() {
    std::ostringstream out;
    const DocumentHeader& h = gDocHeader;
    // The mask 0x7F leaves the top bit of the low flag byte out of the comparison.
    out << "doc slots " << h.sectionSlotCount << " cpq " << h.clocksPerQuarter << " current "
        << h.currentSectionIndex << " smpte " << int(h.smpteFormat) << " flags " << int(h.documentFlags & 0x7F)
        << " note " << h.editorNoteValue << " grid " << h.gridDivision << "/" << h.alternateGridDivision << " font "
        << Hex(h.listFontName, 64) << " " << h.listFontSize << "\n";
    out << "notepad " << int(gNotePadIsRtf) << " " << HexOf(gNotePadText) << "\n";
    for (DocumentBlockSlot* slot : AllSlots()) {
      // The port table is left out here and printed entry by entry below, with only id, hash and
      // name compared.
      if (slot != &gDocHeader.midiPortSlot) out << "slot " << HexOf(slot->presence) << "\n";
    }
    for (int32_t i = 0; i < 128; ++i) {
      const MidiPort* p = PortTableEntry(i);
      // An entry with a zero hash ends the table, so unused entries add nothing to the dump.
      if (p == nullptr || p->hash == 0) break;
      out << "port " << i << " " << p->id << " " << p->hash << " " << Hex(p->name, 32) << "\n";
    }
    out << "outputs " << OutputRecordCount() << "\n";
    for (int32_t i = 0; i < OutputRecordCount(); ++i) {
      const OutputChannel* o = GetOutputRecord(i);
      out << " output " << Masked(o, kOutputChannelSize, {{34, 58}, {180, 256}}) << " " << HexOf(o->storedSysex)
          << " " << HexOf(o->storedSysex2) << " " << HexOf(o->audioData) << "\n";
    }
    // Selecting sections below changes the current one; this and the matching pop let a test call
    // Dump at any point without losing its place.
    PushCurrentSection();
    for (int32_t s = 0; s < SectionSlotCount(); ++s) {
      if (gSectionHandles[s] == 0) continue;
      out << "section " << s << "\n";
      SelectSectionByIndex(s);
      RefreshCurrentTrack();
      DumpSection(out, true);
    }
    PopCurrentSection();
    return out.str();
  }
};

// --- A walker over written files ------------------------------------------------
// Lists every block of a file this program wrote (offset, owner, length);
// fails the test when the framing does not end exactly at the end of the file.
class BlockWalker {
 public:
  // Only a reference to the vector is kept, so the vector must outlive the walker. Walk adds to
  // the text and to blocks, so use a new walker for each file.
  explicit BlockWalker(const std::vector<uint8_t>& file) : f_(file) {}

  std::string Walk() {
    Add(0, "header", 352);
    at_ = 352;
    // A header slot is eight bytes and counts as present when either half is nonzero. The tests
    // below follow the order of the blocks in the file, which is not the order of the slot
    // offsets.
    auto slot = [&](int32_t offset) { return Word(offset) != 0 || Word(offset + 4) != 0; };
    if (slot(296)) {
      const int64_t record = Block("window layout record");
      // The word that tells whether a second block follows moves with the record's size: at 584 in
      // a 600-byte record, otherwise at 600. A record too short to hold the word has no second
      // block.
      const int64_t presenceAt = record < 0 ? 0 : (Length(record) == 600 ? 584 : 600);
      if (record >= 0 && presenceAt + 4 <= Length(record) && Word(record + 4 + presenceAt) != 0) {
        Block("editor track slots");
      }
    }
    if (slot(344)) Block("arpeggiators");
    if (slot(272)) Block("opaque block A");
    if (slot(280)) Block("MIDI port table");
    if (slot(328)) Block("discarded block");
    if (slot(336)) Block("device names");
    if (slot(248)) Generator("generator settings");
    if (slot(256)) Block("Note Pad text");
    // This block has no test: it is expected in the file even when the slots around it are empty.
    Block("text styles");
    if (slot(264)) Block("remote-control list");
    if (slot(288)) Block("opaque block B");
    if (slot(304)) Block("missing files");
    if (slot(320)) Block("soft-synth ports");
    // The file has at least 32 slots whatever the header says: a count of 2 still takes 32 * 4 =
    // 128 bytes, a count of 40 takes 160.
    const int32_t slots = std::max<int32_t>(ReadBE16(f_.data()), 32);
    std::vector<uint32_t> present;
    Add(at_, "section slots", slots * 4);
    // The slot words are kept now because the sections follow only after the outputs and audio
    // links, when at_ has moved on.
    for (int32_t i = 0; i < slots; ++i) present.push_back(Word(at_ + 4 * i));
    at_ += slots * 4;
    Outputs();
    if (slot(312)) Block("audio links");
    for (int32_t i = 0; i < slots; ++i) {
      if (present[size_t(i)] != 0) Section("section " + std::to_string(i), true);
    }
    EXPECT_EQ(at_, int64_t(f_.size())) << "the framing does not end at the end of the file";
    return out_.str();
  }

  // (offset, length) of every block listed.
  std::vector<std::pair<int64_t, int64_t>> blocks;

 private:
  // Reads past the end give 0, which callers take as "no block", so a short file ends in a test
  // failure and not in a bad read.
  uint32_t Word(int64_t at) const { return at + 4 <= int64_t(f_.size()) ? ReadBE32(f_.data() + at) : 0; }
  int64_t Length(int64_t blockAt) const { return Word(blockAt); }
  void Add(int64_t offset, const std::string& owner, int64_t length) {
    char line[160];
    std::snprintf(line, sizeof line, "%8lld %-48s %lld\n", static_cast<long long>(offset), owner.c_str(),
                  static_cast<long long>(length));
    out_ << line;
    blocks.emplace_back(offset, length);
  }
  // A u32-counted block; its offset (-1 past the end of the file).
  int64_t Block(const std::string& owner) {
    if (at_ + 4 > int64_t(f_.size())) {
      ADD_FAILURE() << owner << " past the end";
      return -1;
    }
    const int64_t start = at_;
    // The count leaves out its own four bytes: a count of 100 moves at_ on by 104. Callers add 4
    // to the returned offset to reach the record's contents.
    const int64_t length = 4 + int64_t(Word(at_));
    Add(start, owner, length);
    at_ += length;
    return start;
  }
  void Raw(const std::string& owner, int64_t length) {
    Add(at_, owner, length);
    at_ += length;
  }
  void Generator(const std::string& owner) {
    const int64_t record = Block(owner);
    if (record < 0) return;
    const int64_t size = Length(record);
    // The size is checked first because a shorter record has no word at 86 or 320 to look at.
    if (size >= 222 && Word(record + 4 + 86)) Block(owner + " nested 86");
    if (size > 320 && Word(record + 4 + 320)) Block(owner + " nested 320");
  }
  void AudioData(const std::string& owner) {
    const int64_t record = Block(owner + " audio data");
    if (Word(record + 4 + 110)) Block(owner + " audio block 110");
    if (Word(record + 4 + 126)) Block(owner + " regions");
    if (Word(record + 4 + 150)) Block(owner + " automation");
  }
  void Outputs() {
    const int64_t table = Block("outputs table");
    for (int64_t r = 0; r < Length(table) / 256; ++r) {
      // Records start after the four-byte count, 256 bytes apart, so record 1 begins 260 bytes
      // into the table block.
      const int64_t record = table + 4 + r * 256;
      const std::string owner = "output " + std::to_string(r);
      // An output with audio data is followed by that data alone; its two SysEx words are then not
      // looked at.
      if (Word(record + 244)) {
        AudioData(owner);
        continue;
      }
      if (Word(record + 34)) Block(owner + " stored SysEx 1");
      if (Word(record + 42)) Block(owner + " stored SysEx 2");
    }
  }
  void Section(const std::string& owner, bool withSubsections) {
    const int64_t start = at_;
    // A section's count is 16 bits, high byte first, and leaves out its own two bytes, unlike the
    // 32-bit counts read by Block.
    const int64_t size = (int64_t(f_[size_t(at_)]) << 8) | f_[size_t(at_ + 1)];
    Raw(owner + " record", 2 + size);
    const int64_t block = start + 2;
    const int32_t tracks = ReadBE16(f_.data() + block);
    const bool flagged = (f_[size_t(block + 17)] & 0x80) != 0;
    // A flagged subsection is the record alone: no track data and no conductor or marker list
    // follow it.
    if (flagged) return;
    // Two positions move from here on: t steps through the track records inside the section
    // record, while at_ steps through the data that follows it in the same track order.
    int64_t t = block + 404;
    for (int32_t i = 0; i < tracks; ++i) {
      const std::string track = owner + " track " + std::to_string(i);
      const int32_t recordSize = ReadBE16(f_.data() + t);
      const int32_t refs = f_[size_t(t + 2)];
      const uint32_t eventBytes = Word(t + 22);
      // Only zero or nonzero matters, so the byte order of the word plays no part.
      auto present = [&](int32_t offset) { return LoadField<uint32_t>(f_.data(), size_t(t + offset)) != 0; };
      // Events have no count in front of them; their length comes from the track record at 22,
      // hence Raw and not Block.
      if (eventBytes) Raw(track + " events", eventBytes);
      if (present(224)) Block(track + " loop record");
      if (present(240)) Block(track + " drum set");
      if (present(232)) AudioData(track);
      if (present(248)) Block(track + " event summary");
      if (present(256)) AudioData(track + " second");
      if (present(264)) Generator(track + " generator settings");
      // Subsections are walked with withSubsections false, so nesting stops after one level even
      // if their tracks list references.
      for (int32_t r = 0; r < refs && withSubsections; ++r) {
        if (present(384 + 8 * r)) Section(track + " subsection " + std::to_string(r), false);
      }
      t += recordSize;
    }
    Block(owner + " conductor list");
    Block(owner + " marker list");
    // The block for offset 388 comes before the one for 380, so these two lines must not be sorted
    // by offset.
    if (LoadField<uint32_t>(f_.data(), size_t(block + 388))) Block(owner + " block 388");
    if (LoadField<uint32_t>(f_.data(), size_t(block + 380))) Block(owner + " editor track slots");
  }

  const std::vector<uint8_t>& f_;
  int64_t at_ = 0;
  std::ostringstream out_;
};
