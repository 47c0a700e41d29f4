// Standard MIDI File import: files built here are imported into the test
// song, checked, written as a document, read back and checked again; damaged
// and lying files stop with their status and leave the song as promised.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "midi/clock/time_base.h"
#include "midi/files/smf_import.h"
#include "midi/playback/note_output.h"
#include "model/conductor_list.h"
#include "model/markers.h"
#include "model/tempo_tables.h"
#include "model/time_code.h"
#include "model/track_names.h"
#include "model/undo_exchange.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "tests/docs/document_test_song.h"
#include "tests/midi/event_rows.h"
#include "tests/midi/smf_file_builder.h"

namespace {

constexpr int32_t kAll = 0x7FFFFFFF;

std::string Pascal(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

std::string TrackName(const Track* t) {
  std::string name(reinterpret_cast<const char*>(t->name), kTrackNameLength);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

class SmfImportTest : public DocumentSong {
 protected:
  void SetUp() override {
    DocumentSong::SetUp();
    BuildSong();
    spec_.name[0] = 8;
    std::memcpy(spec_.name + 1, "Song.mid", 8);
  }

  OSErr Import(const SmfBytes& file, bool merge = false, int32_t startTick = 0) {
    return ImportStandardMidiFile(file.data(), int32_t(file.size()), merge, undo_, startTick, &spec_);
  }

  // Everything an import may change, as text.
  std::string SongDump() {
    std::ostringstream out;
    out << "section '" << Pascal(gCurrentSection->name) << "' tracks " << gCurrentSection->trackCount << " tempo "
        << gCurrentSection->defaultTempo << " meter " << int(gCurrentSection->defaultBeatsPerBar) << "/"
        << gCurrentSection->defaultClocksPerBeat << " key " << int(gCurrentSection->defaultKey) << " smpte "
        << int(gCurrentSection->smpteFormat);
    for (uint8_t b : gCurrentSection->smpteOffset) out << " " << int(b);
    out << "\n";
    for (int32_t n = 0; n < gCurrentSection->trackCount; ++n) {
      const Track* t = TrackAt(n);
      out << "track " << n << " '" << TrackName(t) << "' channel " << int(t->channel) << " end " << t->endTick << ":";
      for (const Row& r : Rows(t->eventList, 0, kAll)) {
        out << " (" << std::get<0>(r) << " " << std::hex << std::get<1>(r) << std::dec << " " << std::get<2>(r) << " "
            << std::get<3>(r) << " " << std::get<4>(r) << ")";
      }
      out << "\n";
    }
    out << "conductor:";
    for (ConductorEvent* e = GetConductorList(gCurrentSection); e != nullptr && e->type != kConductorEnd;
         e = NextConductorEvent(e)) {
      out << " (" << int(e->type) << " " << e->time << " " << e->value << " " << int(e->flags) << " "
          << e->clocksPerBar << ")";
    }
    out << "\nmarkers:";
    for (int32_t n = 0; n < GetMarkerCount(); ++n) {
      const Marker* m = GetMarker(n);
      out << " (" << m->time << " " << int(m->kind) << " '" << Pascal(MarkerName(m)) << "')";
    }
    return out.str();
  }

  std::string AfterSaving() {
    const std::string path = MakeTestFolder("imported") + "/song.bysq";
    EXPECT_EQ(WriteTo(path), noErr);
    ReadFrom(path);
    SelectSectionByIndex(0);
    return SongDump();
  }

  FileSpec spec_ = {};
  UndoOperation undo_ = nullptr;
};

TEST_F(SmfImportTest, DamagedHeaderChangesNothing) {
  const SmfBytes shortHeader = SmfChunk("MThd", {0, 0, 0, 1});
  SmfBytes hugeLength = SmfHeader(0, 1, 96);
  hugeLength[4] = 0x80;
  SmfBytes truncated = SmfHeader(0, 1, 96);
  truncated.resize(10);
  const SmfBytes cases[] = {{}, {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'}, shortHeader, hugeLength,
                            truncated, SmfTrack().Event(0, {0x90, 60, 1}).Chunk()};
  const std::string before = SongDump();
  for (const SmfBytes& file : cases) {
    EXPECT_EQ(Import(file), kMsgNotMidiFile) << file.size();
    EXPECT_EQ(SongDump(), before) << file.size();
  }
}

TEST_F(SmfImportTest, LyingChunkStopsWithFileErrorKeepingWhatWasRead) {
  const SmfBytes note = SmfTrack().Event(0, {0x90, 60, 100}).Event(96, {0x80, 60, 0}).Chunk();
  SmfBytes pastFile = SmfTrack().Event(0, {0x90, 62, 100}).Chunk();
  pastFile[7] = 0x7F;  // the chunk claims more than the file holds
  auto lyingTail = [](std::initializer_list<uint8_t> tail) {
    SmfBytes body = {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0};
    body.insert(body.end(), tail);
    return SmfChunk("MTrk", body);
  };
  // The notes read before the lie stay: in the promise of more tracks the
  // conductor's note joins the one track read; a chunk past the file is not
  // read at all.
  struct Case {
    const char* what;
    SmfBytes file;
    size_t notesKept;
  };
  const Case cases[] = {
      {"more tracks promised than exist", SmfFileOf(1, 96, {note, note}, 4), 2},
      {"a chunk past the file", SmfFileOf(0, 96, {pastFile}), 0},
      {"a delta time running past the chunk", SmfFileOf(0, 96, {lyingTail({0x81, 0x81, 0x81, 0x81, 0x81})}), 1},
      {"a meta length past the chunk", SmfFileOf(0, 96, {lyingTail({0x00, 0xFF, 0x01, 0x40, 'a'})}), 1},
      {"a SysEx length past the chunk", SmfFileOf(0, 96, {lyingTail({0x00, 0xF0, 0x7F, 0x43})}), 1},
  };
  for (const Case& c : cases) {
    BuildSong();
    EXPECT_EQ(Import(c.file), kMsgMidiFileError) << c.what;
    const std::vector<Row> read(c.notesKept, Row{1, 0x90, 60, 100, 384});
    EXPECT_EQ(Rows(TrackAt(0)->eventList, 0, kAll), read) << c.what;
  }
}

TEST_F(SmfImportTest, FormatZeroWithEveryKindOfEventAndMeta) {
  const SmfBytes track = SmfTrack()
                             .Text(0, 3, "Lead Sheet")
                             .Text(0, 1, "ignored: the file names the track")
                             .Text(0, 2, "(c) Kestel  ")
                             .Meta(0, 0x51, {0x07, 0xA1, 0x20})     // 500,000 us: 120.0 BPM
                             .Meta(0, 0x58, {6, 3, 24, 8})          // 6/8 at tick 1
                             .Meta(0, 0x59, {0xFE, 0})              // two flats
                             .Meta(0, 0x54, {0x61, 2, 3, 4, 50})    // 30 fps, 1:02:03:04.50
                             .Event(0, {0x90, 60, 100})
                             .Event(0, {64, 90})                    // running status
                             .Event(0, {0xB0, 7, 10})
                             .Event(0, {7, 20})
                             .Event(0, {0xC5, 12})
                             .Sysex(0, 0xF0, {0x43, 0x10})
                             .Sysex(10, 0xF7, {0x4C, 0xF7})         // its continuation
                             .Event(86, {0x90, 60, 0})
                             .Event(0, {64, 0})
                             .Meta(0, 0x51, {0x06, 0x1A, 0x80})     // 400,000 us: 150.0 BPM
                             .Meta(0, 0x51, {0, 0, 0})              // no tempo: skipped
                             .Meta(0, 0x51, {0x07, 0xA1})           // too short: skipped, stepped over
                             .Text(0, 5, "la")
                             .Text(48, 6, "Verse")
                             .Text(0, 7, "Cue")
                             .Meta(0, 0x58, {3, 2, 24, 8})          // 3/4 off a bar start
                             .Meta(0, 0x58, {1, 31, 24, 8})         // finer than a clock: skipped
                             .Event(0, {0x91, 67, 80})
                             .Event(48, {0x81, 67, 0})
                             .Chunk(400);                           // ends well after its last event
  ASSERT_EQ(Import(SmfFileOf(0, 96, {track})), noErr);
  const std::string expected =
      "section 'Lead Sheet' tracks 1 tempo 1200 meter 6/192 key 74 smpte 3 1 2 3 4 40\n"
      "track 0 'Song.mid' channel 0 end 2369:"
      " (1 90 60 100 384) (1 90 64 90 384) (1 b0 7 10 0) (1 b0 7 20 0) (1 c5 12 0 0) (1 40 67 247 4)"
      " (577 91 67 80 192)\n"
      "conductor: (2 385 1500 0 0) (1 1153 384 3 1152)\n"
      "markers: (1 3 '(c) Kestel') (385 2 'la') (577 1 'Verse') (577 1 'Cue')";
  EXPECT_EQ(SongDump(), expected);
  EXPECT_EQ(AfterSaving(), expected);
}

TEST_F(SmfImportTest, FormatOneMakesATrackPerChunkAndKeepsTheConductorsNotes) {
  const SmfBytes conductor = SmfTrack().Text(0, 3, "Tune").Event(0, {0x92, 40, 50}).Event(480, {0x82, 40, 0}).Chunk();
  const SmfBytes bass = SmfTrack().Text(0, 3, "Bass").Event(480, {0x94, 36, 100}).Event(240, {0x84, 36, 0}).Chunk();
  const SmfBytes mixed = SmfTrack().Event(0, {0x90, 60, 1}).Event(0, {0x91, 61, 1}).Chunk(960);
  const SmfBytes empty = SmfTrack().Text(0, 1, "Words").Chunk();
  ASSERT_EQ(Import(SmfFileOf(1, 480, {conductor, bass, mixed, empty})), noErr);
  // Channels mixed within a track leave its channel as it was (0).
  const std::string expected =
      "section 'Tune' tracks 3 tempo 1200 meter 3/384 key 0 smpte 0 0 0 0 0 0\n"
      "track 0 'Bass' channel 0 end 577: (1 92 40 50 384) (385 94 36 100 192)\n"
      "track 1 'Untitled' channel 0 end 769: (1 90 60 1 768) (1 91 61 1 768)\n"
      "track 2 'Words' channel 0 end 1:\n"
      "conductor:\n"
      "markers:";
  const std::string dump = SongDump();
  EXPECT_EQ(dump, expected);
  EXPECT_EQ(AfterSaving(), dump);
}

// A file timed in frames: its SMPTE offset names 25 frames a second, which
// becomes the song's rate, kept by the document; the file's times are
// subframes (80 a frame) of that rate.
TEST_F(SmfImportTest, SmpteOffsetSetsTheSongsFrameRate) {
  SetSmpteFormat(3);
  LoadTempoTables();
  constexpr uint32_t kSecond = 25 * 80;  // subframes of a second at 25 frames
  const SmfBytes conductor = SmfTrack().Meta(0, 0x54, {0x20 | 1, 0, 0, 0, 0}).Chunk();
  const SmfBytes notes = SmfTrack().Event(kSecond, {0x90, 60, 100}).Event(kSecond, {0x80, 60, 0}).Chunk();
  ASSERT_EQ(Import(SmfFileOf(1, 0xE728, {conductor, notes})), noErr);  // -25 frames, 40 ticks a frame
  EXPECT_EQ(gSmpteFormat, 1);
  EXPECT_EQ(gCurrentSection->smpteFormat, 1);
  // A second at 120.0 beats a minute is two quarters.
  const int32_t secondInTicks = gCurrentSection->defaultTempo * gDocClocksPerQuarter / 600;
  const std::vector<Row> expected = {{1 + secondInTicks, 0x90, 60, 100, secondInTicks}};
  EXPECT_EQ(Rows(TrackAt(0)->eventList, 0, kAll), expected);

  const std::string path = MakeTestFolder("smpte") + "/song.bysq";
  ASSERT_EQ(WriteTo(path), noErr);
  SetSmpteFormat(3);
  LoadTempoTables();
  ReadFrom(path);
  EXPECT_EQ(gSmpteFormat, 1) << "the document keeps the rate";
  SetSmpteFormat(3);
  LoadTempoTables();
}

// A text event names the track its chunk goes into unless the chunk named
// it first, the conductor's chunk of a format 1 file included: that chunk
// and the first track's share track 0.
TEST_F(SmfImportTest, TextsOfTheFirstChunkNameTheFirstTrack) {
  const SmfBytes notes = SmfTrack().Event(0, {0x90, 60, 1}).Event(1, {0x80, 60, 0}).Chunk();
  struct Case {
    const char* what;
    SmfBytes conductor, track;
    std::string section, name;
  };
  const Case cases[] = {
      {"a text in the first chunk", SmfTrack().Text(0, 1, "Piano part").Chunk(), notes, "Song.mid", "Piano part"},
      {"the track's own name", SmfTrack().Text(0, 1, "Piano part").Chunk(),
       SmfTrack().Text(0, 3, "Left hand").Event(0, {0x90, 60, 1}).Event(1, {0x80, 60, 0}).Chunk(), "Song.mid",
       "Left hand"},
      {"a text after the chunk's name", SmfTrack().Text(0, 3, "Tune").Text(0, 1, "Words").Chunk(), notes, "Tune",
       "Untitled"},
  };
  for (const Case& c : cases) {
    BuildSong();
    ASSERT_EQ(Import(SmfFileOf(1, 96, {c.conductor, c.track})), noErr) << c.what;
    EXPECT_EQ(Pascal(gCurrentSection->name), c.section) << c.what;
    EXPECT_EQ(TrackName(TrackAt(0)), c.name) << c.what;
  }
}

// Variable-length quantities of any length, as a 32-bit reader takes them:
// 7 bits a byte, the bits past 32 lost, a negative result read as 0.
TEST_F(SmfImportTest, LongVariableLengthQuantitiesAreRead) {
  auto byRule = [](const SmfBytes& bytes) {
    uint32_t value = 0;
    for (uint8_t b : bytes) value = value << 7 | (b & 0x7F);
    return std::max(int32_t(value), 0);
  };
  const SmfBytes cases[] = {
      {0x00}, {0x81, 0x00}, {0xFF, 0xFF, 0xFF, 0x7F},
      {0x80, 0x80, 0x80, 0x80, 0x01},        // five bytes, leading zeros
      {0x90, 0x80, 0x80, 0x80, 0x03},        // five bytes, the top bits lost
      {0x8F, 0xFF, 0xFF, 0xFF, 0x7F},        // negative as 32 bits
      {0x80, 0x80, 0x80, 0x80, 0x80, 0x05},  // six bytes
  };
  for (const SmfBytes& q : cases) {
    SmfBytes bytes = q;
    bytes.push_back(0x42);  // what follows
    const uint8_t* p = bytes.data();
    int32_t value = -1;
    ASSERT_TRUE(ReadVarLenQuantity(&p, bytes.data() + bytes.size(), &value)) << q.size();
    EXPECT_EQ(value, byRule(q)) << q.size();
    EXPECT_EQ(*p, 0x42) << q.size();
    // Cut short by the end of its chunk.
    p = bytes.data();
    EXPECT_FALSE(ReadVarLenQuantity(&p, bytes.data() + q.size() - 1, &value)) << q.size();
  }

  // A delta of five bytes in a file: its note comes at its time.
  const SmfBytes fiveBytes = {0x80, 0x80, 0x80, 0x80, 0x03};
  SmfBytes body = fiveBytes;
  for (uint8_t b : {0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}) body.push_back(b);
  ASSERT_EQ(Import(SmfFileOf(0, 96, {SmfChunk("MTrk", body)})), noErr);
  const int32_t tick = byRule(fiveBytes) * gDocClocksPerQuarter / 96 + 1;
  const std::vector<Row> expected = {{tick, 0x90, 60, 100, gDocClocksPerQuarter}};
  EXPECT_EQ(Rows(TrackAt(0)->eventList, 0, kAll), expected);
}

// Where a file says its track ends, the track's end is locked: bit 5 of
// its flags set, bit 4 cleared, whether the track is new or the file is
// dropped into one.
TEST_F(SmfImportTest, TheEndAFileGivesLocksTheTrackEnd) {
  const SmfBytes file = SmfFileOf(0, 96, {SmfTrack().Event(0, {0x90, 60, 1}).Event(96, {0x80, 60, 0}).Chunk(960)});
  constexpr int32_t kDropTick = 100000;
  for (int32_t startTick : {0, kDropTick}) {
    BuildSong();
    SetCurrentTrackIndex(1);
    gCurrentTrack->trackFlags |= kTrackFlagKeep;
    ASSERT_EQ(Import(file, false, startTick), noErr) << startTick;
    const Track* t = startTick == 0 ? TrackAt(0) : TrackAt(1);
    // The end-of-track event, 1056 file ticks in, by the import's rule.
    const int32_t end = 1056 * gDocClocksPerQuarter / 96 + 1 + (startTick > 0 ? startTick - 1 : 0);
    EXPECT_EQ(t->endTick, end) << startTick;
    EXPECT_EQ(t->trackFlags & (kTrackFlagKeep | kTrackFlagEndLocked), kTrackFlagEndLocked) << startTick;
  }
}

// Documents of earlier builds hold each SysEx message with its 0xF0. Read
// back, a record holds the bytes after it, keeps its name, and the port is
// sent the message as before; the records after it stay as they were.
TEST_F(SmfImportTest, SysexOfEarlierDocumentsReadsAsTheBytesAfterTheF0) {
  // A record as those builds wrote it, made by hand: head, count, name,
  // the whole message padded to an even length, tail.
  auto oldRecord = [](int32_t time, const std::vector<uint8_t>& message, const char* name) {
    const int32_t count = int32_t(message.size());
    const int32_t total = 30 + count + (count & 1) + 8;
    std::vector<uint8_t> r(size_t(total), 0);
    std::memcpy(r.data(), &time, 4);
    r[5] = 0x40;
    std::memcpy(r.data() + 6, &total, 4);
    std::memcpy(r.data() + 10, &count, 4);
    r[14] = uint8_t(std::strlen(name));
    std::memcpy(r.data() + 15, name, std::strlen(name));
    std::memcpy(r.data() + 30, message.data(), message.size());
    std::memcpy(r.data() + total - 8, &total, 4);
    r[size_t(total - 3)] = 2;
    return r;
  };
  const std::vector<uint8_t> odd = {0xF0, 0x43, 0x10, 0x4C, 0xF7};
  const std::vector<uint8_t> even = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  std::vector<uint8_t> controller(kShortEventSize, 0);  // a record after them
  const int32_t controllerTime = 12;
  std::memcpy(controller.data(), &controllerTime, 4);
  controller[5] = 0xB0;
  controller[6] = 7;
  controller[7] = 99;
  SelectSectionByIndex(0);
  SetCurrentTrackIndex(0);
  TbHandleDispose(gCurrentTrack->eventList);
  AttachList({oldRecord(5, odd, "Reverb"), oldRecord(9, even, "GM On"), controller});

  const std::string path = MakeTestFolder("old_sysex") + "/song.bysq";
  ASSERT_EQ(WriteTo(path), noErr);
  ReadFrom(path);
  SelectSectionByIndex(0);
  SetCurrentTrackIndex(0);
  const std::vector<Row> expected = {{5, 0x40, 0x43, 0xF7, 4}, {9, 0x40, 0x7E, 0xF7, 5}, {12, 0xB0, 7, 99, 0}};
  EXPECT_EQ(Rows(gCurrentTrack->eventList, 0, kAll), expected);
  const EventBlock block = EventBlockOf(gCurrentTrack->eventList);
  EXPECT_EQ(CheckEventList(block.start, block.end, nullptr), noErr);
  // The odd message lost its pad byte with its 0xF0; the even one gained one.
  EXPECT_EQ(TbHandleSize(gCurrentTrack->eventList), int32_t(44 - 2 + 44 + 8 + kEventEndRecordSize));
  std::vector<std::vector<uint8_t>> sent;
  std::vector<std::string> names;
  for (uint8_t* at = block.start; at < block.end && reinterpret_cast<TrackEvent*>(at)->time != 0;
       at += GetEventLength(reinterpret_cast<TrackEvent*>(at))) {
    const auto* e = reinterpret_cast<TrackEvent*>(at);
    if ((e->status & 0xF0) != kEventKindSysex) continue;
    const uint8_t* bytes = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(SysexEventBytes(e, &bytes, &count));
    std::vector<uint8_t> message = {0xF0};  // the sender's start byte
    message.insert(message.end(), bytes, bytes + count);
    sent.push_back(message);
    names.push_back(Pascal(at + 14));
  }
  EXPECT_EQ(sent, (std::vector<std::vector<uint8_t>>{odd, even}));
  EXPECT_EQ(names, (std::vector<std::string>{"Reverb", "GM On"}));
}

// A note longer than a note's duration can hold (65,535 ticks) sounds that
// long: its end is cut, the note itself is kept whole.
TEST_F(SmfImportTest, ANoteTooLongForItsDurationSoundsTheLongestItCan) {
  constexpr uint32_t kTicks = 70000;
  const uint32_t fileTicks = kTicks * 96 / uint32_t(gDocClocksPerQuarter);
  const SmfBytes track = SmfTrack().Event(0, {0x90, 60, 100}).Event(fileTicks, {0x80, 60, 0}).Chunk();
  ASSERT_EQ(Import(SmfFileOf(0, 96, {track})), noErr);
  const std::vector<Row> expected = {{1, 0x90, 60, 100, 0xFFFF}};
  EXPECT_EQ(Rows(TrackAt(0)->eventList, 0, kAll), expected);
}

TEST_F(SmfImportTest, FileOnDiskIsReadWholeAndAMissingOneGivesItsFileError) {
  const std::string folder = MakeTestFolder("midi_files");
  const SmfBytes file = SmfFileOf(0, 96, {SmfTrack().Event(0, {0x90, 60, 1}).Event(96, {0x80, 60, 0}).Chunk()});
  PutFile(folder + "/tune.mid", file);
  const FileSpec spec = SpecOf(folder + "/tune.mid");
  ASSERT_EQ(ImportMidiFile(&spec, false, nullptr, 0), noErr);
  EXPECT_EQ(Rows(TrackAt(0)->eventList, 0, kAll), (std::vector<Row>{{1, 0x90, 60, 1, 384}}));
  EXPECT_EQ(TrackName(TrackAt(0)), "tune.mid");
  const std::string before = SongDump();
  const FileSpec missing = SpecOf(folder + "/none.mid");
  EXPECT_NE(ImportMidiFile(&missing, false, nullptr, 0), noErr);
  EXPECT_EQ(SongDump(), before);
}

TEST_F(SmfImportTest, AtMostThirtyOneTracksAreMade) {
  std::vector<SmfBytes> chunks(41, SmfTrack().Event(0, {0x90, 60, 1}).Event(1, {0x80, 60, 0}).Chunk());
  ASSERT_EQ(Import(SmfFileOf(1, 96, chunks)), noErr);
  EXPECT_EQ(gCurrentSection->trackCount, 31);
}

TEST_F(SmfImportTest, DivisionsScaleTimesToTheSongsClock) {
  for (int division : {96, 480}) {
    BuildSong();
    const SmfBytes track = SmfTrack().Event(uint32_t(division), {0x90, 60, 1}).Event(uint32_t(division / 2), {0x80, 60, 0}).Chunk();
    ASSERT_EQ(Import(SmfFileOf(0, division, {track})), noErr);
    const std::vector<Row> expected = {{385, 0x90, 60, 1, 192}};
    EXPECT_EQ(Rows(TrackAt(0)->eventList, 0, kAll), expected) << division;
  }
}

TEST_F(SmfImportTest, DropAtAStartTickMergesIntoTheCurrentTrack) {
  SetCurrentTrackIndex(1);
  const std::vector<Row> before = Rows(TrackAt(1)->eventList, 0, kAll);
  const int markers = GetMarkerCount();
  const SmfBytes track = SmfTrack().Event(0, {0x90, 50, 70}).Event(96, {0x80, 50, 0}).Text(0, 6, "Drop").Chunk();
  ASSERT_EQ(Import(SmfFileOf(0, 96, {track}), false, 1000), noErr);
  std::vector<Row> expected = before;
  expected.emplace_back(1000, 0x90, 50, 70, 384);
  std::sort(expected.begin(), expected.end(), [](const Row& a, const Row& b) { return std::get<0>(a) < std::get<0>(b); });
  EXPECT_EQ(Rows(TrackAt(1)->eventList, 0, kAll), expected);
  ASSERT_EQ(GetMarkerCount(), markers + 1);
  bool found = false;
  for (int32_t n = 0; n < GetMarkerCount(); ++n) found |= GetMarker(n)->time == 1384 && Pascal(MarkerName(GetMarker(n))) == "Drop";
  EXPECT_TRUE(found);
}

// The steps an import leaves in the history: a merge (new tracks, or a drop
// at a tick) is one step named by its caller that Undo takes back whole; a
// new song made in a fresh section block is one "Import" step.
class SmfImportUndoTest : public SmfImportTest {
 protected:
  void SetUp() override {
    SmfImportTest::SetUp();
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    ClearUndoHistory();
  }
  void TearDown() override {
    DropUndoRecords(1, false);
    SmfImportTest::TearDown();
  }
};

TEST_F(SmfImportUndoTest, AMergeIsOneStepThatUndoTakesBackWhole) {
  struct Case {
    const char* what;
    int format;
    bool merge;
    int32_t startTick;
  };
  const Case cases[] = {
      {"format 1 as new tracks", 1, true, 0},
      {"format 0 as a new track", 0, true, 0},
      {"dropped at a tick", 0, false, 1000},
  };
  const SmfBytes conductor = SmfTrack().Meta(0, 0x51, {0x07, 0xA1, 0x20}).Chunk();
  const SmfBytes notes = SmfTrack().Event(0, {0x90, 50, 70}).Event(96, {0x80, 50, 0}).Text(0, 6, "Cue").Chunk();
  for (const Case& c : cases) {
    BuildSong();
    ClearUndoHistory();
    SetCurrentTrackIndex(1);
    const std::string before = SongDump();
    undo_ = SetUndoKindDrag;
    const SmfBytes file = c.format == 0 ? SmfFileOf(0, 96, {notes}) : SmfFileOf(1, 96, {conductor, notes, notes});
    ASSERT_EQ(Import(file, c.merge, c.startTick), noErr) << c.what;
    const std::string imported = SongDump();
    ASSERT_NE(imported, before) << c.what;
    ASSERT_NE(GetCurrentUndoRecord(), nullptr) << c.what;
    EXPECT_EQ(GetCurrentUndoRecord()->kind, kUndoKindDrag) << c.what;
    UndoLastStep();
    EXPECT_EQ(SongDump(), before) << c.what;
    RedoNextStep();
    EXPECT_EQ(SongDump(), imported) << c.what;
  }
}

TEST_F(SmfImportUndoTest, ANewSongInAFreshSectionIsOneImportStep) {
  SelectSectionByIndex(1);
  const SmfBytes track = SmfTrack().Event(0, {0x90, 60, 90}).Event(96, {0x80, 60, 0}).Chunk();
  ASSERT_EQ(Import(SmfFileOf(0, 96, {track})), noErr);
  ASSERT_NE(GetCurrentUndoRecord(), nullptr);
  EXPECT_EQ(GetCurrentUndoRecord()->kind, kUndoKindImport);
  const std::vector<Row> notes = Rows(TrackAt(0)->eventList, 0, kAll);
  ASSERT_EQ(notes.size(), 1u);
  // Undo leaves the new song's empty track; Redo brings the notes back.
  UndoLastStep();
  EXPECT_TRUE(Rows(TrackAt(0)->eventList, 0, kAll).empty());
  RedoNextStep();
  EXPECT_EQ(Rows(TrackAt(0)->eventList, 0, kAll), notes);
}

TEST_F(SmfImportTest, ATrackNamedTheDefaultNameTakesTheFilesName) {
  const SmfBytes notes = SmfTrack().Event(0, {0x90, 50, 70}).Event(96, {0x80, 50, 0}).Chunk();
  struct Case {
    const char* name;
    bool renamed;
  };
  const ConstStringPtr fallback = GetDefaultName();
  const std::string defaultName(reinterpret_cast<const char*>(fallback + 1), fallback[0]);
  const Case cases[] = {{"", true}, {defaultName.c_str(), true}, {"Bass", false}};
  for (const Case& c : cases) {
    BuildSong();
    SetCurrentTrackIndex(1);
    uint8_t name[64] = {uint8_t(std::strlen(c.name))};
    std::memcpy(name + 1, c.name, name[0]);
    SetCurrentTrackName(name);
    EXPECT_EQ(TrackNameIsDefault(), c.renamed) << "'" << c.name << "'";
    ASSERT_EQ(Import(SmfFileOf(0, 96, {notes}), true), noErr);
    EXPECT_EQ(TrackName(TrackAt(1)), c.renamed ? "Song.mid" : std::string(c.name)) << "'" << c.name << "'";
  }
}

}  // namespace
