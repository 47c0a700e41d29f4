// The generator's working record as the tests set it: a current record,
// initialised, with fields of every width set, and emptied again with its
// nested blocks let go.
#pragma once
#include <cstdint>

#include "generators/generator_block.h"
#include "generators/generator_settings.h"
#include "platform/bytes.h"
#include "platform/memory.h"

inline void FillGeneratorTestRecord() {
  GeneratorSettings& s = gGeneratorSettings;
  s.version = kGeneratorSettingsVersion;
  s.flags41 = 0x30;
  s.densityFrom = 40;
  s.densityTo = 120;
  s.enabledAlgorithms = 0x0001F00F;
  s.articulation = 75;
  s.allowedLengths = 0x1F0F;
  s.insertLow = 40;
  s.insertHigh = 90;
  s.chordInsertLow = 48;
  s.chordInsertHigh = 84;
  s.velocityLow = 50;
  s.velocityHigh = 110;
  s.rangeStart = 0x00012345;
  s.rangeEnd = 0x00054321;
  s.modelBits = 0x0104;
  reinterpret_cast<uint8_t*>(&s)[181] = 51;
  reinterpret_cast<uint8_t*>(&s)[183] = 13;
  reinterpret_cast<uint8_t*>(&s)[184] = 13;
  s.lengthWeights[12] = 77;
}

inline void ReleaseGeneratorTestRecord() {
  const Handle lead = LoadField<Handle>(&gGeneratorSettings, kGeneratorLeadDataOffset);
  if (lead != 0) TbHandleDispose(lead);
  if (gGeneratorSettings.musicCode != 0) TbHandleDispose(gGeneratorSettings.musicCode);
  gGeneratorSettings = GeneratorSettings{};
}
