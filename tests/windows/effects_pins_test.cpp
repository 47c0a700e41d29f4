// The rack's output pins: a mono/stereo selector turns one pin and the
// layout is fitted again to the channels the rack's plug-ins give, at the
// end; "Configure as multi-outs" makes stereo pairs.
#include <gtest/gtest.h>

#include <string>

#include "model/document_header.h"
#include "plugins/plugin_instance.h"
#include "windows/effects_pins.h"

namespace {

// A layout as letters, pin 0 first: "MSM".
std::string Layout(const PluginInstance& head) {
  std::string layout;
  for (int32_t pin = 0; pin < head.pinCount; ++pin) layout += (head.stereoPins >> pin & 1u) != 0 ? 'S' : 'M';
  return layout;
}
void SetLayout(PluginInstance* head, const std::string& layout) {
  head->pinCount = uint8_t(layout.size());
  head->stereoPins = 0;
  for (size_t pin = 0; pin < layout.size(); ++pin)
    if (layout[pin] == 'S') head->stereoPins |= 1u << pin;
}
// The channels a layout carries, one per mono pin and two per stereo one.
int32_t Carried(const std::string& layout) {
  int32_t sum = 0;
  for (const char c : layout) sum += c == 'S' ? 2 : 1;
  return sum;
}

}  // namespace

TEST(EffectsPins, ASelectorTurnsItsPinAndTheLayoutIsFittedAtTheEnd) {
  const struct {
    int32_t channels;
    const char* before;
    int32_t pin;
    const char* after;
  } cases[] = {
      // Four channels over two stereo pins: pin 0 mono leaves a channel
      // over, which a mono pin after the stereo last one takes.
      {4, "SS", 0, "MSM"},
      // The last pin turned mono takes its channel back at once.
      {4, "SS", 1, "SS"},
      // Pin 0 stereo again: a channel too many, the mono last pin goes.
      {4, "MSM", 0, "SS"},
      {4, "MMMM", 1, "MSM"},
      // The last pin turned stereo past the channels is turned back.
      {3, "SM", 1, "SM"},
      {8, "SSSS", 1, "SMSSM"},
      {2, "MM", 0, "S"},
  };
  for (const auto& c : cases) {
    PluginInstance head;
    head.outputs = c.channels;
    SetLayout(&head, c.before);
    gDocumentDirty = 0;
    EXPECT_TRUE(ToggleRackPinStereo(&head, c.pin)) << c.before << " pin " << c.pin;
    EXPECT_EQ(Layout(head), c.after) << c.before << " pin " << c.pin;
    EXPECT_EQ(Carried(Layout(head)), c.channels) << c.before;
    EXPECT_EQ(gDocumentDirty, 1);
  }
}

TEST(EffectsPins, TheRacksChannelsAreThoseOfItsWidestPlugin) {
  PluginInstance first, second;
  first.outputs = 2;
  second.outputs = 6;
  first.next = &second;
  EXPECT_EQ(RackOutputChannels(&first), 6);
  second.outputs = 40;
  EXPECT_EQ(RackOutputChannels(&first), kPluginMaxPins);
  EXPECT_EQ(RackOutputChannels(nullptr), 0);
  first.next = nullptr;
}

TEST(EffectsPins, MultiOutsMakeAStereoPinPerPair) {
  const struct {
    int32_t channels;
    const char* layout;
  } cases[] = {{2, "S"}, {3, "SM"}, {4, "SS"}, {7, "SSSM"}, {32, "SSSSSSSSSSSSSSSS"}};
  for (const auto& c : cases) {
    PluginInstance head;
    head.outputs = c.channels;
    SetLayout(&head, "M");
    EXPECT_TRUE(ConfigureRackMultiOuts(&head)) << c.channels;
    EXPECT_EQ(Layout(head), c.layout) << c.channels;
  }
  // One channel has nothing to configure.
  PluginInstance mono;
  mono.outputs = 1;
  SetLayout(&mono, "M");
  EXPECT_FALSE(ConfigureRackMultiOuts(&mono));
  EXPECT_EQ(Layout(mono), "M");
}

// A pin not in use, and a CLAP plug-in's pins (the ports it declared),
// change nothing.
TEST(EffectsPins, APinNotInUseOrAPluginsOwnPortsStayAsTheyAre) {
  PluginInstance head;
  head.outputs = 4;
  SetLayout(&head, "SS");
  gDocumentDirty = 0;
  for (const int32_t pin : {-1, 2, 31, 32}) EXPECT_FALSE(ToggleRackPinStereo(&head, pin)) << pin;
  EXPECT_EQ(Layout(head), "SS");
  // Any non-null address marks the instance a CLAP one; never called.
  head.clapPlugin = reinterpret_cast<const clap_plugin*>(&head);
  EXPECT_FALSE(ToggleRackPinStereo(&head, 0));
  EXPECT_FALSE(ConfigureRackMultiOuts(&head));
  EXPECT_EQ(Layout(head), "SS");
  EXPECT_EQ(gDocumentDirty, 0);
  head.clapPlugin = nullptr;
}
