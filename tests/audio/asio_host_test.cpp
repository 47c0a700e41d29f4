// The ASIO host against the test driver library in step mode: the driver
// list from the registry store, loading and opening, the output conversion
// of every sample type, the input capture, the engine's states and the
// driver's messages.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/devices/asio_driver.h"
#include "audio/devices/audio_drivers.h"
#include "audio/audio_idle.h"
#include "audio/graph/channel_node.h"
#include "audio/devices/audio_device_prefs.h"
#include "midi/files/setup_record.h"
#include "audio/graph/engine_graph.h"
#include "audio/devices/latency_preroll.h"
#include "audiofiles/record_files.h"
#include "docs/preferences_resources.h"
#include "midi/clock/audio_clock.h"
#include "midi/clock/midi_clock.h"
#include "model/tempo_table.h"
#include "model/track_outputs.h"
#include "platform/memory.h"
#include "midi/clock/transport_state.h"
#include "tests/audio/asio_fixture.h"

namespace {

// Runs the ASIO host in one process with a driver that moves only when a test calls step, so
// buffer halves, states and clocks can be checked between two switches. A test writes the control
// text, opens the driver through the host, fills driver buffers or host records, then calls a
// conversion directly or steps a half and reads the results back. Host, transport and registry
// state is global and outlives a test, so set-up and tear-down both reset it. Tests that change
// further globals put them back themselves.
class AsioHost : public ::testing::Test {
 protected:
  // The library is opened first because the tests reach the driver's buffers and counters through
  // its entries. The driver is registered here but not opened, so each test can choose its own
  // control text, and some run with no driver open at all.
  void SetUp() override {
    OpenAsioTestLibrary(&library_);
    ResetAsioHost(64);
    gAudioSampleRate = 48000.0f;
    RegisterAsioLibrary(kAsioTestName, kAsioTestClass, kAsioTestName, AsioTestLibraryPath());
    gEngineError.store(0);
    ClearTransportRequestBits(kTransportStop);
  }
  // The device is closed while the test's own library handle is still held, and that handle goes
  // last. The error and the stop request are cleared again because a test may have raised them on
  // purpose.
  void TearDown() override {
    ResetAsioHost(64);
    UnregisterAsioLibrary(kAsioTestName);
    gEngineError.store(0);
    ClearTransportRequestBits(kTransportStop);
    // The handle is null when loading failed in set-up, and there is nothing to close then.
    if (library_.handle != nullptr) dlclose(library_.handle);
  }
  // Opens the test driver with the control text; its status.
  OSErr Open(const std::string& control) {
    // The control text must be in place before the open, as a driver object reads it when it is
    // made. Opening the name that is already open makes no new object, so a test that wants new
    // text has to close the device first, usually through ResetAsioHost.
    WriteAsioControl(control);
    return OpenAsioDriver(kAsioTestName, true);
  }
  AsioTestLibrary library_;
};

// --- Bytes of the sample types, from the rules ---------------------------------

bool TypeIsMsb(int32_t type) { return type < kAsioInt16Lsb; }

// Writes the low `bytes` bytes of the value in the wanted order. Negative numbers arrive as two's
// complement in 64 bits and simply lose their upper bytes. With 0x1234, two bytes and msb, i = 0
// puts 0x34 at out[1] and i = 1 puts 0x12 at out[0].
void PutBytes(uint8_t* out, uint64_t value, int32_t bytes, bool msb) {
  for (int32_t i = 0; i < bytes; ++i) out[msb ? bytes - 1 - i : i] = uint8_t(value >> (8 * i));
}

// The inverse of PutBytes, with the sign restored; `bytes` must be 1 to 8.
int64_t GetSigned(const uint8_t* in, int32_t bytes, bool msb) {
  uint64_t value = 0;
  for (int32_t i = 0; i < bytes; ++i) value |= uint64_t(in[msb ? bytes - 1 - i : i]) << (8 * i);
  const int32_t unused = 64 - 8 * bytes;
  // Moves the sample's sign bit up to bit 63, then shifts back so that it fills the upper bits.
  // Three bytes leave 40 unused bits: 0xFFFFFF comes back as -1 and 0x7FFFFF as 8388607.
  return int64_t(value << unused) >> unused;
}

// How one sample type lies in memory. `bytes` is the container and 32 - shift the number of bits
// used, held at the low end: the 18-bit types have 4 bytes and shift 14, so full scale is 131071
// and not 2147483647.
struct TypeShape {
  int32_t type;
  int32_t bytes;
  int32_t shift;  // from the 32-bit scale to what the sample holds
  // Float samples are written and compared as floats, and their shift of 0 plays no part.
  bool isFloat;
};

// The 64-bit float types are left out, because opening with them fails and they have a test of
// their own.
const TypeShape kShapes[] = {
    {kAsioInt16Msb, 2, 16, false},   {kAsioInt24Msb, 3, 8, false},    {kAsioInt32Msb, 4, 0, false},
    {kAsioFloat32Msb, 4, 0, true},   {kAsioInt32Msb16, 4, 16, false}, {kAsioInt32Msb18, 4, 14, false},
    {kAsioInt32Msb20, 4, 12, false}, {kAsioInt32Msb24, 4, 8, false},  {kAsioInt16Lsb, 2, 16, false},
    {kAsioInt24Lsb, 3, 8, false},    {kAsioInt32Lsb, 4, 0, false},    {kAsioFloat32Lsb, 4, 0, true},
    {kAsioInt32Lsb16, 4, 16, false}, {kAsioInt32Lsb18, 4, 14, false}, {kAsioInt32Lsb20, 4, 12, false},
    {kAsioInt32Lsb24, 4, 8, false},
};

// The float's bits are copied out as an integer, so the same byte-order code serves floats and
// integers.
void PutFloat(uint8_t* out, float x, bool msb) {
  uint32_t bits;
  std::memcpy(&bits, &x, 4);
  PutBytes(out, bits, 4, msb);
}
// The cast to 32 bits drops the sign extension GetSigned adds, leaving exactly the stored bit
// pattern.
float GetFloat(const uint8_t* in, bool msb) {
  const uint32_t bits = uint32_t(GetSigned(in, 4, msb));
  float x;
  std::memcpy(&x, &bits, 4);
  return x;
}

std::string TypeLabel(int32_t type) { return "type " + std::to_string(type); }

// --- Output conversion -----------------------------------------------------------

constexpr int32_t kFrames = 64;

// Source samples of one side; the other side gets their negatives.
float SourceSample(int32_t frame) {
  // A zero, which must leave the channel as it was, both full scales, a value just under full
  // scale, and 1e-6, which is 0 in 16 bits but 8 steps in 24 bits (1e-6 * 8388608 = 8.39,
  // truncated).
  static const float kValues[] = {0.0f, 0.5f, -0.25f, 1.0f, -1.0f, 0.999f, 1e-6f, -0.75f};
  return kValues[frame % 8];
}
// What the channel holds before the node is mixed in: on the 32-bit scale.
int64_t PriorSample(int32_t frame) {
  // Each value is held for 8 frames while the source changes on every frame, so the 64 frames of a
  // block pair every prior value with every source value once.
  static const int64_t kPrior[] = {0, 0x20000000, -1, 0x7FFF0000, -0x10000, 0, -0x40000000, 0x100};
  return kPrior[(frame / 8) % 8];
}

// The expected result is worked out again here for each family of types, from a copy of the
// channel taken before the mix and the node's samples. Contents, clip flag and peak are then
// compared.
TEST_F(AsioHost, EveryOutputTypeMixesAsItsArithmeticSays) {
  for (const TypeShape& shape : kShapes) {
    for (uint8_t attenuate : {uint8_t(0), uint8_t(1)}) {
      SCOPED_TRACE(TypeLabel(shape.type) + (attenuate ? " attenuated" : ""));
      // Closes the driver of the pass before; otherwise the next open would find the name open and
      // keep the old sample types.
      ResetAsioHost(kFrames);
      ASSERT_EQ(Open("channels 2 2\nbuffer 64 1024 64 -1\nrates 48000\ntype out 0 " + std::to_string(shape.type) +
                     "\ntype out 1 " + std::to_string(shape.type) + "\n"),
                noErr);
      // Set after the reset, which turns attenuation on.
      gAsioSettings.attenuateOutputs = attenuate;
      const bool is16 = shape.type == kAsioInt16Lsb || shape.type == kAsioInt16Msb;
      // Only the two 16-bit types take 16-bit node blocks; the others, 24-bit ones included, are
      // fed from floats.
      EXPECT_EQ(gAsio.pairBits[0], is16 ? 16 : 32);
      const bool msb = TypeIsMsb(shape.type);
      // The channels' prior contents, then the node's block.
      std::vector<uint8_t> prior[2];
      for (int32_t side = 0; side < 2; ++side) {
        // Half 1 of the driver's output channel, to match the buffer index stored below.
        auto* out = static_cast<uint8_t*>(library_.buffer(0, side, 1));
        ASSERT_NE(out, nullptr);
        for (int32_t f = 0; f < kFrames; ++f) {
          // The right side gets the negated values, so mixing up the sides shows, and overflow is
          // met in both directions on both sides.
          const int64_t p = PriorSample(f) * (side == 0 ? 1 : -1);
          if (shape.isFloat)
            PutFloat(out + f * 4, float(double(p) / 2147483648.0), msb);
          else
            PutBytes(out + f * shape.bytes, uint64_t(p >> shape.shift), shape.bytes, msb);
        }
        // The conversion mixes in place, so the contents before it have to be kept for working out
        // the sum.
        prior[side].assign(out, out + kFrames * shape.bytes);
      }
      AudioChannelNode node{};
      node.outputPair = 0;
      node.outputSampleBits = int16_t(is16 ? 16 : 32);
      std::vector<float> floats(kFrames * 2);
      std::vector<int16_t> shorts(kFrames * 2);
      for (int32_t f = 0; f < kFrames; ++f) {
        floats[f * 2] = SourceSample(f);
        floats[f * 2 + 1] = -SourceSample(f);
        // Scaling by 32767 keeps the result within -32767 to 32767, so its negative for the right
        // side always fits 16 bits.
        shorts[f * 2] = int16_t(std::lround(SourceSample(f) * 32767.0));
        shorts[f * 2 + 1] = int16_t(-shorts[f * 2]);
      }
      // The node's block lies in its half 0 while the device index is 1, so confusing the node's
      // half with the driver's would leave the checked buffer unmixed.
      node.outputBuffers[0] = is16 ? static_cast<void*>(shorts.data()) : static_cast<void*>(floats.data());
      node.halfHasSignal[0] = 1;
      gAsioBufferIndex.store(1);
      ConvertToAsioOutput(&node, 0, gAsio.bufferInfo);
      EXPECT_EQ(node.halfHasSignal[0], 0) << "the half is taken";
      // Gathered over both sides and all frames, since the node has one clip flag for the whole
      // block.
      bool clipped = false;
      for (int32_t side = 0; side < 2; ++side) {
        const auto* out = static_cast<const uint8_t*>(library_.buffer(0, side, 1));
        for (int32_t f = 0; f < kFrames; ++f) {
          const uint8_t* before = prior[side].data() + f * shape.bytes;
          const uint8_t* after = out + f * shape.bytes;
          SCOPED_TRACE("side " + std::to_string(side) + " frame " + std::to_string(f));
          if (is16) {
            const int32_t v = shorts[f * 2 + side];
            // The sum is taken in 32 bits before it is limited: a prior 32767 plus 16384 gives
            // 49151, which is stored as 32767 and counts as clipped.
            int32_t sum = int32_t(GetSigned(before, 2, msb)) + v;
            clipped |= sum > 32767 || sum < -32768;
            sum = std::min(std::max(sum, -32768), 32767);
            EXPECT_EQ(GetSigned(after, 2, msb), sum);
          } else if (shape.isFloat) {
            const float x = floats[f * 2 + side];
            float sum = GetFloat(before, msb) + x;
            if (x == 0.0f) sum = GetFloat(before, msb);
            // The limits are not symmetric. A sum of exactly 1.0 is already clipped and stored as
            // 0.99999, while exactly -1.0 is kept and does not count. A prior 0.25 plus 1.0 makes
            // 1.25 and ends at 0.99999.
            if (sum >= 1.0f) sum = 0.99999f, clipped = true;
            if (sum < -1.0f) sum = -1.0f, clipped = true;
            EXPECT_EQ(GetFloat(after, msb), sum);
          } else if (shape.bytes == 3) {
            const float x = floats[f * 2 + side];
            // The 24-bit types ignore the attenuation setting. The product is truncated toward
            // zero, and 1.0 gives 8388608, one above the largest sample, so it clips even on a
            // silent channel.
            int64_t sum = GetSigned(before, 3, msb) + (x == 0.0f ? 0 : int64_t(x * 8388608.0f));
            clipped |= sum > 8388607 || sum < -8388608;
            sum = std::min<int64_t>(std::max<int64_t>(sum, -8388608), 8388607);
            EXPECT_EQ(GetSigned(after, 3, msb), sum);
          } else {
            const float x = floats[f * 2 + side];
            // Of the sample types only the integers in 4-byte containers follow the attenuation
            // setting, which halves the scale from 2^31 to 2^30.
            const double scale = attenuate ? 1073741824.0 : 2147483648.0;
            const int64_t container = GetSigned(before, 4, msb);
            // The mix happens on the 32-bit scale: the container is first raised by its shift, by
            // multiplying because the value may be negative. Limiting therefore acts at 32 bits
            // whatever the width of the sample.
            int64_t sum = container * (int64_t(1) << shape.shift) + (x == 0.0f ? 0 : int64_t(double(x) * scale));
            clipped |= sum > INT32_MAX || sum < INT32_MIN;
            sum = std::min<int64_t>(std::max<int64_t>(sum, INT32_MIN), INT32_MAX);
            // Division truncates toward zero, but the stored value is rounded down as by an
            // arithmetic shift, so 1 is taken off for a negative sum with a remainder. With shift
            // 8, a sum of -1 gives 0 - 1 = -1, and -256 gives -1 with nothing taken off.
            const int64_t stored = sum / (int64_t(1) << shape.shift) - (sum < 0 && sum % (int64_t(1) << shape.shift) != 0);
            EXPECT_EQ(GetSigned(after, 4, msb), int32_t(stored));
          }
        }
      }
      EXPECT_EQ(node.clipped != 0, clipped);
      // The block holds a 1.0 on the left, so a peak of zero would mean it was not measured.
      EXPECT_GT(node.peakLeft.load(), 0);
      CloseAsioDevice();
    }
  }
}

// Attenuation is on from the reset in set-up, so 1.0 * 2^30 lands on the silent channel as
// 0x40000000.
TEST_F(AsioHost, AFullScaleFloatAttenuatedIsHalfTheRange) {
  ASSERT_EQ(Open("channels 0 2\nbuffer 64 1024 64 -1\nrates 48000\n"), noErr);
  AudioChannelNode node{};
  node.outputSampleBits = 32;
  std::vector<float> floats(kFrames * 2, 1.0f);
  node.outputBuffers[0] = floats.data();
  node.halfHasSignal[0] = 1;
  gAsioBufferIndex.store(0);
  ConvertToAsioOutput(&node, 0, nullptr);
  const auto* out = static_cast<const uint8_t*>(library_.buffer(0, 0, 0));
  EXPECT_EQ(GetSigned(out, 4, false), 0x40000000);
}

// Left frame 0 starts at 10000 and gets 30000 and then -10000. Summed together that is 30000,
// within range. Limited after each node it is 40000, cut to 32767, and then 22767. The order of
// limiting is thus visible in the result.
TEST_F(AsioHost, TwoNodesOnOneMsbPairAreSaturatedOnce) {
  for (int32_t type : {int32_t(kAsioInt16Msb), int32_t(kAsioInt16Lsb)}) {
    SCOPED_TRACE(TypeLabel(type));
    ResetAsioHost(kFrames);
    const std::string t = std::to_string(type);
    ASSERT_EQ(Open("channels 0 2\nbuffer 64 1024 64 -1\ntype out 0 " + t + "\ntype out 1 " + t + "\n"), noErr);
    const bool msb = TypeIsMsb(type);
    auto* left = static_cast<uint8_t*>(library_.buffer(0, 0, 0));
    PutBytes(left, uint64_t(10000), 2, msb);
    std::vector<int16_t> first(kFrames * 2, 0), second(kFrames * 2, 0);
    first[0] = 30000;
    second[0] = -10000;
    AudioChannelNode a{}, b{};
    // Both nodes are linked, filled and marked as holding signal before the first conversion, and
    // both stand on pair 0 through their zero initialisation.
    a.next = &b;
    for (AudioChannelNode* node : {&a, &b}) {
      node->outputSampleBits = 16;
      node->halfHasSignal[0] = 1;
    }
    a.outputBuffers[0] = first.data();
    b.outputBuffers[0] = second.data();
    gAsioBufferIndex.store(0);
    ConvertToAsioOutput(&a, 0, nullptr);
    ConvertToAsioOutput(&b, 0, nullptr);
    // The big-endian type sums both nodes before the one saturation; the
    // little-endian one saturates after each node.
    EXPECT_EQ(GetSigned(left, 2, msb), msb ? 30000 : 22767);
    // Only the little-endian path ever sees 40000, so only there is the first node marked as
    // clipped.
    EXPECT_EQ(a.clipped, msb ? 0 : 1);
    EXPECT_EQ(b.halfHasSignal[0], 0);
    CloseAsioDevice();
  }
}

// Checks what the driver record tells the dialogs about rates, depths, pairs, names and inputs,
// with the driver open but never started.
TEST_F(AsioHost, ProbesForTheDialogs) {
  ASSERT_EQ(Open("channels 4 6\nrates 22050 48000 96000 12345\ntype in 0 16\ntype in 1 24\ntype out 2 16\n"
                 "type out 3 16\ntype out 4 17\ntype out 5 17\n"),
            noErr);
  SampleRateList rateList{};
  gAsioDriver.GetSampleRates(&rateList);
  // 12345 is not among the rates offered, although the test driver accepts it.
  ASSERT_EQ(rateList.count, 3);
  const auto* rates = static_cast<const float*>(TbHandleDeref(rateList.rates));
  EXPECT_EQ(std::vector<float>(rates, rates + 3), (std::vector<float>{22050.0f, 48000.0f, 96000.0f}));
  // The lists come back as handles that the caller has to dispose of.
  TbHandleDispose(rateList.rates);
  // Inputs 2 and 3 keep the default 32-bit type: 16 and 24 come first.
  BitDepthList depthList{};
  gAsioDriver.GetBitDepths(&depthList);
  ASSERT_EQ(depthList.count, 3);
  const auto* depths = static_cast<const int16_t*>(TbHandleDeref(depthList.depths));
  EXPECT_EQ(std::vector<int16_t>(depths, depths + 3), (std::vector<int16_t>{16, 24, 32}));
  TbHandleDispose(depthList.depths);
  EXPECT_EQ(gAsioDriver.GetOutputPairCount(), 3);
  EXPECT_EQ(gAsioDriver.GetInputChannelCount(), 4);
  Str255 name;
  gAsioDriver.GetOutputChannelName(1, name);
  // The names are Pascal strings: the length is in name[0] and the text starts at name[1].
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Out 3 4");
  // Six outputs make pairs 0 to 2. Pair 3 has no channels, so its name is built from the driver's
  // name and the pair number counted from 1.
  gAsioDriver.GetOutputChannelName(3, name);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), std::string("[") + kAsioTestName + "]4");
  AudioInputRecord input{};
  struct Case {
    int32_t channel;
    bool stereo;
    OSErr status;
  };
  // By pair: a mono input takes the pair's left channel.
  const Case kCases[] = {{0, false, noErr}, {1, false, noErr}, {2, false, kMsgInputOutOfRange},
                         {1, true, noErr},  {2, true, kMsgInputOutOfRange}};
  // Four inputs make pairs 0 and 1, so pair 2 is refused in mono and in stereo.
  for (const Case& c : kCases) {
    EXPECT_EQ(gAsioDriver.CheckInputChannel(&input, c.channel, c.stereo), c.status) << c.channel << c.stereo;
    // The channel is written into the record even when it is refused: pair 2 leaves leftChannel at
    // 4.
    EXPECT_EQ(input.leftChannel, 2 * c.channel);
    EXPECT_EQ(input.channels, c.stereo ? 2 : 1);
  }
  // With the output mix as the source the channel number is not checked, so even 9 passes.
  input.recordsOutputMix = 1;
  EXPECT_EQ(gAsioDriver.CheckInputChannel(&input, 9, true), noErr) << "the output mix needs no input";
}

// The driver accepts 44100 and 48000, but with no inputs the list stays empty with a null handle,
// leaving nothing to dispose of, and only the fallback rate is filled in.
TEST_F(AsioHost, ADriverWithoutInputsOffersNoRates) {
  ASSERT_EQ(Open("channels 0 2\nrates 44100 48000\n"), noErr);
  SampleRateList rateList{};
  gAsioDriver.GetSampleRates(&rateList);
  EXPECT_EQ(rateList.count, 0);
  EXPECT_EQ(rateList.rates, Handle(0));
  EXPECT_EQ(rateList.fallbackRate, 11025.0f);
}

// There is no reset between the two passes. The failed open has to clear the open name itself, or
// the second open would take the driver as already open and return noErr.
TEST_F(AsioHost, A64BitOutputFailsBufferCreation) {
  for (int32_t type : {int32_t(kAsioFloat64Lsb), int32_t(kAsioFloat64Msb)}) {
    SCOPED_TRACE(TypeLabel(type));
    EXPECT_EQ(Open("channels 0 2\nbuffer 64 1024 64 -1\ntype out 0 " + std::to_string(type) + "\ntype out 1 " +
                   std::to_string(type) + "\n"),
              kErrUnimplemented);
    EXPECT_EQ(gAsio.driver, nullptr) << "the driver is closed";
    EXPECT_EQ(gAsio.bufferInfo, nullptr);
    EXPECT_STREQ(gAsio.openName, "");
  }
}

// A failure inside the driver is reported with another status than a sample type the host does not
// convert, and the driver is closed in both cases.
TEST_F(AsioHost, AFailingCreateBuffersIsHardwareMissing) {
  EXPECT_EQ(Open("channels 2 2\nfail createBuffers\n"), kMsgAudioHardwareMissing);
  EXPECT_EQ(gAsio.driver, nullptr);
}

// --- Input capture ---------------------------------------------------------------

enum CaptureResult { kConverted, kRefused4, kEngineError4 };

// The expected outcome for one input type at each record depth. kConverted means the samples are
// checked, kRefused4 that the call itself returns kErrUnimplemented, and kEngineError4 that the
// call returns noErr but sets engine error 4 and asks the transport to stop.
struct CaptureCase {
  int32_t type;
  CaptureResult record16, record24, record32;
};

// Support follows no simple rule of width or byte order, so each type has its own row: the
// little-endian 32-bit type converts to all three depths, its big-endian partner only to 16 bits.
const CaptureCase kCaptureTable[] = {
    {kAsioInt32Lsb, kConverted, kConverted, kConverted},
    {kAsioInt32Lsb16, kConverted, kConverted, kConverted},
    {kAsioInt16Lsb, kConverted, kConverted, kConverted},
    {kAsioInt16Msb, kConverted, kConverted, kConverted},
    {kAsioInt24Lsb, kConverted, kEngineError4, kEngineError4},
    {kAsioInt24Msb, kRefused4, kEngineError4, kEngineError4},
    {kAsioInt32Msb, kConverted, kEngineError4, kEngineError4},
    {kAsioInt32Msb18, kConverted, kEngineError4, kEngineError4},
    {kAsioInt32Msb20, kConverted, kEngineError4, kEngineError4},
    {kAsioInt32Msb24, kConverted, kEngineError4, kEngineError4},
    {kAsioInt32Msb16, kConverted, kConverted, kConverted},
    {kAsioFloat32Msb, kConverted, kRefused4, kEngineError4},
    {kAsioFloat32Lsb, kConverted, kEngineError4, kEngineError4},
    {kAsioInt32Lsb24, kConverted, kConverted, kConverted},
    {kAsioInt32Lsb18, kRefused4, kRefused4, kRefused4},
    {kAsioInt32Lsb20, kRefused4, kRefused4, kRefused4},
};

// Input samples on the 32-bit scale (full scale both ways among them).
int64_t InputSample(int32_t frame, int32_t side) {
  // The right side runs three steps ahead of the left, so swapped channels show: frame 0 has
  // INT32_MAX on the left and INT32_MIN on the right.
  static const int64_t kValues[] = {INT32_MAX, 0x40000000, -0x40000000, INT32_MIN, 0x12345678, -0x0ABCDEF0, 0, 0x7FFF};
  return kValues[(frame + side * 3) % 8];
}
float InputFloat(int32_t frame, int32_t side) {
  // 1.5 and -2.0 lie beyond full scale, so the limiting on capture is tried in both directions.
  static const float kValues[] = {1.0f, 0.5f, -0.5f, -1.0f, 1.5f, 0.25f, 0.0f, -2.0f};
  return kValues[(frame + side * 3) % 8];
}

// A type without a shape gets the first entry; the types of the capture table are all listed.
const TypeShape& ShapeOf(int32_t type) {
  for (const TypeShape& shape : kShapes)
    if (shape.type == type) return shape;
  return kShapes[0];
}

// Runs every row at 16, 24 and 32 bits. One block is put into the driver's input half 0 and
// captured by a direct call, without stepping the driver.
TEST_F(AsioHost, CaptureIntoEveryRecordDepth) {
  for (const CaptureCase& c : kCaptureTable) {
    const TypeShape& shape = ShapeOf(c.type);
    for (int32_t bits : {16, 24, 32}) {
      SCOPED_TRACE(TypeLabel(c.type) + " into " + std::to_string(bits) + " bits");
      ResetAsioHost(kFrames);
      const std::string type = std::to_string(c.type);
      // The outputs get the same type as the inputs, because an input whose type no output has is
      // given no buffer.
      ASSERT_EQ(Open("channels 2 2\nbuffer 64 1024 64 -1\ntype out 0 " + type + "\ntype out 1 " + type +
                     "\ntype in 0 " + type + "\ntype in 1 " + type + "\n"),
                noErr);
      for (int32_t side = 0; side < 2; ++side) {
        auto* in = static_cast<uint8_t*>(library_.buffer(1, side, 0));
        ASSERT_NE(in, nullptr);
        for (int32_t f = 0; f < kFrames; ++f) {
          if (shape.isFloat)
            PutFloat(in + f * 4, InputFloat(f, side), TypeIsMsb(c.type));
          else
            PutBytes(in + f * shape.bytes, uint64_t(InputSample(f, side) >> shape.shift), shape.bytes,
                     TypeIsMsb(c.type));
        }
      }
      const int32_t sampleBytes = bits / 8;
      // Filled with 0xEE so that bytes the capture did not write do not pass for silence.
      std::vector<uint8_t> take(kFrames * 2 * sampleBytes, 0xEE);
      AudioInputRecord input{};
      input.deviceType = kDeviceTypeAsio;
      input.active = 1;
      input.channels = 2;
      input.leftChannel = 0;
      input.rightChannel = 1;
      input.bits = int16_t(bits);
      // Armed for the whole run, into a record buffer a byte longer than
      // the take, so that the commit keeps the block and never hands the
      // buffer to the disk worker.
      input.recordingEnd = INT64_MAX;
      input.buffers[0] = take.data();
      input.recordBufferSize = int32_t(take.size()) + 1;
      input.writePointer = take.data();
      // The engine error stays set until it is cleared, so one left by the case before would be
      // taken for this one's.
      gEngineError.store(0);
      const OSErr status = CaptureAsioInputs(kFrames, 0, &input, nullptr, false);
      const CaptureResult expected = bits == 16 ? c.record16 : bits == 24 ? c.record24 : c.record32;
      if (expected == kRefused4) {
        EXPECT_EQ(status, kErrUnimplemented);
      } else if (expected == kEngineError4) {
        EXPECT_EQ(status, noErr);
        EXPECT_EQ(gEngineError.load(), 4);
        EXPECT_TRUE(TransportRequestHas(kTransportStop));
        // Cleared so that the next case has to raise the request itself.
        ClearTransportRequestBits(kTransportStop);
      } else {
        EXPECT_EQ(status, noErr);
        EXPECT_EQ(gEngineError.load(), 0);
        // A converted block moves the write pointer by its bytes and the position by its frames:
        // in 24-bit stereo, 64 * 2 * 3 = 384 bytes and 64 frames.
        EXPECT_EQ(input.writePointer, take.data() + take.size());
        EXPECT_EQ(input.inputPosition, kFrames);
        for (int32_t f = 0; f < kFrames; ++f) {
          for (int32_t side = 0; side < 2; ++side) {
            SCOPED_TRACE("frame " + std::to_string(f) + " side " + std::to_string(side));
            const uint8_t* got = take.data() + (f * 2 + side) * sampleBytes;
            // Reading two bytes is enough here, because the table has float inputs converting only
            // into 16-bit records.
            if (shape.isFloat) {
              const double x = double(InputFloat(f, side)) * 32768.0;
              // Scaled by 32768 and limited: 0.5 gives 16384, 1.0 gives 32767 and -2.0 gives
              // -32768.
              const int64_t v = x >= 32767.0 ? 32767 : x <= -32768.0 ? -32768 : int64_t(x);
              EXPECT_EQ(GetSigned(got, 2, true), v);
              continue;
            }
            // What the sample holds, back on the 32-bit scale.
            const int64_t held = (InputSample(f, side) >> shape.shift) * (int64_t(1) << shape.shift);
            if (bits == 16) {
              // Records are big-endian whatever the byte order of the device.
              EXPECT_EQ(GetSigned(got, 2, true), held >> 16);
            } else if (bits == 24) {
              EXPECT_EQ(GetSigned(got, 3, true), held >> 8);
            } else {
              // A 32-bit record holds floats and not integers: 0x40000000 is read back as 0.5.
              EXPECT_EQ(GetFloat(got, true), float(double(held) / 2147483648.0));
            }
          }
        }
      }
      CloseAsioDevice();
    }
  }
}

// The outputs keep the default type, which differs from the inputs' type 16, so only the two
// output buffers are made.
TEST_F(AsioHost, AnInputOfNoOutputTypeGetsNoBufferAndIsNotCaptured) {
  ASSERT_EQ(Open("channels 2 2\ntype in 0 16\ntype in 1 16\n"), noErr);
  EXPECT_EQ(gAsio.bufferCount, 2) << "outputs only";
  EXPECT_EQ(library_.buffer(1, 0, 0), nullptr);
  std::vector<uint8_t> take(kFrames * 4);
  AudioInputRecord input{};
  input.deviceType = kDeviceTypeAsio;
  input.active = 1;
  input.channels = 1;
  input.bits = 16;
  input.writePointer = take.data();
  // Channel 0 exists but has no buffer, which is a parameter error. Channel 2 lies past the two
  // inputs and is reported as out of range.
  EXPECT_EQ(CaptureAsioInputs(kFrames, 0, &input, nullptr, false), kErrParam);
  input.leftChannel = 2;
  EXPECT_EQ(CaptureAsioInputs(kFrames, 0, &input, nullptr, false), kMsgInputOutOfRange);
}

// --- Engine states ----------------------------------------------------------------

TEST_F(AsioHost, TheFirstSwitchesWaitPrerollAndPrimeOnIndexZero) {
  ASSERT_EQ(Open("channels 2 2\nlatency 64 64\n"), noErr);
  gAsioSettings.threadPriority = 1;
  // With no pre-roll blocks to wait for, the first switch with index 1 leads straight to the prime
  // state.
  gPrerollCount.store(0);
  ASSERT_EQ(gAsioDriver.PrepareNodeList(nullptr), noErr);
  EXPECT_EQ(gAsioState.load(), kAsioWaitingFirst);
  EXPECT_EQ(gPositionOffset64.load(), -64) << "the latency offset less the output latency";
  struct Step {
    int32_t index;
    int32_t state;
  };
  // Index 0 first is ignored; 1 starts the pre-roll; the prime waits for 0.
  const Step kSteps[] = {{0, kAsioWaitingFirst}, {0, kAsioWaitingFirst}, {1, kAsioPrime},
                         {1, kAsioPrime},        {0, kAsioRunning},      {1, kAsioRunning}};
  for (const Step& step : kSteps) {
    ASSERT_EQ(library_.step(step.index), 0);
    EXPECT_EQ(gAsioState.load(), step.state) << "after index " << step.index;
  }
  // Back at its resting value, so no switch is still counted as being inside the callback.
  EXPECT_EQ(gAsio.reentry.load(), -1);
}

// The clock the MIDI clock follows in audio sync: stopped while a new run
// pre-rolls, started by the prime at the run's latency offset plus the
// primed block, advanced by every block after it.
TEST_F(AsioHost, TheDeviceClockRunsFromThePrimedBlock) {
  ASSERT_EQ(Open("channels 2 2\nlatency 64 64\nrates 48000\n"), noErr);
  gPrerollCount.store(0);
  // A rate other than 0 is set beforehand, so the 0 read after the first switch shows that the new
  // run stopped the clock.
  gAudioClock.sampleRate.store(44100.0f);
  ASSERT_EQ(gAsioDriver.PrepareNodeList(nullptr), noErr);
  // Taken before stepping, as it is the base from which the later positions are counted.
  const int64_t latencyOffset = gPositionOffset64.load();
  ASSERT_EQ(library_.step(1), 0);
  EXPECT_EQ(gAsioState.load(), kAsioPrime);
  EXPECT_EQ(gAudioClock.sampleRate.load(), 0.0f);
  ASSERT_EQ(library_.step(0), 0);
  EXPECT_EQ(gAsioState.load(), kAsioRunning);
  EXPECT_EQ(gAudioClock.sampleRate.load(), 48000.0f);
  EXPECT_EQ(gAudioClock.samplePosition.load(), latencyOffset + 64);
  ASSERT_EQ(library_.step(1), 0);
  EXPECT_EQ(gAudioClock.samplePosition.load(), latencyOffset + 128);
  // Leaves the clock stopped for the tests that follow.
  gAudioClock.sampleRate.store(0.0f);
}

TEST_F(AsioHost, TheMidiClockStartsAsLateAsTheFirstBlockReachesBeforeTheSong) {
  ASSERT_EQ(Open("channels 2 2\nlatency 64 64\nrates 48000\n"), noErr);
  const int32_t savedOffset = gAudioOffsetSetting, savedClocks = gClocksPerQuarter;
  const uint16_t savedTempo = gTempoWord.load();
  // Less the output latency of 64 this puts the position at 10, so 54 frames of the 64-frame block
  // remain after the song's start.
  gAudioOffsetSetting = 64 + 10;  // the song starts 10 frames into the first block
  gClocksPerQuarter = 960;
  gTempoWord.store(3000);
  gTicksBehind.store(0);
  gPrerollCount.store(0);
  ASSERT_EQ(gAsioDriver.PrepareNodeList(nullptr), noErr);
  ASSERT_EQ(library_.step(1), 0);
  EXPECT_EQ(gAsioState.load(), kAsioPrime);
  // 54 frames at 48000 are -1125 microseconds. At 960 clocks a quarter, with the tempo word 3000
  // counted as 300, that is -5.4 ticks, truncated to -5.
  const double microseconds = (64.0 - 10.0) * -1000000.0 / 48000.0;
  EXPECT_EQ(gTicksBehind.load(), int16_t(int64_t(microseconds * 960.0 * 300.0 / 60000000.0)));
  // These settings are shared by the whole program, so they are put back for later tests.
  gAudioOffsetSetting = savedOffset;
  gClocksPerQuarter = savedClocks;
  gTempoWord.store(savedTempo);
  gTicksBehind.store(0);
}

TEST_F(AsioHost, AFailingStartIsTheEngineErrorAndStops) {
  // Only the start is told to fail, so opening and preparing still succeed.
  ASSERT_EQ(Open("channels 2 2\nfail start\n"), noErr);
  AudioChannelNode node{};
  gClockNode.store(&node);
  ASSERT_EQ(gAsioDriver.PrepareNodeList(&node), noErr);
  // The failure is read from the engine error and the transport's stop request, not from a status
  // of the call.
  gAsioDriver.StartDevice();
  EXPECT_EQ(gEngineError.load(), kMsgAudioHardwareMissing);
  EXPECT_TRUE(TransportRequestHas(kTransportStop));
  // The node is a local of this test, so both pointers to it are cleared before it goes and before
  // tear-down closes the device.
  gAsioDriver.nodeList = nullptr;
  gClockNode.store(nullptr);
}

TEST_F(AsioHost, MessagesOfTheDriver) {
  ASSERT_EQ(Open("channels 2 2\nlatency 100 0\n"), noErr);
  struct Case {
    int32_t selector, value, result;
  };
  // For kAsioSelectorSupported the value is the selector being asked about. The unknown selector
  // 99 is answered with 0.
  const Case kCases[] = {{kAsioSelectorSupported, 4, 0}, {kAsioSelectorSupported, 7, 1},
                         {kAsioSelectorSupported, 3, 1}, {kAsioEngineVersion, 0, 2},
                         {kAsioSupportsTimeInfo, 0, 1},  {99, 0, 0}};
  for (const Case& c : kCases) EXPECT_EQ(library_.message(c.selector, c.value), c.result) << c.selector;
  EXPECT_EQ(gAsio.inputLatency, 100);
  EXPECT_EQ(gAsio.outputLatency, 64) << "0 with output-ready: one block";
  // New latencies in the driver reach the host's fields through the message that follows.
  library_.setLatencies(300, 200);
  EXPECT_EQ(library_.message(kAsioLatenciesChanged, 0), 1);
  EXPECT_EQ(gAsio.inputLatency, 300);
  EXPECT_EQ(gAsio.outputLatency, 200);
}

// The message only leaves a request behind. The service pass then opens the driver again under the
// same name with new buffers and returns true, and the next pass finds nothing left to do.
TEST_F(AsioHost, AResetRequestIsServedInTheServicePass) {
  ASSERT_EQ(Open("channels 2 2\n"), noErr);
  EXPECT_FALSE(HandleAsioResetRequest());
  EXPECT_EQ(library_.message(kAsioResetRequest, 0), 1);
  EXPECT_NE(gAsio.driver, nullptr) << "nothing happens on the driver's thread";
  EXPECT_TRUE(HandleAsioResetRequest());
  EXPECT_STREQ(gAsio.openName, kAsioTestName);
  EXPECT_NE(gAsio.driver, nullptr);
  EXPECT_NE(gAsio.bufferInfo, nullptr);
  EXPECT_FALSE(HandleAsioResetRequest());
}

// --- The list and loading ------------------------------------------------------------

TEST_F(AsioHost, TheListShowsNamesAndSkipsMissingLibraries) {
  // Longer than the 32-byte name buffer allows: 28 letters, three dots and the terminator fill it
  // exactly.
  const std::string longName(32, 'L');
  RegisterAsioLibrary("B Long", "{00000000-0000-0000-0000-00000000000B}", longName.c_str(), AsioTestLibraryPath());
  // Without a description the entry is shown under its subkey.
  RegisterAsioLibrary("C Plain", "{00000000-0000-0000-0000-00000000000C}", nullptr, AsioTestLibraryPath());
  RegisterAsioLibrary("D Gone", "{00000000-0000-0000-0000-00000000000D}", "Gone",
                      TestHome() + "/no_such_driver.so");
  BuildAsioDriverList();
  ASSERT_NE(gAsioDriverList, nullptr);
  std::vector<std::string> names;
  char name[32];
  // The list is read up to the first index that fails, as a dialog without a count would.
  for (int32_t i = 0; GetAsioDriverName(i, name) == noErr; ++i) names.push_back(name);
  // The test driver was registered first, in set-up, yet comes last, so the list does not follow
  // the order of registration.
  EXPECT_EQ(names, (std::vector<std::string>{std::string(28, 'L') + "...", "C Plain", kAsioTestName}));
  EXPECT_EQ(GetAsioDriverName(3, name), -5003);
  DeleteAsioDriverList();
  // The registry store outlives the test, so these entries would otherwise turn up in later lists.
  for (const char* subkey : {"B Long", "C Plain", "D Gone"}) UnregisterAsioLibrary(subkey);
}

TEST_F(AsioHost, AFailedLoadReloadsThePreviousDriver) {
  // The file exists but is no library, so the trouble lies in loading it and not in a missing
  // path.
  const std::string notALibrary = MakeTestFolder("asio_broken") + "/broken.so";
  WriteFileBytes(notALibrary, "not a shared object");
  RegisterAsioLibrary("Broken", "{00000000-0000-0000-0000-0000000000EE}", "Broken", notALibrary);
  WriteAsioControl("channels 2 2\n");
  BuildAsioDriverList();
  ASSERT_TRUE(LoadAsioDriverByName(kAsioTestName));
  // Kept to show that the failed load ends with the same list entry loaded as before.
  const int32_t loaded = gAsioDriverList->loadedIndex;
  EXPECT_FALSE(LoadAsioDriverByName("Broken"));
  EXPECT_EQ(gAsioDriverList->loadedIndex, loaded);
  EXPECT_NE(gAsio.driver, nullptr);
  // A name that is not in the list fails as well.
  EXPECT_FALSE(LoadAsioDriverByName("Nobody"));
  DeleteAsioDriverList();
  UnregisterAsioLibrary("Broken");
}

TEST_F(AsioHost, OpeningChoosesBlockAndRateAndFailsQuietly) {
  struct Case {
    int32_t stored;
    std::string buffer;
    int32_t expected;
  };
  // The buffer line gives smallest, largest, preferred and step. 128 fits; 500 is not reached from
  // 64 in steps of 64, so the preferred 256 is taken, as it is for 0. With no usable preference,
  // 4096 becomes 512. A step of 0 lets 100 through.
  const Case kCases[] = {{128, "64 1024 256 64", 128},
                         {500, "64 1024 256 64", 256},
                         {0, "64 1024 256 -1", 256},
                         {4096, "64 1024 0 -1", 512},
                         {100, "64 1024 256 0", 100}};
  for (const Case& c : kCases) {
    // Stores the block size to be tried and closes the driver, so that the next open chooses
    // afresh.
    ResetAsioHost(c.stored);
    ASSERT_EQ(Open("channels 2 2\nrates 44100 48000\nbuffer " + c.buffer + "\n"), noErr);
    EXPECT_EQ(gAsioSettings.blockFrames, c.expected) << c.stored << " with " << c.buffer;
    EXPECT_EQ(gAsio.rate, 48000.0) << "the device rate is accepted";
  }
  ResetAsioHost(64);
  gAudioSampleRate = 96000.0f;
  // The host's own rate is overwritten with the driver's 44100, so the two agree after the open.
  ASSERT_EQ(Open("channels 2 2\nrates 44100 48000\n"), noErr);
  EXPECT_EQ(gAsio.rate, 44100.0) << "a rate the driver refuses: the driver's own";
  EXPECT_EQ(gAudioSampleRate, 44100.0f);
  EXPECT_EQ(OpenAsioDriver(kAsioTestName, true), noErr) << "the open name opens nothing";
  // NaN fails every comparison and needs its own handling; a negative or zero rate is no rate
  // either. All three must end at the driver's own rate.
  for (float damaged : {std::nanf(""), -48000.0f, 0.0f}) {
    ResetAsioHost(64);
    gAudioSampleRate = damaged;
    ASSERT_EQ(Open("channels 2 2\nrates 44100 48000\n"), noErr);
    EXPECT_EQ(gAsio.rate, 44100.0) << damaged;
    OnAsioRateChange(std::nan(""));
    EXPECT_EQ(gAsio.rate, 44100.0) << "a rate change to no rate is ignored";
  }
  ResetAsioHost(64);
  EXPECT_EQ(Open("fail init\n"), kErrFileNotFound);
  EXPECT_EQ(gAsio.driver, nullptr);
  // The message is copied out before the driver goes, so it can still be read when no driver is
  // open.
  EXPECT_STREQ(gAsio.info.errorMessage, "the test driver was told to fail");
}

// 'BMID' 3017 is input: a larger record is ignored, a shorter one lies over
// the settings in memory, the name ends inside its field and no block of 0
// frames is ever asked for.
TEST_F(AsioHost, TheStoredSettingsAreReadAsInput) {
  UsePreferencesFileReadWrite();
  const int32_t savedType = gAudioDeviceType;
  gAudioDeviceType = kDeviceTypeAsio;
  // A Pascal string: the length byte 11, then the text without a terminator.
  uint8_t name[32] = {uint8_t(std::strlen(kAsioTestName))};
  std::memcpy(name + 1, kAsioTestName, name[0]);
  AsioSettings stored{};
  stored.fastStart = 1;
  stored.attenuateOutputs = 0;
  stored.stopPauseTicks = 3;
  stored.blockFrames = 128;
  std::strcpy(stored.driverName, kAsioTestName);
  struct Case {
    const char* label;
    int32_t size;        // of the stored record
    bool unterminated;   // the name fills its field
    int32_t blockFrames; // stored
    uint8_t fastStart, attenuate;
    int32_t expectedFrames;
  };
  // Defaults come from the reset: 64 frames, no fast start, attenuation on. One byte over 140
  // keeps them all. The 24-byte record reaches the two flags but not the block size, which stays
  // 64. Stored sizes of 0 and -256 fall back to the driver's preferred 512.
  const Case kCases[] = {
      {"whole", 140, false, 128, 1, 0, 128},
      {"over-long", 141, false, 128, 0, 1, 64},
      {"short", 24, false, 128, 1, 0, 64},
      {"no end to the name", 140, true, 128, 1, 0, 128},
      {"no frames", 140, false, 0, 1, 0, 512},
      {"negative frames", 140, false, -256, 1, 0, 512},
  };
  WriteAsioControl("channels 2 2\nbuffer 64 1024 512 64\n");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    ResetAsioHost(64);
    // Never smaller than the full 140 bytes, as the whole image is copied in even when only its
    // first 24 bytes are saved.
    std::vector<uint8_t> record(size_t(std::max(c.size, 140)), 0);
    AsioSettings image = stored;
    image.blockFrames = c.blockFrames;
    if (c.unterminated) std::memset(image.driverName, 'x', sizeof image.driverName);
    std::memcpy(record.data(), &image, sizeof image);
    ASSERT_EQ(SaveBmidRecord(kAsioSettingsId, record.data(), c.size, nullptr), noErr);
    EXPECT_EQ(InitAsioDriver(name), noErr);
    EXPECT_EQ(gAsioSettings.fastStart, c.fastStart);
    EXPECT_EQ(gAsioSettings.attenuateOutputs, c.attenuate);
    EXPECT_EQ(gAsioSettings.blockFrames, c.expectedFrames);
    // The last byte of the field must be zero even when the stored name filled all of it.
    EXPECT_EQ(gAsioSettings.driverName[63], 0);
    // Holds for the name made of x as well: the driver that opens is the one named in the
    // argument.
    EXPECT_STREQ(gAsio.openName, kAsioTestName);
    EXPECT_EQ(gAsioDriver.GetOutputChannelCount(), 1) << "one set-up";
  }
  gAudioDeviceType = savedType;
  // The record lies in the preferences and would be read by the next start that uses them.
  RemoveBmidRecord(kAsioSettingsId);
}

TEST_F(AsioHost, WithNoDriverRegisteredTheRecordStaysInactive) {
  // Takes away the only entry set-up made, so the list has nothing to show.
  UnregisterAsioLibrary(kAsioTestName);
  uint8_t empty[1] = {0};
  EXPECT_EQ(InitAsioDriver(empty), kErrUnimplemented);
  EXPECT_EQ(gAsioDriverList, nullptr);
  // Registered again so that the second call stays inactive because of the device type and not for
  // want of a driver.
  RegisterAsioLibrary(kAsioTestName, kAsioTestClass, kAsioTestName, AsioTestLibraryPath());
  const int32_t savedType = gAudioDeviceType;
  gAudioDeviceType = kDeviceTypeWinAudio;
  EXPECT_EQ(InitAsioDriver(empty), noErr) << "another device type: nothing opens";
  EXPECT_EQ(gAsio.driver, nullptr);
  gAudioDeviceType = savedType;
}

TEST_F(AsioHost, ApplyingTheSettingsFollowsRateAndClockSource) {
  EXPECT_EQ(gAsioDriver.ApplyDeviceSettings(nullptr), kErrParam) << "no driver open";
  ASSERT_EQ(Open("channels 2 2\nrates 44100 48000\nclock Internal\nclock Word Clock\n"), noErr);
  // Set after the open, since the reset in set-up clears the settings. Index 1 is the second clock
  // line, Word Clock.
  gAsioSettings.clockSource.index = 1;
  // The open took 48000, so the change has to reach both the driver and the record's own rate.
  gAudioSampleRate = 44100.0f;
  ASSERT_EQ(gAsioDriver.ApplyDeviceSettings(nullptr), noErr);
  EXPECT_EQ(library_.clockIndex(), 1);
  EXPECT_EQ(gAsio.rate, 44100.0);
  EXPECT_EQ(gAsioDriver.sampleRate, 44100.0f);
  EXPECT_NE(library_.buffer(0, 0, 0), nullptr);
  EXPECT_NE(gAsio.bufferInfo, nullptr) << "the buffers were made again";
  EXPECT_EQ(gAsio.resetNeeded, 1) << "the next stop stops the driver";
}

TEST_F(AsioHost, MonitoringMeasuresTheInputPeaks) {
  // Type 18 is the outputs' default as well, so the inputs do get buffers.
  ASSERT_EQ(Open("channels 2 2\ntype in 0 18\ntype in 1 18\n"), noErr);
  AudioInputRecord& input = gAudioInputs;
  // Stepping the driver works on this global record, so it is copied here and put back at the end.
  const AudioInputRecord saved = input;
  input = AudioInputRecord{};
  input.deviceType = kDeviceTypeAsio;
  input.channels = 2;
  input.rightChannel = 1;
  input.inputActive = 1;
  gAudioSampleRate = 48000.0f;
  gAsioDriver.sampleRate = 48000.0f;
  gAsioDriver.SetInputMonitoring(&input);
  EXPECT_EQ(gAsioState.load(), kAsioMonitoring);
  EXPECT_EQ(library_.running(), 1);
  for (int32_t side = 0; side < 2; ++side) {
    auto* in = static_cast<uint8_t*>(library_.buffer(1, side, 0));
    ASSERT_NE(in, nullptr);
    // A single sample at frame 5 of a silent block: 0x40000000 on the left, whose top 16 bits give
    // the peak 0x4000, and a negative one on the right.
    PutBytes(in + 4 * 5, uint64_t(int64_t(side == 0 ? 0x40000000 : -0x20000000)), 4, false);
  }
  ASSERT_EQ(library_.step(0), 0);
  int16_t left = 0, right = 0;
  gAsioDriver.ReadInputPeaks(&input, &left, &right);
  EXPECT_EQ(left, 0x4000);
  EXPECT_EQ(right, 0) << "the largest signed value: silence beats a negative peak";
  // The same call with the input inactive stops the driver again.
  input.inputActive = 0;
  gAsioDriver.SetInputMonitoring(&input);
  EXPECT_EQ(gAsioState.load(), kAsioStopped);
  EXPECT_EQ(library_.running(), 0);
  gAsioDriver.ReadInputPeaks(&input, &left, &right);
  EXPECT_EQ(left, 0) << "stopped: the peaks are cleared";
  input = saved;
}

TEST_F(AsioHost, TheTestDriverFeedsItsPatternAndDumpsItsOutputs) {
  const std::string folder = MakeTestFolder("asio_dump");
  ASSERT_EQ(Open("channels 2 2\nbuffer 64 1024 64 -1\npattern\ndump " + folder + "\n"), noErr);
  // The state is set by hand so that the switches do nothing but move the driver's own pattern and
  // dump.
  gAsioState.store(kAsioIdle);
  for (int32_t index : {0, 1}) ASSERT_EQ(library_.step(index), 0);
  for (int32_t half = 0; half < 2; ++half) {
    const auto* in = static_cast<const uint8_t*>(library_.buffer(1, 1, half));
    // The pattern runs on across the halves: half 1 begins at frame 64.
    for (int32_t f = 0; f < kFrames; ++f)
      for (int32_t b = 0; b < 4; ++b) ASSERT_EQ(in[f * 4 + b], library_.patternByte(1, half * kFrames + f, b));
  }
  // The device is closed before the dump is read. Two blocks of 64 frames at 4 bytes make 512 zero
  // bytes.
  CloseAsioDevice();
  EXPECT_EQ(ReadFileBytes(folder + "/out_0.raw"), std::string(size_t(2 * kFrames * 4), '\0'))
      << "two switches of an idle engine: silence";
}

// While running, each switch captures the recording input; a channel out
// of the device counts only while the transport records.
TEST_F(AsioHost, TheRunningEngineCapturesTheRecordingInput) {
  ASSERT_EQ(Open("channels 2 2\nbuffer 64 1024 64 -1\npattern\n"), noErr);
  AudioInputRecord& input = gAudioInputs;
  const AudioInputRecord saved = input;
  input = AudioInputRecord{};
  input.deviceType = kDeviceTypeAsio;
  input.active = 1;
  input.channels = 1;
  input.bits = 16;
  // The second channel is used, so taking channel 0 by mistake would give other pattern bytes.
  input.leftChannel = 1;
  std::vector<uint8_t> take(size_t(kFrames) * 2 * 4, 0);
  input.writePointer = take.data();
  ASSERT_EQ(gAsioDriver.PrepareNodeList(nullptr), noErr);
  EXPECT_EQ(input.framesToSkip, kFrames) << "the first block is skipped";
  // Goes straight to running, past the pre-roll and the prime, so the next switch already
  // captures.
  gAsioState.store(kAsioRunning);
  ASSERT_EQ(library_.step(0), 0);
  // The second block is written where the take stands, whatever the
  // commit of the first one did with the write pointer.
  const uint8_t* at = input.writePointer;
  ASSERT_EQ(library_.step(1), 0);
  EXPECT_EQ(input.inputPosition, kFrames) << "the skipped block does not count";
  // Int32 LSB input: the record holds its top 16 bits, big-endian.
  for (int32_t f = 0; f < kFrames; ++f) {
    // The first 64 frames were skipped, so the record begins with pattern frame 64.
    const int64_t frame = kFrames + f;
    EXPECT_EQ(at[size_t(f) * 2], library_.patternByte(1, frame, 3));
    EXPECT_EQ(at[size_t(f) * 2 + 1], library_.patternByte(1, frame, 2));
  }
  // Past the device's two inputs. The same bad channel is tried first without and then with a
  // punch request.
  input.leftChannel = 5;
  ASSERT_EQ(library_.step(0), 0);
  EXPECT_EQ(gEngineError.load(), 0) << "not recording: the channel is only monitored";
  SetTransportRequestBits(kTransportPunch);
  ASSERT_EQ(library_.step(1), 0);
  EXPECT_EQ(gEngineError.load(), kMsgInputOutOfRange);
  EXPECT_TRUE(TransportRequestHas(kTransportStop));
  ClearTransportRequestBits(kTransportPunch | kTransportStop);
  // The driver is stopped before the global record is put back, so no switch can meet it half
  // restored or write into this test's buffer.
  gAsioDriver.StopDevice(0);
  input = saved;
}

}  // namespace
