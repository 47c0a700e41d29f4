// The System Exclusive Event Edit dialog answered like a user on a SysEx
// event of a song at 384 clocks a quarter: the text shown, messages of 3 to
// 600 bytes written back with their record sizes, lower-case digits taken,
// a text that is no whole message refused with the dialog kept up and the
// event as it was, a new name and start, each OK one undo step, Cancel
// changing nothing.
#include "windows/sysex_edit_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "commands/sysex_text.h"
#include "core/pascal_strings.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "model/track_event.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/memory.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/window.h"
#include "ui/file_choosers.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/test_env.h"
#include "tests/support/track_lists.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/toolkit/dialog_context.h"

namespace {

constexpr int32_t kBeat = 384, kBar = 4 * kBeat;
constexpr int32_t kStart = 1 + kBar;  // bar 2
constexpr int32_t kRecordOverhead = int32_t(sizeof(SysexMessageHead)) + kSysexTailSize;

struct SysExShown {
  int32_t time;
  std::string name;
  std::vector<uint8_t> message;  // after F0, F7 included
  int32_t size;
  bool operator==(const SysExShown& o) const {
    return time == o.time && name == o.name && message == o.message && size == o.size;
  }
};
std::ostream& operator<<(std::ostream& out, const SysExShown& s) {
  out << "{" << s.time << " \"" << s.name << "\" " << s.size << ":";
  for (uint8_t b : s.message) out << " " << int(b);
  return out << "}";
}

// The record size of a message of n bytes after F0: even-padded.
int32_t RecordSize(size_t n) { return kRecordOverhead + int32_t(n + (n & 1)); }

std::vector<uint8_t> Record(int32_t time, const std::string& name, const std::vector<uint8_t>& message) {
  std::vector<uint8_t> bytes(size_t(RecordSize(message.size())), 0);
  SysexMessageHead head{};
  head.time = time;
  head.status = kEventKindSysex;
  head.totalSize = int32_t(bytes.size());
  head.messageLength = uint32_t(message.size());
  head.name[0] = uint8_t(name.size());
  std::memcpy(head.name + 1, name.data(), name.size());
  std::memcpy(bytes.data(), &head, sizeof head);
  std::memcpy(bytes.data() + sizeof head, message.data(), message.size());
  SysexEventTail tail{};
  tail.totalSize = head.totalSize;
  tail.marker = kEventSysexMarker;
  std::memcpy(bytes.data() + bytes.size() - kSysexTailSize, &tail, sizeof tail);
  return bytes;
}

std::string Hex(const std::vector<uint8_t>& message) {
  std::string text = "F0";
  for (uint8_t b : message) {
    char two[4];
    std::snprintf(two, sizeof two, " %02X", b);
    text += two;
  }
  return text;
}

class SysExEditDialog : public TrackSong {
 protected:
  static void SetUpTestSuite() {
    WireUi();
    ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&program_, "sysex_edit_dialog"));
  }
  static void TearDownTestSuite() { CloseProgramResources(&program_); }
  void SetUp() override {
    MakeSong(1);
    if (HasFatalFailure()) return;
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    frame_ = OpenDialogFrame();
    gModalActive = 0;
    std::vector<uint8_t> bytes;
    const ShortEvent controller{1, 0, kEventKindController, 7, 100};
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&controller),
                 reinterpret_cast<const uint8_t*>(&controller) + kShortEventSize);
    const std::vector<uint8_t> sysex = Record(kStart, "Reset", {0x7E, 0x7F, 0x09, 0x01, 0xF7});
    bytes.insert(bytes.end(), sysex.begin(), sysex.end());
    SetCurrentTrackIndex(0);
    ASSERT_TRUE(AttachTrackEvents(gCurrentTrack, bytes));
  }
  void TearDown() override {
    StopAnsweringDialogs();
    CloseDialogFrame();
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    TrackSong::TearDown();
  }

  static std::vector<SysExShown> SysExEvents() {
    std::vector<SysExShown> found;
    const auto* at = static_cast<const uint8_t*>(TbHandleDeref(gCurrentTrack->eventList));
    const uint8_t* end = at + TbHandleSize(gCurrentTrack->eventList);
    while (at < end) {
      const auto* e = reinterpret_cast<const TrackEvent*>(at);
      if (e->time == 0) break;
      const int32_t length = CheckedEventLength(e, end);
      if (length <= 0) break;
      if ((e->status & 0xF0) == kEventKindSysex) {
        const auto* h = reinterpret_cast<const SysexMessageHead*>(e);
        found.push_back({h->time, std::string(reinterpret_cast<const char*>(h->name + 1), h->name[0]),
                         std::vector<uint8_t>(at + sizeof *h, at + sizeof *h + h->messageLength), length});
      }
      at += length;
    }
    return found;
  }
  static std::string Item(HWND dialog, int32_t item) {
    char text[4096];
    GetDlgItemText(dialog, item, text, int32_t(sizeof text));
    return text;
  }

  static inline ResFileRef program_ = -1;
  HWND frame_ = 0;
};

const SysExShown kOriginal{kStart, "Reset", {0x7E, 0x7F, 0x09, 0x01, 0xF7}, RecordSize(5)};

TEST_F(SysExEditDialog, MessagesOfEveryLengthAreWrittenBack) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<uint8_t> message;
  };
  std::vector<uint8_t> longest(599, 0x55);  // 600 bytes with the F0
  longest.back() = 0xF7;
  const std::vector<Case> cases = {
      {"the shortest message", "F0 00 F7", {0x00, 0xF7}},
      {"lower-case digits", "f0 7e 7f 09 01 f7", {0x7E, 0x7F, 0x09, 0x01, 0xF7}},
      {"600 bytes", Hex(longest), longest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string shown;
    HFONT dataFont = 0, nameFont = 0;
    AnswerLiveDialog(kSysExEditDialog, [&](HWND dialog) {
      shown = Item(dialog, kSysExTextItem);
      dataFont = HFONT(SendDlgItemMessage(dialog, kSysExTextItem, WM_GETFONT, 0, 0));
      nameFont = HFONT(SendDlgItemMessage(dialog, kSysExNameItem, WM_GETFONT, 0, 0));
      SetDlgItemText(dialog, kSysExTextItem, c.text.c_str());
      return kItemOk;
    });
    ASSERT_EQ(RunSysExEditDialog(kShortEventSize), kItemOk);
    EXPECT_EQ(shown, "F0 7E 7F 09 01 F7 ");
    // The message has a face of its own (a fixed-width one).
    EXPECT_NE(dataFont, HFONT(0));
    EXPECT_NE(dataFont, nameFont);
    EXPECT_EQ(SysExEvents(), (std::vector<SysExShown>{{kStart, "Reset", c.message, RecordSize(c.message.size())}}));
    UndoLastStep();
    EXPECT_EQ(SysExEvents(), (std::vector<SysExShown>{kOriginal}));
  }
}

TEST_F(SysExEditDialog, ATextThatIsNoWholeMessageKeepsTheDialogUp) {
  for (const char* bad : {"F0 7G F7", "F0 80 F7", "F0 01 02", "01 02 F7", ""}) {
    SCOPED_TRACE(bad);
    bool stayedUp = false;
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) -> int32_t {
      if (templateId != kSysExEditDialog) return kItemOk;  // the message's alert
      SetDlgItemText(dialog, kSysExTextItem, bad);
      SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kItemOk, BN_CLICKED), 0);
      stayedUp = IsWindow(dialog);
      return kItemCancel;
    });
    EXPECT_EQ(RunSysExEditDialog(kShortEventSize), kItemCancel);
    EXPECT_TRUE(stayedUp);
    EXPECT_EQ(SysExEvents(), (std::vector<SysExShown>{kOriginal}));
  }
}

// The help icon opens the dialog's own page and leaves the dialog up;
// Cancel afterwards changes nothing.
TEST_F(SysExEditDialog, TheHelpIconOpensTheDialogsPage) {
  const HelpIconPress press = PressHelpIcon(kSysExEditDialog, [] { return RunSysExEditDialog(kShortEventSize); });
  EXPECT_EQ(press.item, kItemCancel);
  EXPECT_TRUE(press.iconShown);
  EXPECT_TRUE(press.stayedUp);
  EXPECT_EQ(press.pages, (std::vector<std::pair<int32_t, int32_t>>{{kDialogHelpItem, kSysExEditDialog}}));
  EXPECT_EQ(SysExEvents(), (std::vector<SysExShown>{kOriginal}));
}

// A SysEx event made from text: a whole message goes in at the tick as a
// record of its size (F0 00 F7: 40 bytes, F0 7E 7F 09 01 F7: 44, one pad
// byte), lower-case digits taken, the events after it kept; a text that is
// no whole message shows the message and inserts nothing; a track without
// events gets its list.
TEST_F(SysExEditDialog, ATextBecomesANewEventOrIsRefused) {
  auto text = [](const std::string& chars) {
    Handle h = 0;
    EXPECT_EQ(TbHandleFromBytes(chars.data(), &h, int32_t(chars.size())), noErr);
    return h;
  };
  int32_t alerts = 0;
  AnswerLiveDialogs([&](int32_t, HWND) -> int32_t {
    ++alerts;
    return kItemOk;
  });
  struct Case {
    const char* chars;
    int32_t tick;
    std::vector<uint8_t> message;  // empty: refused
  };
  const Case cases[] = {
      {"F0 00 F7", kStart + kBeat, {0x00, 0xF7}},
      {"f0 7e 7f 09 01 f7", kStart - kBeat, {0x7E, 0x7F, 0x09, 0x01, 0xF7}},
      {"F0 7G F7", kStart, {}},
      {"F0 80 F7", kStart, {}},
      {"F0 01 02", kStart, {}},
      {"", kStart, {}},
  };
  std::vector<SysExShown> expected = {kOriginal};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chars);
    const int32_t before = alerts;
    Handle h = text(c.chars);
    const int32_t offset = InsertSysExFromText(h, c.tick);
    TbHandleDispose(h);
    if (c.message.empty()) {
      EXPECT_EQ(offset, -1);
      EXPECT_EQ(alerts, before + 1);
    } else {
      ASSERT_GE(offset, 0);
      const auto* head = static_cast<const uint8_t*>(TbHandleDeref(gCurrentTrack->eventList)) + offset;
      EXPECT_EQ(reinterpret_cast<const TrackEvent*>(head)->time, c.tick);
      EXPECT_EQ(alerts, before);
      const SysExShown made{c.tick, "SysEx", c.message, RecordSize(c.message.size())};
      expected.insert(std::upper_bound(expected.begin(), expected.end(), made,
                                       [](const SysExShown& a, const SysExShown& b) { return a.time < b.time; }),
                      made);
    }
    EXPECT_EQ(SysExEvents(), expected);
  }
  TbHandleDispose(gCurrentTrack->eventList);
  gCurrentTrack->eventList = 0;
  Handle h = text("F0 43 10 F7");
  EXPECT_EQ(InsertSysExFromText(h, kStart), 0);
  TbHandleDispose(h);
  EXPECT_EQ(SysExEvents(), (std::vector<SysExShown>{{kStart, "SysEx", {0x43, 0x10, 0xF7}, RecordSize(3)}}));
}

TEST_F(SysExEditDialog, NameAndStartAndCancel) {
  AnswerLiveDialog(kSysExEditDialog, [&](HWND dialog) {
    SetDlgItemText(dialog, kSysExNameItem, "A name of twenty ch");
    SetDlgItemText(dialog, kSysExBarItem, "3");
    return kItemOk;
  });
  ASSERT_EQ(RunSysExEditDialog(kShortEventSize), kItemOk);
  SysExShown moved = kOriginal;
  moved.time = 1 + 2 * kBar;
  moved.name = std::string("A name of twenty ch").substr(0, kSysExNameLength);
  EXPECT_EQ(SysExEvents(), (std::vector<SysExShown>{moved}));
  UndoLastStep();
  EXPECT_EQ(SysExEvents(), (std::vector<SysExShown>{kOriginal}));

  AnswerLiveDialog(kSysExEditDialog, [&](HWND dialog) {
    SetDlgItemText(dialog, kSysExTextItem, "F0 01 F7");
    return kItemCancel;
  });
  EXPECT_EQ(RunSysExEditDialog(kShortEventSize), kItemCancel);
  EXPECT_EQ(SysExEvents(), (std::vector<SysExShown>{kOriginal}));
  // No SysEx event at the offset: nothing opens.
  EXPECT_EQ(RunSysExEditDialog(0), kItemCancel);
}

// An arpeggiator pattern dump: "B", a model byte, "Pi", then 320-byte
// pattern records packed seven bits a byte (each group of eight starts with
// the top bits of the seven after it). Packed here by that rule.
std::vector<uint8_t> PackedDump(const std::vector<uint8_t>& patterns) {
  std::vector<uint8_t> message = {'B', 0x31, 'P', 'i'};
  for (size_t at = 0; at < patterns.size(); at += 7) {
    uint8_t tops = 0;
    const size_t n = std::min<size_t>(7, patterns.size() - at);
    for (size_t i = 0; i < n; ++i) tops = uint8_t(tops | ((patterns[at + i] >> 7) << i));
    message.push_back(tops);
    for (size_t i = 0; i < n; ++i) message.push_back(patterns[at + i] & 0x7F);
  }
  message.push_back(0xF7);
  return message;
}

struct DumpStep {
  int8_t offset;
  uint8_t gate, velocity, repeats;
  uint16_t mask;
};

std::vector<uint8_t> Pattern(const std::string& name, uint8_t flags, int32_t stepCount, const std::vector<DumpStep>& steps) {
  std::vector<uint8_t> p(320, 0);
  std::string padded = name;
  padded.resize(15, ' ');
  std::memcpy(p.data(), padded.data(), 15);
  p[15] = 'X';  // not part of the name
  p[16] = flags;
  p[17] = uint8_t(stepCount);
  for (size_t i = 0; i < 16; ++i) p[20 + i] = uint8_t(0x90 + i);
  for (size_t s = 0; s < steps.size(); ++s) {
    uint8_t* at = p.data() + 32 + 6 * s;
    at[0] = uint8_t(steps[s].offset);
    at[1] = steps[s].gate;
    at[2] = steps[s].velocity;
    at[3] = steps[s].repeats;
    at[4] = uint8_t(steps[s].mask >> 8);
    at[5] = uint8_t(steps[s].mask);
  }
  return p;
}

uint16_t BigEndian16(const std::string& bytes, size_t at) {
  return uint16_t((uint8_t(bytes[at]) << 8) | uint8_t(bytes[at + 1]));
}

std::string ArpPresetsFolder() { return TestBinaryDir() + "/sysex_arp_presets/"; }

OSErr TestPresetFolder(FileSpec* out, ConstStringPtr subfolder) {
  *out = FileSpec{};
  PascalFromString(ArpPresetsFolder() + StringFromPascal(subfolder) + "/", out->name);
  return noErr;
}

// "Save As Arp..." is offered only for an arpeggiator dump. Pressed, the
// dump's first pattern becomes the current arpeggiator and every later one
// a preset file named after it: the method from the pattern's flags (bit
// 4 fixed notes, else its direction), the steps' offsets, gates as
// duration codes (101 legato, 0 a rest, else 14 x gate / 100 rounded),
// velocities (0x80 the played one), tone masks with their repeat counts
// divided among the mask's tones; a pattern without steps is passed over,
// one of more than 48 ends the conversion. A mask with none of the twelve
// tones keeps its count rather than dividing by zero.
TEST_F(SysExEditDialog, SaveAsArpTurnsADumpIntoTheArpeggiatorAndPresetFiles) {
  const std::string folder = ArpPresetsFolder() + "Real Time Arp Presets/";
  std::remove((folder + "Long_Run.KRT").c_str());
  std::remove((folder + "Never.KRT").c_str());
  const auto savedFolders = gPresetFolders;
  gPresetFolders.MakePresetFolderSpec = TestPresetFolder;
  const std::vector<DumpStep> pulse = {{-2, 50, 100, 0, 0}, {5, 101, 0x80, 6, 0x0007}, {0, 0, 127, 4, 0xF000}};
  std::vector<DumpStep> run;
  for (int32_t s = 0; s < 40; ++s) run.push_back({int8_t(s % 12), 100, uint8_t(60 + s), 0, 0});
  std::vector<uint8_t> patterns;
  for (const auto& p : {Pattern("Pulse", 0x01, 3, pulse), Pattern("Empty", 0x00, 0, {}), Pattern("Long/Run", 0x10, 40, run),
                        Pattern("TooLong", 0x00, 49, {}), Pattern("Never", 0x00, 2, pulse)})
    patterns.insert(patterns.end(), p.begin(), p.end());
  const std::string dump = Hex(PackedDump(patterns));

  bool shownForPlainMessage = true, shownForDump = false;
  AnswerLiveDialog(kSysExEditDialog, [&](HWND dialog) {
    shownForPlainMessage = IsWindowVisible(GetDlgItem(dialog, kSysExSaveAsArpItem));
    SetDlgItemText(dialog, kSysExTextItem, dump.c_str());
    shownForDump = IsWindowVisible(GetDlgItem(dialog, kSysExSaveAsArpItem));
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kSysExSaveAsArpItem, BN_CLICKED), 0);
    return kItemCancel;
  });
  EXPECT_EQ(RunSysExEditDialog(kShortEventSize), kItemCancel);
  gPresetFolders = savedFolders;
  EXPECT_FALSE(shownForPlainMessage);
  EXPECT_TRUE(shownForDump);
  EXPECT_EQ(SysExEvents(), (std::vector<SysExShown>{kOriginal})) << "the event stays as it was";

  // The first pattern is the current arpeggiator.
  Arpeggiator* current = gArpeggiatorSlots[gCurrentArpeggiatorIndex].load();
  ASSERT_NE(current, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(current->bytes + kArpNameAt), "Pulse");
  const uint8_t* page = ArpPage(current, 0);
  EXPECT_EQ(page[kPageMethodAt], kArpMethodDown);
  EXPECT_EQ(page[kPageStepCountAt], 3);
  struct Expected {
    int16_t pitch, velocity;
    uint8_t code, selection;
    int16_t tones;
    uint8_t runTones;
  };
  const Expected steps[] = {{-2, 100, uint8_t((14 * 50 + 50) / 100), 0, 0, 0},
                            {5, 0, kStepLegato, kToneMask, 0x0007, 6 / 3},
                            {0, 127, kStepRest, kToneMask, 0, 4}};
  for (int32_t s = 0; s < 3; ++s) {
    SCOPED_TRACE(s);
    const uint8_t* step = ArpStep(page, s);
    EXPECT_EQ(StepWord(step, kStepPitchAt), steps[s].pitch);
    EXPECT_EQ(StepWord(step, kStepVelocityAt), steps[s].velocity);
    EXPECT_EQ(step[kStepDurationCodeAt], steps[s].code);
    EXPECT_EQ(step[kStepSelectionAt], steps[s].selection);
    EXPECT_EQ(StepWord(step, kStepTonesAt), steps[s].tones);
    EXPECT_EQ(step[kStepFirstRunTonesAt], steps[s].runTones);
  }

  // The third pattern (the second was empty) is a preset file of one
  // record in file order: 40 steps on pages of 16 chained back to the
  // first; the pattern after the one of 49 steps is not read.
  const std::string file = ReadFileBytes(folder + "Long_Run.KRT");
  ASSERT_EQ(file.size(), size_t(kArpeggiatorRecordSize));
  EXPECT_EQ(BigEndian16(file, kArpVersionAt), kArpeggiatorVersion);
  EXPECT_EQ(BigEndian16(file, kArpPageCountAt + 2), 3);
  EXPECT_EQ(uint8_t(file[kArpPresenceMaskAt]), 1);
  EXPECT_EQ(std::string(file.c_str() + kArpNameAt), "Long/Run");
  const int32_t stepCounts[] = {16, 16, 8}, nextPages[] = {2, 3, 1};
  for (int32_t p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    const size_t at = size_t(kArpHeaderSize + p * kArpPageSize);
    EXPECT_EQ(uint8_t(file[at + kPageMethodAt]), kArpMethodFixedNote);
    EXPECT_EQ(uint8_t(file[at + kPageStepCountAt]), stepCounts[p]);
    EXPECT_EQ(uint8_t(file[at + kPageNextAt]), nextPages[p]);
    for (int32_t s = 0; s < stepCounts[p]; ++s) {
      const int32_t n = p * 16 + s;
      const size_t step = at + kArpPageStepsAt + size_t(s) * kArpStepSize;
      EXPECT_EQ(BigEndian16(file, step + kStepPitchAt), n % 12) << n;
      EXPECT_EQ(BigEndian16(file, step + kStepVelocityAt), 60 + n) << n;
    }
  }
  EXPECT_TRUE(ReadFileBytes(folder + "Never.KRT").empty());
  std::remove((folder + "Long_Run.KRT").c_str());
  ResetArpeggiators();
}

}  // namespace

namespace {

// The list's records up to and including the end record.
std::vector<uint8_t> ListBytes() {
  const auto* start = static_cast<const uint8_t*>(TbHandleDeref(gCurrentTrack->eventList));
  const uint8_t* end = start + TbHandleSize(gCurrentTrack->eventList);
  const uint8_t* at = start;
  while (at < end && reinterpret_cast<const TrackEvent*>(at)->time != 0) {
    const int32_t length = CheckedEventLength(reinterpret_cast<const TrackEvent*>(at), end);
    if (length <= 0) break;
    at += length;
  }
  return std::vector<uint8_t>(start, std::min(end, at + kEventEndRecordSize));
}

}  // namespace

// A message of another length resizes its record in place: the events
// after it keep their bytes, the list closes up or opens by the difference
// of the padded sizes, and the event keeps its flags and name.
TEST_F(SysExEditDialog, AResizedMessageKeepsTheEventsAfterIt) {
  const ShortEvent controller{1, 0, kEventKindController, 7, 100};
  const NoteEvent note{kStart + 10, 0, kEventKindNote, 60, 90, 64, 0, 0, kEventLongMarker, 96};
  auto bytesOf = [](const auto& r) {
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&r), reinterpret_cast<const uint8_t*>(&r) + sizeof r);
  };
  auto list = [&](const std::vector<uint8_t>& message) {
    std::vector<uint8_t> bytes = bytesOf(controller);
    std::vector<uint8_t> sysex = Record(kStart, "Reset", message);
    sysex[offsetof(SysexMessageHead, flags)] = kEventSelected;
    bytes.insert(bytes.end(), sysex.begin(), sysex.end());
    const std::vector<uint8_t> n = bytesOf(note);
    bytes.insert(bytes.end(), n.begin(), n.end());
    return bytes;
  };
  const std::vector<uint8_t> original = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
  ASSERT_TRUE(AttachTrackEvents(gCurrentTrack, list(original)));
  std::vector<uint8_t> endRecord(size_t(kEventEndRecordSize), 0);
  auto withEnd = [&](std::vector<uint8_t> bytes) {
    bytes.insert(bytes.end(), endRecord.begin(), endRecord.end());
    return bytes;
  };
  const std::vector<uint8_t> before = ListBytes();
  ASSERT_EQ(before, withEnd(list(original)));
  std::vector<uint8_t> longest(599, 0x11);
  longest.back() = 0xF7;
  for (const std::vector<uint8_t>& message :
       {std::vector<uint8_t>{0x00, 0xF7}, std::vector<uint8_t>{0x41, 0x10, 0xF7}, original, longest}) {
    SCOPED_TRACE(message.size());
    AnswerLiveDialog(kSysExEditDialog, [&](HWND dialog) {
      SetDlgItemText(dialog, kSysExTextItem, Hex(message).c_str());
      return kItemOk;
    });
    ASSERT_EQ(RunSysExEditDialog(kShortEventSize), kItemOk);
    EXPECT_EQ(ListBytes(), withEnd(list(message)));
    UndoLastStep();
    EXPECT_EQ(ListBytes(), before);
  }
}
