// The input-source menu: the sources it offers in order, the channel
// filters its choices give, and the shown names of the sources.
#include "windows/input_source_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/standin_app.h"
#include "midi/ports/device_names.h"
#include "midi/ports/midi_devices.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/window.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_removal.h"
#include "plugins/wiring.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"

namespace {

// Builds the menu, answers its popup with a preset command and looks up source names, against a
// device table that holds two inputs. The fixture fills the table with records hashed from their
// device names, and the tests compute the same hash to say which source they expect. Plug-in
// sources go by plug-in id instead, so their test loads test plug-ins and releases them step by
// step. In a channel filter a set bit shuts its channel out.
constexpr char kPresent[] = "Kestel Loopback 1";
constexpr char kAbsent[] = "Gone Interface";

class InputSourceMenu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OpenProgramResources(&program_, "input_source_menu"); }
  static void TearDownTestSuite() { CloseProgramResources(&program_); }
  void SetUp() override {
    frame_ = CreateWindowEx(0, "Static", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, 0, 0, 0, nullptr);
    SetStandInFrameWindow(frame_);
    CountMidiDevices();
    // Cleared first, so that the two records below are the only inputs whatever ran before.
    std::memset(&gMidiSetup, 0, sizeof gMidiSetup);
    Record(0, kPresent, 11);
    Record(1, kAbsent, 12);
  }
  void TearDown() override {
    std::memset(&gMidiSetup, 0, sizeof gMidiSetup);
    // The frame is unhooked before it is destroyed, so that the hook holds no dead handle.
    SetStandInFrameWindow(0);
    DestroyWindow(frame_);
  }

  // Fills one input slot. The hash must be made just as the tests make it, with false as the
  // second argument, or no expected source would match. The name and its terminator must fit the
  // record.
  static void Record(int32_t index, const char* name, uint32_t handle) {
    MidiDeviceRecord& record = gMidiSetup.inputs[index];
    record.hash = HashDeviceName(name, false);
    record.handle = handle;
    std::strcpy(record.name, name);
  }

  // Static because the suite's setup fills it before a fixture object exists.
  static inline int16_t program_ = -1;
  HWND frame_ = 0;
};

TEST_F(InputSourceMenu, OffersTheOpenInputsBetweenNoneAndAll) {
  std::vector<int32_t> sources;
  HMENU menu = BuildInputSourceMenu(kNoSource, 0, true, &sources);
  EXPECT_EQ(sources, (std::vector<int32_t>{kNoSource, int32_t(HashDeviceName(kPresent, false)),
                                           int32_t(HashDeviceName(kAbsent, false)), kAllInputsSource}));
  // Each input has its channel submenu; the last item holds the tracks.
  EXPECT_NE(GetSubMenu(menu, 1), HMENU(0));
  // Sixteen channels and the item that passes them all.
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 1)), 17);
  EXPECT_NE(GetSubMenu(menu, GetMenuItemCount(menu) - 1), HMENU(0));
  DestroyMenu(menu);
}

TEST_F(InputSourceMenu, ChoicesGiveTheirSourceAndChannelFilter) {
  const auto present = int32_t(HashDeviceName(kPresent, false));
  struct Case {
    const char* what;
    bool menuContext;
    int32_t current;
    uint16_t filter;
    UINT command;
    OSErr status;
    InputSourceChoice expected;
  };
  // The command's first number is the place in the source list. With a menu context "None" takes
  // place 0, so the present input is 1; without one it is 0. Channel n is bit n-1: channel 3 of a
  // new source gives 0xFFFF less 0x0004, which is 0xFFFB. Choosing it again sets that bit, and as
  // 0xFFFF passes no channel the source becomes none. Channel 16 flips 0x8000.
  const Case cases[] = {
      {"channel 3 of a new source passes it alone", true, kNoSource, 0, InputSourceCommand(1, 3), noErr, {present, 0xFFFB}},
      {"channel 3 again excludes every channel: none", true, present, 0xFFFB, InputSourceCommand(1, 3), noErr,
       {kNoSource, 0xFFFF}},
      {"a channel of the current source toggles", true, present, 0x0000, InputSourceCommand(1, 16), noErr,
       {present, 0x8000}},
      {"all passes every channel", true, present, 0x00F0, InputSourceCommand(1, kInputSourceAllChannels), noErr,
       {present, 0x0000}},
      // Without a menu context the sources have no channel submenus and
      // no "None".
      {"the source itself keeps the filter", false, kNoSource, 0x0F0F, InputSourceCommand(0, 0), noErr,
       {present, 0x0F0F}},
      {"none", true, present, 0x0000, InputSourceCommand(0, 0), noErr, {kNoSource, 0x0000}},
      {"nothing chosen", true, present, 0x0000, 0, kErrUserCanceled, {123, 45}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WinMenuAnswerNextPopup(c.command);
    // Values no case expects from a real choice, so that a cancelled menu can be seen to leave
    // them alone.
    InputSourceChoice choice{123, 45};
    EXPECT_EQ(RunInputSourceMenu(c.current, c.filter, c.menuContext, POINT{10, 10}, &choice), c.status);
    EXPECT_EQ(choice.source, c.expected.source);
    EXPECT_EQ(choice.channelFilter, c.expected.channelFilter);
  }
}

TEST_F(InputSourceMenu, ShownNames) {
  struct Case {
    int32_t source;
    std::string expected;
  };
  // The absent device keeps its recorded name, in brackets; a number that matches no source gives
  // an empty name.
  const Case cases[] = {
      {kNoSource, ""},
      {kKeyboardSource, "Keyboard"},
      {int32_t(HashDeviceName(kPresent, false)), kPresent},
      {int32_t(HashDeviceName(kAbsent, false)), std::string("[") + kAbsent + "]"},
      {12345, ""},
  };
  for (const Case& c : cases) {
    Str255 name;
    GetPortDisplayName(c.source, name);
    EXPECT_EQ(Text(name), c.expected) << c.source;
  }
}

// The plug-ins that send MIDI are sources while they are loaded: one item
// each, however many instances, between the inputs and "All", named as the
// plug-in list names them. A plug-in that sends none, and one no longer
// loaded, are not offered.
TEST_F(InputSourceMenu, OffersTheLoadedPluginsThatSendMidi) {
  WirePluginHost();
  // A second id for the same plug-in file: once its one instance is released nothing loaded
  // carries it, while two others still hold kTpSynthId.
  constexpr uint32_t kGoneId = 0x54704778;  // "TpGx"
  std::vector<PluginInstance*> heads(4, nullptr);
  setenv(kTpSynthEchoEnv, "1", 1);
  const int32_t sender = AddPluginEntry(TestPluginPath("tp_synth"));
  ASSERT_EQ(InstantiatePlugin(nullptr, sender, 48000.0f, 256, &heads[0], kInstantiateSilent), noErr);
  ASSERT_EQ(InstantiatePlugin(nullptr, sender, 48000.0f, 256, &heads[1], kInstantiateSilent), noErr);
  setenv(kTpSynthUniqueIdEnv, std::to_string(kGoneId).c_str(), 1);
  const int32_t gone = AddPluginEntry(TestPluginPath("tp_synth"));
  ASSERT_EQ(InstantiatePlugin(nullptr, gone, 48000.0f, 256, &heads[2], kInstantiateSilent), noErr);
  unsetenv(kTpSynthUniqueIdEnv);
  unsetenv(kTpSynthEchoEnv);
  ASSERT_EQ(InstantiatePlugin(nullptr, AddPluginEntry(TestPluginPath("tp_gain")), 48000.0f, 256, &heads[3],
                              kInstantiateSilent),
            noErr);
  // Taken out of its rack, as removing it from a rack does.
  heads[2] = ReleaseRackPlugin(true, 0, heads[2], 0);
  ASSERT_EQ(heads[2], nullptr);

  std::vector<int32_t> sources;
  // Without a menu context the list starts at the first input. heads[0] and heads[1] share one
  // plug-in entry and give one source.
  HMENU menu = BuildInputSourceMenu(kNoSource, 0, false, &sources);
  EXPECT_EQ(sources, (std::vector<int32_t>{int32_t(HashDeviceName(kPresent, false)),
                                           int32_t(HashDeviceName(kAbsent, false)), kTpSynthId, kAllInputsSource}));
  DestroyMenu(menu);
  const std::string listed = Text(PluginEntryAt(sender)->name);
  // Keeps the comparison below from passing on two empty names.
  EXPECT_FALSE(listed.empty());
  Str255 name;
  GetPortDisplayName(kTpSynthId, name);
  EXPECT_EQ(Text(name), listed);
  GetPortDisplayName(int32_t(kGoneId), name);
  EXPECT_EQ(Text(name), "");
  heads[0] = ReleaseRackPlugin(true, 0, heads[0], 0);
  GetPortDisplayName(kTpSynthId, name);
  EXPECT_EQ(Text(name), listed) << "one instance is still loaded";
  heads[1] = ReleaseRackPlugin(true, 0, heads[1], 0);
  GetPortDisplayName(kTpSynthId, name);
  EXPECT_EQ(Text(name), "") << "no longer loaded";
  // heads[3] still holds tp_gain here, which the test has not released by itself.
  ReleasePluginChains(&heads);
}

}  // namespace
