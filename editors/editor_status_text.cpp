// The graphic editor's status text.
#include "editors/editor_status_text.h"

#include <iterator>

#include "audio/engine_warnings.h"
#include "editors/lane_kind_switching.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/engine_warning_bits.h"

namespace {

// The index is the warning's bit number, so a text must stand at the position of its bit.
constexpr const char* kWarningTexts[] = {
    "8 bit audio",      "Sample rate converting",        "Track frozen",
    "Using sound converter", "Feedback protection activated", "Metronome failed to load",
};

}  // namespace

uint32_t CurrentWarningFlags() {
  // The engine's own frozen bit is dropped from this local copy; the current lane and track alone
  // decide it.
  uint32_t flags = gEngineWarnings.load(std::memory_order_relaxed) & ~kWarningTrackFrozen;
  if (IsNoteLikeLaneKind(gLaneKind) && IsTrackFrozen(gCurrentTrack)) flags |= kWarningTrackFrozen;
  return flags;
}

// Flags 5 (bits 0 and 2) give "Warnings:", "8 bit audio" and "Track frozen", each ended by a line
// feed.
std::string FormatStatusText(uint32_t flags) {
  if (flags == 0) return "All Systems Go";
  std::string text = "Warnings:\n";
  for (size_t bit = 0; bit < std::size(kWarningTexts); ++bit) {
    if ((flags & (1u << bit)) != 0) text += std::string(kWarningTexts[bit]) + "\n";
  }
  return text;
}
