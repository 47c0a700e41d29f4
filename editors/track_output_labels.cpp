/*
 * Builds two texts as Pascal strings, whose first byte is the length: a track's outputs, and the
 * plugins in the current audio channel's rack. Both functions empty the caller's buffer first, so
 * a null track leaves an empty string, and then append piece by piece.
 */
#include "editors/track_output_labels.h"

#include <algorithm>
#include <cstring>

#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "editors/play_position.h"
#include "midi/ports/output_type_labels.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/synth_ports.h"

namespace {
constexpr int16_t kPortLabel = 26;  // "Misc" entry 27, "Port:"
constexpr uint8_t kOutputSeparator[] = {2, ',', ' '};
}  // namespace

void TrackOutputLabel(const Track* t, StringPtr label) {
  label[0] = 0;
  if (t == nullptr) return;
  if ((ReadTrackPlayFields(t).playFlags & kTrackMultiOutput) != 0) {
    const int32_t count = std::min<int32_t>(t->outputCount, kOutputSlots);
    for (int32_t i = 0; i < count; ++i) {
      // The high byte of an entry is the record index: 0x0302 names record 3. A skipped entry
      // leaves no stray separator, since one is added only just before a name, when the label
      // already has text.
      const int32_t index = t->outputs[i] >> 8;
      if (index >= OutputRecordCount()) continue;
      const OutputChannel* output = GetOutputRecord(index);
      if (output == nullptr) continue;
      if (label[0] != 0) AppendPString(label, kOutputSeparator);
      // One length byte and at most 15 characters fill the buffer; a longer name is cut.
      uint8_t name[16];
      CopyPascalStringMax(output->name, name, 15);
      AppendPString(label, name);
    }
  } else {
    GetMiscString(kPortLabel, label);
    AppendPString(label, GetOutputTypeLabel(t->deviceType, t->outputPort, false, 0));
  }
}

void RackPluginNames(const Track* t, StringPtr names, ConstStringPtr separator) {
  names[0] = 0;
  SynthPort* port = nullptr;
  const Handle data = GetCurrentAudioChannelData(&port, true);
  if (t == nullptr || data == 0 || (port == nullptr && t->audioData == 0)) return;
  for (const PluginInstance* p = ChannelRackHead(data); p != nullptr; p = p->next) {
    if (names[0] != 0) AppendPString(names, separator);
    uint8_t name[sizeof p->name + 1];
    // strnlen stops at the field's size, so a name that fills it without a closing zero is still
    // copied whole; the buffer's extra byte holds the length.
    name[0] = uint8_t(strnlen(p->name, sizeof p->name));
    std::memcpy(name + 1, p->name, name[0]);
    AppendPString(names, name);
  }
}
