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

// The working record's bytes, and one 16-bit field of them in memory order.
uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(&gGeneratorSettings); }
uint16_t Word(int32_t at) {
  uint16_t v = 0;
  std::memcpy(&v, Bytes() + at, 2);
  return v;
}

TEST(GeneratorSettingsUpgrade, ARecordNeverInitialisedGetsItsFirstDefaults) {
  struct Case {
    bool leadWeights;
    int32_t weight45, weight51, weight52, weight57;
  };
  // Without the older lead weights: 10, 50, unchanged, 21; with them: the
  // old +45, the old +47, 100, the old +42.
  for (const Case& c : {Case{false, 10, 50, 3, 21}, Case{true, 9, 8, 100, 7}}) {
    SCOPED_TRACE(c.leadWeights);
    gGeneratorSettings = GeneratorSettings{};
    gGeneratorSettings.version = kGeneratorSettingsVersion;
    uint8_t* b = Bytes();
    if (c.leadWeights) b[41] = 0x02;
    b[42] = 7;
    b[45] = 9;
    b[47] = 8;
    b[52] = 3;
    gGeneratorSettings.insertLow = 36;
    gGeneratorSettings.insertHigh = 96;
    b[175] = 5;
    UpgradeGeneratorSettings(kGeneratorSettingsVersion, 90);
    EXPECT_EQ(b[41], c.leadWeights ? 0x32 : 0x30);
    EXPECT_EQ(b[40], 101);
    for (int32_t i = 45; i <= 50; ++i) EXPECT_EQ(b[i], c.weight45) << i;
    EXPECT_EQ(b[51], c.weight51);
    for (int32_t i = 52; i <= 56; ++i) EXPECT_EQ(b[i], i == 52 || c.leadWeights ? c.weight52 : 0) << i;
    for (int32_t i = 57; i <= 61; ++i) EXPECT_EQ(b[i], c.weight57) << i;
    EXPECT_EQ(b[43], 35);
    EXPECT_EQ(b[44], 40);
    EXPECT_EQ(b[28], 10);
    EXPECT_EQ(gGeneratorSettings.controllerPercent[0], 50);
    EXPECT_EQ(gGeneratorSettings.controllerHigh[0], 127);
    // An empty velocity range: the keyboard's velocity less and plus half
    // the spread of level 0 (15).
    EXPECT_EQ(gGeneratorSettings.velocityLow, 90 - 7);
    EXPECT_EQ(gGeneratorSettings.velocityHigh, 90 + 7);
    EXPECT_EQ(gGeneratorSettings.chordInsertLow, 36);
    EXPECT_EQ(gGeneratorSettings.chordInsertHigh, 96);
    EXPECT_EQ(b[181], 51);
    EXPECT_EQ(b[183], 13);
    EXPECT_EQ(b[184], 13);
    EXPECT_EQ(b[175], 5) << "kept in a record of the current version";
    EXPECT_EQ(gGeneratorSettings.version, kGeneratorSettingsVersion);
  }
}

TEST(GeneratorSettingsUpgrade, EachOlderVersionGetsItsLaterFieldsFilled) {
  // An initialised record of version 258 with an old controller page, old
  // lead bytes and the widest velocity spread.
  gGeneratorSettings = GeneratorSettings{};
  uint8_t* b = Bytes();
  b[41] = 0x30;
  b[7] = 2;
  b[43] = 20;
  b[67] = 64;
  b[78] = 5;
  b[79] = 6;
  for (int32_t i = 0; i < 8; ++i) b[30 + i] = uint8_t(i + 1);
  b[29] = 11;
  b[62] = 12;
  b[63] = 13;
  b[95] = 14;  // cleared with the rest from +90 by the oldest upgrade
  for (int32_t i = 0; i < 4; ++i) b[74 + i] = uint8_t(21 + i);
  b[207] = 3;
  gGeneratorSettings.version = 258;
  UpgradeGeneratorSettings(258, 100);
  EXPECT_EQ(gGeneratorSettings.version, kGeneratorSettingsVersion);
  EXPECT_EQ(Word(80), 6);
  EXPECT_EQ(Word(78), 5);
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(b[150 + i], i + 1) << i;
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(b[166 + i], 21 + i) << i;
  EXPECT_EQ(b[96], 20);
  // The page fields moved into pages 0 and 1 (+29 and +74..+77 read after
  // the oldest upgrade kept them; +95 was cleared by it).
  EXPECT_EQ(b[97], 11);
  EXPECT_EQ(b[105], 12);
  EXPECT_EQ(b[113], 13);
  EXPECT_EQ(b[121], 0);
  EXPECT_EQ(b[98], 21);
  EXPECT_EQ(b[106], 22);
  EXPECT_EQ(b[114], 23);
  EXPECT_EQ(b[122], 24);
  EXPECT_EQ(b[29], 0);
  EXPECT_EQ(b[63], 25) << "cleared by the move, then given its default";
  EXPECT_EQ(b[62], 4);
  // The widest spread reaches the top.
  EXPECT_EQ(gGeneratorSettings.velocityLow, 100 - 25);
  EXPECT_EQ(gGeneratorSettings.velocityHigh, 127);
  // The lead chances: from +43, then +137 split by +74's percent (51 then).
  EXPECT_EQ(b[135], 20);
  EXPECT_EQ(b[134], 80 * 3 / 4);
  EXPECT_EQ(b[133], 80 * 17 / 100);
  EXPECT_EQ(b[141], 64 - 2);
  EXPECT_EQ(Word(82), 322);
  EXPECT_EQ(Word(84), 258);
  EXPECT_EQ(b[144], 14);
  EXPECT_EQ(Word(34), 14) << "cleared, then +144";
  EXPECT_EQ(Word(36), 14) << "then +34";
  EXPECT_EQ(Word(32), 0) << "+75 after the move";
  EXPECT_EQ(b[142], 50);
  EXPECT_EQ(Word(148), b[133] + b[134] + b[135] + b[136] + b[137] + b[138] + b[139]);
  EXPECT_EQ(Word(14), 6);
  EXPECT_EQ(b[74], 50);
  EXPECT_EQ(Word(208), 1 << 0) << "+207 was cleared from +90 on";
  EXPECT_EQ(b[174], 48);
}

TEST(GeneratorSettingsUpgrade, ARecentRecordKeepsItsFieldsAndAModelNumberOutOfRangeSelectsNone) {
  gGeneratorSettings = GeneratorSettings{};
  uint8_t* b = Bytes();
  b[41] = 0x30;
  gGeneratorSettings.velocityLow = 40;
  gGeneratorSettings.velocityHigh = 110;
  b[174] = 33;
  b[175] = 9;
  b[207] = 40;  // past the bits of the model word
  gGeneratorSettings.version = 281;
  UpgradeGeneratorSettings(281, 100);
  EXPECT_EQ(gGeneratorSettings.velocityLow, 40);
  EXPECT_EQ(gGeneratorSettings.velocityHigh, 110);
  EXPECT_EQ(Word(208), 0);
  EXPECT_EQ(b[174], 48);
  EXPECT_EQ(b[175], 0);
  b[174] = 33;
  b[175] = 9;
  UpgradeGeneratorSettings(289, 100);
  EXPECT_EQ(b[174], 33);
  EXPECT_EQ(b[175], 0);
}

}  // namespace
