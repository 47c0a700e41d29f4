// The playback song after an edit command, played to the loopback port:
// the notes track sends each note on at its tick with the velocity the
// command's rule gives and off at the end of the length the rule gives;
// notes a Clear removed are not sent. What each note should send is worked
// out here from the track's events before the command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "commands/duration_change.h"
#include "commands/edit_commands.h"
#include "commands/event_walk.h"
#include "commands/value_commands.h"
#include "core/ui_hooks.h"
#include "model/selection.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "tests/midi/playback_fixture.h"
#include "ui/window_records.h"

namespace {

constexpr int16_t kEditClearItem = 8;

struct Sounded {
  int32_t tick;
  uint8_t pitch;
  uint8_t velocity;  // 0: a note off
  bool operator==(const Sounded& o) const { return tick == o.tick && pitch == o.pitch && velocity == o.velocity; }
  bool operator<(const Sounded& o) const {
    return tick != o.tick ? tick < o.tick : pitch != o.pitch ? pitch < o.pitch : velocity < o.velocity;
  }
};
std::ostream& operator<<(std::ostream& out, const Sounded& s) {
  return out << "{" << s.tick << " " << int(s.pitch) << " " << int(s.velocity) << "}";
}

struct PlayedNote {
  int32_t time;
  uint8_t pitch, velocity;
  int32_t duration;
};

class CommandsPlayback : public PlaybackSong {
 protected:
  void SetUp() override {
    PlaybackSong::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    savedFront_ = gUserInterface.GetFrontWindowKind;
    gUserInterface.GetFrontWindowKind = [] { return kKindTracks; };
    gTrackSelection = TrackSelection{};
    SelectTrackRange(kNotesTrack, kNotesTrack);
    InstallTrackFilters();
  }
  void TearDown() override {
    gUserInterface.GetFrontWindowKind = savedFront_;
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    gSelectionStartTick = gSelectionEndTick = 1;
    PlaybackSong::TearDown();
  }
  // The notes track's notes.
  std::vector<PlayedNote> Notes() {
    std::vector<PlayedNote> notes;
    SetCurrentTrackIndex(kNotesTrack);
    const EventBlock block = CurrentTrackEventBlock();
    for (auto* e = reinterpret_cast<TrackEvent*>(block.start); e->time != 0;
         e = EventAfter(e, GetEventLength(e))) {
      if ((e->status & 0xF0) != kEventKindNote) continue;
      const auto* n = reinterpret_cast<const NoteEvent*>(e);
      notes.push_back({n->time, n->pitch, uint8_t(n->velocity & 0x7F), n->duration});
    }
    return notes;
  }
  // What the notes track sent on its channel of port 0 over the section.
  std::vector<Sounded> Played() {
    PrepareSchedulerAt(1);
    RunTicks(kPlaybackSectionEnd + 400);
    std::vector<Sounded> out;
    for (const SentMessage& m : ChannelMessages(Sent(0))) {
      const uint8_t kind = m.bytes[0] & 0xF0;
      if ((m.bytes[0] & 0x0F) != 0 || (kind != 0x90 && kind != 0x80)) continue;
      out.push_back({m.tick, m.bytes[1], kind == 0x80 ? uint8_t(0) : m.bytes[2]});
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // What notes of these velocities and lengths send: on at their tick, off
  // a length later (the off of a note of length 0 goes out after the tick's
  // other messages, with the engine's own flush).
  static std::vector<Sounded> Expected(const std::vector<PlayedNote>& notes) {
    std::vector<Sounded> out;
    for (const PlayedNote& n : notes) {
      out.push_back({n.time, n.pitch, n.velocity});
      if (n.duration > 0) out.push_back({n.time + n.duration, n.pitch, 0});
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  decltype(gUserInterface.GetFrontWindowKind) savedFront_ = nullptr;
};

TEST_F(CommandsPlayback, TheSongSendsWhatEachCommandsRuleGives) {
  // The song as built sends its notes as they stand: the comparison itself
  // is sound before any command.
  ASSERT_EQ(Played(), Expected(Notes()));
  struct Case {
    std::string name;
    int32_t start, end;
    void (*command)();
    PlayedNote (*rule)(PlayedNote n, int32_t start, int32_t end);  // duration -1: the note goes
  };
  const Case cases[] = {
      {"velocity set to 77", 1, kPlaybackSectionEnd,
       [] {
         gVelocitySettings = {kVelocitySet, 77};
         RunVelocity();
       },
       [](PlayedNote n, int32_t, int32_t) { return PlayedNote{n.time, n.pitch, 77, n.duration}; }},
      {"velocity gradual 50 to 150 percent", 1, 2001,
       [] {
         gVelocitySettings = {kVelocityGradualPercent, 0, 0, 100.0f, 0, 0, 50, 150};
         RunVelocity();
       },
       [](PlayedNote n, int32_t s, int32_t e) {
         if (n.time >= e) return n;
         const double p = 50 + std::floor(100.0 * (n.time - s) / (e - s) + 0.5);
         return PlayedNote{n.time, n.pitch, uint8_t(std::min(127.0, std::floor(p * n.velocity / 100.0 + 0.5))), n.duration};
       }},
      {"limit 55 to 75", 1, kPlaybackSectionEnd,
       [] {
         gLimitSettings = {LimitMode::kNoteOnVelocity, 55, 75, 0};
         RunLimit();
       },
       [](PlayedNote n, int32_t, int32_t) {
         return PlayedNote{n.time, n.pitch, uint8_t(std::clamp<int>(n.velocity, 55, 75)), n.duration};
       }},
      {"durations set to 200", 1, kPlaybackSectionEnd,
       [] {
         gDurationSettings = DurationParameters{kDurationSet, 200};
         RunDuration();
       },
       [](PlayedNote n, int32_t, int32_t) { return PlayedNote{n.time, n.pitch, n.velocity, 200}; }},
      {"clear the first bar", 1, 1537, [] { DoEditMenuCommand(kEditClearItem); },
       [](PlayedNote n, int32_t, int32_t e) {
         if (n.time < e) n.duration = -1;
         return n;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PlayedNote> before = Notes();
    gSelectionStartTick = c.start;
    gSelectionEndTick = c.end;
    c.command();
    std::vector<PlayedNote> expected;
    for (const PlayedNote& n : before) {
      const PlayedNote changed = c.rule(n, c.start, c.end);
      if (changed.duration >= 0) expected.push_back(changed);
    }
    EXPECT_EQ(Played(), Expected(expected));
    UndoLastStep();
    EXPECT_EQ(Played(), Expected(before)) << "after the undo the song sends what it sent before";
  }
}

}  // namespace
