// The MIDI Setup dialog run through the program's dialog machinery over the
// loopback ports, answered like a user: the inputs, the sync input and the
// sync outputs chosen are stored by their devices' hashes and saved, the
// options and the clocks per quarter note follow their items, and Cancel
// keeps the setup as it was.
#include "windows/midi_setup_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "docs/companion_files.h"
#include "docs/preferences_resources.h"
#include "midi/ports/device_names.h"
#include "midi/input/input_queues.h"
#include "midi/clock/midi_clock_lfo.h"
#include "midi/ports/midi_devices.h"
#include "midi/ports/port_table.h"
#include "midi/sync/sync_out.h"
#include "model/document_header.h"
#include "model/port_table_records.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/manager/win_keys.h"
#include "tests/ui/dialog_fixture.h"
#include "tests/support/dialog_text_fit.h"
#include "tests/windows/name_editor_input.h"

namespace {

constexpr char kLoopback1[] = "Kestel Loopback 1";
constexpr char kLoopback2[] = "Kestel Loopback 2";

class MidiSetupDialog : public DialogFixture {
 protected:
  static void SetUpTestSuite() {
    DialogFixture::SetUpTestSuite();
    const std::string locks = MakeTestFolder("locks");
    setenv("XDG_RUNTIME_DIR", locks.c_str(), 1);
  }
  void SetUp() override {
    DialogFixture::SetUp();
    ClosePreferencesResources();
    const FileSpec* spec = GetPreferencesFileSpec();
    const std::string path(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]);
    NativeFileDelete((path + ".rsrc").c_str());
    UsePreferencesFileReadWrite();
    MidiDevicesPoll();
    std::memset(&gMidiSetup, 0, sizeof gMidiSetup);
    gMidiSetup.options[0] = kSetupLeaveOutGsWavetable;
    std::memset(gMidiOutHandles, 0, sizeof gMidiOutHandles);
    CountMidiDevices();
    ASSERT_EQ(OpenMidiOutputs(), 0);
    int32_t count = 0;
    gMidiPorts = BuildDefaultPortTable(&count);
    gMidiPortCount = uint8_t(count);
    ASSERT_NE(gMidiPorts, 0u);
    ReconcilePortTable(false);
    gDocHeader.clocksPerQuarter = 384;
    gSendSongPosition = 0;
  }
  void TearDown() override {
    CloseMidiDevices();
    if (gMidiPorts != 0) TbHandleDispose(gMidiPorts);
    gMidiPorts = 0;
    gMidiPortCount = 0;
    gListedPortCount = 0;
    std::memset(&gMidiSetup, 0, sizeof gMidiSetup);
    ClosePreferencesResources();
    DialogFixture::TearDown();
  }

  static void Select(HWND dialog, int32_t item, const char* name) {
    const LRESULT row = SendDlgItemMessage(dialog, item, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name));
    ASSERT_NE(row, LB_ERR) << name;
    SendDlgItemMessage(dialog, item, LB_SETSEL, 1, row);
  }
  static int32_t SelectedCount(HWND dialog, int32_t item) {
    return int32_t(SendDlgItemMessage(dialog, item, LB_GETSELCOUNT, 0, 0));
  }
};

TEST_F(MidiSetupDialog, TheChosenLoopbackPortsAreStoredAndSaved) {
  int32_t shownClocks = -1;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kMidiSetupDialog) return 0;
    shownClocks = int32_t(SendDlgItemMessage(dialog, kSetupClocksPerQuarter, CB_GETCURSEL, 0, 0));
    Select(dialog, kSetupRecordFrom, kLoopback1);
    Select(dialog, kSetupRecordFrom, kLoopback2);
    const LRESULT sync = SendDlgItemMessage(dialog, kSetupSyncInput, CB_FINDSTRINGEXACT, WPARAM(-1),
                                            LPARAM(kLoopback2));
    SendDlgItemMessage(dialog, kSetupSyncInput, CB_SETCURSEL, WPARAM(sync), 0);
    Select(dialog, kSetupSendSyncTo, kLoopback1);
    SendDlgItemMessage(dialog, kSetupClocksPerQuarter, CB_SETCURSEL, 10, 0);
    CheckDlgButton(dialog, kSetupSendSongPosition, 1);
    CheckDlgButton(dialog, kSetupIgnoreUsbPort, 1);
    return kItemOk;
  });
  EXPECT_EQ(RunMidiSetupDialog(), kItemOk);

  EXPECT_EQ(shownClocks, 5);  // 384
  EXPECT_EQ(gMidiSetup.inputs[0].hash, HashDeviceName(kLoopback1, false));
  EXPECT_STREQ(gMidiSetup.inputs[0].name, kLoopback1);
  EXPECT_EQ(gMidiSetup.inputs[1].hash, HashDeviceName(kLoopback2, false));
  EXPECT_EQ(gMidiSetup.inputs[2].hash, 0u);
  EXPECT_EQ(gMidiSetup.syncInput.hash, HashDeviceName(kLoopback2, false));
  EXPECT_EQ(gMidiSetup.syncOutputs[0].hash, HashDeviceName(kLoopback1, false));
  EXPECT_EQ(gMidiSetup.syncOutputs[1].hash, 0u);
  EXPECT_EQ(gDocHeader.clocksPerQuarter, 960u);
  EXPECT_EQ(gSendSongPosition, 1);
  EXPECT_TRUE(gMidiSetup.options[1] & kSetupIgnoreNumberPrefix);
  // The input chosen for both recording and sync is opened once, in both modes.
  EXPECT_EQ(gMidiSetup.inputs[1].mode, kMidiModeRecord | kMidiModeSync);

  const Handle saved = LoadBmidRecord(kMidiDeviceBlockId);
  ASSERT_NE(saved, 0u);
  ASSERT_EQ(TbHandleSize(saved), int32_t(sizeof(MidiDeviceBlock)));
  const auto* block = static_cast<const MidiDeviceBlock*>(TbHandleDeref(saved));
  EXPECT_EQ(block->setup.inputs[1].hash, gMidiSetup.inputs[1].hash);
  EXPECT_EQ(block->setup.syncOutputs[0].hash, gMidiSetup.syncOutputs[0].hash);
  TbHandleDispose(saved);

  // Opened again, the dialog shows what was stored.
  int32_t records = -1, syncs = -1;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kMidiSetupDialog) return 0;
    records = SelectedCount(dialog, kSetupRecordFrom);
    syncs = SelectedCount(dialog, kSetupSendSyncTo);
    return kItemCancel;
  });
  RunMidiSetupDialog();
  EXPECT_EQ(records, 2);
  EXPECT_EQ(syncs, 1);
}

// "Rename MIDI Outputs..." opens the device form of the name editor: the
// user's name typed beside a device (cut at the cell's length) is kept for
// that device, and the dialog shows it.
TEST_F(MidiSetupDialog, AnOutputRenamedInTheDeviceNameEditorKeepsItsName) {
  std::vector<std::string> drivers;
  std::vector<std::string> shown;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId == kDeviceNameEditorDialog) {
      int32_t row = 0;
      for (;; ++row) {
        const std::string driver = NameEditorCell(dialog, row, 0);
        if (driver == "--") break;
        drivers.push_back(driver);
        if (driver == kLoopback2) break;
      }
      const POINT cell = NameEditorCellPoint(dialog, row);
      UserInput()
          .DoubleClick(GetDlgItem(dialog, kNameEditorList), cell.x, cell.y)
          .Type("Drums")
          .Key(VK_RETURN)
          .Key(VK_RETURN);
      return 0;
    }
    if (shown.empty()) {
      SendDlgItemMessage(dialog, kSetupRenameOutputs, BM_CLICK, 0, 0);
      const LRESULT count = SendDlgItemMessage(dialog, kSetupSendSyncTo, LB_GETCOUNT, 0, 0);
      for (LRESULT row = 0; row < count; ++row) {
        char text[256] = {};
        SendDlgItemMessage(dialog, kSetupSendSyncTo, LB_GETTEXT, WPARAM(row), LPARAM(text));
        shown.push_back(text);
      }
    }
    return kItemCancel;
  });
  RunMidiSetupDialog();
  ASSERT_FALSE(drivers.empty());
  EXPECT_EQ(drivers.back(), kLoopback2);
  Str255 user;
  ASSERT_TRUE(FindUserDeviceName(gMidiOutputNames, kLoopback2, user));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(user + 1), user[0]), "Drums");
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Drums"), shown.end());
}

TEST_F(MidiSetupDialog, CancelKeepsTheSetup) {
  std::strcpy(gMidiSetup.inputs[0].name, kLoopback1);
  gMidiSetup.inputs[0].hash = HashDeviceName(kLoopback1, false);
  const MidiSetup before = gMidiSetup;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kMidiSetupDialog) return 0;
    EXPECT_EQ(SelectedCount(dialog, kSetupRecordFrom), 1);
    Select(dialog, kSetupRecordFrom, kLoopback2);
    SendDlgItemMessage(dialog, kSetupClocksPerQuarter, CB_SETCURSEL, 0, 0);
    return kItemCancel;
  });
  EXPECT_EQ(RunMidiSetupDialog(), kItemCancel);
  EXPECT_EQ(gMidiSetup.inputs[0].hash, before.inputs[0].hash);
  EXPECT_EQ(gMidiSetup.inputs[1].hash, 0u);
  EXPECT_EQ(gDocHeader.clocksPerQuarter, 384u);
  EXPECT_EQ(LoadBmidRecord(kMidiDeviceBlockId), 0u);
}

// The sync input is let go by choosing it again, the way a click lets a
// selected row of the other lists go; choosing another input keeps it.
TEST_F(MidiSetupDialog, ChoosingTheSyncInputAgainClearsIt) {
  struct Case {
    const char* what;
    std::vector<uint32_t> keys;  // pressed in the "Receive Sync From:" list
    const char* kept;            // the sync input stored, null for none
  };
  const Case cases[] = {
      {"chosen again", {VK_F4, VK_F4}, nullptr},
      {"another chosen", {VK_F4, VK_UP, VK_F4}, kLoopback1},
      {"list left alone", {}, kLoopback2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last case's OK opened the sync input: it is closed before its
    // record is replaced, or it would go on delivering into the new one.
    CloseMidiDevices();
    gMidiSetup.syncInput = MidiDeviceRecord{};
    std::strcpy(gMidiSetup.syncInput.name, kLoopback2);
    gMidiSetup.syncInput.hash = HashDeviceName(kLoopback2, false);
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
      if (templateId != kMidiSetupDialog) return 0;
      const HWND list = GetDlgItem(dialog, kSetupSyncInput);
      for (uint32_t key : c.keys) SendMessage(list, WM_KEYDOWN, key, 0);
      return kItemOk;
    });
    EXPECT_EQ(RunMidiSetupDialog(), kItemOk);
    EXPECT_EQ(gMidiSetup.syncInput.hash, c.kept == nullptr ? 0u : HashDeviceName(c.kept, false));
  }
}

// From the Setup menu the inputs lose their pass-thru bits for good, and
// the pitch-bend LFO list comes back as it was whatever the device rescan
// did to it.
TEST_F(MidiSetupDialog, TheMenuCommandTakesThePassThruBitsAndKeepsTheLfoListHead) {
  MidiInputQueue first{};
  MidiInputQueue second{};
  first.inputFlags = 0x07;
  second.inputFlags = 0x02;
  first.next = &second;
  gMidiInputList = &first;
  PitchBendLfo lfo{};
  lfo.port = 3;
  lfo.channel = 5;
  lfo.depth = 100;
  gLfoList.store(&lfo);
  uint8_t flagsWhileUp[2] = {0xFF, 0xFF};
  AnswerLiveDialogs([&](int32_t templateId, HWND) {
    if (templateId != kMidiSetupDialog) return 0;
    flagsWhileUp[0] = first.inputFlags;
    flagsWhileUp[1] = second.inputFlags;
    lfo.port = 9;
    lfo.depth = 0;
    gLfoList.store(nullptr);
    return kItemCancel;
  });
  RunMidiSetupFromMenu();
  EXPECT_EQ(flagsWhileUp[0], 0x04);
  EXPECT_EQ(flagsWhileUp[1], 0x00);
  EXPECT_EQ(first.inputFlags, 0x04);
  EXPECT_EQ(second.inputFlags, 0x00);
  EXPECT_EQ(gLfoList.load(), &lfo);
  EXPECT_EQ(lfo.port, 3);
  EXPECT_EQ(lfo.channel, 5);
  EXPECT_EQ(lfo.depth, 100);
  gMidiInputList = nullptr;
  gLfoList.store(nullptr);
}

// The dialog as it comes up over the ports, with a device of the longest
// name a device has (31 characters) in its lists: every text whole, and the
// drop-down lists showing several rows.
TEST_F(MidiSetupDialog, TheDialogHoldsItsTextsAndTheLongestDeviceNamesWhole) {
  constexpr char kLongest[] = "USB MIDI Interface:MIDI 1 Out 1";
  static_assert(sizeof kLongest - 1 == 31);
  std::vector<Misfit> misfits{{0, "", "the dialog never came up"}};
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kMidiSetupDialog) return 0;
    for (int32_t list : {kSetupRecordFrom, kSetupSendSyncTo})
      SendDlgItemMessage(dialog, list, LB_ADDSTRING, 0, LPARAM(kLongest));
    SendDlgItemMessage(dialog, kSetupSyncInput, CB_ADDSTRING, 0, LPARAM(kLongest));
    misfits = MeasureDialogTexts(dialog);
    return kItemCancel;
  });
  EXPECT_EQ(RunMidiSetupDialog(), kItemCancel);
  EXPECT_TRUE(misfits.empty()) << Describe(misfits);
}

// The option that the dialog's check box sets leaves out the General MIDI
// synth a Linux desktop starts by default, under the names its ports carry
// (ALSA's client and port names), and nothing else.
TEST(SystemSynthOption, LeavesOutTheDesktopSynthAndNothingElse) {
  const struct Case {
    const char* name;
    bool leftOut;
  } cases[] = {
      {"FLUID Synth (4711):Synth input", true},
      {"TiMidity:TiMidity port 0", true},
      {"Kestel Loopback 1", false},
      {"Midi Through:Midi Through Port", false},
      {"Microsoft GS Wavetable Synth", false},
      {"", false},
  };
  const MidiSetup saved = gMidiSetup;
  for (const Case& c : cases) {
    gMidiSetup.options[0] = kSetupLeaveOutGsWavetable;
    EXPECT_EQ(IsMidiOutputLeftOut(c.name), c.leftOut) << c.name;
    gMidiSetup.options[0] = 0;
    EXPECT_FALSE(IsMidiOutputLeftOut(c.name)) << c.name;
  }
  gMidiSetup = saved;
}

}  // namespace
