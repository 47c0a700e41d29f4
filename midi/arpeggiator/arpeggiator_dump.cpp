#include "midi/arpeggiator/arpeggiator_dump.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <memory>

#include "core/arithmetic.h"
#include "docs/callback_files.h"
#include "docs/file_stream.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "platform/bytes.h"
#include "platform/status.h"

namespace {

constexpr uint8_t kDumpMark[] = {'B', 0, 'P', 'i'};
constexpr uint8_t kDumpModelLowest = 0x30, kDumpModelHighest = 0x3F;
constexpr int32_t kGroupBytes = 8;

// Pattern record bytes.
constexpr size_t kPatternNameBytes = 16;
constexpr size_t kPatternFlagsAt = 16;
constexpr size_t kPatternStepsCountAt = 17;
constexpr size_t kPatternCopiedAt = 20;  // 16 bytes into the page
constexpr size_t kPatternCopiedBytes = 16;
constexpr size_t kPatternStepsAt = 32;
constexpr size_t kPatternStepSize = 6;
// Pattern flags: bit 4 fixed notes, else the direction in bits 0-1.
constexpr uint8_t kPatternFixedNotes = 0x10;
constexpr uint8_t kPatternDirectionMask = 0x03;
constexpr uint8_t kMethodOfDirection[] = {kArpMethodUp, kArpMethodDown, kArpMethodUpDown, kArpMethodUpDownEdges};
// Step bytes: note offset, gate, velocity, repeat count, tone mask (16-bit
// big-endian).
constexpr uint8_t kGateLegato = 101;
constexpr uint8_t kDumpVelocityDefault = 0x80;
constexpr int32_t kGateScale = 14, kGatePercent = 100;
constexpr uint16_t kToneMaskBits = 0x0FFF;
constexpr int32_t kMostVelocity = 127;

// Where the page keeps what the pattern gives beyond the page's own fields:
// its 16 bytes go where a fixed-note page keeps its notes (bytes 14-29),
// the pattern's flags byte just after them.
constexpr size_t kPageDumpBytesAt = kPageFixedPitchesAt;
constexpr size_t kPageDumpFlagsAt = kPageFixedPitchesAt + kPatternCopiedBytes;
static_assert(kPageDumpFlagsAt < kPageToneOptionsAt);

// A pattern of up to 32 steps fills one page; a longer one pages of 16.
constexpr int32_t kStepsOfOnePage = 32, kStepsPerLongPage = 16;

uint8_t DurationCodeOfGate(uint8_t gate) {
  if (gate == kGateLegato) return kStepLegato;
  if (gate == 0) return kStepRest;
  return uint8_t(std::min<int32_t>(MulDivRounded(kGateScale, gate, kGatePercent), UINT8_MAX));
}

void FillStep(uint8_t* step, const uint8_t* dumped) {
  SetStepWord(step, kStepPitchAt, int16_t(int8_t(dumped[0])));
  step[kStepPitchCopyAt] = dumped[0];  // what a run of the step starts from
  step[kStepDurationCodeAt] = DurationCodeOfGate(dumped[1]);
  if (dumped[2] != kDumpVelocityDefault)
    SetStepWord(step, kStepVelocityAt, int16_t(std::min<int32_t>(dumped[2], kMostVelocity)));
  int32_t repeats = dumped[3];
  const uint16_t mask = uint16_t((dumped[4] << 8) | dumped[5]);
  const int32_t tones = int32_t(std::bitset<16>(mask & kToneMaskBits).count());
  // A mask naming no tone among the twelve leaves the count as it is.
  if (mask != 0 && repeats != 0 && tones != 0) repeats /= tones;
  if (mask != 0) {
    SetStepWord(step, kStepTonesAt, int16_t(mask & kToneMaskBits));
    step[kStepSelectionAt] = kToneMask;
  }
  step[kStepFirstRunTonesAt] = uint8_t(repeats);
}

std::string TrimmedName(const uint8_t* pattern) {
  char text[kPatternNameBytes] = {};
  std::memcpy(text, pattern, kPatternNameBytes - 1);  // the last byte is not part of it
  std::string name(text);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

struct PresetWrite {
  const std::vector<uint8_t>* fileOrder;
};

void WritePresetBody(void* data) {
  const auto* write = static_cast<const PresetWrite*>(data);
  WriteCurrentFile(write->fileOrder->data(), int32_t(write->fileOrder->size()));
}

}  // namespace

bool IsArpeggiatorDump(const std::vector<uint8_t>& afterStart) {
  if (int32_t(afterStart.size()) <= kArpDumpFewestBytes) return false;
  return afterStart[0] == kDumpMark[0] && afterStart[1] >= kDumpModelLowest && afterStart[1] <= kDumpModelHighest &&
         afterStart[2] == kDumpMark[2] && afterStart[3] == kDumpMark[3];
}

std::vector<uint8_t> UnpackSevenBitGroups(const uint8_t* data, size_t count) {
  std::vector<uint8_t> out;
  for (size_t group = 0; group < count; group += kGroupBytes) {
    const uint8_t tops = data[group];
    for (size_t i = 1; i < kGroupBytes && group + i < count; ++i)
      out.push_back(uint8_t((data[group + i] & 0x7F) | (((tops >> (i - 1)) & 1) << 7)));
  }
  return out;
}

DumpPattern ArpeggiatorFromDumpPattern(const uint8_t* pattern, std::vector<uint8_t>* record, std::string* name) {
  const int32_t steps = pattern[kPatternStepsCountAt];
  if (steps == 0) return DumpPattern::kSkipped;
  if (steps > kArpDumpMostSteps) return DumpPattern::kEnds;
  const int32_t perPage = steps <= kStepsOfOnePage ? steps : kStepsPerLongPage;
  const int32_t pages = (steps + perPage - 1) / perPage;
  auto made = std::make_unique<Arpeggiator>();
  std::memset(made->bytes, 0, sizeof made->bytes);
  InitializePatternPage(made.get(), 0, true);
  EnsurePatternPages(made.get(), pages);
  *name = TrimmedName(pattern);
  const size_t nameBytes = std::min<size_t>(name->size(), kArpNameBytes - 1);
  std::memcpy(made->bytes + kArpNameAt, name->data(), nameBytes);
  const uint8_t flags = pattern[kPatternFlagsAt];
  const uint8_t method = (flags & kPatternFixedNotes) != 0 ? uint8_t(kArpMethodFixedNote)
                                                           : kMethodOfDirection[flags & kPatternDirectionMask];
  for (int32_t p = 0; p < pages; ++p) {
    uint8_t* page = ArpPage(made.get(), p);
    page[kPageMethodAt] = method;
    page[kPageStepCountAt] = uint8_t(std::min(perPage, steps - p * perPage));
    std::memcpy(page + kPageDumpBytesAt, pattern + kPatternCopiedAt, kPatternCopiedBytes);
    page[kPageDumpFlagsAt] = flags;
    // The pages of a long pattern play one after another, the last going
    // back to the first.
    if (pages > 1) page[kPageNextAt] = uint8_t(p + 1 < pages ? p + 2 : 1);
  }
  for (int32_t s = 0; s < steps; ++s)
    FillStep(ArpStep(ArpPage(made.get(), s / perPage), s % perPage), pattern + kPatternStepsAt + size_t(s) * kPatternStepSize);
  record->assign(made->bytes, made->bytes + kArpeggiatorRecordSize);
  return DumpPattern::kMade;
}

OSErr WriteArpeggiatorPresetFile(const FileSpec* spec, const std::vector<uint8_t>& record) {
  if (int32_t(record.size()) != kArpeggiatorRecordSize) return kErrParam;
  std::vector<uint8_t> fileOrder = record;
  fileOrder[kArpPresenceMaskAt] = 1;  // the one record, as slot 0
  StoreField<uint32_t>(fileOrder.data(), kArpRemoteListLengthAt, 0);
  SwapArpeggiatorRecord(fileOrder.data(), int32_t(fileOrder.size()), true);
  PresetWrite write{&fileOrder};
  return WriteFileWithCallback(spec, kArpeggiatorPresetFileType, WritePresetBody, &write);
}
