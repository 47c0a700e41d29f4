// Pictures of the Mixer window over a song of five MIDI outputs, two aux
// busses and the master, in each factory scheme applied as the program
// applies it, written as PNG files on the headless desktop; each scheme
// gives the window its own ground, and the last is drawn in the flat style
// too. KESTEL_PICTURES_DIR names a folder to
// keep them in (the README's pictures in screenshots/ are made so).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "model/current_state.h"
#include "model/fader_law.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "platform/memory.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "tests/app/scheme_fixture.h"
#include "tests/support/test_env.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/window_records.h"
#include "windows/main_windows.h"
#include "windows/mixer_window_layout.h"
#include "windows/wiring.h"

namespace {

constexpr int16_t kSchemes[] = {kSchemeLowTech, kSchemeTweed, kSchemeGolden};
constexpr int32_t kMains = 5, kBusses = 2;
const char* const kNames[] = {"Piano", "Bass", "Drums", "Strings", "Lead", "Reverb", "Delay", "Master"};

std::string PictureName(int16_t scheme) { return "/mixer-" + std::to_string(scheme) + ".png"; }
constexpr const char* kFlatPicture = "/mixer-flat.png";

class MixerPictures : public ProgramSchemeTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenSchemes("mixer_pictures"));
    gScreenDepth = 32;
    WireWindows();
    mains_ = gMainOutputCount;
    busses_ = gAuxChannelCount;
    table_ = gOutputsHandle;
    gOutputsHandle = TbHandleNewZeroed((kMains + kBusses + 1) * kOutputChannelSize);
    ASSERT_NE(gOutputsHandle, 0u);
    TakeOutputsPointer();
    gMainOutputCount = kMains;
    gAuxChannelCount = kBusses;
    // A mix in progress: levels and pans of their own, meters part-way
    // up, one strip muted, one soloed, one clipping.
    for (int32_t index = 0; index <= kMains + kBusses; ++index) {
      OutputChannel* strip = GetOutputRecord(index);
      strip->flags = uint8_t(kOutputMadeByInit | (index >= kMains && index < kMains + kBusses ? kOutputAuxBuss : 0));
      strip->slotMask = index < kMains ? 1 : 0;
      strip->slotChannel[0] = uint8_t(index);
      strip->volume = int16_t(70 + 7 * index);
      strip->gain = gFaderLawTable[size_t(strip->volume)];
      strip->pan = uint8_t(20 + 13 * index);
      strip->startProgram = index < kMains ? uint8_t(index * 8) : kNoProgram;
      strip->leftLevel = int16_t(gFaderLawTable[size_t(40 + 11 * index)]);
      strip->name[0] = uint8_t(std::strlen(kNames[index]));
      std::memcpy(strip->name + 1, kNames[index], strip->name[0]);
    }
    GetOutputRecord(1)->options |= kOutputMuted;
    GetOutputRecord(2)->options |= kOutputSoloed;
    GetOutputRecord(3)->clipFlag = 1;
    GetOutputRecord(0)->flags |= kOutputSelected;
  }
  void TearDown() override {
    TbHandleDispose(gOutputsHandle);
    gOutputsHandle = table_;
    TakeOutputsPointer();
    gMainOutputCount = mains_;
    gAuxChannelCount = busses_;
  }

  // The window in every factory scheme, into the folder.
  static void WritePictures(const std::string& folder) {
    const HWND window = CreateWindowEx(0, "STATIC", "Mixer", WS_POPUP | WS_VISIBLE, 40, 40, MixerMaxWidth(),
                                       MixerContentHeight(), 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    WindowRecord record;
    record.window = window;
    record.port = TbPortCreateForWindow(window, nullptr, 0);
    record.kind = kKindMixer;
    gMixerWindow = &record;
    for (int16_t scheme : kSchemes) {
      ASSERT_TRUE(ApplyColorSchemeResource(scheme, false, false, false)) << scheme;
      MSG message;
      while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) DispatchMessage(&message);
      DrawMixerWindow();
      WinSurfaceChanged(window, nullptr);
      EXPECT_TRUE(WinWritePng(window, (folder + PictureName(scheme)).c_str())) << scheme;
    }
    // The last scheme drawn in the flat style.
    const uint8_t flags = gDrawFlags;
    gDrawFlags = uint8_t(flags | kDrawFlagAltLayout);
    DrawMixerWindow();
    WinSurfaceChanged(window, nullptr);
    EXPECT_TRUE(WinWritePng(window, (folder + kFlatPicture).c_str()));
    gDrawFlags = flags;
    gMixerWindow = nullptr;
    TbPortCurrentSet(nullptr);
    DestroyWindow(window);
  }

  int32_t mains_ = 0, busses_ = 0;
  Handle table_ = 0;
};

TEST_F(MixerPictures, EveryFactorySchemeGivesTheWindowItsOwnLook) {
  const std::string folder = MakeTestFolder("mixer_pictures_out");
  ASSERT_NO_FATAL_FAILURE(WritePictures(folder));
  const char* keep = std::getenv("KESTEL_PICTURES_DIR");
  std::set<std::string> looks;
  for (int16_t scheme : kSchemes) {
    const std::string bytes = ReadFileBytes(folder + PictureName(scheme));
    EXPECT_EQ(bytes.compare(0, 4, "\x89PNG"), 0) << scheme;
    looks.insert(bytes);
    if (keep != nullptr) WriteFileBytes(std::string(keep) + PictureName(scheme), bytes);
  }
  EXPECT_EQ(looks.size(), std::size(kSchemes));
  // The flat style is a look of its own too.
  const std::string flat = ReadFileBytes(folder + kFlatPicture);
  EXPECT_EQ(flat.compare(0, 4, "\x89PNG"), 0);
  EXPECT_EQ(looks.count(flat), 0u);
  if (keep != nullptr) WriteFileBytes(std::string(keep) + kFlatPicture, flat);
}

}  // namespace
