// The song keeps the names of the audio device's outputs: the list built
// from the device's names, written with its count big-endian, and read back
// in memory order; a song saved with no device of its type keeps none, and
// a list whose names run past its block is not kept.
#include <algorithm>
#include <string>
#include <vector>

#include "core/pascal_string_lists.h"
#include "docs/output_name_list.h"
#include "model/audio_hooks.h"
#include "model/track_outputs.h"
#include "platform/status.h"
#include "tests/docs/document_test_song.h"

namespace {

// The device of the test: a type no real driver has, and its names.
constexpr int32_t kDeviceType = 17;
std::vector<std::string> gNames;
// Its record: the hooks below only compare its address.
uint8_t gDevice;
AudioDriverOps* Device() { return reinterpret_cast<AudioDriverOps*>(&gDevice); }

class OutputNameList : public DocumentSong {
 protected:
  void SetUp() override {
    DocumentSong::SetUp();
    saved_ = gAudioEngine;
    savedType_ = gAudioDeviceType;
    gAudioEngine.GetTrackOutputDriver = [](int32_t slot) { return slot == 0 ? Device() : nullptr; };
    gAudioEngine.AudioDriverDeviceType = [](const AudioDriverOps*) { return uint8_t(kDeviceType); };
    gAudioEngine.AudioDriverOutputPairCount = [](const AudioDriverOps*) { return int32_t(gNames.size()); };
    gAudioEngine.AudioDriverOutputName = [](const AudioDriverOps*, int32_t pair, Str255 name) {
      const std::string& text = gNames[size_t(pair)];
      name[0] = uint8_t(text.size());
      std::copy(text.begin(), text.end(), name + 1);
    };
    gAudioDeviceType = kDeviceType;
  }
  void TearDown() override {
    gAudioEngine = saved_;
    gAudioDeviceType = savedType_;
    DocumentSong::TearDown();
  }

  static std::vector<std::string> NamesIn(Handle list) {
    std::vector<std::string> names;
    const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(list));
    const int32_t count = bytes[0] | bytes[1] << 8;
    for (int32_t i = 0; i < count; ++i) {
      Str255 item;
      GetPStringListItem(list, item, i);
      names.emplace_back(reinterpret_cast<const char*>(item + 1), item[0]);
    }
    return names;
  }

  AudioEngineHooks saved_{};
  int32_t savedType_ = 0;
};

TEST_F(OutputNameList, ListsTheDevicesNamesInPairOrder) {
  const std::vector<std::vector<std::string>> cases = {{}, {"Out 1-2", "", "Monitors"}};
  for (const auto& names : cases) {
    gNames = names;
    Handle list = 0;
    BuildDriverOutputNameList(Device(), &list);
    ASSERT_NE(list, 0u);
    EXPECT_EQ(TbHandleSize(list), int32_t(2 + names.size() + [&] {
                size_t letters = 0;
                for (const auto& n : names) letters += n.size();
                return letters;
              }()));
    EXPECT_EQ(NamesIn(list), names);
    // No driver: the list held is let go.
    BuildDriverOutputNameList(nullptr, &list);
    EXPECT_EQ(list, 0u);
  }
}

TEST_F(OutputNameList, TheSongKeepsTheNamesItWasSavedWith) {
  gNames = {"Out 1-2", "Out 3-4"};
  BuildSong();
  const std::string folder = MakeTestFolder("output_names");
  ASSERT_EQ(WriteTo(folder + "/named.bysq"), noErr);
  // In the file the count is big-endian, right before the first name.
  const std::vector<uint8_t> bytes = FileBytes(folder + "/named.bysq");
  const std::string first = "\x07Out 1-2";
  const auto at = std::search(bytes.begin(), bytes.end(), first.begin(), first.end());
  ASSERT_NE(at, bytes.end());
  ASSERT_GE(at - bytes.begin(), 2);
  EXPECT_EQ(*(at - 2), 0);
  EXPECT_EQ(*(at - 1), 2);
  ASSERT_NE(gDocHeader.deviceNameSlot.presence, 0u);
  EXPECT_EQ(NamesIn(gDocHeader.deviceNameSlot.presence), gNames) << "the live list stays in memory order";

  const std::vector<std::string> saved = gNames;
  gNames = {"Something else"};
  DisposeHandleAndClear(&gDocHeader.deviceNameSlot.presence);
  ReadFrom(folder + "/named.bysq");
  EXPECT_TRUE(Messages().empty()) << Messages()[0];
  ASSERT_NE(gDocHeader.deviceNameSlot.presence, 0u);
  EXPECT_EQ(NamesIn(gDocHeader.deviceNameSlot.presence), saved);

  // Saved with no device of the song's type: no list is written.
  gAudioDeviceType = kDeviceType + 1;
  ASSERT_EQ(WriteTo(folder + "/unnamed.bysq"), noErr);
  EXPECT_EQ(gDocHeader.deviceNameSlot.presence, 0u);
  ReadFrom(folder + "/unnamed.bysq");
  EXPECT_EQ(gDocHeader.deviceNameSlot.presence, 0u);
}

TEST_F(OutputNameList, ANameThatRunsPastItsBlockDoesNotFit) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool fits;
  };
  const Case cases[] = {
      {"two names", {2, 0, 1, 'A', 2, 'B', 'C'}, true},
      {"no names", {0, 0}, true},
      {"a count past the names", {3, 0, 1, 'A', 2, 'B', 'C'}, false},
      {"a name past the block", {1, 0, 5, 'A'}, false},
      {"no room for the count", {1}, false},
  };
  for (const Case& c : cases) {
    Handle list = 0;
    ASSERT_EQ(TbHandleFromBytes(c.bytes.data(), &list, int32_t(c.bytes.size())), noErr);
    EXPECT_EQ(OutputNameListFits(list), c.fits) << c.what;
    // The count turns over in place; a block too short to hold one is
    // refused and left as it was.
    const OSErr swapped = SwapDeviceNameListCount(list);
    EXPECT_EQ(swapped, c.bytes.size() >= 2 ? noErr : kErrStoredRecordShort) << c.what;
    const auto* now = static_cast<const uint8_t*>(TbHandleDeref(list));
    if (c.bytes.size() >= 2) {
      EXPECT_EQ(now[0], c.bytes[1]) << c.what;
      EXPECT_EQ(now[1], c.bytes[0]) << c.what;
    } else {
      EXPECT_EQ(now[0], c.bytes[0]) << c.what;
    }
    TbHandleDispose(list);
  }
}

}  // namespace
