// No plug-in host, audio engine, generator, window layer or menu bar exists
// in this build: there are no editor windows, synth ports, engine nodes or
// open audio files to act on, and a menu is the texts of its items.
#include "model/undo_services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "model/current_state.h"
#include "model/section_lifecycle.h"
#include "platform/bytes.h"
#include "platform/memory.h"

// Frees program-name lists and clipboard snapshots, recounts the current section's armed tracks,
// and keeps menu texts in one map that SetMenuItemPString fills and GetMenuItemPString reads. The
// calls towards plug-ins, audio files, engine, generator and editor have empty bodies or return 0.
Handle gClipboardInfo = 0;
int16_t gEffectsWindowFrame[4] = {};
uint8_t gWindowRefreshHold = 0;

void CapturePluginWindowPlacements(Handle*) {}

int32_t SavePluginStateForUndo(void*, Track*) { return 0; }

void RestorePluginStateFromUndo(Handle) {}

void RebuildSynthPorts() {}

namespace {
constexpr int32_t kProgramEntrySize = 128;
constexpr size_t kProgramEntryNames = 92;
}  // namespace

void FreeProgramNameList(Handle* list, bool dispose) {
  if (*list == 0) return;
  auto* entries = static_cast<uint8_t*>(TbHandleDeref(*list));
  // Only whole entries count: 300 bytes give 2.
  const int32_t count = entries ? TbHandleSize(*list) / kProgramEntrySize : 0;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* entry = entries + i * kProgramEntrySize;
    const Handle names = LoadField<Handle>(entry, kProgramEntryNames);
    if (names != 0) TbHandleDispose(names);
    // Cleared so that no later pass over the block disposes the same handle again.
    StoreField<Handle>(entry, kProgramEntryNames, 0);
  }
  if (dispose) {
    TbHandleDispose(*list);
    *list = 0;
  } else {
    // The caller's handle stays valid; another call finds 0 entries.
    TbHandleResize(*list, 0);
  }
}

void ReleaseClipboardSnapshot(Handle* info, Handle* data) {
  if (*data != 0) {
    // The section is cleared while its block still exists, so this must come before the dispose.
    ClearSection(*data);
    TbHandleDispose(*data);
    *data = 0;
  }
  if (*info != 0) {
    TbHandleDispose(*info);
    *info = 0;
  }
}

void CountRecordArmedTracks() {
  Section* s = gCurrentSection;
  if (s == nullptr) return;
  int32_t armed = 0;
  bool recordTrackArmed = false;
  for (int32_t i = 0; i < s->trackCount; ++i) {
    const Track* t = GetTrackByIndex(i);
    if (t == nullptr) break;
    if ((t->stateFlags & kTrackStateArmed) == 0) continue;
    ++armed;
    // A recordTrack of -1 compares as 255 here.
    if (t->number == uint8_t(s->recordTrack)) recordTrackArmed = true;
  }
  // The field takes the number of armed tracks, not just 0 or 1; only its low byte is kept.
  s->hasRecordTrack = uint8_t(armed);
  if (!recordTrackArmed) s->recordTrack = -1;
}

void PurgeAudioFileTable() {}

void WaitForEngineIdle() {}

void ConfirmGeneratorTrackChange() {}

void StoreEditorTracksInSection() {}

namespace {
std::map<std::pair<uint32_t, int16_t>, std::vector<uint8_t>>& MenuTexts() {
  static std::map<std::pair<uint32_t, int16_t>, std::vector<uint8_t>> texts;
  return texts;
}
}  // namespace

void SetMenuItemPString(uint32_t menu, int16_t item, ConstStringPtr text) {
  MenuTexts()[{menu, item}] = std::vector<uint8_t>(text + 1, text + 1 + text[0]);
}

void GetMenuItemPString(uint32_t menu, int16_t item, StringPtr out) {
  out[0] = 0;
  // Looked up with find, since indexing would add an entry for an item never set; such an item
  // reads as empty.
  const auto found = MenuTexts().find({menu, item});
  if (found == MenuTexts().end()) return;
  // The size came from a length byte, so it fits; out needs room for up to 256 bytes.
  out[0] = uint8_t(found->second.size());
  std::memcpy(out + 1, found->second.data(), found->second.size());
}

void DebugBreakWithText(ConstStringPtr text) {
  const char* debug = std::getenv("KESTEL_DEBUG");
  if (debug == nullptr || std::strcmp(debug, "1") != 0) return;
  // A Pascal string has no terminating zero, so its length byte bounds the print.
  std::fprintf(stderr, "kestel: %.*s\n", int(text[0]), reinterpret_cast<const char*>(text + 1));
}
