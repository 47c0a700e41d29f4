// Programs and their names, following a program change the plug-in made on
// its own, and the plug-in's state as one block of bytes: VST 2 chunks, and
// the CLAP state extension through two host streams over relocatable
// blocks. Everything here runs on the user-interface thread.
#include <algorithm>
#include <cstring>

#include "core/ui_hooks.h"
#include "model/program_name_lists.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "plugins/clap.h"
#include "plugins/plugin_call_guard.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_parameters.h"
#include "plugins/preset_lists.h"
#include "plugins/vst2_host.h"

namespace {

// The preset's name at the index as a C string; false without one.
bool PresetName(Handle list, int32_t index, char* name) {
  PresetItem item;
  if (list == 0 || !GetPresetEntry(list, index, &item)) return false;
  // The entry's name carries its length in byte 0 and its text from byte 1. A length of 40, say,
  // is cut to kProgramNameLength, so the caller's buffer needs kProgramNameLength + 1 bytes.
  const size_t length = std::min<size_t>(item.entry.name[0], kProgramNameLength);
  std::memcpy(name, item.entry.name + 1, length);
  name[length] = '\0';
  return true;
}

// The plug-in writes its name into a scratch buffer larger than the
// interface allows; the name kept is at most 31 characters.
void KeepProgramName(char* out, const char* scratch) {
  // The scan stops at the limit, so a long name is cut rather than overrunning out, which must
  // hold one byte more than the limit.
  const size_t length = strnlen(scratch, kProgramNameLength);
  std::memcpy(out, scratch, length);
  out[length] = '\0';
}

// --- The CLAP state streams -------------------------------------------------

// A plug-in's state larger than this is refused: no real state comes near
// it, and the block would not survive the 32-bit sizes of the documents.
constexpr uint64_t kMaxStateBytes = 1u << 30;

// Stays allocated after a save, because GetPluginState hands out a pointer into it; the next CLAP
// save replaces it.
Handle gStateOutputBlock = 0;
Handle gStateInputBlock = 0;
// Offset of the next unread byte in gStateInputBlock; it must go back to 0 before each load.
int32_t gStateReadPosition = 0;

// Takes the whole piece or none of it: the answer is the full size, or -1 without a block, without
// bytes or past the limit.
int64_t WriteStateBytes(const clap_ostream*, const void* buffer, uint64_t size) {
  if (gStateOutputBlock == 0 || (buffer == nullptr && size != 0)) return -1;
  const int32_t used = TbHandleSize(gStateOutputBlock);
  // Subtracting from the limit cannot overflow as used + size could. With 1000 bytes stored, a
  // piece of up to 1073740824 passes, so the narrowing to 32 bits below is safe too.
  if (size > kMaxStateBytes - uint64_t(used)) return -1;
  if (size == 0) return 0;
  if (TbHandleAppendBytes(buffer, gStateOutputBlock, int32_t(size)) != noErr) return -1;
  return int64_t(size);
}

int64_t ReadStateBytes(const clap_istream*, void* buffer, uint64_t size) {
  if (gStateInputBlock == 0 || (buffer == nullptr && size != 0)) return -1;
  int32_t total = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(gStateInputBlock, &total));
  if (bytes == nullptr && total != 0) return -1;
  const uint64_t left = uint64_t(total - gStateReadPosition);
  // The smaller value is taken in 64 bits before narrowing, so a huge request is harmless. With
  // 100 bytes in the block and 90 read, a request for 64 gets 10 and the next gets 0, the end of
  // the stream.
  const int32_t count = int32_t(std::min(size, left));
  if (count > 0) std::memcpy(buffer, bytes + gStateReadPosition, size_t(count));
  gStateReadPosition += count;
  return count;
}

// Neither stream carries a context: both work on the globals above, so only one save and one load
// can be under way at a time.
const clap_ostream gStateOutput = {nullptr, WriteStateBytes};
const clap_istream gStateInput = {nullptr, ReadStateBytes};

// A plug-in that offers only one of save and load counts as having no state, so nothing is saved
// that could not be loaded again.
const clap_plugin_state* ClapStateOf(const PluginInstance* instance) {
  const auto* state = static_cast<const clap_plugin_state*>(instance->extState);
  return instance->clapPlugin != nullptr && state != nullptr && state->save != nullptr && state->load != nullptr
             ? state
             : nullptr;
}

}  // namespace

int32_t GetProgram(PluginInstance* instance) {
  return int32_t(CallPluginDispatcher(instance, effGetProgram, 0, 0, nullptr, 0.0f));
}

void SetProgram(PluginInstance* instance, int32_t program) {
  if (instance == nullptr) return;
  // While this bit is set, CheckProgramChanged does not act on change flags, so a notice raised
  // inside these calls is not followed as the plug-in's own change.
  instance->editorFlags |= kEditorProgramChanging;
  CallPluginDispatcher(instance, effBeginSetProgram, 0, 0, nullptr, 0.0f);
  CallPluginDispatcher(instance, effSetProgram, 0, program, nullptr, 0.0f);
  CallPluginDispatcher(instance, effEndSetProgram, 0, 0, nullptr, 0.0f);
  instance->editorFlags &= uint8_t(~kEditorProgramChanging);
}

void SetProgramName(PluginInstance* instance, const char* name) {
  if (instance == nullptr || name == nullptr) return;
  char bounded[kProgramNameLength + 1] = {};
  KeepProgramName(bounded, name);
  instance->editorFlags |= kEditorProgramChanging;
  CallPluginDispatcher(instance, effSetProgramName, 0, 0, bounded, 0.0f);
  instance->editorFlags &= uint8_t(~kEditorProgramChanging);
}

OSErr GetProgramNameIndexed(PluginInstance* instance, char* buffer, int32_t index) {
  if (buffer == nullptr) return kErrParam;
  char scratch[kParameterTextSize] = {};
  const intptr_t answer = CallPluginDispatcher(instance, effGetProgramNameIndexed, index, -1, scratch, 0.0f);
  // The name is kept even when the plug-in answers 0, so the buffer always ends in a NUL and is
  // empty if nothing was written.
  KeepProgramName(buffer, scratch);
  return answer == 0 ? kErrUnimplemented : noErr;
}

void GetCurrentProgramName(PluginInstance* instance, char* buffer) {
  if (buffer == nullptr) return;
  char scratch[kParameterTextSize] = {};
  CallPluginDispatcher(instance, effGetProgramName, 0, 0, scratch, 0.0f);
  KeepProgramName(buffer, scratch);
}

// Follows a change flagged in runFlags: asks the plug-in for its program, brings the settings and
// windows into line, then clears the flags. Settings may be null; the windows and currentProgram
// are still updated.
void CheckProgramChanged(PluginInstance* instance, PluginInstanceSettings* settings) {
  if (instance == nullptr) return;
  const uint8_t flags = __atomic_load_n(&instance->runFlags, __ATOMIC_RELAXED);
  const bool pending = (flags & (kRunProgramChanged | kRunProgramDisplayChanged)) != 0;
  if (pending && (instance->editorFlags & kEditorProgramChanging) == 0) {
    const int32_t program = GetProgram(instance);
    if (settings != nullptr && program >= 0 && program < settings->programs) {
      settings->program = program;
      char scratch[kParameterTextSize] = {};
      // A plug-in that cannot name a program by index is asked for the current name instead; the
      // scratch is cleared first of anything the failed call left.
      if (CallPluginDispatcher(instance, effGetProgramNameIndexed, program, -1, scratch, 0.0f) == 0) {
        std::memset(scratch, 0, sizeof scratch);
        CallPluginDispatcher(instance, effGetProgramName, 0, 0, scratch, 0.0f);
      }
      KeepProgramName(settings->programName, scratch);
    }
    char presetName[kProgramNameLength + 1];
    // PresetName comes before strcmp because it fills presetName. The defaults are applied only
    // when the preset at this index bears the name now in the settings.
    if ((flags & kRunProgramDisplayChanged) != 0 && gEngineContext == nullptr && settings != nullptr &&
        program >= 0 && program < instance->programs && PresetName(instance->presetList, program, presetName) &&
        std::strcmp(presetName, settings->programName) == 0) {
      SavePluginSettings(instance, settings);
      // The assignment further up is bound by settings->programs, while this branch is bound by
      // instance->programs.
      settings->program = program;
      gWindows.ApplyNewPluginDefaults(instance, settings);
      if (instance->wantsMidi != 0) gWindows.ApplyPresetProgramToPort(instance, settings);
    }
    RequestWindowUpdate(kKindGraphicEditor);
    RequestWindowUpdate(kKindEffects);
    instance->currentProgram = program;
  }
  // Cleared even when the change was not followed, so the host's own program change is not taken
  // up later. The atomic AND leaves the other bits as they are.
  __atomic_fetch_and(&instance->runFlags, uint8_t(~(kRunProgramChanged | kRunProgramDisplayChanged)),
                     __ATOMIC_RELAXED);
}

// Returns the size and a pointer the caller must not free: it belongs to the plug-in for VST 2, or
// to gStateOutputBlock for CLAP, where it lasts until the next CLAP save. With no state the answer
// is 0 and the pointer null.
int32_t GetPluginState(PluginInstance* instance, void** data, bool wholeBank) {
  if (data == nullptr) return 0;
  *data = nullptr;
  if (instance == nullptr) return 0;
  if (instance->effect != nullptr) {
    void* chunk = nullptr;
    // Index 0 asks for the whole bank, 1 for the current program; SetPluginState must use the same
    // choice. CLAP state has no such division, so wholeBank is ignored there.
    const intptr_t size = CallPluginDispatcher(instance, effGetChunk, wholeBank ? 0 : 1, 0, &chunk, 0.0f);
    // The plug-in's answer is input: a size no block can hold is no state.
    if (chunk == nullptr || size <= 0 || uint64_t(size) > kMaxStateBytes) return 0;
    *data = chunk;
    return int32_t(size);
  }
  const clap_plugin_state* state = ClapStateOf(instance);
  if (state == nullptr) return 0;
  if (gStateOutputBlock != 0) TbHandleDispose(gStateOutputBlock);
  gStateOutputBlock = TbHandleNew(0);
  if (gStateOutputBlock == 0) return 0;
  bool saved = false;
  CallIntoPlugin(instance, PluginCallLock::kFree, [&] { saved = state->save(instance->clapPlugin, &gStateOutput); });
  if (!saved) return 0;
  int32_t size = 0;
  void* bytes = TbHandleDerefSized(gStateOutputBlock, &size);
  // A save that reports success but wrote nothing counts as no state.
  if (bytes == nullptr || size <= 0) return 0;
  *data = bytes;
  return size;
}

OSErr SetPluginState(PluginInstance* instance, const void* data, int32_t size, bool wholeBank) {
  if (instance == nullptr || (data == nullptr && size != 0) || size < 0) return kErrParam;
  if (instance->effect != nullptr) {
    CallPluginDispatcher(instance, effSetChunk, wholeBank ? 0 : 1, size, const_cast<void*>(data), 0.0f);
    return noErr;
  }
  const clap_plugin_state* state = ClapStateOf(instance);
  if (state == nullptr) return kErrParam;
  const OSErr status = TbHandleFromBytes(data, &gStateInputBlock, size);
  if (status != noErr) return status;
  // Without this, a load would begin where the previous one stopped reading.
  gStateReadPosition = 0;
  bool loaded = false;
  CallIntoPlugin(instance, PluginCallLock::kFree, [&] { loaded = state->load(instance->clapPlugin, &gStateInput); });
  // The block is needed only during the load. With the handle back at 0, a later read through the
  // stream gets -1 instead of touching a disposed block.
  TbHandleDispose(gStateInputBlock);
  gStateInputBlock = 0;
  return loaded ? noErr : kErrParam;
}
