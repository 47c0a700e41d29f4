// The Transport window painted from its two pictures: the "on" picture only
// in the rectangles of the active buttons that have an "on" look, the
// pictures rendered when a scheme is applied and not at every paint, the
// status redrawn when the request changes, and the texts of its fields.
#include "windows/transport_painting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi/clock/tick_scheduler.h"
#include "midi/clock/transport_state.h"
#include "model/locators.h"
#include "platform/bytes.h"
#include "platform/draw/surface.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/win/manager/window_ports.h"
#include "tests/support/pascal_text.h"
#include "tests/support/png_bytes.h"
#include "tests/support/test_env.h"
#include "tests/windows/transport_window_fixture.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/toolkit/style_pictures.h"
#include "windows/transport_backdrop.h"
#include "windows/transport_counters.h"
#include "ui/window_records.h"

namespace {

constexpr int32_t kWidth = TransportWindowTest::kWidth, kHeight = TransportWindowTest::kHeight;
// The colours differ from one another, so a single sampled pixel tells which picture was drawn
// there.
constexpr uint32_t kOff = 0xFF2040C0, kOn = 0xFFE02020;
constexpr uint32_t kOtherOff = 0xFF20A040;
constexpr int16_t kBackgroundId = 30201, kOnId = 30202, kOtherBackgroundId = 30203;

// A 'PICT' of one colour laid out over the whole window.
std::vector<uint8_t> SolidPicture(uint32_t argb) {
  // The size goes in as two-byte values with the high byte first: the width 485 becomes 1 and 229,
  // while the height 71 needs just its low byte. The one-pixel PNG that follows is spread over
  // that frame, which gives a solid colour.
  std::vector<uint8_t> bytes = {0, 0, 0, 0, 0, 0, 0, kHeight, kWidth >> 8, kWidth & 0xFF};
  const std::vector<uint8_t> png = MakePng(1, 1, {argb});
  bytes.insert(bytes.end(), png.begin(), png.end());
  return bytes;
}

class TransportPainting : public TransportWindowTest {
 protected:
  // The resource files are opened once for the whole suite. The style fields that name the
  // pictures are set again before each test, so a test may change them freely.
  static void SetUpTestSuite() {
    OpenProgramResources(&program_, "transport-painting");
    pictures_ = CreateResourceFile(MakeTestFolder("transport-pictures") + "/pictures");
    ASSERT_NE(pictures_, -1);
    AddResource(FourCC("PICT"), kBackgroundId, SolidPicture(kOff));
    AddResource(FourCC("PICT"), kOnId, SolidPicture(kOn));
    AddResource(FourCC("PICT"), kOtherBackgroundId, SolidPicture(kOtherOff));
  }
  static void TearDownTestSuite() {
    TbResourceFileClose(pictures_);
    CloseProgramResources(&program_);
  }

  // The order matters: the base makes the window and its port, then the style gets its picture
  // numbers, and only then does LayoutToolBar render them. Numbers stored after LayoutToolBar
  // would not show in a paint.
  void SetUp() override {
    TransportWindowTest::SetUp();
    StoreField<int16_t>(gStyle, kStyleTransportBackground, kBackgroundId);
    StoreField<int16_t>(gStyle, kStyleTransportOnPicture, kOnId);
    gTransportRequest = 0;
    LayoutToolBar();
  }
  // The style and the request are globals that outlive the fixture, so they are cleared here
  // before the base class takes the window down.
  void TearDown() override {
    gTransportRequest = 0;
    gStyle[kStyleTransportNoOnLook] = 0;
    StoreField<int16_t>(gStyle, kStyleTransportBackground, 0);
    StoreField<int16_t>(gStyle, kStyleTransportOnPicture, 0);
    TransportWindowTest::TearDown();
  }

  // Samples the middle column of the item, two pixels below its top edge. It reads what is already
  // on the port's surface, so the item must have been painted first.
  uint32_t PixelIn(int16_t item) const {
    const Rect r = GetTransportItemRect(item);
    return DrawSurfacePixel(record_.port->surface, (r.left + r.right) / 2, r.top + 2);
  }
  // Which of the six buttons show the "on" picture, as a string of '1's.
  std::string ButtonsOn() const {
    // The button's position in the string is its item number: "101000" means items 0 and 2 are on.
    // A pixel of neither colour gives '?', which fails any comparison with 0s and 1s, so a button
    // painted from a wrong picture is not taken for an off one.
    std::string on;
    for (int16_t i = 0; i < kTransportItemButtonCount; ++i) {
      const uint32_t pixel = PixelIn(i);
      on += pixel == kOn ? '1' : pixel == kOff ? '0' : '?';
    }
    return on;
  }

  static int16_t program_, pictures_;
};
int16_t TransportPainting::program_ = -1;
int16_t TransportPainting::pictures_ = -1;

TEST_F(TransportPainting, TheOnPictureShowsOnlyInActiveButtonsThatHaveAnOnLook) {
  // `request` holds the active bits and `noOnLook` the buttons that must stay dark even so. In the
  // last case play and stop are both requested, but mask bit 0 holds back item 0, so item 1 alone
  // lights: "010000".
  const struct {
    const char* what;
    uint32_t request;
    uint8_t noOnLook;
    const char* on;
  } cases[] = {
      {"nothing requested", 0, 0, "000000"},
      {"play", kTransportPlay, 0, "100000"},
      {"play and record", kTransportPlay | kTransportRecordStart, 0, "101000"},
      {"cue and fast forward", kTransportCue | kTransportFixedTempo, 0, "000011"},
      {"play without an on look", kTransportPlay | kTransportStop, 0x01, "010000"},
  };
  for (const auto& c : cases) {
    gTransportRequest = c.request;
    gStyle[kStyleTransportNoOnLook] = c.noOnLook;
    // There is no LayoutToolBar between the cases, so the request and the mask must both take
    // effect at the paint itself.
    PaintTransportWindow();
    EXPECT_EQ(ButtonsOn(), c.on) << c.what;
    // Outside the buttons the background stays.
    EXPECT_EQ(DrawSurfacePixel(record_.port->surface, 2, 2), kOff) << c.what;
  }
  // The punch switch lights with request bit 6, unless the mask's bit 2
  // says it has no on look.
  gTransportRequest = kTransportPunch;
  // The last case above left the mask at 0x01, so it is cleared before the punch switch is tried.
  gStyle[kStyleTransportNoOnLook] = 0;
  PaintTransportWindow();
  EXPECT_EQ(PixelIn(kTransportItemPunch), kOn);
  gStyle[kStyleTransportNoOnLook] = 0x04;
  PaintTransportWindow();
  EXPECT_EQ(PixelIn(kTransportItemPunch), kOff);
}

// A scheme's pictures are rendered once when it is applied: a paint shows
// what was rendered then, even after the style names another picture.
TEST_F(TransportPainting, PicturesAreRenderedWhenASchemeIsAppliedNotAtEveryPaint) {
  // SetUp has already rendered the first background. Changing the number in the style must have no
  // effect until LayoutToolBar runs again below.
  StoreField<int16_t>(gStyle, kStyleTransportBackground, kOtherBackgroundId);
  for (uint32_t request : {0u, kTransportPlay, kTransportStop}) {
    gTransportRequest = request;
    PaintTransportWindow();
    EXPECT_EQ(DrawSurfacePixel(record_.port->surface, 2, 2), kOff) << request;
  }
  // The loop ended with stop requested, so play is inactive and shows the background, still the
  // old one.
  EXPECT_EQ(PixelIn(kTransportItemPlay), kOff);
  // Renders the pictures again from the style. The background is now the other one, while the "on"
  // picture keeps its number and so its colour.
  LayoutToolBar();
  gTransportRequest = kTransportPlay;
  PaintTransportWindow();
  EXPECT_EQ(DrawSurfacePixel(record_.port->surface, 2, 2), kOtherOff);
  EXPECT_EQ(PixelIn(kTransportItemPlay), kOn);
  EXPECT_EQ(PixelIn(kTransportItemStop), kOtherOff);
}

TEST_F(TransportPainting, TheStatusIsRedrawnWhenTheRequestChanges) {
  PaintTransportWindow();
  // Called once with nothing requested, so that the status has been shown in that state. The calls
  // after it are the only drawing between the checks, so the lit and the darkened button must both
  // come from UpdateTransportStatus.
  UpdateTransportStatus();
  gTransportRequest = kTransportRecordStart;
  UpdateTransportStatus();
  EXPECT_EQ(ButtonsOn(), "001000");
  gTransportRequest = 0;
  UpdateTransportStatus();
  EXPECT_EQ(ButtonsOn(), "000000");
}

TEST_F(TransportPainting, TheLoopAndPunchSwitchesAreRedrawnInTheirState) {
  PaintTransportWindow();
  // The two switches take their state from different places: punch from a request bit, the cue
  // loop from the engine's event bits. `set` is a plain function pointer, which works because the
  // lambdas capture nothing.
  const struct {
    int16_t item;
    void (*set)(bool on);
  } switches[] = {
      {kTransportItemPunch,
       [](bool on) { on ? SetTransportRequestBits(kTransportPunch) : ClearTransportRequestBits(kTransportPunch); }},
      {kTransportItemCueLoop, [](bool on) { gEngineEvents.store(on ? kEngineCueCycling : 0); }},
  };
  for (const auto& s : switches) {
    // On comes first, so the second pass proves that the "on" picture is covered again. Ending
    // with off also leaves the engine's event bits at 0, which TearDown does not clear.
    for (const bool on : {true, false}) {
      s.set(on);
      RedrawTransportItem(s.item);
      EXPECT_EQ(PixelIn(s.item), on ? kOn : kOff) << s.item << (on ? " on" : " off");
    }
  }
}

TEST_F(TransportPainting, CueButtonsFollowTheLocatorMask) {
  PaintTransportWindow();
  // Gives four digits for the cue buttons, with "+set" added when the set-cue switch is lit too.
  auto lit = [&] {
    std::string on;
    for (int16_t i = 0; i < 4; ++i) on += PixelIn(int16_t(kTransportItemCueButton + i)) == kOn ? '1' : '0';
    return on + (PixelIn(kTransportItemSetCueMode) == kOn ? "+set" : "");
  };
  EXPECT_EQ(lit(), "0000");
  // Bit 2 of the mask belongs to the third cue button, hence "0010", and the recall mark lights
  // the set-cue switch.
  gLocatorMask = 0x04 | kLocatorRecallMark;
  RedrawTransportLocators(0x1F);
  EXPECT_EQ(lit(), "0010+set");
  gLocatorMask = 0x01;
  RedrawTransportLocators(0x1F);
  EXPECT_EQ(lit(), "1000");
  gLocatorMask = 0;
  // Just the first cue button was lit, so redrawing bit 0 is enough to get back to "0000".
  RedrawTransportLocators(0x01);
  EXPECT_EQ(lit(), "0000");
}

TEST_F(TransportPainting, FieldTexts) {
  const struct {
    uint8_t sync, countOff;
    const char* syncText;
    const char* countOffText;
  } cases[] = {{0, 0, "Internal Sync", "No CountOff"},
               {1, 1, "Clock Sync", "CountOff"},
               {6, 2, "Audio Sync", "Wait"},
               {7, 3, "ADAT Sync", nullptr}};
  for (const auto& c : cases) {
    gSyncMode = c.sync;
    gCountOffMode = c.countOff;
    // The journal gathers texts over time; without clearing it, the texts of the previous case
    // would be found again.
    DrawTextJournalClear();
    PaintTransportWindow();
    std::vector<std::string> texts;
    for (const DrawTextRecord& r : DrawTextJournalRead()) texts.push_back(r.text);
    // Compares whole strings, so "CountOff" is not found merely because "No CountOff" was drawn.
    auto has = [&](const char* text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
    EXPECT_TRUE(has(c.syncText)) << c.syncText;
    if (c.countOffText != nullptr) EXPECT_TRUE(has(c.countOffText)) << c.countOffText;
    // Does something only for the case without a count-off text, mode 3, where none of the three
    // known texts may appear.
    for (const char* none : {"No CountOff", "CountOff", "Wait"})
      if (c.countOffText == nullptr) EXPECT_FALSE(has(none)) << none;
  }
  gSyncMode = 0;
  gCountOffMode = 0;

  // Channels count from 0 and are shown from 1, so 0 gives "Port A-1" and 15 gives "Port A-16"; 16
  // stands for all. With `multi` set, the port and channel 3 are ignored and the channel text is
  // empty.
  const struct {
    int16_t channel;
    bool multi;
    const char* text;
    const char* channelText;
  } thru[] = {{0, false, "Port A-1", "1"}, {15, false, "Port A-16", "16"}, {16, false, "Port A-all", "all"},
              {3, true, "Multi", ""}};
  for (const auto& t : thru) {
    Str255 text, channel;
    FormatThruFieldText(text, P("Port A").data(), t.channel, t.multi, channel);
    EXPECT_EQ(Text(text), t.text);
    EXPECT_EQ(Text(channel), t.channelText);
  }
}

}  // namespace
