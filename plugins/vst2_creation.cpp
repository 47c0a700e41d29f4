// Making an instance from a VST 2 plug-in's entry: the entry is called with
// the host callback, the effect it hands back is checked (its channel
// counts are input), a shell container is asked for the member to make
// (given, or chosen by the user in the ShellChooser dialog), and the
// instance is built, opened and appended to the rack. Every effect the
// host does not keep (refused, or a container no longer needed) is closed
// before the caller may release the library, so that no plug-in thread runs
// on in code that is no longer mapped.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "core/user_feedback.h"
#include "platform/status.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/win_keys.h"
#include "plugins/clap_host.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_screen_hooks.h"
#include "plugins/printed_output.h"
#include "plugins/vst2_host.h"

namespace {

// A member's name as the interface allows it (64 with its NUL), in a buffer
// with room to spare for plug-ins that write past the limit.
constexpr char kNoShellMembers[] = "No pearls in shell container";
// Creation's "keep failures silent" option.
constexpr int32_t kOptionSilent = 1 << 2;
constexpr uint8_t kPlaceholderFlags = 68;
constexpr int32_t kEffectHasClip = 1 << 1, kEffectHasVu = 1 << 2;
constexpr uint8_t kEntryFlagQualities = 4, kEntryFlagVu = 1 << 3, kEntryFlagClip = 1 << 4;
constexpr int32_t kComposingVersion = 2300;
constexpr int32_t kRenderCrossId = VstFourCharCode("DrCr");

static_assert(kShellNameLimit == kPluginChooserNameLimit, "the chooser lists names as members give them");

// The member the user chooses: its id, 0 when there is none to choose (the
// user has been told), -1 when the chooser was cancelled.
int32_t ChooseShellMember(AEffect* container, char* name) {
  struct Members {
    int32_t ids[kMaxShellMembers];
    char names[kMaxShellMembers][kShellNameLimit];
  };
  auto* members = new (std::nothrow) Members();
  if (members == nullptr) return -1;
  int32_t count = 0;
  while (count < kMaxShellMembers) {
    const int32_t id = NextShellMember(container, members->names[count]);
    if (id == 0) break;
    members->ids[count++] = id;
  }
  int32_t answer = 0;
  if (count == 0) {
    gPluginScreen.Warn(kNoShellMembers, PluginWarning::kNotice);
  } else {
    const int32_t chosen = gPluginScreen.ChoosePlugin(members->names, count);
    answer = chosen >= 0 && members->ids[chosen] != 0 ? members->ids[chosen] : -1;
    if (answer > 0) memcpy(name, members->names[chosen], kShellNameLimit);
  }
  delete members;
  return answer;
}

// Walks the container's members up to the wanted one; true when found,
// with its name.
bool FindShellMember(AEffect* container, int32_t wanted, char* name) {
  for (int32_t i = 0; i < kMaxShellMembers; ++i) {
    const int32_t id = NextShellMember(container, name);
    if (id == 0) return false;
    if (id == wanted) return true;
  }
  return false;
}

// The shell's member made in place of its container: *effect becomes the
// member, *container the container (null when the entry is a member of
// the list, which needs no container kept). A status on failure, with
// every effect made here closed.
OSErr MakeShellMember(const PluginReference* selection, VstPluginMainProc entry, const PluginListEntry* listEntry,
                      AEffect** effect, AEffect** container, int32_t* shellId, char* memberName) {
  AEffect* shell = *effect;
  *effect = nullptr;
  int32_t wanted = 0;
  bool chosen = false;
  const bool memberEntry = listEntry != nullptr && listEntry->kind == kPluginKindShellMember;
  if (selection != nullptr && selection->shellMemberId != 0) {
    wanted = int32_t(selection->shellMemberId);
  } else if (memberEntry) {
    wanted = int32_t(listEntry->uniqueId);
    if (wanted == 0) {
      CloseUnkeptEffect(shell);
      return kMsgPluginNotLoaded;
    }
  } else if (selection != nullptr) {
    // A document naming no member of a plain entry means the container.
    wanted = shell->uniqueID;
  } else {
    wanted = ChooseShellMember(shell, memberName);
    if (wanted <= 0) {
      CloseUnkeptEffect(shell);
      return kErrUserCanceled;
    }
    chosen = true;
  }
  if (!chosen && wanted != shell->uniqueID && !FindShellMember(shell, wanted, memberName)) {
    CloseUnkeptEffect(shell);
    return kMsgPluginNotLoaded;
  }
  __atomic_store_n(&gCurrentShellId, wanted, __ATOMIC_RELAXED);
  AEffect* member = CallEntry(entry);
  if (member == nullptr || member->magic != kEffectMagic || member->dispatcher == nullptr) {
    CloseUnkeptEffect(shell);
    return kMsgPluginNotLoaded;
  }
  if (memberEntry) CloseUnkeptEffect(shell);
  *effect = member;
  *container = shell;
  *shellId = wanted;
  return noErr;
}

// The channel counts of a new effect are input: more outputs than the host
// keeps give 78, a negative count or more inputs than it keeps give 77.
OSErr CheckChannelCounts(const AEffect* effect) {
  if (effect->numOutputs > kPluginMaxOutputs) return kMsgPluginTooManyOutputs;
  if (effect->numOutputs < 0 || effect->numInputs < 0 || effect->numInputs > kPluginMaxInputs)
    return kMsgPluginNotLoaded;
  return noErr;
}

bool CanDo(PluginInstance* instance, const char* capability) {
  char text[64];
  snprintf(text, sizeof text, "%s", capability);
  return CallPluginDispatcher(instance, effCanDo, 0, 0, text, 0) == 1;
}

void AppendToRack(PluginInstance** rackHead, PluginInstance* instance) {
  if (rackHead == nullptr) return;
  PluginInstance** link = rackHead;
  while (*link != nullptr) link = &(*link)->next;
  *link = instance;
}

// What creation learns of a new VST 2 effect, into the instance and its
// list entry (its flags byte is rebuilt).
void ProbeEffect(PluginInstance* instance, PluginListEntry* listEntry) {
  AEffect* effect = instance->effect;
  uint8_t entryFlags = effect->realQualities >= 0 ? kEntryFlagQualities : 0;
  if ((effect->flags & kEffectHasClip) != 0) entryFlags |= kEntryFlagClip;
  if ((effect->flags & kEffectHasVu) != 0) entryFlags |= kEntryFlagVu;
  // The option key held while a plug-in is made keeps its editor closed.
  if ((GetAsyncKeyState(VK_MENU) & 0x8000) != 0) effect->flags &= ~effFlagsHasEditor;
  if ((effect->flags & effFlagsHasEditor) != 0) {
    instance->editorFlags |= kEditorExists;
  } else if (instance->parameters > 0 &&
             CallPluginDispatcher(instance, effString2Parameter, 0, 0, nullptr, 0) != 0) {
    instance->hostFlags |= kHostParameterText;
  }
  if ((effect->flags & effFlagsProgramChunks) != 0) instance->hostFlags |= kHostProgramChunks;
  instance->vstVersion = int32_t(CallPluginDispatcher(instance, effGetVstVersion, 0, 0, nullptr, 0));
  if (listEntry != nullptr && listEntry->instantiationCount == 0 && instance->vstVersion > kComposingVersion) {
    listEntry->optionFlags |= kPluginOptionCanReplace;
    if (effect->uniqueID != kRenderCrossId) listEntry->optionFlags |= kPluginOptionComposited;
  }
  if ((effect->flags & effFlagsIsSynth) != 0 || CanDo(instance, "receiveVstMidiEvent")) {
    instance->wantsMidi = 1;
    entryFlags |= kPluginStateInstrument;
  }
  const bool replacing = listEntry == nullptr || (listEntry->optionFlags & kPluginOptionCanReplace) != 0;
  if (!replacing || effect->processReplacing == nullptr) effect->flags &= ~effFlagsCanReplacing;
  if (CanDo(instance, "sendVstMidiEvent")) entryFlags |= kPluginStateSendsMidi;
  if (listEntry != nullptr) listEntry->stateFlags = entryFlags;
}

}  // namespace

// A call into an effect before it belongs to an instance; a C++ exception
// from the plug-in counts as an answer of 0.
intptr_t CallEffect(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  if (effect == nullptr || effect->dispatcher == nullptr) return 0;
  intptr_t answer = 0;
  CallIntoPluginCode([&] { answer = effect->dispatcher(effect, opcode, index, value, ptr, opt); });
  return answer;
}

AEffect* CallEntry(VstPluginMainProc entry) {
  const CatchPrintedOutput catching;
  AEffect* effect = nullptr;
  CallIntoPluginCode([&] { effect = entry(HostCallbackVst2); });
  return effect;
}

// An effect the host does not keep is closed, so that the plug-in stops
// its threads and frees what it holds before its library may go.
void CloseUnkeptEffect(AEffect*& effect) {
  if (effect == nullptr) return;
  CallEffect(effect, effClose);
  effect = nullptr;
}

// The next member of a shell: its id (0 at the end) and its name, ended
// within the interface's limit whatever the plug-in wrote.
int32_t NextShellMember(AEffect* container, char* name) {
  char buffer[kShellNameRoom] = {};
  const int32_t id = int32_t(CallEffect(container, effShellGetNextPlugin, 0, 0, buffer));
  buffer[kShellNameLimit - 1] = '\0';
  memcpy(name, buffer, kShellNameLimit);
  return id;
}

int32_t CreateVst2Instance(const PluginReference* shellSelection, VstPluginMainProc entry, float sampleRate,
                           int32_t blockSize, PluginInstance** rackHead, int32_t listIndex, PluginListEntry* listEntry,
                           int32_t options, AEffect* existingEffect, OSErr* error) {
  OSErr status = noErr;
  PluginInstance* const outerSlot = gPluginTlsIndex;
  gPluginTlsIndex = kPluginTlsEntryRunning;
  if (sampleRate <= 0) sampleRate = 44100.0f;
  __atomic_store_n(&gNeedIdleDuringCreate, uint8_t(0), __ATOMIC_RELAXED);
  __atomic_store_n(&gCreationBlockSize, blockSize, __ATOMIC_RELAXED);

  // The entry's selection bit outlives the flags byte rebuilt below.
  const uint8_t selectedBit = listEntry != nullptr ? listEntry->stateFlags & kPluginStateSelected : 0;
  AEffect* effect = existingEffect;
  AEffect* container = nullptr;
  int32_t shellId = 0;
  char memberName[kShellNameLimit] = {};
  bool placeholder = false;
  PluginInstance* clapInstance = nullptr;
  if (entry == nullptr) {
    if (listEntry != nullptr) listEntry->stateFlags = kPlaceholderFlags;
    placeholder = effect == nullptr;
  } else if (effect == nullptr) {
    if (listEntry != nullptr && listEntry->kind == kPluginKindClap) {
      // A CLAP library's entry is its clap_entry record, not a function.
      clapInstance = CreateClapInstance(shellSelection, reinterpret_cast<const clap_plugin_entry*>(entry), sampleRate,
                                        listIndex, blockSize, memberName, listEntry, &status);
      if (clapInstance == nullptr && status == noErr) status = kMsgPluginNotLoaded;
      if (clapInstance != nullptr) shellId = clapInstance->shellId;
    } else {
      __atomic_store_n(&gNeedIdleDuringCreate, uint8_t(1), __ATOMIC_RELAXED);
      effect = CallEntry(entry);
      // A record that is not an effect is not called at all.
      if (effect == nullptr || effect->magic != kEffectMagic || effect->dispatcher == nullptr) {
        effect = nullptr;
        status = kMsgPluginNotLoaded;
      }
    }
  }
  if (status == noErr && effect != nullptr) status = CheckChannelCounts(effect);
  if (status == noErr && entry != nullptr && existingEffect == nullptr &&
      CallEffect(effect, effGetPlugCategory) == kPlugCategShell) {
    status = MakeShellMember(shellSelection, entry, listEntry, &effect, &container, &shellId, memberName);
    if (status == noErr) status = CheckChannelCounts(effect);
  }

  PluginInstance* instance = clapInstance;
  if (status == noErr && (effect != nullptr || placeholder)) {
    instance = new (std::nothrow) PluginInstance();
    if (instance != nullptr && ConstructPluginInstance(instance, sampleRate, effect, listIndex, blockSize) == nullptr) {
      delete instance;
      instance = nullptr;
    }
    if (instance == nullptr) status = kErrMemFull;
  }
  if (status != noErr) {
    CloseUnkeptEffect(container);
    if (effect != existingEffect) CloseUnkeptEffect(effect);
  }
  gPluginTlsIndex = outerSlot;

  int32_t id = 0;
  if (instance != nullptr && status == noErr) {
    instance->shellContainer = container;
    instance->shellId = shellId;
    if (memberName[0] != '\0') memcpy(instance->name, memberName, sizeof memberName);
    if (listEntry != nullptr && (listEntry->optionFlags & kPluginOptionOutputsConnected) != 0)
      instance->hostFlags |= kHostOutputsAlwaysConnected;
    if (__atomic_load_n(&gNeedIdleDuringCreate, __ATOMIC_RELAXED) == 2) instance->editorFlags |= kEditorWantsIdle;
    {
      const CatchPrintedOutput catching;
      OpenPluginInstance(instance);
    }
    AppendToRack(rackHead, instance);
    ++instance->useCount;
    if (effect != nullptr) {
      id = shellId != 0 ? shellId : effect->uniqueID;
      ProbeEffect(instance, listEntry);
    } else if (clapInstance != nullptr) {
      id = shellId != 0 ? shellId : int32_t(listEntry->uniqueId);
    }
    if (listEntry != nullptr) {
      if ((listEntry->optionFlags & kPluginOptionTempoEarly) != 0) instance->runFlags |= kRunSendTempoEarly;
      if ((listEntry->optionFlags & kPluginOptionResetOnce) != 0) instance->runFlags |= kRunResetOnlyOnce;
      listEntry->stateFlags = uint8_t((listEntry->stateFlags & ~(kPluginStateSelected | kPluginStateHasEditor)) |
                                      selectedBit);
      if ((instance->editorFlags & kEditorExists) != 0) listEntry->stateFlags |= kPluginStateHasEditor;
    }
  }
  if (status != noErr && (options & kOptionSilent) == 0 && status != kErrUserCanceled) ReportError(status);
  __atomic_store_n(&gCurrentShellId, 0, __ATOMIC_RELAXED);
  __atomic_store_n(&gCreationBlockSize, 0, __ATOMIC_RELAXED);
  if (error != nullptr) *error = status;
  return status == noErr ? id : 0;
}
