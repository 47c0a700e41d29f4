// The effect base: the effect record's entries lead back to the object,
// and the dispatchers turn opcodes into the virtual operations. A hostile
// or careless host may pass null where a buffer belongs: every opcode that
// writes through a pointer checks it first.
#include "metronome/effect.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Connects the effect record that a VST host calls with the C++ object behind it. The constructor
// fills the record with these entry functions and the object's address; each entry finds the
// object through the record and calls its virtual method. Effect::Dispatch answers the basic
// opcodes, and ExtendedEffect::Dispatch its own range, handing down the rest. Calls to the host go
// through CallHost, which answers 0 when there is none. The object lives until effClose, when the
// entry deletes it. The text functions at the end format numbers for display.
intptr_t DispatcherEntry(AEffect* record, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  Effect* effect = record != nullptr ? Effect::FromAeffect(record) : nullptr;
  if (effect == nullptr) return 0;
  const intptr_t result = effect->Dispatch(opcode, index, value, ptr, opt);
  // The host is done with the plug-in: the object goes with its record.
  if (opcode == effClose) {
    // Close() has already run inside Dispatch, while the object was whole. The record is a member
    // of the object and ends with it, so neither may be touched from here on.
    delete effect;
    return 1;
  }
  return result;
}

void ProcessEntry(AEffect* record, float** inputs, float** outputs, int32_t frames) {
  // Needs a live record: the audio and parameter entries go straight to the object, without the
  // dispatcher's null test.
  Effect::FromAeffect(record)->Process(inputs, outputs, frames);
}

void ProcessReplacingEntry(AEffect* record, float** inputs, float** outputs, int32_t frames) {
  Effect::FromAeffect(record)->ProcessReplacing(inputs, outputs, frames);
}

void ProcessDoubleReplacingEntry(AEffect* record, double** inputs, double** outputs, int32_t frames) {
  Effect::FromAeffect(record)->ProcessDoubleReplacing(inputs, outputs, frames);
}

void SetParameterEntry(AEffect* record, int32_t index, float value) {
  Effect::FromAeffect(record)->SetParameter(index, value);
}

float GetParameterEntry(AEffect* record, int32_t index) { return Effect::FromAeffect(record)->GetParameter(index); }

// The getters that use this are virtual methods and can be called without passing through
// Dispatch, so null is tested here as well.
void WriteEmpty(void* text) {
  if (text != nullptr) static_cast<char*>(text)[0] = '\0';
}

}  // namespace

Effect::Effect(audioMasterCallback host, int32_t programCount, int32_t parameterCount)
    : host_(host), programCount_(programCount), parameterCount_(parameterCount) {
  effect_.magic = kEffectMagic;
  effect_.dispatcher = DispatcherEntry;
  effect_.process = ProcessEntry;
  effect_.setParameter = SetParameterEntry;
  effect_.getParameter = GetParameterEntry;
  effect_.numPrograms = programCount;
  effect_.numParams = parameterCount;
  effect_.numInputs = 1;
  effect_.numOutputs = 2;
  // Only single-precision replacing is announced, although the double entry is filled in too; an
  // effect that handles doubles has to add that flag itself.
  effect_.flags = effFlagsCanReplacing;
  effect_.ioRatio = 1.0f;
  // Ties the record to the object's place in memory, as the entries come back through this
  // address.
  effect_.object = this;
  effect_.uniqueID = VstFourCharCode("NoEf");
  effect_.version = 1;
  effect_.processReplacing = ProcessReplacingEntry;
  effect_.processDoubleReplacing = ProcessDoubleReplacingEntry;
}

intptr_t Effect::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  switch (opcode) {
    case effOpen: Open(); return 0;
    case effClose: Close(); return 0;
    case effSetProgram:
      // An override of SetProgram gets only numbers in range from the host; with a program count
      // of 0 none gets through.
      if (value >= 0 && value < programCount_) SetProgram(int32_t(value));
      return 0;
    case effGetProgram: return GetProgram();
    case effSetProgramName:
      if (ptr != nullptr) SetProgramName(static_cast<const char*>(ptr));
      return 0;
    case effGetProgramName:
      if (ptr != nullptr) GetProgramName(static_cast<char*>(ptr));
      return 0;
    case effGetParamLabel:
      if (ptr != nullptr) GetParameterLabel(index, static_cast<char*>(ptr));
      return 0;
    case effGetParamDisplay:
      if (ptr != nullptr) GetParameterDisplay(index, static_cast<char*>(ptr));
      return 0;
    case effGetParamName:
      if (ptr != nullptr) GetParameterName(index, static_cast<char*>(ptr));
      return 0;
    case effSetSampleRate: SetSampleRate(opt); return 0;
    case effSetBlockSize: SetBlockSize(int32_t(value)); return 0;
    case effMainsChanged:
      // Resume's answer goes back to the host, while switching off answers 0.
      if (value != 0) return Resume();
      Suspend();
      return 0;
    // This base has no editor: the editor's opcodes answer 0.
    case effEditGetRect:
    case effEditOpen:
    case effEditClose:
    case effEditIdle: return 0;
    case effIdentify: return VstFourCharCode("NvEf");
    // A nonzero index asks for a single program instead of the whole bank.
    case effGetChunk: return ptr != nullptr ? GetChunk(static_cast<void**>(ptr), index != 0) : 0;
    // The pointer and length go on as the host gave them, null included, so an override has to
    // check both.
    case effSetChunk: return SetChunk(ptr, int32_t(value), index != 0);
    default: return 0;
  }
}

// The base writes nothing: the output buffers keep what they held unless a derived effect
// overrides the call.
void Effect::ProcessReplacing(float**, float**, int32_t) {}
void Effect::ProcessDoubleReplacing(double**, double**, int32_t) {}
void Effect::Process(float**, float**, int32_t) {}
void Effect::SetParameter(int32_t, float) {}
float Effect::GetParameter(int32_t) { return 0.0f; }
void Effect::SetProgramName(const char*) {}
void Effect::GetProgramName(char* name) { WriteEmpty(name); }
void Effect::GetParameterLabel(int32_t, char* label) { WriteEmpty(label); }
void Effect::GetParameterDisplay(int32_t, char* text) { WriteEmpty(text); }
void Effect::GetParameterName(int32_t, char* text) { WriteEmpty(text); }
int32_t Effect::GetChunk(void**, bool) { return 0; }
int32_t Effect::SetChunk(void*, int32_t, bool) { return 0; }

intptr_t Effect::CallHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  // The record's address tells the host which effect is calling.
  return host_ != nullptr ? host_(&effect_, opcode, index, value, ptr, opt) : 0;
}

int32_t Effect::GetMasterVersion() {
  // A missing host and an answer of 0 both count as version 1.
  const intptr_t version = host_ != nullptr ? CallHost(audioMasterVersion, 0, 0, nullptr, 0) : 1;
  return version != 0 ? int32_t(version) : 1;
}

int32_t Effect::GetCurrentUniqueId() { return int32_t(CallHost(audioMasterCurrentId, 0, 0, nullptr, 0)); }

void Effect::MasterIdle() { CallHost(audioMasterIdle, 0, 0, nullptr, 0); }

// The host answers 0 for a connected pin.
bool Effect::IsInputConnected(int32_t input) {
  // Without the host test a missing host would look like a connected pin, because CallHost answers
  // 0 then too.
  return host_ != nullptr && CallHost(audioMasterPinConnected, input, 0, nullptr, 0) == 0;
}

bool Effect::IsOutputConnected(int32_t output) {
  // The value 1 asks about an output pin; inputs are asked about with 0.
  return host_ != nullptr && CallHost(audioMasterPinConnected, output, 1, nullptr, 0) == 0;
}

void Effect::SetParameterAutomated(int32_t index, float value) {
  // Set before the host is told, so a host that reads the parameter back during the call finds the
  // new value.
  SetParameter(index, value);
  CallHost(audioMasterAutomate, index, 0, nullptr, value);
}

// The text belongs to the host and must not be freed here. The result is null when there is no
// host, so callers have to test it.
const char* Effect::GetDirectory() {
  return reinterpret_cast<const char*>(CallHost(audioMasterGetDirectory, 0, 0, nullptr, 0));
}

intptr_t ExtendedEffect::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  // Inside the range an opcode with no case of its own answers 0 and does not reach the base.
  if (opcode < effProcessEvents || opcode > effGetNumMidiOutputChannels)
    return Effect::Dispatch(opcode, index, value, ptr, opt);
  switch (opcode) {
    case effProcessEvents: return ptr != nullptr ? ProcessEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated: return 1;
    case effGetPlugCategory: return (GetAeffect()->flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
    case effGetEffectName: return ptr != nullptr && GetEffectName(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorString: return ptr != nullptr && GetVendorString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProductString: return ptr != nullptr && GetProductString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorVersion: return GetVendorVersion();
    case effCanDo: return ptr != nullptr ? CanDo(static_cast<const char*>(ptr)) : 0;
    case effGetVstVersion: return GetVstVersion();
    // No editor: its key and knob opcodes answer 0.
    case effEditKeyDown:
    case effEditKeyUp:
    case effSetEditKnobMode: return 0;
    case effGetCurrentMidiProgram: return GetCurrentMidiProgram();
    case effGetSpeakerArrangement:
      // Both value and ptr carry the address of a pointer. Clearing the two keeps the host from
      // following a pointer that was not set.
      if (value != 0) *reinterpret_cast<void**>(value) = nullptr;
      if (ptr != nullptr) *static_cast<void**>(ptr) = nullptr;
      return 0;
    case effSetTotalSampleToProcess: return value;
    default: return 0;
  }
}

int32_t ExtendedEffect::ProcessEvents(VstEvents*) { return 0; }
bool ExtendedEffect::GetEffectName(char*) { return false; }
bool ExtendedEffect::GetVendorString(char*) { return false; }
bool ExtendedEffect::GetProductString(char*) { return false; }
int32_t ExtendedEffect::CanDo(const char*) { return 0; }

void IntToText(int32_t value, char* text) {
  // Eight digits are the most shown for a positive value: 99999999 is written out, and one more
  // gives "Huge!".
  if (value >= 100000000) {
    std::strcpy(text, "Huge!");
    return;
  }
  // The buffer must have room for kEffectTextSize characters, the bound given to snprintf.
  std::snprintf(text, kEffectTextSize, "%d", value);
}

void FloatToText(float value, char* text) {
  const bool negative = value < 0;
  const double magnitude = std::fabs(double(value));
  // The sign costs one place, so a negative value may have seven integer digits and a positive one
  // eight. Infinity and NaN end here as well.
  if (!std::isfinite(magnitude) || magnitude > (negative ? 9999999.0 : 99999999.0)) {
    std::strcpy(text, "Huge!");
    return;
  }
  // Eight places for the sign and the digits: the integer part takes what
  // it needs, the fraction the rest. Rounding may carry into a new integer
  // digit, which then takes a place from the fraction.
  constexpr int kPlaces = 8;
  const int sign = negative ? 1 : 0;
  // Starts with the decimals that a single integer digit leaves room for and drops one each turn.
  // 440 is too long with 7 and 6 decimals and fits with 5, giving "440.00000"; -12.5 starts at 6
  // and gives "-12.50000". The point itself is not counted.
  for (int fraction = kPlaces - sign - 1; fraction >= 0; --fraction) {
    const double scale = std::pow(10.0, fraction);
    const long long scaled = std::llround(magnitude * scale);
    const long long whole = scaled / static_cast<long long>(scale);
    const int wholeDigits = std::snprintf(nullptr, 0, "%lld", whole);
    // With no decimals left the test lets the value through, so text is written for every value
    // within the limits above.
    if (sign + wholeDigits + fraction > kPlaces && fraction > 0) continue;
    // The padding keeps the fraction's leading zeros: 1.05 leaves the remainder 500000, which has
    // to appear as 0500000.
    if (fraction > 0)
      std::snprintf(text, kEffectTextSize, "%s%lld.%0*lld", negative ? "-" : "", whole, fraction,
                    scaled % static_cast<long long>(scale));
    else
      std::snprintf(text, kEffectTextSize, "%s%lld.", negative ? "-" : "", whole);
    return;
  }
}

void DecibelsToText(float gain, char* text) {
  // Tested first, since the logarithm of 0 is minus infinity and a negative gain has none.
  if (gain <= 0) {
    std::strcpy(text, "-oo");
    return;
  }
  // A gain of 0.5 is about -6.0206 dB and shows as "-6.020600"; a gain of 1 shows as "0.0000000".
  FloatToText(float(20.0 * std::log10(double(gain))), text);
}

// Takes a period in samples: 100 at a rate of 44100 gives "441.00000". A period of 0 shows as 0
// instead of being divided by.
void HertzToText(float samples, float sampleRate, char* text) {
  FloatToText(samples != 0 ? sampleRate / samples : 0.0f, text);
}

// 22050 samples at a rate of 44100 give "500.00000". A rate of 0 shows as 0, whatever the sample
// count.
void MillisecondsToText(float samples, float sampleRate, char* text) {
  FloatToText(sampleRate != 0 ? samples / sampleRate * 1000.0f : 0.0f, text);
}
