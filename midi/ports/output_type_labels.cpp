// Labels of MIDI ports and of the legacy kinds. An audio device's output
// pair is labelled by its driver (an audio type without a driver reads
// "Audio" and its port number); a ReWire channel is named by the ReWire
// mixer; soft synths and audio outputs, whose subsystems label them, have an
// empty label here.
#include "midi/ports/output_type_labels.h"

#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "midi/ports/port_table.h"
#include "model/audio_hooks.h"
#include "model/track_outputs.h"
#include "platform/text.h"

namespace {
constexpr int16_t kKPorts = 153;
constexpr int16_t kSioPorts = 159;

StringPtr Legacy(int32_t entry) { return GetLegacyPortName(entry); }

// Port n names the list's entry n + 1 (ports count from 0).
StringPtr WithListEntry(StringPtr label, int16_t list, int32_t n) {
  return AppendIndexedString(list, int16_t(n), label);
}

StringPtr Bracketed(StringPtr label) {
  BracketName(label);
  return label;
}
}  // namespace

StringPtr PStringWithNumber(ConstStringPtr text, int32_t n) {
  if (text != gPascalScratch) CopyPascalString(text, gPascalScratch);
  Str255 digits;
  TbNumberToString(n, digits);
  return AppendPString(gPascalScratch, digits);
}

StringPtr GetOutputTypeLabel(int32_t type, int32_t port, bool alternative, int32_t) {
  switch (type) {
    case 0: case 7: return Bracketed(Legacy(2));
    case 1: case 8: return Bracketed(Legacy(3));
    case 2: case 9: return Bracketed(PStringWithNumber(Legacy(alternative ? 8 : 7), port));
    case 3: case 10: return Bracketed(PStringWithNumber(Legacy(alternative ? 10 : 9), port));
    case 4: return Legacy(4);
    case 5: return Bracketed(Legacy(11));
    case 6: return Bracketed(GetPortName(port));
    case 12: {
      StringPtr label = Legacy(alternative ? 6 : 5);
      return port != 0 ? PStringWithNumber(label, port + 1) : label;
    }
    case 13: return Legacy(13);
    case 14: return WithListEntry(Legacy(alternative ? 15 : 14), kKPorts, port);
    case 15: return PStringWithNumber(Legacy(16), port + 1);
    case 16: return WithListEntry(Legacy(17), kSioPorts, port);
    case 18: return Bracketed(GetPortName(port + 1));
    case 22: return GetPortName(port + 1);
    case 19: case 23: case 24: {
      const AudioDriverOps* driver = FindOutputDriver(type);
      if (driver == nullptr) return PStringWithNumber(Legacy(13), port + 1);
      gAudioEngine.AudioDriverOutputName(driver, port, gPascalScratch);
      return gPascalScratch;
    }
    case 21: {
      // The mixer's name may be made in the scratch buffer itself.
      Str255 name;
      gAudioEngine.GetReWireChannelName(port, name);
      CopyPascalString(name, gPascalScratch);
      return gPascalScratch;
    }
    case 17: case 20:
      gPascalScratch[0] = 0;
      return gPascalScratch;
    case 127: return Legacy(18);
    default: return Legacy(1);
  }
}
