// The per-device audio settings ('mAdP' of the preferences, named by the
// device): written and read back at their offsets, kept apart per device,
// and damaged records read by the rules.
#include "audio/devices/audio_device_prefs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "audio/devices/driver_record.h"
#include "core/stored_records.h"
#include "docs/preferences_resources.h"
#include "midi/files/setup_record.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "tests/support/preferences_part.h"

namespace {

// Checks that audio settings saved under a device's name come back through the loader with the
// right values. The helpers go round the code under test: one reads the raw stored bytes, another
// stores hand-made ones, so layout and reading rules are tested separately. Saver and loader take
// no arguments and work on globals, with gAudioDeviceName choosing the record. Each test therefore
// names a device, sets the globals, saves or stores, changes the globals and loads again.
void PutLittle(std::vector<uint8_t>* bytes, size_t offset, uint32_t value, int width) {
  // Lowest byte first, so the result doesn't depend on the host's byte order. A negative number
  // passed as uint32_t keeps its two's complement form: -2 with width 2 becomes FE FF. The vector
  // must already reach offset + width, as nothing here grows it.
  for (int i = 0; i < width; ++i) (*bytes)[offset + size_t(i)] = uint8_t(value >> (8 * i));
}
// Copies the bit pattern instead of converting the number: 48000.0f gives 0x473B8000, not 48000.
uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

void NameDevice(const char* name) { TbStringCopyCToPascal(name, gAudioDeviceName); }

// Returns an empty vector both when the device has no record and when its record has no bytes.
std::vector<uint8_t> StoredBytes() {
  std::vector<uint8_t> out;
  UsePreferencesFileReadWrite();
  const Handle stored = TbResourceGetNamed(kAudioDevicePrefsType, gAudioDeviceName);
  if (stored == 0) return out;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(stored));
  // The bytes are copied out before the release, because the pointer belongs to the handle.
  out.assign(bytes, bytes + TbHandleSize(stored));
  TbResourceRelease(stored);
  return out;
}

// Stores the bytes without SaveAudioDevicePrefs, so a test can use lengths and values of its own
// choosing. The record goes under the current device name, which is how the loader's record is
// chosen.
void StoreBytes(const std::vector<uint8_t>& bytes) {
  UsePreferencesFileReadWrite();
  Handle copy = 0;
  ASSERT_EQ(TbHandleFromBytes(bytes.data(), &copy, int32_t(bytes.size())), noErr);
  ASSERT_EQ(SaveResourceRecord(copy, kAudioDevicePrefsType, TbResourceUniqueId(kAudioDevicePrefsType),
                               gAudioDeviceName, false),
            noErr);
  TbHandleDispose(copy);
}

class AudioDevicePrefsRecord : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UsePrivatePreferencesLocks(); }
  // Empty preferences keep one test's records from being found by the next, since the tests share
  // a device name.
  void SetUp() override {
    StartFromEmptyPreferences();
    ASSERT_TRUE(OwnsPreferences());
    NameDevice("JACK Audio Connection Kit - system");
    gAudioSampleRate = 44100.0f;
    gRecordBitDepth = 16;
    gAudioDevicePrefs = {};
  }
  void TearDown() override { ClosePreferencesResources(); }
};

TEST_F(AudioDevicePrefsRecord, WrittenAndReadBackByteForByteAtItsOffsets) {
  gAudioDevicePrefs.trackAlignmentSamples = -12;
  gAudioDevicePrefs.trackAlignmentPackets = 3;
  gAudioDevicePrefs.midiAlignmentPackets = -2;
  // Four different bytes, so a swapped byte order would show. The latency offset gets a different
  // value, 77, to tell the two fields apart after loading.
  gAudioOffsetSetting = 0x01020304;
  gAudioLatencyOffset = 77;
  gRecordLeftChannel = 2;
  gRecordRightChannel = 3;
  gAudioSampleRate = 48000.0f;
  gRecordBitDepth = 24;
  SaveAudioDevicePrefs();

  // Bytes not filled in below must be stored as zero, as the whole 128 bytes are compared.
  std::vector<uint8_t> expected(128, 0);
  PutLittle(&expected, 0, uint32_t(-12), 4);
  PutLittle(&expected, 4, 0x01020304, 4);
  PutLittle(&expected, 8, 2, 4);
  PutLittle(&expected, 12, 3, 4);
  PutLittle(&expected, 16, uint32_t(gMaxBlockFrames), 4);
  PutLittle(&expected, 24, 3, 2);
  PutLittle(&expected, 26, uint32_t(-2), 2);
  PutLittle(&expected, 32, 24, 4);
  PutLittle(&expected, 36, FloatBits(48000.0f), 4);
  PutLittle(&expected, 40, 77, 4);
  EXPECT_EQ(StoredBytes(), expected);

  // Moves the globals away from the saved values, so the checks below can pass only if the load
  // really sets them.
  gAudioDevicePrefs = {};
  gAudioOffsetSetting = gAudioLatencyOffset = gRecordLeftChannel = gRecordRightChannel = 0;
  gAudioSampleRate = 44100.0f;
  gRecordBitDepth = 16;
  LoadAudioDevicePrefs();
  EXPECT_EQ(gAudioDevicePrefs.trackAlignmentSamples, -12);
  EXPECT_EQ(gAudioDevicePrefs.trackAlignmentPackets, 3);
  EXPECT_EQ(gAudioDevicePrefs.midiAlignmentPackets, -2);
  EXPECT_EQ(gAudioOffsetSetting, 0x01020304);
  // The offset in effect starts from the one set.
  EXPECT_EQ(gAudioLatencyOffset, 0x01020304);
  EXPECT_EQ(gRecordLeftChannel, 2);
  EXPECT_EQ(gRecordRightChannel, 3);
  EXPECT_EQ(gAudioSampleRate, 48000.0f);
  EXPECT_EQ(gRecordBitDepth, 24);
  EXPECT_EQ(gAudioInputBits, 24);
}

TEST_F(AudioDevicePrefsRecord, EachDeviceKeepsItsOwn) {
  gRecordLeftChannel = 4;
  SaveAudioDevicePrefs();
  NameDevice("ALSA - hw:1");
  gRecordLeftChannel = 6;
  SaveAudioDevicePrefs();
  NameDevice("JACK Audio Connection Kit - system");
  LoadAudioDevicePrefs();
  EXPECT_EQ(gRecordLeftChannel, 4);
  NameDevice("ALSA - hw:1");
  LoadAudioDevicePrefs();
  EXPECT_EQ(gRecordLeftChannel, 6);
  // The left channel is still 6 from the device before, so the 0 expected next proves that a
  // missing record resets it.
  NameDevice("never seen");
  LoadAudioDevicePrefs();
  EXPECT_EQ(gRecordLeftChannel, 0);
  EXPECT_EQ(gRecordRightChannel, 1) << "a missing record gives the defaults";
}

// Damaged records never reach a stream: each field is held to what the
// audio setup offers, the others kept.
TEST_F(AudioDevicePrefsRecord, StoredRecordsReadByTheRules) {
  // The first values go into the record, the want values are expected after loading. In the
  // 16-byte row the channels at offsets 8 and 12 survive as 5 and 6, while bits at 32 and rate at
  // 36 lie past the end and fall back to 16 and 44100.
  struct Case {
    const char* what;
    size_t size;
    float rate;
    int32_t bits;
    int32_t left, right;
    float wantRate;
    int16_t wantBits;
    int32_t wantLeft, wantRight;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"sound", 128, 96000.0f, 32, 1, 2, 96000.0f, 32, 1, 2},
      {"over-long: ignored", 129, 96000.0f, 32, 1, 2, 44100.0f, 16, 0, 1},
      {"short: defaults past its end", 16, 96000.0f, 32, 5, 6, 44100.0f, 16, 5, 6},
      {"empty", 0, 96000.0f, 32, 5, 6, 44100.0f, 16, 0, 1},
      {"rate NaN", 128, nan, 24, 0, 0, 44100.0f, 24, 0, 1},
      {"rate 0", 128, 0.0f, 24, 0, 1, 44100.0f, 24, 0, 1},
      {"rate negative", 128, -48000.0f, 24, 0, 1, 44100.0f, 24, 0, 1},
      {"rate beyond any device", 128, 1e9f, 24, 0, 1, 44100.0f, 24, 0, 1},
      {"rate infinite", 128, std::numeric_limits<float>::infinity(), 24, 0, 1, 44100.0f, 24, 0, 1},
      {"bits below 8", 128, 48000.0f, 4, 0, 1, 48000.0f, 16, 0, 1},
      {"bits not offered", 128, 48000.0f, 12, 0, 1, 48000.0f, 16, 0, 1},
      {"bits huge", 128, 48000.0f, 1 << 20, 0, 1, 48000.0f, 16, 0, 1},
      {"channels negative", 128, 48000.0f, 16, -3, -1, 48000.0f, 16, 0, 1},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(128, 0);
    PutLittle(&bytes, 8, uint32_t(c.left), 4);
    PutLittle(&bytes, 12, uint32_t(c.right), 4);
    PutLittle(&bytes, 32, uint32_t(c.bits), 4);
    PutLittle(&bytes, 36, FloatBits(c.rate), 4);
    // Cuts the record short or lengthens it; the 129-byte row gains one 0xEE byte.
    bytes.resize(c.size, 0xEE);
    StoreBytes(bytes);
    // Reset for each row, so a value loaded by the row before can't pass for this row's result.
    gAudioSampleRate = 44100.0f;
    gRecordBitDepth = 16;
    LoadAudioDevicePrefs();
    EXPECT_EQ(gAudioSampleRate, c.wantRate) << c.what;
    EXPECT_EQ(gRecordBitDepth, c.wantBits) << c.what;
    EXPECT_EQ(gRecordLeftChannel, c.wantLeft) << c.what;
    EXPECT_EQ(gRecordRightChannel, c.wantRight) << c.what;
    // Offset 16, where the block size is stored, is left zero or cut off in these records, yet the
    // size in effect must not drop below 1024.
    EXPECT_GE(gMaxBlockFrames, 1024) << c.what;
  }
}

}  // namespace
