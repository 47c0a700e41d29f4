// The System Exclusive Event Edit dialog answered like a user on a SysEx
// event of a song at 384 clocks a quarter: the text shown, messages of 3 to
// 600 bytes written back with their record sizes, lower-case digits taken,
// a text that is no whole message refused with the dialog kept up and the
// event as it was, a new name and start, each OK one undo step, Cancel
// changing nothing.
#include "windows/sysex_edit_dialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/track_event.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/memory.h"
#include "platform/win/manager/window.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/track_lists.h"
#include "tests/ui/dialog_fixture.h"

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
    AnswerLiveDialog(kSysExEditDialog, [&](HWND dialog) {
      shown = Item(dialog, kSysExTextItem);
      SetDlgItemText(dialog, kSysExTextItem, c.text.c_str());
      return kItemOk;
    });
    ASSERT_EQ(RunSysExEditDialog(kShortEventSize), kItemOk);
    EXPECT_EQ(shown, "F0 7E 7F 09 01 F7 ");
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

}  // namespace
