// The buffer services a node runs on a freshly read half, each against the
// sample rules: big-endian words swapped in place only while the node asks
// for it, 16-bit little-endian halves widened for a float engine, other
// and other sources converted only when the half holds data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/graph/channel_node.h"
#include "audio/streams/stream_service.h"
#include "audiofiles/sample_formats.h"
#include "platform/status.h"

namespace {

class NodeService : public ::testing::Test {
 protected:
  void SetUp() override { ClearChannelNode(node_.get()); }

  // A node reading `frames` frames of `bits`-bit `code` samples, in place,
  // into an engine of `engineBits` bits.
  void Prepare(OSType code, int bits, int engineBits, int channels, int frames, const std::vector<uint8_t>& bytes) {
    StreamConversion& c = node_->conversion;
    c.sourceSampleSize = uint16_t(bits);
    c.source.code = code;
    c.source.sampleSize = int16_t(bits);
    c.source.channels = int16_t(channels);
    c.destination.code = engineBits > 16 ? kSampleFl32 : kSampleTwos;
    c.destination.sampleSize = int16_t(engineBits);
    c.destination.channels = int16_t(channels);
    c.channelCount = channels;
    c.halfFrames = frames;
    const int engineBytes = engineBits > 16 ? 4 : 2;
    c.halfBytes = frames * channels * engineBytes;
    buffer_.assign(size_t(std::max<int>(c.halfBytes, int(bytes.size()))), 0);
    std::copy(bytes.begin(), bytes.end(), buffer_.begin());
    node_->streamBuffers[0] = buffer_.data();
  }

  std::unique_ptr<AudioChannelNode> node_ = std::make_unique<AudioChannelNode>();
  std::vector<uint8_t> buffer_;
  uint8_t hasData_ = 1;
};

TEST_F(NodeService, SwapsBigEndianWordsOnlyWhileTheNodeAsksForIt) {
  const std::vector<uint8_t> read = {0x12, 0x34, 0x80, 0x01};
  const struct {
    uint8_t swapSwitch, noSwap, hasData;
    std::vector<uint8_t> expected;
  } cases[] = {
      {1, 0, 1, {0x34, 0x12, 0x01, 0x80}},  // swapped to engine order
      {0, 0, 1, read},                      // switch off: left alone
      {1, 1, 1, read},                      // no-swap byte: left alone
      {1, 0, 0, read},                      // nothing read into the half
  };
  for (const auto& k : cases) {
    Prepare(kSampleTwos, 16, 16, 2, 1, read);
    node_->swapSwitch = k.swapSwitch;
    node_->noSwap = k.noSwap;
    hasData_ = k.hasData;
    node_->bufferService = ServiceSwapHalf;
    EXPECT_EQ(node_->bufferService(node_.get(), 0, buffer_.data(), &hasData_), noErr);
    EXPECT_EQ(buffer_, k.expected) << int(k.swapSwitch) << int(k.noSwap) << int(k.hasData);
  }
}

TEST_F(NodeService, RefusesABufferThatIsNotTheNodesOwn) {
  Prepare(kSampleTwos, 16, 16, 2, 1, {1, 2, 3, 4});
  node_->swapSwitch = 1;
  std::vector<uint8_t> other = buffer_;
  EXPECT_EQ(ServiceSwapHalf(node_.get(), 0, other.data(), &hasData_), kErrParam);
  EXPECT_EQ(ServiceSwapHalf(node_.get(), 1, buffer_.data(), &hasData_), kErrParam);
  EXPECT_EQ(other, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(NodeService, WidensLittleEndianWordsForAFloatEngineOnly) {
  // -2, 300, 32767, -32768 little-endian, widened in place on their integer scale.
  const std::vector<uint8_t> read = {0xFE, 0xFF, 0x2C, 0x01, 0xFF, 0x7F, 0x00, 0x80};
  Prepare(kSampleSowt, 16, 32, 2, 2, read);
  ASSERT_EQ(ServiceConvertHalf(node_.get(), 0, buffer_.data(), &hasData_), noErr);
  float got[4];
  std::memcpy(got, buffer_.data(), sizeof got);
  const float expected[] = {-2.0f, 300.0f, 32767.0f, -32768.0f};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], expected[i]) << i;

  // A 16-bit engine plays these halves as read: a convert service there is
  // the reader's mistake.
  Prepare(kSampleSowt, 16, 16, 2, 2, read);
  EXPECT_EQ(ServiceConvertHalf(node_.get(), 0, buffer_.data(), &hasData_), kErrUnimplemented);
  EXPECT_EQ(std::vector<uint8_t>(buffer_.begin(), buffer_.begin() + 8), read);
}

TEST_F(NodeService, ConvertsOtherSourcesOnlyWhenTheHalfHoldsData) {
  // Big-endian 24-bit 0x123456 and -2 (0xFFFFFE) into a 16-bit engine:
  // their upper 16 bits.
  const std::vector<uint8_t> read = {0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFE};
  Prepare(kSampleIn24, 24, 16, 1, 2, read);
  node_->conversion.sourceHalves[0] = nullptr;
  hasData_ = 0;
  EXPECT_EQ(ServiceConvertHalf(node_.get(), 0, buffer_.data(), &hasData_), noErr);
  EXPECT_EQ(std::vector<uint8_t>(buffer_.begin(), buffer_.begin() + 6), read) << "nothing read: untouched";

  std::vector<uint8_t> source = read;
  node_->conversion.sourceHalves[0] = source.data();
  hasData_ = 1;
  ASSERT_EQ(ServiceConvertHalf(node_.get(), 0, buffer_.data(), &hasData_), noErr);
  int16_t got[2];
  std::memcpy(got, buffer_.data(), sizeof got);
  EXPECT_EQ(got[0], int16_t(0x123456 >> 8));
  EXPECT_EQ(got[1], int16_t(-2 >> 8));
}

TEST_F(NodeService, RateConversionNeedsABufferAndASourceHalfOfItsOwn) {
  Prepare(kSampleSowt, 16, 32, 1, 3, {});
  const int16_t input[] = {100, 300, -100};
  node_->conversion.sourceHalves[1] = const_cast<int16_t*>(input);
  node_->conversion.destination.code = kSample23lf;
  node_->conversion.rateStep = 0.5f;
  node_->conversion.halfBytes = 5 * 4;
  EXPECT_EQ(ServiceRateConvertHalf(node_.get(), 1, nullptr, &hasData_), kErrParam);
  EXPECT_EQ(ServiceRateConvertHalf(node_.get(), 0, buffer_.data(), &hasData_), kErrParam) << "no source half";
  float output[5] = {};
  ASSERT_EQ(ServiceRateConvertHalf(node_.get(), 1, output, &hasData_), noErr);
  // Half a step: the first frame, then the midpoint and the frame for each further one.
  const float expected[] = {100, (100 + 300) / 2.0f, 300, (300 + -100) / 2.0f, -100};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(output[i], expected[i]) << i;
}

TEST_F(NodeService, AConverterlessNodeLeavesTheHalfAlone) {
  const std::vector<uint8_t> read = {1, 2, 3, 4};
  Prepare(kSampleTwos, 16, 16, 2, 1, read);
  EXPECT_EQ(ServiceSoundConverterHalf(node_.get(), 0, buffer_.data(), &hasData_), kErrUnimplemented);
  EXPECT_EQ(node_->converterFed, 1);
  EXPECT_EQ(buffer_, read);
}

}  // namespace
