// The last road to a song's plug-in: candidates tried by name, or every
// plug-in of the list in turn, while the user interface shows each one (in
// the "Searching For Matching Plug-In..." window) and lets the user cancel
// between them.
#include <string>

#include "core/pascal_strings.h"
#include "platform/status.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_references.h"
#include "plugins/plugin_screen_hooks.h"

bool gStopPluginSearch = false;

namespace {

// A name shorter than this, or a stem no longer than kShortestStem, says
// too little to search by.
constexpr size_t kShortestSearchName = 4, kShortestStem = 2;

// The name without its extensions ("Reverb.vst.dll" gives "Reverb").
std::string NameStem(ConstStringPtr name) {
  std::string stem = name != nullptr ? StringFromPascal(name) : std::string();
  for (size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0; dot = stem.rfind('.')) stem.resize(dot);
  return stem;
}

bool Succeeded(OSErr status) { return status == noErr || status == kMsgPluginNoAudioInputs; }

}  // namespace

OSErr SearchMatchingPlugin(PluginReference* reference, float sampleRate, int32_t blockSize,
                           PluginInstance** chainHead, Handle* cacheBlock, ConstStringPtr referenceName) {
  gPluginScreen.BeginSearchProgress(gPluginCount);
  gStopPluginSearch = false;

  OSErr status = kErrFileNotFound;
  bool endedEarly = false;
  const std::string stem = referenceName != nullptr && referenceName[0] >= kShortestSearchName
                               ? NameStem(referenceName)
                               : std::string();
  if (stem.size() > kShortestStem) {
    for (int32_t index = 0; index < gPluginCount && !endedEarly; ++index) {
      PluginListEntry* entry = PluginEntryAt(index);
      if (entry == nullptr || StringFromPascal(entry->name).find(stem) == std::string::npos) continue;
      gPluginScreen.ShowSearchCandidate(entry->name, false);
      status = InstantiateForReference(entry, reference, index, sampleRate, blockSize, chainHead, cacheBlock, 0);
      endedEarly = Succeeded(status);
    }
  } else {
    // A Cancel pressed while the events are handled stops the search
    // before the next plug-in is loaded.
    for (int32_t index = 0; index < gPluginCount && !endedEarly; ++index) {
      PluginListEntry* entry = PluginEntryAt(index);
      if (entry == nullptr) continue;
      gPluginScreen.ShowSearchCandidate(entry->name, true);
      status = InstantiateForReference(entry, reference, index, sampleRate, blockSize, chainHead, cacheBlock, 0);
      endedEarly = Succeeded(status) || gStopPluginSearch;
      if (endedEarly) break;
      gPluginScreen.StepSearchProgress(index);
      endedEarly = gStopPluginSearch;
    }
  }

  // A Cancel left raised would end the next reference's walk after its
  // first entry.
  gStopPluginSearch = false;
  gPluginScreen.EndSearchProgress();
  return endedEarly ? status : kErrFileNotFound;
}
