// Output names fit their 15-character field: at most 12 characters of the
// base name, a hyphen and a channel of one or two digits.
#include "midi/ports/output_names.h"

#include <cstring>

#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "midi/ports/output_type_labels.h"
#include "midi/ports/outputs_table.h"
#include "platform/text.h"

namespace {
constexpr uint8_t kBaseNameMaximum = 12;
constexpr uint8_t kOutputNameMaximum = 15;
constexpr int32_t kAuxLabel = 9;
constexpr int32_t kMasterLabel = 10;
constexpr int16_t kMixerLabels = 138;
}  // namespace

StringPtr GetMixerLabel(int32_t n) {
  gPascalScratch[0] = 0;
  // An n below 1 leaves the string empty. Labels count from 1 and the index passed counts from 0,
  // so label 9 is asked for as 8.
  if (n >= 1) AppendIndexedString(kMixerLabels, int16_t(n - 1), gPascalScratch);
  return gPascalScratch;
}

void SetOutputName(OutputChannel* record, ConstStringPtr name) {
  Str255 base;
  if (name == nullptr || name[0] == 0) {
    CopyPascalString(GetOutputTypeLabel(record->slotType[0], record->slotPort[0], false, 0), base);
  } else {
    CopyPascalString(name, base);
  }
  // The cut comes before the trimming, so a blank that the cut leaves at the end goes too: "Grand
  // Piano Bright" is cut to "Grand Piano ", trimmed to "Grand Piano", and on channel 0 ends as
  // "Grand Piano-1".
  uint8_t length = base[0] > kBaseNameMaximum ? kBaseNameMaximum : base[0];
  while (length > 0 && base[length] == ' ') --length;
  while (length > 0 && base[length] == '-') --length;
  base[0] = length;
  Str255 suffix;
  TbNumberToString(record->slotChannel[0] + 1, suffix);
  const uint8_t hyphen[] = {1, '-'};
  AppendPString(base, hyphen);
  AppendPString(base, suffix);
  CopyPascalStringMax(base, record->name, kOutputNameMaximum);
}

StringPtr GetDefaultOutputName(int32_t n) {
  if (n == gAuxChannelCount) return GetMixerLabel(kMasterLabel);
  // The number is appended in the label's own buffer, so a caller must copy the result before
  // anything else writes gPascalScratch.
  StringPtr label = GetMixerLabel(kAuxLabel);
  Str255 digits;
  TbNumberToString(n + 1, digits);
  return AppendPString(label, digits);
}
