// The reader never trusts a count: a parameter count, a chunk size and a
// program count are each compared with the bytes that remain before a
// byte of what they describe is touched, so a short or hostile file is
// refused with the reason instead of read past its end.
#include "plugins/preset_files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/bytes.h"
#include "platform/resource_fork_io.h"
#include "platform/status.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_parameters.h"
#include "plugins/vst2.h"

namespace {

// Opens a preset, a bank and each program record nested in a parameter bank alike, so the format
// code at kFieldFormat is what tells the four layouts apart.
constexpr uint32_t kPresetMagic = FourCC("CcnK");
constexpr uint32_t kParameterPresetMagic = FourCC("FxCk"), kChunkPresetMagic = FourCC("FPCh");
constexpr uint32_t kParameterBankMagic = FourCC("FxBk"), kChunkBankMagic = FourCC("FBCh");
constexpr uint32_t kPresetFormatVersion = 1;
// Fields of both headers; then the preset's and the bank's own.
constexpr size_t kFieldMagic = 0, kFieldByteSize = 4, kFieldFormat = 8, kFieldVersion = 12, kFieldId = 16,
                 kFieldPluginVersion = 20, kFieldCount = 24, kFieldPresetName = 28;
// The bytes of the byte-size field's own count start after it.
constexpr size_t kCountedFrom = 8;
constexpr size_t kFloatSize = 4, kSizeFieldSize = 4;
// One byte of the name field is held back, so a stored name of full length still ends in a zero
// byte.
constexpr size_t kMaxProgramName = kPresetNameSize - 1;

// The length is bounded by strnlen, so a field that holds no zero byte ends at kMaxProgramName
// instead of running on into the parameters or chunk.
std::string NameField(const uint8_t* field) {
  return std::string(reinterpret_cast<const char*>(field), strnlen(reinterpret_cast<const char*>(field), kMaxProgramName));
}

// Writes no terminator: it relies on the field being zero already, which holds because the callers
// have just grown the vector with resize. A longer name is cut.
void PutName(std::vector<uint8_t>* bytes, size_t at, const std::string& name) {
  std::memcpy(bytes->data() + at, name.data(), std::min(name.size(), kMaxProgramName));
}

// The bits are copied, not converted, so the value survives a round trip exactly.
float ReadBEFloat(const uint8_t* p) {
  const uint32_t bits = ReadBE32(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void WriteBEFloat(uint8_t* p, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  WriteBE32(p, bits);
}

// The header both forms share; the count field is the parameter count of a
// preset, the program count of a bank.
void PutHeader(std::vector<uint8_t>* bytes, size_t at, uint32_t format, const PresetFileContents& c, uint32_t count) {
  // The vector must already reach past this header. The byte-size field is left at zero here,
  // because the end of the record may not be known until its content is in place; PutByteSize
  // fills it afterwards.
  uint8_t* p = bytes->data() + at;
  WriteBE32(p + kFieldMagic, kPresetMagic);
  WriteBE32(p + kFieldFormat, format);
  WriteBE32(p + kFieldVersion, kPresetFormatVersion);
  WriteBE32(p + kFieldId, uint32_t(c.uniqueId));
  WriteBE32(p + kFieldPluginVersion, uint32_t(c.pluginVersion));
  WriteBE32(p + kFieldCount, count);
}

// For a record that starts at 100 and ends at 160 the field gets 160 - 100 - 8 = 52: the magic and
// the size field itself are not counted.
void PutByteSize(std::vector<uint8_t>* bytes, size_t at, size_t end) {
  WriteBE32(bytes->data() + at + kFieldByteSize, uint32_t(end - at - kCountedFrom));
}

// One parameter program record of a bank, or the whole parameter preset.
void AppendProgram(std::vector<uint8_t>* bytes, const PresetFileContents& c, const PresetProgram& program) {
  // The old end of the vector is where this record starts, so the same code serves a preset at 0
  // and the records of a bank one after another. Offsets are kept instead of pointers, since
  // resize may move the bytes.
  const size_t at = bytes->size();
  bytes->resize(at + size_t(kPresetHeaderSize) + kFloatSize * program.parameters.size());
  PutHeader(bytes, at, kParameterPresetMagic, c, uint32_t(program.parameters.size()));
  PutName(bytes, at + kFieldPresetName, program.name);
  for (size_t i = 0; i < program.parameters.size(); ++i)
    WriteBEFloat(bytes->data() + at + size_t(kPresetHeaderSize) + kFloatSize * i, program.parameters[i]);
  PutByteSize(bytes, at, bytes->size());
}

// Borrows the file's bytes and the caller's problem string; both must outlive it, and problem must
// not be null, since a refusal writes to it.
struct Reader {
  const uint8_t* bytes;
  size_t size;
  std::string* problem;

  // Hands the status back so that a check can record its reason and leave in one return statement.
  OSErr Refuse(OSErr status, const std::string& why) const {
    *problem = why;
    return status;
  }
};

// The parameter program at `at`, its record wholly inside the file.
OSErr ReadProgram(const Reader& r, size_t at, PresetProgram* out, size_t* next) {
  // The subtraction is unsigned, so `at` must not exceed size. That holds for 0, for the bank
  // header once its length is checked, and for the `next` of an earlier record.
  if (r.size - at < size_t(kPresetHeaderSize))
    return r.Refuse(kErrEndOfFile, "a program record is cut off at byte " + std::to_string(at));
  const uint8_t* p = r.bytes + at;
  if (ReadBE32(p + kFieldMagic) != kPresetMagic || ReadBE32(p + kFieldFormat) != kParameterPresetMagic)
    return r.Refuse(kErrRecordBadSize, "the program record at byte " + std::to_string(at) + " is not one");
  const uint64_t count = ReadBE32(p + kFieldCount);
  // Dividing the remaining bytes avoids a product that could overflow. With 10 bytes left after
  // the header, 10 / 4 gives 2, so a count of 3 is refused. The check must precede the resize
  // below, which takes its length from the file.
  if (count > (r.size - at - size_t(kPresetHeaderSize)) / kFloatSize)
    return r.Refuse(kErrRecordBadSize, "a program states " + std::to_string(count) +
                                           " parameters, more than the file holds");
  out->name = NameField(p + kFieldPresetName);
  out->parameters.resize(size_t(count));
  for (size_t i = 0; i < count; ++i) out->parameters[i] = ReadBEFloat(p + kPresetHeaderSize + kFloatSize * i);
  *next = at + size_t(kPresetHeaderSize) + kFloatSize * size_t(count);
  return noErr;
}

// A chunk whose size field is at `at`, wholly inside the file.
OSErr ReadChunk(const Reader& r, size_t at, std::vector<uint8_t>* out) {
  if (r.size - at < kSizeFieldSize) return r.Refuse(kErrEndOfFile, "the chunk's size is cut off");
  const uint64_t size = ReadBE32(r.bytes + at);
  // The size field's own four bytes are known to be there from the check above, so this difference
  // cannot wrap. A size of 0 passes and gives an empty chunk.
  if (size > r.size - at - kSizeFieldSize)
    return r.Refuse(kErrRecordBadSize, "the chunk states " + std::to_string(size) + " bytes, more than the file holds");
  out->assign(r.bytes + at + kSizeFieldSize, r.bytes + at + kSizeFieldSize + size);
  return noErr;
}

}  // namespace

// A parameter preset is a single program record and returns early; the other three forms start
// with a header of their own, followed by a sized chunk or by program records. Only the first
// program goes into a preset, and with none an unnamed record without parameters is written.
std::vector<uint8_t> PresetFileBytes(const PresetFileContents& c) {
  std::vector<uint8_t> bytes;
  if (!c.bank && !c.chunk) {
    AppendProgram(&bytes, c, c.programs.empty() ? PresetProgram{} : c.programs.front());
    return bytes;
  }
  const size_t header = size_t(c.bank ? kBankHeaderSize : kPresetHeaderSize);
  bytes.resize(header);
  // A chunk bank states at least one program even when the contents list none, as a captured chunk
  // does; a parameter bank states the exact number of records that follow.
  if (c.bank) {
    PutHeader(&bytes, 0, c.chunk ? kChunkBankMagic : kParameterBankMagic, c,
              uint32_t(c.chunk ? std::max<size_t>(c.programs.size(), 1) : c.programs.size()));
  } else {
    PutHeader(&bytes, 0, kChunkPresetMagic, c, uint32_t(c.parameterCount));
    PutName(&bytes, kFieldPresetName, c.chunkName);
  }
  if (c.chunk) {
    // Growing the vector keeps the header already written. The chunk's length comes first, then
    // its bytes, the order ReadChunk expects.
    bytes.resize(header + kSizeFieldSize + c.chunkBytes.size());
    WriteBE32(bytes.data() + header, uint32_t(c.chunkBytes.size()));
    std::copy(c.chunkBytes.begin(), c.chunkBytes.end(), bytes.begin() + ptrdiff_t(header + kSizeFieldSize));
  } else {
    for (const PresetProgram& program : c.programs) AppendProgram(&bytes, c, program);
  }
  // Must come last, since the outer size covers all that was appended, nested records included.
  PutByteSize(&bytes, 0, bytes.size());
  return bytes;
}

// Fills a local value and moves it to `out` only at the end, so a refused file leaves `out` as it
// was. Bytes after the described content are ignored.
OSErr ParsePresetBytes(const uint8_t* bytes, size_t size, PresetFileContents* out, std::string* problem) {
  const Reader r{bytes, size, problem};
  if (size < size_t(kPresetHeaderSize)) return r.Refuse(kErrEndOfFile, "it is too short for a preset");
  if (ReadBE32(bytes + kFieldMagic) != kPresetMagic) return r.Refuse(kErrParam, "it is no VST preset or bank");
  // Held in 64 bits so that adding 8 to a stated size near 4294967295 cannot wrap to a small
  // number and pass the test.
  const uint64_t stated = ReadBE32(bytes + kFieldByteSize);
  if (stated + kCountedFrom > size)
    return r.Refuse(kErrRecordBadSize, "it states " + std::to_string(stated + kCountedFrom) + " bytes but holds " +
                                           std::to_string(size));
  const uint32_t format = ReadBE32(bytes + kFieldFormat);
  PresetFileContents c;
  c.bank = format == kParameterBankMagic || format == kChunkBankMagic;
  c.chunk = format == kChunkPresetMagic || format == kChunkBankMagic;
  if (!c.bank && !c.chunk && format != kParameterPresetMagic)
    return r.Refuse(kErrParam, "its kind of preset is unknown");
  c.uniqueId = int32_t(ReadBE32(bytes + kFieldId));
  c.pluginVersion = int32_t(ReadBE32(bytes + kFieldPluginVersion));
  const uint32_t count = ReadBE32(bytes + kFieldCount);
  OSErr status = noErr;
  if (!c.bank) {
    if (c.chunk) {
      // Clamped before the cast: a stated 2147483648 becomes 2147483647 rather than a negative
      // count.
      c.parameterCount = int32_t(std::min<uint32_t>(count, INT32_MAX));
      c.chunkName = NameField(bytes + kFieldPresetName);
      status = ReadChunk(r, size_t(kPresetHeaderSize), &c.chunkBytes);
    } else {
      size_t next = 0;
      c.programs.emplace_back();
      status = ReadProgram(r, 0, &c.programs.back(), &next);
    }
  } else {
    // The length test at the top covered only a preset's header; the subtractions below need the
    // bank's whole header to be present.
    if (size < size_t(kBankHeaderSize)) return r.Refuse(kErrEndOfFile, "it is too short for a bank");
    if (c.chunk) {
      status = ReadChunk(r, size_t(kBankHeaderSize), &c.chunkBytes);
    } else {
      // Each program takes at least a record header: a count beyond that is
      // refused before any room is made for it.
      if (count > (size - size_t(kBankHeaderSize)) / size_t(kPresetHeaderSize))
        return r.Refuse(kErrRecordBadSize, "it states " + std::to_string(count) + " programs, more than it holds");
      size_t at = size_t(kBankHeaderSize);
      c.programs.resize(count);
      // ReadProgram takes `at` by value and writes the following record's offset back through the
      // pointer, so the loop walks record by record and stops at the first refusal.
      for (uint32_t i = 0; i < count && status == noErr; ++i) status = ReadProgram(r, at, &c.programs[i], &at);
    }
  }
  if (status != noErr) return status;
  *out = std::move(c);
  return noErr;
}

// An expectedId of 0 accepts a preset of any plug-in. On failure `out` is untouched and `problem`
// holds a full sentence naming the file.
OSErr ReadPresetFile(const std::string& path, int32_t expectedId, PresetFileContents* out, std::string* problem) {
  const auto refuse = [&](OSErr status, const std::string& why) {
    *problem = "The preset file \"" + path + "\" cannot be read: " + why + ".";
    return status;
  };
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return refuse(kErrFileNotFound, error.message());
  // Tested before the buffer is allocated, so the file's size cannot ask for unlimited memory.
  if (size > uint64_t(kPresetFileLimit)) return refuse(kErrRecordBadSize, "it is larger than any preset");
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // Also catches a file that could not be opened, because reading from a failed stream fails. An
  // empty file gets through here and is refused by the parser as too short.
  if (!file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) return refuse(kErrIo, "reading failed");
  std::string why;
  PresetFileContents contents;
  if (const OSErr status = ParsePresetBytes(bytes.data(), bytes.size(), &contents, &why); status != noErr)
    return refuse(status, why);
  if (expectedId != 0 && contents.uniqueId != expectedId) return refuse(kErrParam, "it belongs to another plug-in");
  *out = std::move(contents);
  return noErr;
}

OSErr WritePresetFile(const std::string& path, const PresetFileContents& contents) {
  return ResourceForkWriteAtomic(path, PresetFileBytes(contents), false);
}

// The file name without folder and last extension: "banks/Warm Pad.fxp" gives "Warm Pad", cut to
// what the name field holds.
std::string PresetNameFromPath(const std::string& path) {
  return std::filesystem::path(path).stem().string().substr(0, kMaxProgramName);
}

// Takes the plug-in's state as one opaque chunk when its host flags say it keeps programs that
// way, else reads parameter by parameter. `out` is set only on success.
OSErr CapturePluginPreset(PluginInstance* instance, bool bank, const std::string& name, PresetFileContents* out) {
  if (instance == nullptr || instance->effect == nullptr) return kErrParam;
  PresetFileContents c;
  c.bank = bank;
  c.chunk = (instance->hostFlags & kHostProgramChunks) != 0;
  c.uniqueId = instance->effect->uniqueID;
  c.parameterCount = instance->parameters;
  // Reads whatever program is selected at the time, so the bank loop has to select each one before
  // calling this.
  const auto readProgram = [instance](const std::string& programName) {
    PresetProgram program{programName.substr(0, kMaxProgramName), {}};
    for (int32_t i = 0; i < instance->parameters; ++i) program.parameters.push_back(GetParameterValue(instance, i));
    return program;
  };
  if (c.chunk) {
    void* data = nullptr;
    const int32_t size = GetPluginState(instance, &data, bank);
    // No state at all counts as a failure, so an empty chunk is never captured.
    if (size <= 0) return kErrParam;
    c.chunkBytes.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    c.chunkName = name.substr(0, kMaxProgramName);
  } else if (!bank) {
    c.programs.push_back(readProgram(name));
  } else {
    // Walking the programs changes the plug-in's selection, so the current one is remembered here
    // and selected again after the loop.
    const int32_t current = GetProgram(instance);
    // A plug-in that reports no programs still yields one record, read from its present parameters
    // without any program change.
    for (int32_t p = 0; p < std::max(instance->programs, 1); ++p) {
      if (instance->programs > 0) SetProgram(instance, p);
      char programName[kParameterTextSize];
      GetCurrentProgramName(instance, programName);
      c.programs.push_back(readProgram(programName));
    }
    if (instance->programs > 0) SetProgram(instance, current);
  }
  *out = std::move(c);
  return noErr;
}

OSErr ApplyPluginPreset(PluginInstance* instance, const PresetFileContents& c, std::string* problem) {
  if (instance == nullptr || instance->effect == nullptr) return kErrParam;
  // The parameters and chunk have meaning only to the plug-in that made them, so the identity is
  // checked before anything is changed.
  if (c.uniqueId != instance->effect->uniqueID) {
    *problem = "the preset belongs to another plug-in";
    return kErrParam;
  }
  if (c.chunk) {
    const OSErr status = SetPluginState(instance, c.chunkBytes.data(), int32_t(c.chunkBytes.size()), c.bank);
    // A preset's header names its program, which the chunk may not hold.
    if (status == noErr && !c.bank && !c.chunkName.empty()) SetProgramName(instance, c.chunkName.c_str());
    return status;
  }
  // Every program is checked before the first parameter is set, so a refusal here leaves the
  // plug-in unchanged. Fewer parameters than the plug-in has are accepted; the rest keep their
  // values.
  for (const PresetProgram& program : c.programs) {
    if (int64_t(program.parameters.size()) > instance->parameters) {
      *problem = "the preset holds " + std::to_string(program.parameters.size()) + " parameters; the plug-in has " +
                 std::to_string(instance->parameters);
      return kErrParam;
    }
  }
  const auto setProgram = [instance](const PresetProgram& program) {
    for (size_t i = 0; i < program.parameters.size(); ++i)
      SetPluginParameter(instance, int32_t(i), program.parameters[i], ParameterSource::kWindow);
  };
  if (!c.bank) {
    if (!c.programs.empty()) {
      setProgram(c.programs.front());
      SetProgramName(instance, c.programs.front().name.c_str());
    }
    return noErr;
  }
  const int32_t current = GetProgram(instance);
  // A bank of 128 programs on a plug-in with 16 fills those 16 and drops the rest; a shorter bank
  // leaves the later programs alone. A plug-in without programs takes the first record only.
  const int32_t programs = std::min<int32_t>(int32_t(c.programs.size()), std::max(instance->programs, 1));
  for (int32_t p = 0; p < programs; ++p) {
    // Selection comes first because the parameters and the name that follow go to the selected
    // program.
    if (instance->programs > 0) SetProgram(instance, p);
    setProgram(c.programs[size_t(p)]);
    SetProgramName(instance, c.programs[size_t(p)].name.c_str());
  }
  // The user's program is selected again, now with the bank's content if the bank reached that
  // far.
  if (instance->programs > 0) SetProgram(instance, current);
  return noErr;
}
