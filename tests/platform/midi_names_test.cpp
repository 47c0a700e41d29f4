// Shown device names: ALSA's client:port numbers stripped, at most 31 bytes
// cut on a character boundary, and a numbered prefix for repeated names.
#include <gtest/gtest.h>

#include "platform/midi_internal.h"

namespace {

using midi_layer::CutName;
using midi_layer::DeviceEntry;
using midi_layer::MakeShownNames;
using midi_layer::StripAlsaPortNumbers;

TEST(MidiNames, AlsaNumbersAreStrippedOnlyWhenTheyAreNumbers) {
  const std::pair<const char*, const char*> cases[] = {
      {"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0"},
      {"USB Keys:USB Keys MIDI 1 20:0", "USB Keys:USB Keys MIDI 1"},
      {"Synth:Port 128:10", "Synth:Port"},
      {"Synth:Port a1:0", "Synth:Port a1:0"},
      {"Synth:Port 1:", "Synth:Port 1:"},
      {"Synth:Port :1", "Synth:Port :1"},
      {"NoBlank", "NoBlank"},
  };
  for (const auto& test : cases) EXPECT_EQ(StripAlsaPortNumbers(test.first), test.second) << test.first;
}

TEST(MidiNames, CutKeepsWholeCharacters) {
  EXPECT_EQ(CutName(std::string(40, 'x'), 31), std::string(31, 'x'));
  // "é" is two bytes; one that would be split at byte 31 goes whole.
  const std::string name = std::string(30, 'a') + "\xC3\xA9" + "b";
  EXPECT_EQ(CutName(name, 31), std::string(30, 'a'));
  EXPECT_EQ(CutName("short", 31), "short");
}

TEST(MidiNames, RepeatedNamesGetANumberPrefixAndStayShort) {
  std::vector<DeviceEntry> entries(4);
  entries[0].backend = kMidiBackendAlsa;
  entries[0].backendName = "USB Keys:USB Keys MIDI 1 20:0";
  entries[1].backend = kMidiBackendAlsa;
  entries[1].backendName = "USB Keys:USB Keys MIDI 1 24:0";
  entries[2].backend = kMidiBackendJack;
  entries[2].backendName = "a2j:A very long port name that runs on and on";
  entries[3].backend = kMidiBackendJack;
  entries[3].backendName = "a2j:A very long port name that runs on and on";
  MakeShownNames(&entries);
  EXPECT_EQ(entries[0].name, "USB Keys:USB Keys MIDI 1");
  EXPECT_EQ(entries[1].name, "2- USB Keys:USB Keys MIDI 1");
  EXPECT_EQ(entries[2].name, "a2j:A very long port name that ");
  EXPECT_EQ(entries[2].name.size(), 31u);
  EXPECT_EQ(entries[3].name, "2- a2j:A very long port name th");
  // JACK names keep what looks like numbers: only ALSA's are stripped.
  std::vector<DeviceEntry> jack(1);
  jack[0].backend = kMidiBackendJack;
  jack[0].backendName = "system:midi 1:2";
  MakeShownNames(&jack);
  EXPECT_EQ(jack[0].name, "system:midi 1:2");
}

}  // namespace
