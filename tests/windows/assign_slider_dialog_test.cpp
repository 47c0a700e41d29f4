// The Assign Slider dialog run as a user runs it on an output's pan knob:
// a controller typed out of range is clamped, a SysEx text with
// placeholders becomes the template with the placeholders' positions and
// comes back marked on reopening, the controller choice keeps or drops the
// template, and a rejected text keeps the dialog open and leaves the output
// as it was when the user then cancels. The SysEx text's rules, and the
// name prompt.
#include "windows/assign_slider_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/sysex_text.h"
#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/track_event.h"
#include "model/track_records.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/toolkit/app_messages.h"
#include "windows/name_prompt_dialog.h"

namespace {

// Each test drives the real dialog through Run on one OutputChannel, then reads back the
// controller, the flags and the template stored in that output. The output lives for the whole
// test, so a second Run opens on what the first one left; several tests use that to reopen, damage
// or reject a change to an existing template. The template is a handle that the fixture disposes
// at the end.
class AssignSliderDialog : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    output_ = OutputChannel{};
    output_.panController = 10;
    beeps_ = 0;
    gUserFeedback.Beep = [](int16_t) { ++beeps_; };
    InitDummyTrack();
    gCurrentTrack = &gDummyTrack;
    gDocumentDirty = 0;
  }
  void TearDown() override {
    // Disposing clears only this local handle, so the field in the output has to be zeroed
    // separately or it would keep a dangling handle.
    Handle kept = output_.storedSysex;
    DisposeHandleAndClear(&kept);
    output_.storedSysex = 0;
    gUserFeedback.Beep = PlayBeep;
    DialogFixture::TearDown();
  }

  // Runs the dialog on the pan knob; the routine fills the items.
  int32_t Run(std::function<int32_t(HWND)> answer) {
    AnswerLiveDialogs([answer](int32_t templateId, HWND dialog) {
      if (templateId == kErrorDialogTemplate) return int32_t(kItemOk);
      return templateId == kAssignSliderDialog ? answer(dialog) : int32_t(kItemCancel);
    });
    SliderAssignContext context = PanKnobAssignContext(&output_);
    const int32_t result = RunAssignSliderDialog(&context);
    StopAnsweringDialogs();
    return result;
  }
  // Both texts are filled whichever radio button is clicked, so a test can check what happens to
  // the text of the choice not taken. The lowest and highest values are left alone.
  static void Fill(HWND dialog, const char* controller, const char* text, bool sysex) {
    SetDlgItemText(dialog, kAssignControllerItem, controller);
    SetDlgItemText(dialog, kAssignSysExItem, text);
    SendDlgItemMessage(dialog, sysex ? kAssignSysExRadio : kAssignControllerRadio, BM_CLICK, 0, 0);
  }
  // The template's message (the bytes after F0) and its assignment fields.
  std::vector<uint8_t> Message() const {
    const auto* event = static_cast<const uint8_t*>(TbHandleDeref(Template()));
    SysexMessageHead head;
    std::memcpy(&head, event, sizeof head);
    return std::vector<uint8_t>(event + sizeof head, event + sizeof head + head.messageLength);
  }
  int32_t Field(int32_t offset) const {
    return LoadField<int32_t>(static_cast<const uint8_t*>(TbHandleDeref(Template())), offset);
  }
  uint8_t Byte(int32_t offset) const { return static_cast<const uint8_t*>(TbHandleDeref(Template()))[offset]; }

  // A copy: the record is packed and its handle unaligned.
  Handle Template() const { return output_.storedSysex; }

  OutputChannel output_{};
  // Static because the Beep hook is a lambda without captures and can reach no instance member.
  static inline int32_t beeps_ = 0;
};

TEST_F(AssignSliderDialog, ASysExTextBecomesTheTemplateAndComesBackMarked) {
  EXPECT_EQ(Run([](HWND dialog) {
              EXPECT_EQ(ItemText(dialog, kAssignTargetItem), "Rotary Knob");
              EXPECT_EQ(ItemText(dialog, kAssignLowestItem), "0");
              EXPECT_EQ(ItemText(dialog, kAssignHighestItem), "127");
              Fill(dialog, "10", "F0 43 10 nn VV 7f F7", true);
              SetDlgItemText(dialog, kAssignLowestItem, "20");
              SetDlgItemText(dialog, kAssignHighestItem, "100");
              return kItemOk;
            }),
            kItemOk);
  ASSERT_NE(Template(), 0u);
  // The placeholders NN and VV are stored as zero bytes; only the position fields tell them from
  // real zeros.
  EXPECT_EQ(Message(), (std::vector<uint8_t>{0x43, 0x10, 0x00, 0x00, 0x7F, 0xF7}));
  EXPECT_EQ(Byte(kSliderLowestOffset), 20);
  EXPECT_EQ(Byte(kSliderHighestOffset), 100);
  // Positions count from F0 as 0, unlike the message, which starts after it: in F0 43 10 nn VV, nn
  // is at 3 and VV at 4.
  EXPECT_EQ(Field(kSliderValuePosition), 4);
  EXPECT_EQ(Field(kSliderChannelPosition), 3);
  // The text has no checksum placeholder, which is recorded as -1.
  EXPECT_EQ(Field(kSliderChecksumPosition), -1);
  EXPECT_EQ(int32_t(output_.bankFlags & kOutputPanByTemplate), int32_t(kOutputPanByTemplate));
  EXPECT_EQ(gDocumentDirty, 1);
  std::string shown;
  Run([&](HWND dialog) {
    shown = ItemText(dialog, kAssignSysExItem);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kAssignSysExRadio), 1u);
    EXPECT_EQ(ItemText(dialog, kAssignLowestItem), "20");
    return kItemCancel;
  });
  // The text is rebuilt from the stored bytes and positions, not kept as typed: the digits come
  // back in upper case and a space follows each byte, the last one too.
  EXPECT_EQ(shown, "F0 43 10 NN VV 7F F7 ");
  // The dialog gave the dummy track back empty.
  EXPECT_EQ(gDummyTrack.eventList, 0u);
}

TEST_F(AssignSliderDialog, ATemplateWhoseMessageRunsPastItsRecordOpensWithoutItsText) {
  Run([](HWND dialog) {
    Fill(dialog, "10", "F0 43 VV F7", true);
    return kItemOk;
  });
  ASSERT_NE(Template(), 0u);
  // A damaged template from a file: the message claims more bytes than the
  // record holds.
  auto* event = static_cast<uint8_t*>(TbHandleDeref(Template()));
  SysexMessageHead head;
  std::memcpy(&head, event, sizeof head);
  head.messageLength = 0x10000;
  std::memcpy(event, &head, sizeof head);
  // Both variables start with values the checks below would refuse, so the test cannot pass
  // without the dialog having been read.
  std::string shown = "unread";
  bool sysexEnabled = true;
  EXPECT_EQ(Run([&](HWND dialog) {
              shown = ItemText(dialog, kAssignSysExItem);
              sysexEnabled = IsWindowEnabled(GetDlgItem(dialog, kAssignSysExItem)) != 0;
              return kItemCancel;
            }),
            kItemCancel);
  EXPECT_EQ(shown, "");
  EXPECT_FALSE(sysexEnabled);
}

TEST_F(AssignSliderDialog, TheControllerChoiceClampsAndKeepsOrDropsTheTemplate) {
  // Starts from an output driven by a template, so that the cases can show the flag being cleared
  // as well as the template kept or dropped.
  Run([](HWND dialog) {
    Fill(dialog, "10", "F0 43 VV F7", true);
    return kItemOk;
  });
  ASSERT_NE(Template(), 0u);
  struct Case {
    const char* what;
    const char* controller;
    const char* text;
    uint8_t stored;
    bool keepsTemplate;
    int32_t beeps;
  };
  // The order matters: the second case can show a removal only because the first one kept the
  // template.
  const Case cases[] = {
      {"200 beeps and stores 127, the text keeps the template", "200", "F0 43 VV F7", 127, true, 1},
      {"an empty text removes the template", "7", "", 7, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    beeps_ = 0;
    Run([&](HWND dialog) {
      Fill(dialog, c.controller, c.text, false);
      return kItemOk;
    });
    EXPECT_EQ(int32_t(output_.panController), int32_t(c.stored));
    EXPECT_EQ(Template() != 0, c.keepsTemplate);
    // The controller choice switches the template off even when the template itself is kept.
    EXPECT_EQ(int32_t(output_.bankFlags & kOutputPanByTemplate), 0);
    EXPECT_EQ(beeps_, c.beeps);
  }
}

TEST_F(AssignSliderDialog, ARejectedTextKeepsTheDialogOpenAndCancelLeavesTheOutputAsItWas) {
  Run([](HWND dialog) {
    Fill(dialog, "12", "F0 43 VV F7", true);
    return kItemOk;
  });
  ASSERT_NE(Template(), 0u);
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(Template(), &size));
  // A copy of the whole record, since the same handle is read again after the cancelled run and
  // compared byte for byte.
  const std::vector<uint8_t> before(bytes, bytes + size);
  const Handle kept = Template();
  const uint8_t flags = output_.bankFlags;
  bool stayed = false;
  std::string afterOk;
  Run([&](HWND dialog) {
    Fill(dialog, "99", "F0 43 G1 NN F7", true);
    SetDlgItemText(dialog, kAssignLowestItem, "5");
    // OK is pressed from inside the answer, and SendMessage returns only once the dialog has
    // handled it. The lines after it therefore see the dialog as the rejection left it, and the
    // returned Cancel then closes it.
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kItemOk, BN_CLICKED), 0);
    stayed = IsWindow(dialog) != 0;
    afterOk = ItemText(dialog, kAssignSysExItem);
    return kItemCancel;
  });
  EXPECT_TRUE(stayed);
  EXPECT_EQ(afterOk, "F0 43 G1 NN F7");
  EXPECT_EQ(Template(), kept);
  bytes = static_cast<const uint8_t*>(TbHandleDerefSized(Template(), &size));
  // The lowest value of 5 typed before the rejected OK would show up here if it had reached the
  // template.
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + size), before);
  EXPECT_EQ(int32_t(output_.panController), 12);
  EXPECT_EQ(int32_t(output_.bankFlags), int32_t(flags));
}

TEST_F(AssignSliderDialog, SysExTextsAreCheckedWholeBeforeTheEventChanges) {
  struct Case {
    const char* text;
    OSErr status;
    int32_t count;  // bytes after F0
    int32_t size;   // of the record
  };
  // The record is 38 bytes plus the message, rounded up to an even size: 3 bytes make 41, stored
  // as 42. The rejected texts fail on a non-hex digit, a data byte above 7F, a missing F7 and a
  // missing F0; each leaves the placeholder's own 2 bytes and size of 40.
  const Case cases[] = {
      {"F0 00 F7", noErr, 2, 40},
      {"F0 7E 7F 09 01 F7", noErr, 5, 44},
      {"f0 7e 7f f7", noErr, 3, 42},
      {"F0 7E G0 F7", kMsgSysexInvalid, 2, 40},
      {"F0 7E 80 01 F7", kMsgSysexInvalid, 2, 40},
      {"F0 7E 01", kMsgSysexInvalid, 2, 40},
      {"7E 01 F7", kMsgSysexInvalid, 2, 40},
  };
  AnswerDialogsWith(kItemOk);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    InitDummyTrack();
    gCurrentTrack = &gDummyTrack;
    // An empty list: its end record alone.
    gDummyTrack.eventList = TbHandleNewZeroed(kEventEndRecordSize);
    // The placeholder goes in at time 97, the same time PrepareSysExText is given below to find
    // it. It precedes the end record, so the event can be read at the start of the list.
    ASSERT_EQ(InsertSysExPlaceholder(97), 0);
    ASSERT_EQ(TbHandleFromBytes(c.text, &gSysExText, int32_t(std::strlen(c.text))), noErr);
    EXPECT_EQ(PrepareSysExText(97, false), c.status);
    DisposeHandleAndClear(&gSysExText);
    const auto* event = static_cast<const uint8_t*>(TbHandleDeref(gDummyTrack.eventList));
    SysexMessageHead head;
    std::memcpy(&head, event, sizeof head);
    EXPECT_EQ(int32_t(head.messageLength), c.count);
    EXPECT_EQ(int32_t(head.totalSize), c.size);
    EXPECT_EQ(int32_t(head.time), 97);
    DisposeHandleAndClear(&gDummyTrack.eventList);
  }
  InitDummyTrack();
}

TEST_F(AssignSliderDialog, TheNamePromptStoresTheNameCutToItsLengthOnOkOnly) {
  struct Case {
    const char* typed;
    int32_t pressed;
    std::string expected;
    uint8_t dirty;
  };
  // "Congas and" is exactly the 10 characters the prompt allows. Cancel leaves both the old name
  // and the clean document flag.
  const Case cases[] = {
      {"Congas and Bongos", kItemOk, "Congas and", 1},
      {"Shaker", kItemCancel, "Kit", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    gDocumentDirty = 0;
    // A Pascal string: the first byte is the length and the characters follow without a
    // terminator, which is why the result is read back from name + 1 with name[0] as its length.
    Str255 name = {3, 'K', 'i', 't'};
    static constexpr auto kPrompt = PStringLiteral("Enter Drum Set name for Save:");
    NamePrompt prompt{name, kPrompt, 10};
    std::string shownName, shownPrompt;
    AnswerLiveDialog(kNamePromptDialog, [&](HWND dialog) {
      shownName = ItemText(dialog, kNamePromptField);
      shownPrompt = ItemText(dialog, kNamePromptText);
      SetDlgItemText(dialog, kNamePromptField, c.typed);
      return c.pressed;
    });
    EXPECT_EQ(RunNamePromptDialog(&prompt), c.pressed);
    EXPECT_EQ(shownName, "Kit");
    EXPECT_EQ(shownPrompt, "Enter Drum Set name for Save:");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), c.expected);
    EXPECT_EQ(gDocumentDirty, c.dirty);
  }
}

}  // namespace
