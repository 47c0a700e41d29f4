// Rack images in their document form: an image written and read back is the
// same image byte for byte, with the byte order of every field as the format
// stores it; images of versions 0 to 3, built here from their layouts, read
// as version 4; the document version 1590 drops stored parameter values;
// and a form that is not a whole image, or holds what no rack can, is
// refused without anything made.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "docs/rack_image.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "tests/support/handle_bytes.h"

namespace {

constexpr uint16_t kCurrentDocument = 0x751;

// A record of a memory-order image under construction.
struct RecordSpec {
  uint32_t id;
  std::vector<float> parameters;
  std::vector<uint8_t> chunk;
  std::vector<uint8_t> alias;       // empty: none
  std::string programName;          // empty: no program-name record
};

std::vector<uint8_t> ProgramNameRecord(const std::string& name) {
  std::vector<uint8_t> record(kProgramNameRecordSize, 0);
  WriteBE32(record.data(), 1);
  record[kProgramNameAt] = uint8_t(name.size());
  std::memcpy(record.data() + kProgramNameAt + 1, name.data(), name.size());
  return record;
}

// A version 4 image in memory with every header field set to a value whose
// bytes differ, so that a field read in the wrong order shows.
Handle MakeImage(const std::vector<RecordSpec>& specs, uint32_t stereoMask) {
  std::vector<uint8_t> image(kRackHeaderSize, 0);
  uint8_t* h = image.data();
  StoreField<uint32_t>(h, kRackCount, uint32_t(specs.size()));
  StoreField<float>(h, kRackSend, 0.125f);
  StoreField<float>(h, kRackWet, 32768.0f);
  h[kRackPinCount] = 3;
  StoreField<uint32_t>(h, kRackVersion, kRackImageVersion);
  for (int32_t pin = 0; pin < 3; ++pin) {
    h[kRackPinKinds + pin] = uint8_t(10 + pin);
    h[kRackPinChannels + pin] = uint8_t(20 + pin);
    h[kRackPinExtras + pin] = uint8_t(30 + pin);
  }
  StoreField<uint32_t>(h, kRackStereoMask, stereoMask);
  h[kRackSideChains] = uint8_t(-2);
  h[kRackSideChains + 11] = 5;
  StoreField<uint16_t>(h, kRackPostFlags, 0x0801);
  StoreField<uint16_t>(h, kRackDry, 0x00FE);
  std::vector<std::vector<Handle>> handles;
  for (const RecordSpec& spec : specs) {
    std::vector<uint8_t> r(kRecordFixedSize + 4 * spec.parameters.size() + spec.chunk.size(), 0);
    StoreField<uint32_t>(r.data(), kRecordUniqueId, spec.id);
    StoreField<uint32_t>(r.data(), kRecordParameterCount, uint32_t(spec.parameters.size()));
    StoreField<uint32_t>(r.data(), kRecordPage, 0x01020304);
    StoreField<uint32_t>(r.data(), kRecordHostWord, 0x0A0B0C0D);
    StoreField<uint32_t>(r.data(), kRecordOptions, kRecordOptionRecordMidi | kRecordOptionWetDryLock);
    StoreField<int32_t>(r.data(), kRecordProgram, 2);
    StoreField<int16_t>(r.data(), kRecordEditorTopLeft, 0x0111);
    StoreField<int16_t>(r.data(), kRecordEditorTopLeft + 2, 0x0222);
    StoreField<uint16_t>(r.data(), kRecordMidiOptions, 1);
    StoreField<uint16_t>(r.data(), kRecordEditorState, 255);
    StoreField<uint32_t>(r.data(), kRecordChunkSize, uint32_t(spec.chunk.size()));
    StoreField<uint32_t>(r.data(), kRecordBankWord, 0x11223344);
    StoreField<int16_t>(r.data(), kRecordTypeMask, 0x0F0E);
    StoreField<int16_t>(r.data(), kRecordChannelMask, 0x00FF);
    for (int32_t i = 0; i < kRecordControllerBytes; ++i) r[size_t(kRecordControllerMask + i)] = uint8_t(i);
    StoreField<uint32_t>(r.data(), kRecordOutputPort, 0x00000105);
    r[kRecordInputs] = 2;
    r[kRecordOutputs] = 4;
    r[kRecordKind] = 0xFF;
    StoreField<int16_t>(r.data(), kRecordEditorBottomRight, 0x0333);
    StoreField<int16_t>(r.data(), kRecordEditorBottomRight + 2, 0x0444);
    r[kRecordBypass] = 1;
    r[kRecordWantsMidi] = 1;
    r[kRecordColour] = 3;
    r[kRecordOutputExtra] = 9;
    StoreField<uint32_t>(r.data(), kRecordVendorVersion, 0x00010203);
    StoreField<uint32_t>(r.data(), kRecordOutputKind, 1);
    for (size_t i = 0; i < spec.parameters.size(); ++i)
      StoreField<float>(r.data(), kRecordFixedSize + 4 * i, spec.parameters[i]);
    if (!spec.chunk.empty())
      std::memcpy(r.data() + kRecordFixedSize + 4 * spec.parameters.size(), spec.chunk.data(), spec.chunk.size());
    if (!spec.alias.empty()) StoreField<Handle>(r.data(), kRecordAlias, HandleOf(spec.alias));
    if (!spec.programName.empty())
      StoreField<Handle>(r.data(), kRecordProgramName, HandleOf(ProgramNameRecord(spec.programName)));
    image.insert(image.end(), r.begin(), r.end());
  }
  return HandleOf(image);
}

// The image's bytes with each handle replaced by the bytes of its block.
struct ImageContent {
  std::vector<uint8_t> image;
  std::vector<std::vector<uint8_t>> blocks;
  bool operator==(const ImageContent& other) const { return image == other.image && blocks == other.blocks; }
};

ImageContent ContentOf(Handle image) {
  ImageContent content{BytesOf(image), {}};
  std::vector<int32_t> records;
  EXPECT_TRUE(RackRecordOffsets(content.image.data(), int32_t(content.image.size()), &records));
  for (int32_t at : records) {
    for (int32_t field : kRecordHandles) {
      content.blocks.push_back(BytesOf(RackRecordHandle(content.image.data() + at, field)));
      StoreField<Handle>(content.image.data() + at, size_t(field), 0);
    }
  }
  return content;
}

std::vector<uint8_t> FormOf(Handle image) {
  std::vector<uint8_t> form;
  EXPECT_EQ(WriteRackBlock(image, &form), noErr);
  return form;
}

// The image block of a form (past its count).
const uint8_t* StoredImage(const std::vector<uint8_t>& form) { return form.data() + 4; }

const std::vector<RecordSpec> kTwoPlugins = {
    {0x5A616D43, {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 1.0f}, {}, {'a', 'l', 'i', 's'}, "Init"},
    {0x5A797841, {}, {1, 2, 3, 4, 5}, {'z', 'y', 'n'}, ""},
};

TEST(RackImage, WrittenAndReadBackIsTheSameImageByteForByte) {
  Handle image = MakeImage(kTwoPlugins, 0x5);
  const ImageContent before = ContentOf(image);
  const std::vector<uint8_t> form = FormOf(image);
  // The image block, then the alias and program-name record of the first
  // plug-in, then the alias of the second.
  const int32_t imageSize = kRackHeaderSize + (kRecordFixedSize + 40) + (kRecordFixedSize + 5);
  ASSERT_EQ(ReadBE32(form.data()), uint32_t(imageSize));
  EXPECT_EQ(form.size(), size_t(4 + imageSize + 4 + 4 + 4 + kProgramNameRecordSize + 4 + 3));

  Handle read = 0;
  ASSERT_EQ(ReadRackBlock(form.data(), int32_t(form.size()), kCurrentDocument, &read), noErr);
  EXPECT_TRUE(ContentOf(read) == before);
  EXPECT_EQ(FormOf(read), form);
  DisposeRackImage(&read);
  DisposeRackImage(&image);
  EXPECT_EQ(image, 0u);
}

// Big-endian fields are stored most significant byte first, the post-flag
// word and the record words at 12 and 36 as the host keeps them, the
// handles as presence words.
TEST(RackImage, EveryFieldHasTheByteOrderOfTheFormat) {
  Handle image = MakeImage(kTwoPlugins, 0x01000000);
  const std::vector<uint8_t> form = FormOf(image);
  const uint8_t* h = StoredImage(form);
  EXPECT_EQ(ReadBE32(h + kRackCount), 2u);
  EXPECT_EQ(ReadBE32(h + kRackVersion), kRackImageVersion);
  EXPECT_EQ(ReadBE32(h + kRackStereoMask), 0x01000000u);
  EXPECT_EQ(ReadBE16(h + kRackDry), 0x00FE);
  EXPECT_EQ(LoadField<uint16_t>(h, kRackPostFlags), 0x0801);
  float sendValue = 0.125f;
  uint32_t sendBits = 0;
  std::memcpy(&sendBits, &sendValue, 4);
  EXPECT_EQ(ReadBE32(h + kRackSend), sendBits);
  const uint8_t* r = h + kRackHeaderSize;
  EXPECT_EQ(ReadBE32(r + kRecordUniqueId), 0x5A616D43u);
  EXPECT_EQ(ReadBE32(r + kRecordParameterCount), 10u);
  EXPECT_EQ(ReadBE32(r + kRecordPage), 0x01020304u);
  EXPECT_EQ(LoadField<uint32_t>(r, kRecordHostWord), 0x0A0B0C0Du);
  EXPECT_EQ(LoadField<uint32_t>(r, kRecordBankWord), 0x11223344u);
  EXPECT_EQ(ReadBE16(r + kRecordEditorTopLeft), 0x0111);
  EXPECT_EQ(ReadBE16(r + kRecordEditorBottomRight + 2), 0x0444);
  EXPECT_EQ(ReadBE16(r + kRecordTypeMask), 0x0F0E);
  EXPECT_EQ(ReadBE32(r + kRecordVendorVersion), 0x00010203u);
  EXPECT_EQ(ReadBE32(r + kRecordOutputPort), 0x105u);
  EXPECT_EQ(ReadBE32(r + kRecordAlias), 1u);
  EXPECT_EQ(ReadBE32(r + kRecordOlderImage), 0u);
  EXPECT_EQ(ReadBE32(r + kRecordProgramName), 1u);
  float last = 1.0f;
  uint32_t lastBits = 0;
  std::memcpy(&lastBits, &last, 4);
  EXPECT_EQ(ReadBE32(r + kRecordFixedSize + 36), lastBits);
  DisposeRackImage(&image);
}

// A version 4 image whose only stereo pin is pin 24 keeps that mask: its
// stored bytes 01 00 00 00 are a mask like any other, not the mark of an
// upgraded image.
TEST(RackImage, AStereoMaskOfPin24SurvivesTheDocument) {
  for (uint32_t mask : {0x01000000u, 1u, 0u, 0xFFFFFFFFu}) {
    Handle image = MakeImage(kTwoPlugins, mask);
    const std::vector<uint8_t> form = FormOf(image);
    Handle read = 0;
    ASSERT_EQ(ReadRackBlock(form.data(), int32_t(form.size()), kCurrentDocument, &read), noErr);
    EXPECT_EQ(LoadField<uint32_t>(BytesOf(read).data(), kRackStereoMask), mask);
    DisposeRackImage(&read);
    DisposeRackImage(&image);
  }
}

// An image of an older version as a document stores it, built from the
// layout of its version: header of 70 bytes before version 3 (routing at
// 36), records of 44 fixed bytes up to version 1, the alias and the older
// image at 12 and 36 before version 4, a program-name record from 2.
std::vector<uint8_t> OldForm(uint32_t version, const std::vector<float>& parameters) {
  const int32_t header = version < 3 ? kRackOldHeaderSize : kRackHeaderSize;
  const int32_t fixed = version <= 1 ? kRecordOldestFixedSize : kRecordFixedSize;
  std::vector<uint8_t> image(size_t(header + fixed) + 4 * parameters.size(), 0);
  uint8_t* h = image.data();
  WriteBE32(h + kRackCount, 1);
  WriteBE32(h + kRackVersion, version);
  if (version < 3) {
    h[kRackOldRouting] = 7;
    h[kRackOldRouting + 1] = 3;
    h[kRackOldRouting + 2] = 1;
  } else {
    h[kRackPinCount] = 1;
    h[kRackPinKinds] = 7;
    WriteBE32(h + kRackStereoMask, 0x00000001);
  }
  uint8_t* r = h + header;
  WriteBE32(r + kRecordUniqueId, 0x4F6C6421);
  WriteBE32(r + kRecordParameterCount, uint32_t(parameters.size()));
  const bool old = version < 4;
  WriteBE32(r + (old ? kRecordOldAlias : kRecordAlias), 1);
  if (version >= 2) WriteBE32(r + kRecordProgramName, 1);
  if (version >= 1) WriteBE16(r + kRecordTypeMask, 0x0003);
  if (version >= 2) WriteBE16(r + kRecordChannelMask, 0x0005);
  for (size_t i = 0; i < parameters.size(); ++i) {
    uint32_t bits = 0;
    std::memcpy(&bits, &parameters[i], 4);
    WriteBE32(r + fixed + 4 * i, bits);
  }
  std::vector<uint8_t> form(4);
  WriteBE32(form.data(), uint32_t(image.size()));
  form.insert(form.end(), image.begin(), image.end());
  const std::vector<uint8_t> alias = {'o', 'l', 'd'};
  form.resize(form.size() + 4);
  WriteBE32(form.data() + form.size() - 4, uint32_t(alias.size()));
  form.insert(form.end(), alias.begin(), alias.end());
  if (version >= 2) {
    const std::vector<uint8_t> name = ProgramNameRecord("Old");
    form.resize(form.size() + 4);
    WriteBE32(form.data() + form.size() - 4, uint32_t(name.size()));
    form.insert(form.end(), name.begin(), name.end());
  }
  return form;
}

TEST(RackImage, OlderVersionsAreUpgradedToVersion4) {
  struct Case {
    uint32_t version;
    int16_t typeMask;
    int16_t channelMask;
    uint8_t controllers;  // every byte of the controller filter
  };
  const Case cases[] = {
      {0, -1, -1, 0xFF},
      {1, 0x0003, -1, 0x00},
      {2, 0x0003, 0x0005, 0x00},
      {3, 0x0003, 0x0005, 0x00},
      {4, 0x0003, 0x0005, 0x00},
  };
  const std::vector<float> parameters = {0.5f, 0.25f};
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    const std::vector<uint8_t> form = OldForm(c.version, parameters);
    Handle image = 0;
    ASSERT_EQ(ReadRackBlock(form.data(), int32_t(form.size()), kCurrentDocument, &image), noErr);
    const std::vector<uint8_t> bytes = BytesOf(image);
    ASSERT_EQ(bytes.size(), size_t(kRackHeaderSize + kRecordFixedSize + 8));
    EXPECT_EQ(LoadField<uint32_t>(bytes.data(), kRackVersion), kRackImageVersion);
    // The old routing is pin 0's, the only pin, a stereo one.
    EXPECT_EQ(bytes[kRackPinCount], 1);
    EXPECT_EQ(LoadField<uint32_t>(bytes.data(), kRackStereoMask), 1u);
    EXPECT_EQ(bytes[kRackPinKinds], 7);
    if (c.version < 3) {
      EXPECT_EQ(bytes[kRackPinChannels], 3);
      EXPECT_EQ(bytes[kRackPinExtras], 1);
      EXPECT_EQ(bytes[kRackOldRouting], 0);
    }
    const uint8_t* r = bytes.data() + kRackHeaderSize;
    EXPECT_EQ(LoadField<uint32_t>(r, kRecordUniqueId), 0x4F6C6421u);
    EXPECT_EQ(LoadField<int16_t>(r, kRecordTypeMask), c.typeMask);
    EXPECT_EQ(LoadField<int16_t>(r, kRecordChannelMask), c.channelMask);
    for (int32_t i = 0; i < kRecordControllerBytes; ++i) EXPECT_EQ(r[kRecordControllerMask + i], c.controllers);
    EXPECT_EQ(LoadField<float>(r, kRecordFixedSize), 0.5f);
    EXPECT_EQ(LoadField<float>(r, kRecordFixedSize + 4), 0.25f);
    // The handles moved to their version 4 places, the old ones are clear.
    EXPECT_EQ(LoadField<uint32_t>(r, kRecordOldAlias), 0u);
    EXPECT_EQ(BytesOf(RackRecordHandle(r, kRecordAlias)), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(RackRecordHandle(r, kRecordProgramName) != 0, c.version >= 2);
    // Written again it is a version 4 image that reads as it is.
    const std::vector<uint8_t> again = FormOf(image);
    Handle reread = 0;
    ASSERT_EQ(ReadRackBlock(again.data(), int32_t(again.size()), kCurrentDocument, &reread), noErr);
    EXPECT_TRUE(ContentOf(reread) == ContentOf(image));
    DisposeRackImage(&reread);
    DisposeRackImage(&image);
  }
}

// Documents up to version 1590 stored no usable parameter values: they are
// left out of the image and option bit 6 says so; from 1591 on the values
// are read, and a stored bit 6 means nothing.
TEST(RackImage, ParameterValuesOfDocumentsUpTo1590AreLeftOut) {
  Handle written = MakeImage(kTwoPlugins, 1);
  uint8_t* first = static_cast<uint8_t*>(TbHandleDeref(written)) + kRackHeaderSize;
  StoreField<uint32_t>(first, kRecordOptions, LoadField<uint32_t>(first, kRecordOptions) | kRecordOptionSkipParameters);
  const std::vector<uint8_t> form = FormOf(written);
  for (uint16_t version : {uint16_t(1200), uint16_t(1590), uint16_t(1591), kCurrentDocument}) {
    SCOPED_TRACE("document version " + std::to_string(version));
    Handle image = 0;
    ASSERT_EQ(ReadRackBlock(form.data(), int32_t(form.size()), version, &image), noErr);
    const std::vector<uint8_t> bytes = BytesOf(image);
    const uint8_t* r = bytes.data() + kRackHeaderSize;
    const bool dropped = version <= kRackParametersTrustedFrom;
    EXPECT_EQ(LoadField<uint32_t>(r, kRecordOptions) & kRecordOptionSkipParameters,
              dropped ? kRecordOptionSkipParameters : 0u);
    EXPECT_EQ(LoadField<uint32_t>(r, kRecordParameterCount), dropped ? 0u : 10u);
    std::vector<int32_t> records;
    ASSERT_TRUE(RackRecordOffsets(bytes.data(), int32_t(bytes.size()), &records));
    ASSERT_EQ(records.size(), 2u);
    // The chunk of the second plug-in is where its record says.
    const uint8_t* second = bytes.data() + records[1];
    EXPECT_EQ(LoadField<uint32_t>(second, kRecordChunkSize), 5u);
    EXPECT_EQ(second[kRecordFixedSize + 4], 5);
    DisposeRackImage(&image);
  }
  DisposeRackImage(&written);
}

// Damage: whatever is wrong, nothing is made and the status says so.
TEST(RackImage, AFormThatIsNoWholeImageIsRefused) {
  Handle image = MakeImage(kTwoPlugins, 1);
  const std::vector<uint8_t> good = FormOf(image);
  DisposeRackImage(&image);
  const int32_t secondRecord = 4 + kRackHeaderSize + kRecordFixedSize + 40;
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>*, int32_t);
  };
  const Case cases[] = {
      {"a chunk that reaches past the image",
       [](std::vector<uint8_t>* f, int32_t at) { WriteBE32(f->data() + at + kRecordChunkSize, 1000); }},
      {"more records than the image holds", [](std::vector<uint8_t>* f, int32_t) { WriteBE32(f->data() + 4, 3); }},
      {"an image version this program does not know",
       [](std::vector<uint8_t>* f, int32_t) { WriteBE32(f->data() + 4 + kRackVersion, 5); }},
      {"more than 32 pins", [](std::vector<uint8_t>* f, int32_t) { (*f)[4 + kRackPinCount] = 33; }},
      {"a dry level above unity", [](std::vector<uint8_t>* f, int32_t) { WriteBE16(f->data() + 4 + kRackDry, 257); }},
      {"a parameter value above 1",
       [](std::vector<uint8_t>* f, int32_t) { WriteBE32(f->data() + 4 + kRackHeaderSize + kRecordFixedSize, 0x40000000); }},
      {"a block announced but missing", [](std::vector<uint8_t>* f, int32_t) { f->resize(f->size() - 7); }},
      {"bytes after the last block", [](std::vector<uint8_t>* f, int32_t) { f->push_back(0); }},
      {"a program-name record of another size",
       [](std::vector<uint8_t>* f, int32_t at) {
         WriteBE32(f->data() + at + kRecordProgramName, 1);
         f->insert(f->end(), {0, 0, 0, 4, 0, 0, 0, 1});
       }},
      {"an empty form", [](std::vector<uint8_t>* f, int32_t) { f->clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> form = good;
    c.damage(&form, secondRecord);
    Handle read = 7;
    EXPECT_EQ(ReadRackBlock(form.data(), int32_t(form.size()), kCurrentDocument, &read), kErrRecordBadSize);
    EXPECT_EQ(read, 0u);
  }
}

}  // namespace

// Two plug-ins of 10 and 0 parameters without chunks: 166 + 148 + 108
// bytes, the second record right after the first; the form carries the
// image block with its count.
TEST(RackImage, RecordsTakeTheirFixedPartTheirValuesAndTheirChunk) {
  Handle image = MakeImage({{1, std::vector<float>(10, 0.5f), {}, {}, ""}, {2, {}, {}, {}, ""}}, 3);
  const std::vector<uint8_t> bytes = BytesOf(image);
  EXPECT_EQ(bytes.size(), size_t(166 + 148 + 108));
  std::vector<int32_t> records;
  ASSERT_TRUE(RackRecordOffsets(bytes.data(), int32_t(bytes.size()), &records));
  EXPECT_EQ(records, (std::vector<int32_t>{166, 166 + 148}));
  const std::vector<uint8_t> form = FormOf(image);
  EXPECT_EQ(ReadBE32(form.data()), uint32_t(166 + 148 + 108));
  EXPECT_EQ(form.size(), size_t(4 + 166 + 148 + 108)) << "no handle blocks follow";
  DisposeRackImage(&image);
}
