// The generator settings record between memory order and the big-endian
// order of documents, field by field by its version.
#include "generators/generator_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

uint16_t BE16(const std::vector<uint8_t>& b, int32_t at) { return uint16_t(b[size_t(at)] << 8 | b[size_t(at) + 1]); }
uint32_t BE32(const std::vector<uint8_t>& b, int32_t at) {
  return uint32_t(b[size_t(at)]) << 24 | uint32_t(b[size_t(at) + 1]) << 16 | uint32_t(b[size_t(at) + 2]) << 8 |
         b[size_t(at) + 3];
}

TEST(GeneratorSettingsOrder, FieldsAreStoredBigEndianByTheRecordsVersion) {
  GeneratorSettings s{};
  s.version = kGeneratorSettingsVersion;
  s.densityFrom = 0x0102;
  s.enabledAlgorithms = 0x11223344;
  s.articulation = 0x0A0B;
  s.allowedLengths = 0x01020304;
  s.modelBits = 0x0C0D;
  s.rangeStart = 0x10203040;
  s.lengthWeights[0] = 7;
  std::vector<uint8_t> bytes(sizeof s);
  std::memcpy(bytes.data(), &s, sizeof s);
  SwapGeneratorSettings(bytes.data(), int32_t(bytes.size()), true);
  EXPECT_EQ(BE16(bytes, 0), kGeneratorSettingsVersion);
  EXPECT_EQ(BE16(bytes, 2), 0x0102);
  EXPECT_EQ(BE32(bytes, 10), 0x11223344u);
  EXPECT_EQ(BE16(bytes, 20), 0x0A0B);
  EXPECT_EQ(BE32(bytes, 22), 0x01020304u);
  EXPECT_EQ(BE16(bytes, 208), 0x0C0D);
  EXPECT_EQ(BE32(bytes, 210), 0x10203040u);
  EXPECT_EQ(bytes[45], 7) << "bytes stay";
  // And back.
  SwapGeneratorSettings(bytes.data(), int32_t(bytes.size()), false);
  EXPECT_EQ(std::memcmp(bytes.data(), &s, sizeof s), 0);
}

TEST(GeneratorSettingsOrder, OlderVersionsKeepTheirLaterFieldsAsTheyAre) {
  GeneratorSettings s{};
  s.version = 256;
  s.articulation = 0x0A0B;
  s.modelBits = 0x0C0D;
  std::vector<uint8_t> bytes(sizeof s);
  std::memcpy(bytes.data(), &s, sizeof s);
  SwapGeneratorSettings(bytes.data(), int32_t(bytes.size()), true);
  EXPECT_EQ(BE16(bytes, 0), 256);
  EXPECT_EQ(bytes[20], 0x0B) << "articulation is swapped only from 257";
  EXPECT_EQ(bytes[208], 0x0D);
}

TEST(GeneratorSettingsOrder, AShortRecordFromAFileIsSwappedOnlyWithinItsBytes) {
  // A record cut after byte 21: the field at 20 fits, the one at 22 not.
  std::vector<uint8_t> bytes = {0x01, 0x22, 0, 1, 0, 2};  // version 290, big-endian
  bytes.resize(22, 0);
  bytes[20] = 0x12;
  bytes[21] = 0x34;
  SwapGeneratorSettings(bytes.data(), int32_t(bytes.size()), false);
  uint16_t articulation = 0;
  std::memcpy(&articulation, bytes.data() + 20, 2);
  EXPECT_EQ(articulation, 0x1234);
  uint16_t version = 0;
  std::memcpy(&version, bytes.data(), 2);
  EXPECT_EQ(version, kGeneratorSettingsVersion);
}

}  // namespace
