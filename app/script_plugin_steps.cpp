// A rack is named by one word: `track:N` (the track's own rack, N as the
// tracks window numbers it), `aux:N` (aux bus N from 1), `aux:free` (the
// first aux bus without plug-ins, a new one when every bus has some, as
// "To Aux Buss" finds it) or `output:N` (main output N from 1). Positions
// in a rack count from 1.
#include "app/script_plugin_steps.h"

#include <cstdlib>
#include <map>

#include "core/pascal_strings.h"
#include "model/current_state.h"
#include "model/outputs_table_records.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_parameters.h"
#include "plugins/plugin_removal.h"

namespace {

// Works on the plug-in racks of the open song for the script. ParseRack turns a rack word into
// this record, and InstanceAt goes on from there to one plug-in of the chain. PluginInsertStep
// picks its insert route from the fields: freeAux first, then a track of 0 or more, else the
// channel data. A `track:N` word also makes that track current, in every step that names it.
struct RackTarget {
  Handle data = 0;        // the rack's channel data (0 when it has none yet)
  int32_t row = -1;       // the output row of an aux bus or main output
  int32_t track = -1;     // the track number of a track's rack
  bool freeAux = false;   // aux:free
};

// The rack a word names; false with the problem.
bool ParseRack(const std::string& word, bool create, RackTarget* target, std::string* problem) {
  // Without a colon find gives npos, so kind is the whole word and rest is empty, which no kind
  // accepts.
  const size_t colon = word.find(':');
  const std::string kind = word.substr(0, colon);
  const std::string rest = colon == std::string::npos ? std::string() : word.substr(colon + 1);
  int32_t index = 0, assignment = 0;
  if (kind == "track") {
    if (!ScriptTrackNumber(rest, &target->track, problem)) return false;
    // The selection has to come first: the chain is fetched for the current track, and
    // PluginInsertStep later sends kManagerToCurrentTrack, which carries no track number.
    SelectTrackNumber(target->track);
    target->data = GetTargetChainForInsert(kInsertTargetTrack, -1, !create, &index, &assignment);
    return true;
  }
  if (kind == "aux" && rest == "free") {
    // The bus is not known yet, so data stays 0 until PluginInsertStep has run its command.
    target->freeAux = true;
    return true;
  }
  long n = 0;
  if (kind == "aux" || kind == "output") {
    const int32_t count = kind == "aux" ? gAuxChannelCount : gMainOutputCount;
    if (!ScriptNumber(rest, &n) || n < 1 || n > count) {
      *problem = "\"" + word + "\" names no " + kind + "; the song has " + std::to_string(count) + ", numbered from 1";
      return false;
    }
    // Output rows hold the main outputs first and the aux buses after them: with 4 main outputs
    // `output:2` is row 1 and `aux:2` is row 5.
    target->row = int32_t(n - 1) + (kind == "aux" ? gMainOutputCount : 0);
    target->data = GetTargetChainForInsert(kInsertTargetOutput, target->row, !create, &index, &assignment);
    if (target->data == 0 && create) {
      *problem = word + " plays through no audio driver";
      return false;
    }
    return true;
  }
  *problem = "\"" + word + "\" names no rack; racks are track:N, aux:N, aux:free and output:N";
  return false;
}

// The instance at a position (from 1) of the rack; null with the problem.
PluginInstance* InstanceAt(const std::string& rackWord, const std::string& positionWord, RackTarget* target,
                           int32_t* position, std::string* problem) {
  if (!ParseRack(rackWord, false, target, problem)) return nullptr;
  PluginInstance* head = ChannelRackHead(target->data);
  const int32_t count = CountPluginChain(head);
  long n = 0;
  // An empty rack has a count of 0, so every position is refused here.
  if (!ScriptNumber(positionWord, &n) || n < 1 || n > count) {
    *problem = "\"" + positionWord + "\" is no position of " + rackWord + ", which holds " + std::to_string(count) +
               " plug-ins, numbered from 1";
    return nullptr;
  }
  *position = int32_t(n - 1);
  return GetNthPluginInChain(head, *position);
}

// The list entry of a plug-in file (PATH, or PATH#ID for the member of a
// shell with that unique id), listed on first use.
int32_t ListIndexOfFile(const std::string& word, std::string* problem) {
  // Keyed by the word as the script writes it, so another spelling of the same path is listed
  // separately. A remembered index counts only while the plug-in list still has an entry there.
  static std::map<std::string, int32_t> listed;
  if (auto found = listed.find(word); found != listed.end() && PluginEntryAt(found->second) != nullptr)
    return found->second;
  // The last # splits the word, so whatever follows it is read as a member id.
  const size_t hash = word.rfind('#');
  std::string path = hash == std::string::npos ? word : word.substr(0, hash);
  uint32_t member = 0;
  if (hash != std::string::npos) {
    long id = 0;
    const std::string text = word.substr(hash + 1);
    // A number wins over four characters: `1234` is the number 1234, while `Abcd` is packed first
    // character highest, giving 0x41626364.
    if (text.size() == 4 && !ScriptNumber(text, &id)) {
      for (char c : text) member = member << 8 | uint8_t(c);
    } else if (ScriptNumber(text, &id)) {
      member = uint32_t(id);
    } else {
      *problem = "\"" + text + "\" is no shell member id (a number or four characters)";
      return -1;
    }
  }
  if (!path.empty() && path[0] != '/') {
    // realpath returns null for a file that does not exist; the path then stays relative and
    // AddPluginFile's status decides. Its buffer is malloc'd, hence the free.
    if (char* absolute = realpath(path.c_str(), nullptr)) {
      path = absolute;
      std::free(absolute);
    }
  }
  const size_t slash = path.rfind('/');
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  const int32_t before = gPluginCount;
  const OSErr status = AddPluginFile(nullptr, 0, -1, kPluginKindVst, 0, CStringToPascal(file.c_str()), path.c_str(),
                                     member, 0.0);
  // A success status alone is not enough: the index returned below is that of the last entry,
  // which is the new one only if the count grew.
  if (status != noErr || gPluginCount <= before) {
    *problem = "the plug-in file " + path + " could not be listed (status " + std::to_string(status) + ")";
    return -1;
  }
  // Only a success is remembered, so a file that failed is tried again the next time it is named.
  listed[word] = gPluginCount - 1;
  return gPluginCount - 1;
}

}  // namespace

StepResult PluginInsertStep(const ScriptWords& a) {
  std::string problem;
  RackTarget target;
  if (!ParseRack(a[0], true, &target, &problem)) return StepFailed(problem);
  const int32_t listIndex = ListIndexOfFile(a[1], &problem);
  if (listIndex < 0) return StepFailed(problem);
  long position = 0;
  const bool atEnd = a[2] == "end";
  // Checked before anything is inserted, so a bad position leaves the rack as it was. There is no
  // upper limit: a position past the end leaves the plug-in last.
  if (!atEnd && (!ScriptNumber(a[2], &position) || position < 1))
    return StepFailed("\"" + a[2] + "\" is no rack position (from 1, or end)");
  OSErr status = noErr;
  if (target.freeAux) {
    status = PluginManagerCommand(kManagerToUnusedAux, listIndex);
    // The command chooses the bus, so its channel data can be read only afterwards.
    target.data = gInsertTarget;
  } else if (target.track >= 0) {
    status = PluginManagerCommand(kManagerToCurrentTrack, listIndex);
  } else {
    status = InsertFromManager(target.data, listIndex, -1);
  }
  if (status != noErr) return StepFailed("the plug-in was not inserted: status " + std::to_string(status));
  PluginInstance* head = ChannelRackHead(target.data);
  const int32_t last = CountPluginChain(head) - 1;
  // The new plug-in is taken to be last in the chain and is moved forward if needed. With three
  // plug-ins already there, last is 3: position 2 moves it to index 1, position 4 leaves it.
  if (!atEnd && position - 1 < last) {
    MovePluginInChain(&head, last, int32_t(position - 1));
    // A move to the front changes the first plug-in of the chain, so the head is stored back in
    // the rack.
    SetChannelRackHead(target.data, head);
  }
  return StepDone();
}

StepResult PluginParamStep(const ScriptWords& a) {
  std::string problem;
  RackTarget target;
  int32_t position = 0;
  PluginInstance* instance = InstanceAt(a[0], a[1], &target, &position, &problem);
  if (instance == nullptr) return StepFailed(problem);
  long index = 0;
  if (!ScriptNumber(a[2], &index) || index < 0 || index >= instance->parameters)
    return StepFailed("\"" + a[2] + "\" is no parameter index; the plug-in has " + std::to_string(instance->parameters) +
                  ", numbered from 0");
  char* end = nullptr;
  const float value = std::strtof(a[3].c_str(), &end);
  // The whole word must be a number. Written as a negated range so that `nan`, which strtof
  // accepts, is refused too.
  if (a[3].empty() || *end != '\0' || !(value >= 0.0f && value <= 1.0f))
    return StepFailed("\"" + a[3] + "\" is no normalised value (0 to 1)");
  if (SetPluginParameter(instance, int32_t(index), value, ParameterSource::kScript) != noErr)
    return StepFailed("the plug-in takes no parameter values");
  return StepDone();
}

StepResult PluginBypassStep(const ScriptWords& a) {
  std::string problem;
  RackTarget target;
  int32_t position = 0;
  PluginInstance* instance = InstanceAt(a[0], a[1], &target, &position, &problem);
  if (instance == nullptr) return StepFailed(problem);
  // Unlike the track buttons' on and off, case matters here.
  if (a[2] != "on" && a[2] != "off") return StepFailed("bypass is on or off, not \"" + a[2] + "\"");
  SetPluginBypass(instance, a[2] == "on", 0);
  return StepDone();
}

StepResult PluginRemoveStep(const ScriptWords& a) {
  std::string problem;
  RackTarget target;
  int32_t position = 0;
  // The instance only proves that the position exists; the removal itself goes by channel data and
  // the position counted from 0, which InstanceAt has filled in.
  if (InstanceAt(a[0], a[1], &target, &position, &problem) == nullptr) return StepFailed(problem);
  return RemovePluginUndoable(target.data, position) == noErr ? StepDone() : StepFailed("the plug-in was not removed");
}
