// Edit ▸ Expand on songs built here: By Channel parts a track's events into
// one new track per channel used, SysEx staying behind; Loops writes a
// track's loops out as copies of their events; Drums parts a track's notes
// into one new track per pitch. Each is one undo step that
// gives the song back byte for byte, new tracks gone. Subsections writes a
// track's subsection events out as the played section's events at their
// times, in tracks made per output, with a marker naming the section.
#include "commands/expand_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "commands/edit_commands.h"
#include "commands/section_events.h"
#include "core/ui_hooks.h"
#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/drum_sets.h"
#include "model/iterators.h"
#include "midi/ports/outputs_table.h"
#include "model/device_types.h"
#include "model/loops.h"
#include "model/midi_bytes.h"
#include "model/outputs_table_records.h"
#include "model/markers.h"
#include "model/markers_list.h"
#include "model/section_lifecycle.h"
#include "model/subsection_refs.h"
#include "model/section_flags.h"
#include "model/track_records.h"
#include "ui/window_records.h"
#include "tests/commands/command_song_fixture.h"

namespace {

// Tracks made by a command therefore start at index 3.
constexpr int32_t kSongTracks = 3;

// Each test takes AllLists just before the command and hands it to ExpectUndoRestores afterwards,
// so that whatever the command changed in the lists must be undone in one step.
class ExpandMenu : public CommandSong {
 protected:
  void SetUp() override { MakeCommandSong(kSongTracks); }

  // Goes by the track count of the moment, so the size of the result also records how many tracks
  // there were.
  std::vector<std::vector<uint8_t>> AllLists() {
    std::vector<std::vector<uint8_t>> lists;
    for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) lists.push_back(ListBytes(i));
    return lists;
  }
  // One undo gives back the track count and every list byte for byte.
  void ExpectUndoRestores(const std::vector<std::vector<uint8_t>>& before) {
    UndoLastStep();
    // The count is asserted before the lists are read, so that no list is asked of a track that is
    // not there.
    ASSERT_EQ(int32_t(gCurrentSection->trackCount), int32_t(before.size()));
    for (int32_t i = 0; i < int32_t(before.size()); ++i) EXPECT_EQ(ListBytes(i), before[size_t(i)]) << "track " << i;
  }
};

// The events of one channel, in their order.
std::vector<Ev> OnChannel(const std::vector<Ev>& events, int32_t channel) {
  // The channel is the low four bits of the status, whatever the kind of event.
  std::vector<Ev> out;
  for (const Ev& e : events)
    if ((e.status & kStatusChannelMask) == channel) out.push_back(e);
  return out;
}

// A named song of one track for a table of cases.
struct SongCase {
  std::string name;
  std::vector<Ev> song;
};

// Each case adds a SysEx, which has no channel to go by, and an unselected track whose event must
// stay where it is.
TEST_F(ExpandMenu, ByChannelMakesOneTrackPerChannelInAscendingOrder) {
  const std::vector<SongCase> cases = {
      {"channels 1, 3 and 10 interleaved",
       {NoteEv(10, 60, 100, 20, 9), NoteEv(10, 62, 90, 20, 0), ShortEv(15, 0xB2, 7, 100), NoteEv(20, 64, 80, 5, 2),
        ShortEv(30, 0xE9, 0, 64), ShortEv(40, 0xC0, 5, 0)}},
      {"one channel", {NoteEv(100, 40, 1, 7, 5), ShortEv(200, 0xD5, 33, 0)}},
      {"every channel", [] {
         std::vector<Ev> song;
         // Channels run down while times run up, from channel 15 at tick 850 to channel 0 at 1000,
         // so tracks made in order of first appearance would come out the wrong way round.
         for (int32_t c = 15; c >= 0; --c) song.push_back(NoteEv(1000 - 10 * c, uint8_t(40 + c), 64, 9, uint8_t(c)));
         return song;
       }()},
  };
  for (const SongCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> events = Bytes(c.song);
    const std::vector<uint8_t> sysex = Sysex(12, kSysexMinSize + 4);
    // The SysEx sits among the events at its time.
    events.insert(events.begin() + int32_t(Bytes({c.song[0]}).size()), sysex.begin(), sysex.end());
    ASSERT_TRUE(AttachTrackEvents(TrackAt(0), events));
    // Channel 7 on a track outside the selection: it must not count among the channels used,
    // except where the song itself has it.
    Give(1, {NoteEv(5, 50, 50, 5, 7)});
    SelectTrackRange(0, 0);
    const auto before = AllLists();

    ExpandCommand(kExpandByChannel);

    // The set drops repeats and sorts: the first case uses channels 0, 2 and 9, which must become
    // tracks 3, 4 and 5 in that order.
    std::set<int32_t> used;
    for (const Ev& e : c.song) used.insert(e.status & 0x0F);
    ASSERT_EQ(int32_t(gCurrentSection->trackCount), kSongTracks + int32_t(used.size()));
    int32_t index = kSongTracks;
    for (const int32_t channel : used) {
      const Track* made = TrackAt(index);
      EXPECT_EQ(int32_t(made->channel), channel);
      EXPECT_EQ(int32_t(made->number), index) << "the first free numbers";
      EXPECT_EQ(Read(made), OnChannel(c.song, channel));
      EXPECT_TRUE(IsTrackSelected(made));
      ++index;
    }
    // What stays is the SysEx and an end record, which is all zero bytes.
    std::vector<uint8_t> left = sysex;
    left.resize(left.size() + kEventEndRecordSize, 0);
    EXPECT_EQ(ListBytes(0), left) << "only the SysEx stays in the source";
    EXPECT_EQ(ListBytes(1), before[1]) << "a track not selected stays";
    EXPECT_TRUE(IsTrackSelected(TrackAt(0)));
    EXPECT_FALSE(IsTrackSelected(TrackAt(1))) << "the widened range selects only the new tracks";

    ExpectUndoRestores(before);
    // Undo has put the lists back, so they are released and their handles cleared before the next
    // case fills the same tracks.
    for (int32_t i = 0; i < kSongTracks; ++i) {
      TbHandleDispose(TrackAt(i)->eventList);
      TrackAt(i)->eventList = 0;
    }
  }
}

// New tracks are ordered by source track first and by channel within it: track 0 gives tracks 3
// and 4, track 2 gives track 5. Track 1 lies in the selected range but has no list.
TEST_F(ExpandMenu, ByChannelSplitsEverySelectedTrack) {
  Give(0, {NoteEv(10, 60, 100, 20, 0), NoteEv(20, 61, 100, 20, 1)});
  Give(2, {ShortEv(30, 0xB4, 1, 2), ShortEv(40, 0xB4, 1, 3)});
  SelectTrackRange(0, 2);
  const auto before = AllLists();
  ExpandCommand(kExpandByChannel);
  ASSERT_EQ(int32_t(gCurrentSection->trackCount), kSongTracks + 3);
  EXPECT_EQ(Read(3), (std::vector<Ev>{NoteEv(10, 60, 100, 20, 0)}));
  EXPECT_EQ(Read(4), (std::vector<Ev>{NoteEv(20, 61, 100, 20, 1)}));
  EXPECT_EQ(Read(5), (std::vector<Ev>{ShortEv(30, 0xB4, 1, 2), ShortEv(40, 0xB4, 1, 3)}));
  for (int32_t i : {0, 2}) EXPECT_TRUE(Read(i).empty());
  EXPECT_EQ(TrackAt(1)->eventList, Handle(0)) << "a track without events is skipped";
  ExpectUndoRestores(before);
}

TEST_F(ExpandMenu, ByChannelStopsWhenNoTrackCanBeAddedAndLosesNothing) {
  // A section already holding every track number: nothing can be added.
  const std::vector<Ev> song = {NoteEv(10, 60, 100, 20, 0), NoteEv(20, 61, 100, 20, 1)};
  Give(0, song);
  for (int32_t i = 1; i < kSongTracks; ++i) Give(i, {NoteEv(5, 50, 50, 5)});
  // Each round appends one more track with a number of its own and enters it in gTrackNumberMap,
  // from 3 up to kMaxTrackNumber, so that no number is free when the command runs.
  for (int32_t n = kSongTracks; n <= kMaxTrackNumber; ++n) {
    gCurrentTrackNumber = n;
    ASSERT_EQ(AppendTrack(kTrackRecordSize), 0);
    Give(n, {NoteEv(5, 50, 50, 5)});
    gTrackNumberMap[n] = uint8_t(n);
  }
  SelectTrackRange(0, 0);
  ExpandCommand(kExpandByChannel);
  // The song would need two new tracks. None is made, and both events must still be in the source,
  // in their old order.
  EXPECT_EQ(int32_t(gCurrentSection->trackCount), kMaxTracksPerSection);
  EXPECT_EQ(Read(0), song);
}

// The loop from 1537 to 3073 is 1536 ticks long and holds the events at 1600, 2000 and 3072, the
// last on its final tick. Played twice, it gains copies at 3136, 3536 and 4608; a third pass adds
// 1536 to each again.
TEST_F(ExpandMenu, LoopsAreWrittenOutAsCopiesOfTheirEvents) {
  struct Case {
    std::string name;
    int32_t start, end, count;
  };
  const std::vector<Ev> song = {NoteEv(100, 60, 90, 30), NoteEv(1600, 62, 91, 40), ShortEv(2000, 0xB0, 7, 99),
                                NoteEv(3072, 64, 92, 10)};
  for (const Case& c : {Case{"twice", 1537, 3073, 2}, Case{"three times", 1537, 3073, 3},
                        Case{"once", 90, 200, 1}}) {
    SCOPED_TRACE(c.name);
    Give(0, song);
    Give(1, song);
    // AddLoopEntry is handed gCurrentTrack, so track 0 has to be made current first.
    SelectTrackNumber(0);
    LoopParameters loop{c.start, c.end, c.count};
    ASSERT_EQ(AddLoopEntry(&loop, gCurrentTrack), 0);
    SelectTrackRange(0, 0);
    const auto before = AllLists();

    ExpandCommand(kExpandLoops);

    // Each pass after the first repeats the loop's events one loop length
    // later, right after the loop; a loop played once is still copied once.
    const int32_t length = c.end - c.start;
    // A count of 1 gives 0 repeats but still one copy: the loop from 90 to 200 puts its note at
    // 100 down again at 210.
    const int32_t copies = std::max(c.count - 1, 1);
    std::vector<Ev> want;
    for (const Ev& e : song)
      if (e.time < c.end) want.push_back(e);
    for (int32_t k = 1; k <= copies; ++k)
      for (Ev e : song)
        if (e.time >= c.start && e.time < c.end) {
          e.time += k * length;
          want.push_back(e);
        }
    for (const Ev& e : song)
      if (e.time >= c.end) want.push_back(e);
    std::stable_sort(want.begin(), want.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
    // Both lists are sorted by time before they are compared, so the order in which the command
    // writes the copies is not part of the test.
    std::vector<Ev> got = Read(0);
    std::stable_sort(got.begin(), got.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
    EXPECT_EQ(got, want);
    // With the copies written out the loop itself must go, or the passes would be played again on
    // top of them.
    EXPECT_EQ(TrackAt(0)->loopRecord, Handle(0));
    EXPECT_EQ(Read(1), song) << "a track not selected stays";

    ExpectUndoRestores(before);
    EXPECT_NE(TrackAt(0)->loopRecord, Handle(0)) << "undo brings the loop back";
    // Undo has brought the loop back. It is removed from track 0, made current for this, so that
    // the next case starts with its own loop alone.
    SelectTrackNumber(0);
    RemoveLoopRecord();
    for (int32_t i = 0; i < 2; ++i) {
      TbHandleDispose(TrackAt(i)->eventList);
      TrackAt(i)->eventList = 0;
    }
  }
}

// What lay between a loop's end and the end of its repeats never played:
// written out, the copies take that place alone, whatever the editor's
// pitch filter. What lies after the repeats stays; a note of the loop that
// rings past its end keeps its length in the loop and in its copies.
TEST_F(ExpandMenu, LoopsWrittenOutReplaceWhatTheRepeatsHid) {
  constexpr int32_t kStart = 1537, kEnd = 3073, kLength = kEnd - kStart;
  // The second note ends at 3300, past the loop's end at 3073, and its copy at 4436 must also be
  // 400 long. Its pitch, 64, is the one the editor's filter lets through; 62 is not, so a command
  // that obeyed the filter would miss the first note.
  const std::vector<Ev> loop = {NoteEv(1600, 62, 91, 40), NoteEv(2900, 64, 92, 400)};
  // All three start between the loop's end and 4609, the end of the second pass. The last rings on
  // to 6500, yet it goes as a whole, since its start decides.
  const std::vector<Ev> hidden = {NoteEv(3100, 50, 80, 10), ShortEv(4000, 0xB0, 7, 1), NoteEv(4500, 51, 80, 2000)};
  // At 4700 this lies after the second pass and stays when the loop plays twice. A third pass
  // reaches 6145 and takes it as well.
  const std::vector<Ev> after = {NoteEv(4700, 52, 80, 10)};
  struct Case {
    const char* name;
    int32_t count;
    int32_t hiddenUpTo;  // the end of what the repeats hid
  };
  // For a loop played once hiddenUpTo is the loop's own end: nothing was hidden, so the later
  // events stay and the one copy is laid among them.
  for (const Case& c : {Case{"twice", 2, kEnd + kLength}, Case{"three times", 3, kEnd + 2 * kLength},
                        Case{"once", 1, kEnd}}) {
    SCOPED_TRACE(c.name);
    std::vector<Ev> song = loop;
    song.insert(song.end(), hidden.begin(), hidden.end());
    song.insert(song.end(), after.begin(), after.end());
    std::stable_sort(song.begin(), song.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
    Give(0, song);
    SelectTrackNumber(0);
    LoopParameters parameters{kStart, kEnd, c.count};
    ASSERT_EQ(AddLoopEntry(&parameters, gCurrentTrack), 0);
    SelectTrackRange(0, 0);
    // In front, the graphic editor's notes filtered to one pitch: its
    // edits take the selected notes of that pitch only.
    gNoteRangeLow = gNoteRangeHigh = 64;
    // The hook is a global, so the old one is kept and put back as soon as the command has run,
    // before anything is checked.
    const auto front = gUserInterface.GetFrontWindowKind;
    gUserInterface.GetFrontWindowKind = [] { return int16_t(kKindGraphicEditor); };
    const auto before = AllLists();

    ExpandCommand(kExpandLoops);
    gUserInterface.GetFrontWindowKind = front;

    // Events inside the loop and those from hiddenUpTo on are expected to stay; the ones between
    // are left out.
    std::vector<Ev> want;
    for (const Ev& e : song)
      if (e.time < kEnd || e.time >= c.hiddenUpTo) want.push_back(e);
    for (int32_t k = 1; k <= std::max(c.count - 1, 1); ++k)
      for (Ev e : loop) {
        e.time += k * kLength;
        want.push_back(e);
      }
    std::stable_sort(want.begin(), want.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
    std::vector<Ev> got = Read(0);
    std::stable_sort(got.begin(), got.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
    EXPECT_EQ(got, want);
    // The pitch range is a global as well and is opened again before the undo and the next case.
    gNoteRangeLow = kNoPitchRangeLow;
    gNoteRangeHigh = kNoPitchRangeHigh;
    ExpectUndoRestores(before);
    SelectTrackNumber(0);
    RemoveLoopRecord();
  }
}

// The source names a port directly. The outputs table has an entry for that port with channel 2
// but none with channel 5, so one new track must find its output and the other must get a new one.
TEST_F(ExpandMenu, ByChannelPlaysEachNewTrackThroughTheOutputOfItsPortAndChannel) {
  constexpr uint8_t kPort = 1;
  constexpr uint8_t kMatchedChannel = 2, kNewChannel = 5;
  ASSERT_EQ(SetOutputCount(1), noErr);
  // The table's pointer is refreshed after the count has changed and before a record in it is
  // filled in.
  RefreshOutputsPointer();
  ASSERT_EQ(gMainOutputCount, 1);
  InitOutputRecord(GetOutputRecord(0), kMatchedChannel, kDeviceTypeMidiPort, kPort, nullptr, 0);
  // One output exists now, with index 0, so the one the command adds gets index 1.
  const int32_t outputsBefore = gMainOutputCount;
  Track* source = TrackAt(0);
  source->outputPort = kPort;
  source->deviceType = kDeviceTypeMidiPort;
  Give(0, {NoteEv(10, 60, 100, 20, kMatchedChannel), NoteEv(20, 61, 100, 20, kNewChannel)});
  SelectTrackRange(0, 0);
  const auto before = AllLists();

  ExpandCommand(kExpandByChannel);

  ASSERT_EQ(int32_t(gCurrentSection->trackCount), kSongTracks + 2);
  struct Want {
    uint8_t channel;
    int32_t output;
  };
  // New tracks come by ascending channel: channel 2 is track 3 with output 0, channel 5 is track 4
  // with output 1.
  for (const Want& w : {Want{kMatchedChannel, 0}, Want{kNewChannel, outputsBefore}}) {
    SCOPED_TRACE(int(w.channel));
    const Track* made = TrackAt(kSongTracks + (w.channel == kMatchedChannel ? 0 : 1));
    EXPECT_EQ(int32_t(made->channel), int32_t(w.channel));
    EXPECT_TRUE(made->playFlags & kTrackMultiOutput);
    // The index of the output is in the high byte of the entry.
    EXPECT_EQ(made->outputs[0] >> 8, w.output);
    const OutputChannel* output = GetOutputRecord(w.output);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(int32_t(output->slotPort[0]), int32_t(kPort));
    EXPECT_EQ(int32_t(output->slotChannel[0]), int32_t(w.channel));
  }
  EXPECT_EQ(gMainOutputCount, outputsBefore + 1) << "an output only for the channel without one";

  // Undo has to take back more than tracks and lists: the added output goes too, and the count is
  // 1 again.
  ExpectUndoRestores(before);
  EXPECT_EQ(gMainOutputCount, outputsBefore);
}

// Notes part by pitch although they share a channel, and the new tracks take over the source's
// channel and port. The first case meets the pitches as 36, 42, 38, but the tracks must come as
// 36, 38, 42.
TEST_F(ExpandMenu, DrumsMakesOneTrackPerPitchAndLeavesTheOtherEvents) {
  const std::vector<SongCase> cases = {
      {"kick, snare and hat with a controller",
       {NoteEv(10, 36, 100, 20, 9), NoteEv(10, 42, 60, 5, 9), ShortEv(15, 0xB9, 7, 100), NoteEv(20, 38, 80, 5, 9),
        NoteEv(30, 36, 90, 20, 9), NoteEv(40, 42, 61, 5, 9)}},
      {"one pitch", {NoteEv(100, 49, 1, 7, 9), ShortEv(200, 0xE9, 0, 64)}},
  };
  for (const SongCase& c : cases) {
    SCOPED_TRACE(c.name);
    Give(0, c.song);
    Track* source = TrackAt(0);
    // Port 3 is set by the test so that a track that did not take over the source's port would
    // stand out.
    source->channel = 9;
    source->outputPort = 3;
    SelectTrackNumber(0);
    const auto before = AllLists();

    ExpandCommand(kExpandDrums);

    // Pitches are collected as a sorted set, one track for each; what is not a note is expected to
    // stay in the source in its order.
    std::set<int32_t> pitches;
    std::vector<Ev> others;
    for (const Ev& e : c.song) {
      if (e.IsNote())
        pitches.insert(e.data1);
      else
        others.push_back(e);
    }
    ASSERT_EQ(int32_t(gCurrentSection->trackCount), kSongTracks + int32_t(pitches.size()));
    int32_t index = kSongTracks;
    for (const int32_t pitch : pitches) {
      const Track* made = TrackAt(index++);
      std::vector<Ev> want;
      for (const Ev& e : c.song)
        if (e.IsNote() && e.data1 == pitch) want.push_back(e);
      EXPECT_EQ(Read(made), want) << "pitch " << pitch;
      EXPECT_EQ(int32_t(made->channel), 9);
      EXPECT_EQ(int32_t(made->outputPort), 3);
    }
    EXPECT_EQ(Read(0), others);

    ExpectUndoRestores(before);
    // The list that undo restored is released so that the next case can attach its own.
    TbHandleDispose(TrackAt(0)->eventList);
    TrackAt(0)->eventList = 0;
  }
}

// The track's name without its padding blanks.
std::string TrackName(const Track* track) {
  // The name is a field of fixed size, read by that size and not up to a terminator. For a name of
  // blanks alone find_last_not_of returns npos, which wraps to 0 with the 1 added, and the result
  // is empty.
  std::string name(reinterpret_cast<const char*>(track->name), sizeof track->name);
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

// A drum set naming its pitches with names of its own.
Handle DrumSetNaming(const std::vector<std::pair<uint8_t, std::string>>& names) {
  // The stored form is a head, with the number of names first and an index byte for each pitch,
  // followed by the name entries. Pitches not listed keep index 0 and so have no name of their
  // own.
  std::vector<uint8_t> stored(size_t(kStoredDrumSetHeadSize), 0);
  const auto count = uint16_t(names.size());
  std::memcpy(stored.data(), &count, sizeof count);
  for (size_t k = 0; k < names.size(); ++k) {
    const auto& [pitch, name] = names[k];
    // The index byte points to the entry by its order: with Kick for 36 and Snare for 38, pitch 36
    // gets the base itself and 38 the base plus 1.
    stored[size_t(kStoredDrumSetNameIndexOffset + pitch)] = uint8_t(kCustomDrumNameBase + k);
    // An entry is the lead bytes, one length byte and the characters. The length has a single
    // byte, so a name may have at most 255 characters.
    std::vector<uint8_t> entry(size_t(CustomDrumNameEntrySize(int32_t(name.size()))), 0);
    entry[size_t(kCustomDrumNameLead)] = uint8_t(name.size());
    std::memcpy(entry.data() + kCustomDrumNameLead + 1, name.data(), name.size());
    stored.insert(stored.end(), entry.begin(), entry.end());
  }
  Str255 setName;
  PascalFromString("Kit", setName);
  OSErr err = noErr;
  return NewDrumSetFromStored(stored.data(), int32_t(stored.size()), 1, setName, &err);
}

// The set names 36 and 38 but not 42, so within one command two tracks take drum names and the
// third falls back to the note's name. Without a set all three are named after their notes.
TEST_F(ExpandMenu, DrumTracksAreNamedAfterTheirDrums) {
  const std::vector<Ev> song = {NoteEv(10, 36, 100, 20, 9), NoteEv(20, 38, 80, 5, 9), NoteEv(30, 42, 60, 5, 9)};
  Str255 note;
  FormatNoteName(note, 42, 0);
  struct Case {
    const char* name;
    bool withSet;
    std::vector<std::string> names;  // by ascending pitch
  };
  const Case cases[] = {
      {"the track's set", true, {"Kick", "Snare", StringFromPascal(note)}},
      {"no set", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Give(0, song);
    if (c.withSet) TrackAt(0)->drumSet = DrumSetNaming({{36, "Kick"}, {38, "Snare"}});
    SelectTrackNumber(0);
    // AllLists covers the event lists; the drum set hangs on the track itself and is released
    // separately at the end of the case.
    const auto before = AllLists();

    ExpandCommand(kExpandDrums);

    ASSERT_EQ(int32_t(gCurrentSection->trackCount), kSongTracks + 3);
    const int pitches[] = {36, 38, 42};
    for (int i = 0; i < 3; ++i) {
      Str255 want;
      // The expected name goes through a Pascal string in both branches, so set names and note
      // names are compared in the same form.
      if (c.withSet)
        PascalFromString(c.names[size_t(i)], want);
      else
        FormatNoteName(want, int16_t(pitches[i]), 0);
      EXPECT_EQ(TrackName(TrackAt(kSongTracks + i)), StringFromPascal(want)) << pitches[i];
    }
    ExpectUndoRestores(before);
    TbHandleDispose(TrackAt(0)->eventList);
    TrackAt(0)->eventList = 0;
    // The set was made by this test and put on the track by hand, so it is released here, and the
    // handle is cleared for the case that has none.
    if (TrackAt(0)->drumSet != 0) TbHandleDispose(TrackAt(0)->drumSet);
    TrackAt(0)->drumSet = 0;
  }
}

// --- Subsections ---------------------------------------------------------

constexpr int32_t kPlacementTime = 1000;

// The section the home track's reference 0 plays: "Chorus", two tracks on
// different channels.
struct SubTrack {
  uint8_t channel;
  std::vector<Ev> events;  // at the subsection's own ticks, from 1
  int32_t repeatEnd;       // 0, or the end tick the track repeats to
  // 0 is no group. Repeating tracks that share another value all repeat over the latest end among
  // them.
  uint8_t group = 0;
};

// MakeSubsection builds the section behind reference 0 of track 0, and PlacementBytes makes the
// events in the home track that play it. A test attaches those to track 0, runs a command and
// compares the outcome with Played, which works out the same events from plain data.
class ExpandSubsectionsTest : public ExpandMenu {
 protected:
  // tempos: (tick, tenths) put into the subsection's conductor list;
  // markers: (tick, name) into its marker list.
  void MakeSubsection(const std::vector<SubTrack>& tracks, const std::vector<std::pair<int32_t, int32_t>>& tempos = {},
                      const std::vector<std::pair<int32_t, std::string>>& markers = {}) {
    SelectTrackNumber(0);
    // Sections left from an earlier case are disposed of while the references still lead to them;
    // after that the references are cut down to one.
    ForEachSubsectionRef(DisposeReferencedSection, nullptr);
    ResizeSubsectionRefs(1);
    GetSubsectionRef(0);
    // The new subsection becomes the current section, so the tracks, tempos, markers and name set
    // below go to it and not to the song.
    ASSERT_EQ(CreateSubsection(false), noErr);
    ResetSectionTracks(int32_t(tracks.size()));
    for (const auto& [tick, tenths] : tempos) ASSERT_EQ(SetTempoAt(tick, tenths), noErr);
    // A new section may have no marker list, and the markers below need one to go into.
    if (!markers.empty() && gCurrentSection->markerList == 0) gCurrentSection->markerList = NewMarkerList();
    for (const auto& [tick, name] : markers) {
      Str255 pascal{};
      // A Pascal string: the length in byte 0, the characters from byte 1. The rest of the buffer
      // is zero.
      pascal[0] = uint8_t(name.size());
      std::copy(name.begin(), name.end(), pascal + 1);
      ASSERT_EQ(AddMarker(pascal, tick, kMarkerKindMarker, false, 0), noErr);
    }
    const std::string name = "Chorus";
    gCurrentSection->name[0] = uint8_t(name.size());
    std::copy(name.begin(), name.end(), gCurrentSection->name + 1);
    for (int32_t i = 0; i < int32_t(tracks.size()); ++i) {
      Track* t = GetTrackByIndex(i);
      t->channel = tracks[size_t(i)].channel;
      // Each track gets a port of its own, 1, 2 and so on. Tracks are made per output, so no two
      // of these may end up in one new track.
      t->outputPort = uint8_t(i + 1);
      ASSERT_TRUE(AttachTrackEvents(t, Bytes(tracks[size_t(i)].events)));
      t->group = tracks[size_t(i)].group;
      if (tracks[size_t(i)].repeatEnd != 0) {
        // A track repeats by virtue of the flag; endTick gives the tick its repeat ends at. Tracks
        // with a repeatEnd of 0 keep neither.
        t->playFlags |= kTrackLoops;
        t->endTick = tracks[size_t(i)].repeatEnd;
      }
    }
    // Back to the song: its section, no subsection reference and track 0, which is the state the
    // commands under test start from.
    SelectSectionByIndex(0);
    RelockCurrentSection();
    gCurrentSubsectionRef = -1;
    SetCurrentTrackIndex(0);
  }
  // The length is stored in two parts, bits 16 to 23 in a byte and the low 16 in a word: 500 is 0
  // and 500, 70000 would be 1 and 4464. The reference is left at 0, the section MakeSubsection
  // built.
  static std::vector<uint8_t> PlacementBytes(int32_t time, int32_t length) {
    SubsectionEvent e = {time, 0, kEventKindSubsection, 0, 0, uint8_t(length >> 16), 0, kEventLongMarker,
                         uint16_t(length & 0xFFFF)};
    const auto* b = reinterpret_cast<const uint8_t*>(&e);
    return {b, b + sizeof e};
  }
  static std::vector<std::pair<int32_t, std::string>> Markers() {
    std::vector<std::pair<int32_t, std::string>> out;
    // The callback is a plain function without captures, so the list it fills is passed through
    // the data pointer. Marker names are Pascal strings, with the length in byte 0.
    ForEachMarker(
        [](void* data, Marker* m) -> int32_t {
          static_cast<std::vector<std::pair<int32_t, std::string>>*>(data)->emplace_back(
              int32_t{m->time}, std::string(reinterpret_cast<const char*>(m->name + 1), m->name[0]));
          return 0;
        },
        &out);
    return out;
  }
};

// The events a subsection track plays at a placement: tick t at time + t -
// 1, once or every repeat length, nothing from the placement's end on, a
// note cut there.
std::vector<Ev> Played(const SubTrack& track, const std::vector<std::pair<int32_t, int32_t>>& placements,
                       int32_t groupEnd = 0) {
  std::vector<Ev> out;
  // The group's end matters just for a track that repeats itself. With ends of 301 and 451 in one
  // group both tracks use 451.
  const int32_t repeatEnd = std::max(track.repeatEnd, track.repeatEnd != 0 ? groupEnd : 0);
  for (const auto& [time, length] : placements) {
    // Ticks count from 1, so an end of 501 is a period of 500. A track that does not repeat gets
    // the whole length as its period, which makes the loop below run once.
    const int32_t period = repeatEnd != 0 ? repeatEnd - 1 : length;
    for (int32_t offset = 0; offset < length; offset += period)
      for (Ev e : track.events) {
        // Tick 1 falls on the placement's own time: at 1000, tick 250 sounds at 1249 and, one
        // period of 500 later, at 1749.
        e.time = time + offset + e.time - 1;
        // The end is exclusive: in a placement of 300 ticks at 1000 an event that would fall on
        // 1300 is left out.
        if (e.time >= time + length) continue;
        // In the placement of 120 ticks the note at tick 100 falls on 1099 and keeps 21 of its 50
        // ticks. A repeat does not cut notes: the one of 600 ticks rings past its period of 500 in
        // the first pass, and just the placement's end shortens it to 500 in the second.
        if (e.IsNote()) e.duration = std::min(e.duration, time + length - e.time);
        out.push_back(e);
      }
  }
  std::stable_sort(out.begin(), out.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
  return out;
}

// A note before and a note after the placements show that the rest of the home track is left
// alone. In the group case the period is 450, so pitch 36 sounds at 1000, 1450 and 1900, and pitch
// 38 at 1149 and 1599, its third pass falling past the end.
TEST_F(ExpandSubsectionsTest, PlacementsBecomeTheSectionsEventsAtTheirTimes) {
  const SubTrack melody{0, {NoteEv(1, 60, 100, 50), NoteEv(100, 62, 90, 50), NoteEv(400, 64, 80, 50)}, 0};
  const SubTrack drums{9, {ShortEv(1, 0xB9, 7, 100), ShortEv(200, 0xB9, 10, 64)}, 0};
  const SubTrack repeating{3, {NoteEv(1, 48, 70, 600), NoteEv(250, 50, 70, 10)}, 501};
  // Grouped with a track that ends later: both repeat over the later end.
  const SubTrack groupedShort{4, {NoteEv(1, 36, 70, 10), NoteEv(150, 38, 70, 10)}, 301, 1};
  const SubTrack groupedLong{5, {NoteEv(1, 40, 70, 10)}, 451, 1};
  struct Case {
    std::string name;
    std::vector<SubTrack> tracks;
    std::vector<std::pair<int32_t, int32_t>> placements;  // time, length
  };
  const std::vector<Case> cases = {
      {"the whole section", {melody, drums}, {{kPlacementTime, 500}}},
      {"a placement shorter than the section", {melody, drums}, {{kPlacementTime, 300}}},
      {"a note cut at the placement's end", {melody, drums}, {{kPlacementTime, 120}}},
      {"a repeating track fills a placement twice its length", {repeating, drums}, {{kPlacementTime, 1000}}},
      {"two placements share the tracks made", {melody, drums}, {{kPlacementTime, 500}, {3000, 250}}},
      {"a group repeats over its latest end", {groupedShort, groupedLong}, {{kPlacementTime, 1000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(MakeSubsection(c.tracks));
    // The home list is put together in time order: the note at 10, the placements as listed, then
    // the note at 5000.
    std::vector<uint8_t> home = Bytes({NoteEv(10, 70, 1, 5)});
    for (const auto& [time, length] : c.placements) {
      const std::vector<uint8_t> placement = PlacementBytes(time, length);
      home.insert(home.end(), placement.begin(), placement.end());
    }
    const std::vector<uint8_t> last = Bytes({NoteEv(5000, 71, 2, 5)});
    home.insert(home.end(), last.begin(), last.end());
    ASSERT_TRUE(AttachTrackEvents(TrackAt(0), home));
    const auto before = AllLists();

    ExpandCommand(kExpandSubsections);

    std::vector<uint8_t> left = Bytes({NoteEv(10, 70, 1, 5), NoteEv(5000, 71, 2, 5)});
    left.resize(left.size() + kEventEndRecordSize, 0);
    EXPECT_EQ(ListBytes(0), left) << "the placements leave the home track";
    // One track for each subsection track and not for each placement: two placements of two tracks
    // still make two.
    ASSERT_EQ(int32_t(gCurrentSection->trackCount), kSongTracks + int32_t(c.tracks.size()));
    for (int32_t i = 0; i < int32_t(c.tracks.size()); ++i) {
      const Track* made = TrackAt(kSongTracks + i);
      EXPECT_EQ(int32_t(made->channel), int32_t(c.tracks[size_t(i)].channel));
      // The latest end among the tracks of the same group, this one included. For group 0 it stays
      // 0 and has no effect in Played.
      int32_t groupEnd = 0;
      for (const SubTrack& other : c.tracks)
        if (other.group != 0 && other.group == c.tracks[size_t(i)].group) groupEnd = std::max(groupEnd, other.repeatEnd);
      EXPECT_EQ(Read(made), Played(c.tracks[size_t(i)], c.placements, groupEnd)) << "subsection track " << i;
    }
    std::vector<std::pair<int32_t, std::string>> markers;
    // Each placement leaves a marker with the section's name at its own time, so two placements
    // give two markers of the same name.
    for (const auto& placement : c.placements) markers.emplace_back(placement.first, "Chorus");
    EXPECT_EQ(Markers(), markers);
    EXPECT_EQ(int32_t(TrackAt(0)->subsectionRefCount), 0) << "the section no subsection event plays is released";

    ExpectUndoRestores(before);
    EXPECT_TRUE(Markers().empty());
    ASSERT_EQ(int32_t(TrackAt(0)->subsectionRefCount), 1);
    // The placement's reference is looked up in the current track, so the home track is selected
    // before the section is asked for.
    SelectTrackNumber(0);
    const Section* played = SubsectionEventPlayedSection(0);
    ASSERT_NE(played, nullptr) << "undo brings the section back";
    EXPECT_EQ(int32_t(played->trackCount), int32_t(c.tracks.size()));
    // Just the list is released here; the section that undo brought back is disposed of by the
    // next case's MakeSubsection.
    TbHandleDispose(TrackAt(0)->eventList);
    TrackAt(0)->eventList = 0;
  }
}

// Unlike Expand, this command puts the events of all the section's tracks into the one current
// track. The placements of 300 and 150 ticks both start at 1000, so their events are doubled,
// apart from the controller at tick 200, which falls on 1199 and is past the shorter one's end:
// seven events in all.
TEST_F(ExpandSubsectionsTest, GetSectionEventsReplacesEachPlacementInTheRangeInTheCurrentTrack) {
  const SubTrack melody{0, {NoteEv(1, 60, 100, 50), NoteEv(100, 62, 90, 50)}, 0};
  const SubTrack drums{9, {ShortEv(1, 0xB9, 7, 100), ShortEv(200, 0xB9, 10, 64)}, 0};
  ASSERT_NO_FATAL_FAILURE(MakeSubsection({melody, drums}));
  // Two placements back to back at the same time, one after the range.
  const std::vector<std::pair<int32_t, int32_t>> inRange = {{kPlacementTime, 300}, {kPlacementTime, 150}};
  std::vector<uint8_t> home;
  for (const auto& [time, length] : inRange) {
    const std::vector<uint8_t> placement = PlacementBytes(time, length);
    home.insert(home.end(), placement.begin(), placement.end());
  }
  const std::vector<uint8_t> after = PlacementBytes(4000, 300);
  home.insert(home.end(), after.begin(), after.end());
  ASSERT_TRUE(AttachTrackEvents(TrackAt(0), home));
  SelectTrackRange(0, 0);
  // The range ends at 2000, before the placement at 4000, which must therefore stay as it is.
  SelectRange(kPlacementTime, 2000);
  const auto before = AllLists();

  GetSectionEventsCommand();

  std::vector<Ev> want;
  for (const auto& placement : inRange)
    for (const SubTrack& track : {melody, drums})
      for (const Ev& e : Played(track, {placement})) want.push_back(e);
  std::stable_sort(want.begin(), want.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
  std::vector<Ev> got = Read(0);
  // Many of the events share a tick, and their order there is not fixed by the test. Sorting both
  // sides by further fields makes the comparison independent of it.
  auto byTimeThenBytes = [](std::vector<Ev> v) {
    std::sort(v.begin(), v.end(), [](const Ev& a, const Ev& b) {
      return std::tie(a.time, a.status, a.data1, a.duration) < std::tie(b.time, b.status, b.data1, b.duration);
    });
    return v;
  };
  EXPECT_EQ(byTimeThenBytes(got), byTimeThenBytes(want));
  // The events were compared above; now the whole block has to be those events in the order found,
  // the placement at 4000 and the end record, with nothing else between or behind.
  std::vector<uint8_t> expectedBytes = Bytes(got);
  expectedBytes.insert(expectedBytes.end(), after.begin(), after.end());
  expectedBytes.resize(expectedBytes.size() + kEventEndRecordSize, 0);
  EXPECT_EQ(ListBytes(0), expectedBytes) << "only the placement after the range stays";
  EXPECT_EQ(int32_t(gCurrentSection->trackCount), kSongTracks) << "no track is made";

  ExpectUndoRestores(before);
}

// The list holds one placement that can be expanded and one whose reference does not exist. The
// first is written out as usual, the second must come through byte for byte and must not stop the
// command.
TEST_F(ExpandSubsectionsTest, ASubsectionEventThatPlaysNoSectionStaysAndKeepsTheReferences) {
  const SubTrack melody{0, {NoteEv(1, 60, 100, 50)}, 0};
  ASSERT_NO_FATAL_FAILURE(MakeSubsection({melody}));
  std::vector<uint8_t> home = PlacementBytes(kPlacementTime, 100);
  std::vector<uint8_t> dangling = PlacementBytes(2000, 100);
  constexpr uint16_t kMissingReferenceWord = 4;  // reference 1: the track has one
  // The word is patched in the finished bytes, as PlacementBytes makes events for reference 0
  // alone.
  std::memcpy(dangling.data() + offsetof(SubsectionEvent, referenceWord), &kMissingReferenceWord,
              sizeof kMissingReferenceWord);
  home.insert(home.end(), dangling.begin(), dangling.end());
  ASSERT_TRUE(AttachTrackEvents(TrackAt(0), home));

  ExpandCommand(kExpandSubsections);

  EXPECT_EQ(Read(kSongTracks), Played(melody, {{kPlacementTime, 100}}));
  std::vector<uint8_t> left = dangling;
  left.resize(left.size() + kEventEndRecordSize, 0);
  EXPECT_EQ(ListBytes(0), left);
  // With a subsection event left in the track the reference count stays at 1, where it drops to 0
  // once all placements have been expanded.
  EXPECT_EQ(int32_t(TrackAt(0)->subsectionRefCount), 1) << "a reference still named is kept";
}

// The played section's conductor events of the placement's span come with
// its events, at the placement's time less one: the current section's own
// events of that span give way, those outside it stay, and one of the
// section's past the placement's length stays behind. Its markers of the
// span join the song's. One undo step gives the conductor list and the
// markers back.
TEST_F(ExpandSubsectionsTest, GetSectionEventsBringsThePlayedSectionsConductorEventsOfItsSpan) {
  constexpr int32_t kLength = 300;
  const SubTrack melody{0, {NoteEv(1, 60, 100, 50)}, 0};
  // The section has a tempo and a marker on each side of its 300th tick. Tempo 900 at tick 101
  // comes in at 1100 and Bridge at tick 51 at 1050; tick 401 is too late, and Outro at 301 would
  // fall exactly on the placement's end, so both stay behind.
  ASSERT_NO_FATAL_FAILURE(MakeSubsection({melody}, {{101, 900}, {kLength + 101, 1500}},
                                         {{51, "Bridge"}, {kLength + 1, "Outro"}}));
  Str255 home = {4, 'H', 'o', 'm', 'e'};  // a whole Str255: the marker takes its bytes
  ASSERT_EQ(AddMarker(home, 20, kMarkerKindMarker, false, 0), noErr);
  // Taken with Home already in place, so undo must bring back the song's own marker and remove the
  // ones that came in.
  const auto markersBefore = Markers();
  ASSERT_TRUE(AttachTrackEvents(TrackAt(0), PlacementBytes(kPlacementTime, kLength)));
  ASSERT_EQ(SetTempoAt(kPlacementTime + 200, 1300), noErr);      // inside the span: goes
  ASSERT_EQ(SetTempoAt(kPlacementTime + kLength, 1100), noErr);  // just after it: stays
  // Picks one type of conductor event as (time, value), walking the list up to its end entry.
  auto events = [](uint8_t type) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const ConductorEvent* e = GetConductorList(gCurrentSection); e->type != kConductorEnd; ++e)
      if (e->type == type) out.emplace_back(int32_t{e->time}, int32_t{e->value});
    return out;
  };
  // Copies the bytes in use as the section counts them, not the size of the block, so that spare
  // room behind them does not enter the comparison.
  auto conductorBytes = [] {
    const auto* p = static_cast<const uint8_t*>(TbHandleDeref(gCurrentSection->conductorList));
    return std::vector<uint8_t>(p, p + gCurrentSection->conductorBytesUsed);
  };
  const auto before = conductorBytes();
  SelectTrackRange(0, 0);
  // The range is exactly the placement's span, 1000 up to but not including 1300, so the tempo at
  // 1300 is the first event outside it.
  SelectRange(kPlacementTime, kPlacementTime + kLength);

  GetSectionEventsCommand();

  EXPECT_EQ(events(kConductorTempo), (std::vector<std::pair<int32_t, int32_t>>{
                                         {kPlacementTime + 101 - 1, 900}, {kPlacementTime + kLength, 1100}}));
  EXPECT_EQ(Read(0), Played(melody, {{kPlacementTime, kLength}}));
  // No marker named Chorus is expected: this command brings the section's own markers and does not
  // add one with its name as Expand does.
  EXPECT_EQ(Markers(), (std::vector<std::pair<int32_t, std::string>>{{20, "Home"}, {kPlacementTime + 50, "Bridge"}}));
  // A single undo has to bring back the tempo that gave way at 1200 and take out the tempo and
  // marker that came in.
  UndoLastStep();
  EXPECT_EQ(conductorBytes(), before);
  EXPECT_EQ(Markers(), markersBefore);
}

}  // namespace
