// The Subsection Event Edit dialog answered like a user on a track of a
// song at 384 clocks a quarter in 4/4 that plays two sections: "Verse" as
// an independent copy (renamed "Intro") placed twice, and "Chorus" as a
// linked copy placed once. The fields shown, each edit changing exactly
// that event or subsection in one undo step, Cancel changing nothing,
// Delete (the subsection going with its last event) and Duplicate, and
// Edit entering the subsection.
#include "windows/subsection_event_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "model/section_flags.h"
#include "model/subsection_refs.h"
#include "model/track_event.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/memory.h"
#include "platform/win/choosers/common_dialogs.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/track_lists.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/toolkit/dialog_context.h"
#include "windows/sections_window.h"

namespace {

constexpr int32_t kBeat = 384, kBar = 4 * kBeat;
// The controller first, then the three placements in time order.
constexpr int32_t kIntroAt = kShortEventSize, kChorusAt = kIntroAt + kLongEventSize,
                  kIntroAgainAt = kChorusAt + kLongEventSize;
constexpr int32_t kIntroRef = 0, kChorusRef = 1;

struct Placement {
  int32_t time, ref, length, barOffset;
  bool operator==(const Placement& o) const {
    return time == o.time && ref == o.ref && length == o.length && barOffset == o.barOffset;
  }
};
std::ostream& operator<<(std::ostream& out, const Placement& p) {
  return out << "{" << p.time << " ref " << p.ref << " length " << p.length << " offset " << p.barOffset << "}";
}
// What a reference of the track holds: its block's name and colour, or
// nothing (gone).
struct Subsection {
  bool present;
  std::string name;
  uint16_t red, green, blue;
  bool operator==(const Subsection& o) const {
    return present == o.present && name == o.name && red == o.red && green == o.green && blue == o.blue;
  }
};
std::ostream& operator<<(std::ostream& out, const Subsection& s) {
  if (!s.present) return out << "{gone}";
  return out << "{\"" << s.name << "\" " << s.red << " " << s.green << " " << s.blue << "}";
}
struct TrackState {
  std::vector<Placement> placements;
  std::vector<Subsection> subsections;
  bool operator==(const TrackState& o) const { return placements == o.placements && subsections == o.subsections; }
};
std::ostream& operator<<(std::ostream& out, const TrackState& s) {
  for (const Placement& p : s.placements) out << p;
  out << " /";
  for (const Subsection& sub : s.subsections) out << " " << sub;
  return out;
}

const Placement kIntro{1 + kBar, kIntroRef, 2 * kBar + kBeat + 5, 3};
const Placement kChorus{1 + 4 * kBar, kChorusRef, kBar, 0};
const Placement kIntroAgain{1 + 8 * kBar, kIntroRef, kBar, 0};
const Subsection kIntroBlock{true, "Intro", 0x1200, 0x3400, 0x5600};

class SubsectionEventDialogTest : public TrackSong {
 protected:
  static void SetUpTestSuite() {
    WireUi();
    ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&program_, "subsection_event_dialog"));
  }
  static void TearDownTestSuite() { CloseProgramResources(&program_); }
  void SetUp() override {
    MakeSong(1);
    if (HasFatalFailure()) return;
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    frame_ = OpenDialogFrame();
    gModalActive = 0;
    const char* names[] = {"Verse", "Chorus"};
    for (int32_t slot = 1; slot <= 2; ++slot) {
      ASSERT_EQ(AddSection(), noErr);
      auto* section = static_cast<Section*>(TbHandleDeref(gSectionHandles[slot]));
      section->name[0] = uint8_t(std::strlen(names[slot - 1]));
      std::memcpy(section->name + 1, names[slot - 1], section->name[0]);
    }
    SelectSectionByIndex(0);
    RelockCurrentSection();
    SetCurrentTrackIndex(0);
    const ShortEvent controller{1, 0, kEventKindController, 7, 100};
    const auto* bytes = reinterpret_cast<const uint8_t*>(&controller);
    ASSERT_TRUE(AttachTrackEvents(gCurrentTrack, std::vector<uint8_t>(bytes, bytes + kShortEventSize)));
    ASSERT_EQ(DropSectionIntoEditor(1, kIntro.time, true), noErr);
    ASSERT_EQ(DropSectionIntoEditor(2, kChorus.time, false), noErr);
    ASSERT_EQ(InsertSubsectionEvent(kIntroRef, kIntroAgain.time, kIntroAgain.time + kIntroAgain.length, 0), noErr);
    const std::pair<int32_t, Placement> placed[] = {{kIntroAt, kIntro}, {kChorusAt, kChorus}};
    for (const auto& [at, placement] : placed) {
      auto* e = reinterpret_cast<SubsectionEvent*>(EventBytes() + at);
      SetSubsectionEventLength(e, placement.length);
      e->valueLow = uint8_t(placement.barOffset);
      e->valueHigh = uint8_t(placement.barOffset >> 8);
    }
    Section* intro = Block(kIntroRef);
    intro->name[0] = uint8_t(kIntroBlock.name.size());
    std::memcpy(intro->name + 1, kIntroBlock.name.data(), kIntroBlock.name.size());
    intro->subsectionColour[0] = kIntroBlock.red;
    intro->subsectionColour[1] = kIntroBlock.green;
    intro->subsectionColour[2] = kIntroBlock.blue;
    original_ = State();
    ASSERT_EQ(original_.placements, (std::vector<Placement>{kIntro, kChorus, kIntroAgain}));
  }
  void TearDown() override {
    StopAnsweringDialogs();
    WinSetChooserHook(nullptr);
    CloseDialogFrame();
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    SelectSectionByIndex(0);
    RelockCurrentSection();
    TrackSong::TearDown();
  }

  static uint8_t* EventBytes() { return static_cast<uint8_t*>(TbHandleDeref(gCurrentTrack->eventList)); }
  static Section* Block(int32_t ref) {
    const Handle block = TrackSubsectionRef(gCurrentTrack, ref)->section;
    return block != 0 ? static_cast<Section*>(TbHandleDeref(block)) : nullptr;
  }
  static TrackState State() {
    TrackState state;
    const uint8_t* at = EventBytes();
    const uint8_t* end = at + TbHandleSize(gCurrentTrack->eventList);
    while (at < end) {
      const auto* e = reinterpret_cast<const TrackEvent*>(at);
      if (e->time == 0) break;
      const int32_t length = CheckedEventLength(e, end);
      if (length <= 0) break;
      if ((e->status & 0xF0) == kEventKindSubsection) {
        const auto* s = reinterpret_cast<const SubsectionEvent*>(e);
        state.placements.push_back(
            {s->time, s->referenceWord / 4, (s->lengthHigh << 16) | s->lengthLow, s->valueLow | (s->valueHigh << 8)});
      }
      at += length;
    }
    for (int32_t ref = 0; ref < gCurrentTrack->subsectionRefCount; ++ref) {
      const Section* s = Block(ref);
      state.subsections.push_back(s == nullptr ? Subsection{false, "", 0, 0, 0}
                                               : Subsection{true, std::string(reinterpret_cast<const char*>(s->name + 1),
                                                                              s->name[0]),
                                                            s->subsectionColour[0], s->subsectionColour[1],
                                                            s->subsectionColour[2]});
    }
    return state;
  }
  static std::string Item(HWND dialog, int32_t item) {
    char text[64];
    GetDlgItemText(dialog, item, text, int32_t(sizeof text));
    return text;
  }
  // The dialog on the event at `offset`, answered by `answer`; the item.
  static int32_t Run(int32_t offset, std::function<int32_t(HWND)> answer) {
    AnswerLiveDialog(kSubsectionEventDialog, std::move(answer));
    return RunSubsectionEventDialog(offset);
  }

  static inline ResFileRef program_ = -1;
  HWND frame_ = 0;
  TrackState original_;
};

// Name, start (bar, beat, clock from 1, 1, 0), duration (bars, beats and
// clocks in the meter) and offset as shown; a linked copy shows its
// section's name, not to be typed over.
TEST_F(SubsectionEventDialogTest, TheFieldsShowTheEventAndItsSubsection) {
  struct Case {
    int32_t offset;
    Placement placement;
    std::string name;
    bool nameEditable;
  };
  const Case cases[] = {{kIntroAt, kIntro, "Intro", true},
                        {kChorusAt, kChorus, "Chorus", false},
                        {kIntroAgainAt, kIntroAgain, "Intro", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::vector<std::string> shown;
    bool nameEditable = false, getEventsShown = false, getEventsChecked = true;
    ASSERT_EQ(Run(c.offset,
                  [&](HWND dialog) {
                    for (int32_t item : {kSubsectionNameItem, kSubsectionStartItem, kSubsectionStartItem + 1,
                                         kSubsectionStartItem + 2, kSubsectionDurationItem,
                                         kSubsectionDurationItem + 1, kSubsectionDurationItem + 2,
                                         kSubsectionOffsetItem})
                      shown.push_back(Item(dialog, item));
                    nameEditable = IsWindowEnabled(GetDlgItem(dialog, kSubsectionNameItem));
                    getEventsShown = IsWindowVisible(GetDlgItem(dialog, kSubsectionGetEventsItem));
                    getEventsChecked = IsDlgButtonChecked(dialog, kSubsectionGetEventsItem) == BST_CHECKED;
                    // Typed, then cancelled.
                    SetDlgItemText(dialog, kSubsectionStartItem, "12");
                    SetDlgItemText(dialog, kSubsectionNameItem, "Gone");
                    return kItemCancel;
                  }),
              kItemCancel);
    const int32_t tick = c.placement.time - 1, length = c.placement.length;
    EXPECT_EQ(shown, (std::vector<std::string>{c.name, std::to_string(tick / kBar + 1),
                                               std::to_string(tick % kBar / kBeat + 1), std::to_string(tick % kBeat),
                                               std::to_string(length / kBar), std::to_string(length % kBar / kBeat),
                                               std::to_string(length % kBeat), std::to_string(c.placement.barOffset)}));
    EXPECT_EQ(nameEditable, c.nameEditable);
    EXPECT_TRUE(getEventsShown);
    EXPECT_FALSE(getEventsChecked);
    EXPECT_EQ(State(), original_);
  }
  // No subsection event at the offset: nothing opens.
  EXPECT_EQ(RunSubsectionEventDialog(0), kItemCancel);
}

// Each OK changes the one event (or its subsection's name or colour) and
// nothing else, kept within its field, and is one undo step.
TEST_F(SubsectionEventDialogTest, EachEditChangesExactlyThatEventInOneUndoStep) {
  struct Case {
    const char* what;
    int32_t offset;
    std::vector<std::pair<int32_t, const char*>> typed;
    std::function<void(TrackState*)> expect;
  };
  const Case cases[] = {
      {"name", kIntroAt, {{kSubsectionNameItem, "Bridge"}}, [](TrackState* s) { s->subsections[0].name = "Bridge"; }},
      {"a name of 40 characters is cut to 31",
       kIntroAgainAt,
       {{kSubsectionNameItem, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd"}},
       [](TrackState* s) { s->subsections[0].name = std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd").substr(0, 31); }},
      {"start bar 7 moves it after the chorus",
       kIntroAt,
       {{kSubsectionStartItem, "7"}},
       [](TrackState* s) {
         Placement moved = kIntro;
         moved.time = 1 + 6 * kBar + kIntro.time - 1 - kBar;
         s->placements = {kChorus, moved, kIntroAgain};
       }},
      {"a beat above the beats per bar is the last beat",
       kChorusAt,
       {{kSubsectionStartItem + 1, "9"}},
       [](TrackState* s) { s->placements[1].time = kChorus.time + 3 * kBeat; }},
      {"duration of 3 bars 1 beat 2 clocks",
       kChorusAt,
       {{kSubsectionDurationItem, "3"}, {kSubsectionDurationItem + 1, "1"}, {kSubsectionDurationItem + 2, "2"}},
       [](TrackState* s) { s->placements[1].length = 3 * kBar + kBeat + 2; }},
      {"a duration of nothing is 1 clock",
       kIntroAt,
       {{kSubsectionDurationItem, "0"}, {kSubsectionDurationItem + 1, "0"}, {kSubsectionDurationItem + 2, "0"}},
       [](TrackState* s) { s->placements[0].length = 1; }},
      {"a duration beyond what the record holds",
       kIntroAt,
       {{kSubsectionDurationItem, "99999"}},
       [](TrackState* s) { s->placements[0].length = 0xFFFFFF; }},
      {"offset", kChorusAt, {{kSubsectionOffsetItem, "12"}}, [](TrackState* s) { s->placements[1].barOffset = 12; }},
      {"an offset above 9999", kChorusAt, {{kSubsectionOffsetItem, "70000"}},
       [](TrackState* s) { s->placements[1].barOffset = 9999; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Run(c.offset,
                  [&](HWND dialog) {
                    for (const auto& [item, text] : c.typed) SetDlgItemText(dialog, item, text);
                    return kItemOk;
                  }),
              kItemOk);
    TrackState expected = original_;
    c.expect(&expected);
    EXPECT_EQ(State(), expected);
    UndoLastStep();
    EXPECT_EQ(State(), original_);
  }
}

// The swatch runs the colour chooser on the subsection's colour; the colour
// chosen is kept on OK only.
TEST_F(SubsectionEventDialogTest, TheSwatchChoosesTheSubsectionsColour) {
  COLORREF asked = 0;
  WinSetChooserHook([&](const ChooserRequest& request, ChooserAnswer* answer) {
    asked = request.colour;
    answer->chosen = true;
    answer->colour = RGB(1, 2, 3);
    return true;
  });
  for (int32_t ended : {kItemCancel, kItemOk}) {
    ASSERT_EQ(Run(kIntroAt,
                  [&](HWND dialog) {
                    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kSubsectionColourItem, STN_CLICKED), 0);
                    return ended;
                  }),
              ended);
    EXPECT_EQ(asked, RGB(kIntroBlock.red >> 8, kIntroBlock.green >> 8, kIntroBlock.blue >> 8));
    TrackState expected = original_;
    if (ended == kItemOk) expected.subsections[0] = {true, "Intro", 1 * 256, 2 * 256, 3 * 256};
    EXPECT_EQ(State(), expected);
  }
  UndoLastStep();
  EXPECT_EQ(State(), original_);
}

// Delete removes the event; the subsection goes with the last event that
// plays it and comes back with the undo.
TEST_F(SubsectionEventDialogTest, DeleteTakesTheSubsectionWithItsLastEvent) {
  struct Case {
    const char* what;
    int32_t offset;
    std::function<void(TrackState*)> expect;
  };
  const Case cases[] = {
      {"one of two placements of the intro", kIntroAgainAt, [](TrackState* s) { s->placements.pop_back(); }},
      {"the only placement of the chorus", kChorusAt,
       [](TrackState* s) {
         s->placements.erase(s->placements.begin() + 1);
         s->subsections[1] = {false, "", 0, 0, 0};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t listSize = TbHandleSize(gCurrentTrack->eventList);
    ASSERT_EQ(Run(c.offset, [](HWND) { return kSubsectionDeleteItem; }), kSubsectionDeleteItem);
    TrackState expected = original_;
    c.expect(&expected);
    EXPECT_EQ(State(), expected);
    EXPECT_EQ(TbHandleSize(gCurrentTrack->eventList), listSize - kLongEventSize);
    UndoLastStep();
    EXPECT_EQ(State(), original_);
  }
}

// Duplicate places a new copy of the subsection with the typed values and
// leaves the event it was opened on as it was: an independent copy is
// copied whole under the typed name, a linked copy is linked again to its
// section.
TEST_F(SubsectionEventDialogTest, DuplicatePlacesANewCopyOfTheSubsection) {
  struct Case {
    const char* what;
    int32_t offset;
    Placement placed;
    Subsection made;
    bool linked;
  };
  const Case cases[] = {
      {"the intro", kIntroAt, {1 + 10 * kBar, 2, kIntro.length, kIntro.barOffset}, {true, "Outro", 0x1200, 0x3400, 0x5600}, false},
      {"the chorus", kChorusAt, {1 + 10 * kBar, 2, kChorus.length, kChorus.barOffset}, {true, "Chorus", 0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Run(c.offset,
                  [&](HWND dialog) {
                    SetDlgItemText(dialog, kSubsectionStartItem, "11");
                    SetDlgItemText(dialog, kSubsectionNameItem, "Outro");
                    return kSubsectionDuplicateItem;
                  }),
              kSubsectionDuplicateItem);
    TrackState expected = original_;
    expected.placements.push_back(c.placed);
    expected.subsections.push_back(c.made);
    EXPECT_EQ(State(), expected);
    ASSERT_NE(Block(2), nullptr);
    EXPECT_EQ((Block(2)->sectionFlags & kSectionIsSubsection) != 0, c.linked);
    if (c.linked) EXPECT_EQ(Block(2)->sectionNumber, Block(kChorusRef)->sectionNumber);
    EXPECT_GE(gCurrentTrack->endTick, c.placed.time + c.placed.length);
    UndoLastStep();
    EXPECT_EQ(State(), original_);
  }
}

// The help icon opens the dialog's own page and leaves the dialog up;
// Cancel afterwards changes nothing.
TEST_F(SubsectionEventDialogTest, TheHelpIconOpensTheDialogsPage) {
  const HelpIconPress press =
      PressHelpIcon(kSubsectionEventDialog, [] { return RunSubsectionEventDialog(kIntroAt); });
  EXPECT_EQ(press.item, kItemCancel);
  EXPECT_TRUE(press.iconShown);
  EXPECT_TRUE(press.stayedUp);
  EXPECT_EQ(press.pages, (std::vector<std::pair<int32_t, int32_t>>{{kDialogHelpItem, kSubsectionEventDialog}}));
  EXPECT_EQ(State(), original_);
}

// Edit enters the subsection the event plays, changing nothing.
TEST_F(SubsectionEventDialogTest, EditEntersTheSubsection) {
  const Handle chorus = TrackSubsectionRef(gCurrentTrack, kChorusRef)->section;
  ASSERT_EQ(Run(kChorusAt, [](HWND) { return kSubsectionEditItem; }), kSubsectionEditItem);
  EXPECT_EQ(gCurrentSubsectionRef, kChorusRef);
  EXPECT_EQ(gCurrentSectionHandle, chorus);
  SelectSectionByIndex(0);
  RelockCurrentSection();
  SetCurrentTrackIndex(0);
  gCurrentSubsectionRef = -1;
  EXPECT_EQ(State(), original_);
}

// "Get Sections Events From Subsection" checked: OK puts
// the played section's conductor events of ticks 1..length at the event's
// (new) time in place of the current section's own in that span, in the
// same undo step as the event's change; unchecked, the conductor list is
// left alone.
TEST_F(SubsectionEventDialogTest, GetSectionsEventsCopiesThePlayedSectionsConductorEvents) {
  using Events = std::vector<std::tuple<int32_t, int32_t, int32_t>>;  // type, time, value
  auto events = [](const Section* section) {
    Events out;
    // The records are packed: their fields are taken by value.
    for (const ConductorEvent* e = GetConductorList(section); e->type != kConductorEnd; ++e)
      out.emplace_back(int32_t(e->type), int32_t(e->time), int32_t(e->value));
    return out;
  };
  // The chorus (played through the linked copy) gets a tempo inside the
  // placed bar and one past it; the current section one that the placement
  // will cover and one after it.
  SelectSectionByIndex(2);
  RelockCurrentSection();
  ASSERT_EQ(SetTempoAt(1 + kBeat, 1300), noErr);
  ASSERT_EQ(SetTempoAt(1 + 2 * kBar, 900), noErr);
  const Events chorus = events(gCurrentSection);
  SelectSectionByIndex(0);
  RelockCurrentSection();
  SetCurrentTrackIndex(0);
  const int32_t newTime = 1 + 5 * kBar;
  ASSERT_EQ(SetTempoAt(newTime + 2 * kBeat, 1500), noErr);
  ASSERT_EQ(SetTempoAt(newTime + kBar, 700), noErr);
  const Events before = events(gCurrentSection);

  for (bool checked : {false, true}) {
    SCOPED_TRACE(checked ? "checked" : "unchecked");
    ASSERT_EQ(Run(kChorusAt,
                  [&](HWND dialog) {
                    SetDlgItemText(dialog, kSubsectionStartItem, "6");
                    if (checked) CheckDlgButton(dialog, kSubsectionGetEventsItem, BST_CHECKED);
                    return kItemOk;
                  }),
              kItemOk);
    TrackState moved = original_;
    moved.placements[1].time = newTime;
    EXPECT_EQ(State(), moved);
    Events expected;
    for (const auto& e : before) {
      if (!checked || std::get<1>(e) < newTime || std::get<1>(e) >= newTime + kChorus.length) expected.push_back(e);
    }
    if (checked) {
      for (const auto& [type, time, value] : chorus)
        if (time >= 1 && time <= kChorus.length) expected.emplace_back(type, newTime + time - 1, value);
      std::stable_sort(expected.begin(), expected.end(),
                       [](const auto& a, const auto& b) { return std::get<1>(a) < std::get<1>(b); });
    }
    Events now = events(gCurrentSection);
    std::stable_sort(now.begin(), now.end(), [](const auto& a, const auto& b) { return std::get<1>(a) < std::get<1>(b); });
    EXPECT_EQ(now, expected);
    UndoLastStep();
    EXPECT_EQ(State(), original_);
    EXPECT_EQ(events(gCurrentSection), before);
  }
}

}  // namespace
