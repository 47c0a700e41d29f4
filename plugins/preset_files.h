// Plug-in presets in the published VST 2 files: a preset (fxp) holds one
// program, a bank (fxb) every program, each either as parameter values or
// as the plug-in's opaque chunk. Every number in the file is big-endian.
// A file is input: each count and size it states is checked against the
// bytes it has before anything is read or given to a plug-in, and a file
// refused leaves the plug-in as it was. Writing goes to a fresh file that
// replaces the old one only when complete. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

struct PluginInstance;

// The layout's sizes: a preset's header up to its parameters (or its chunk
// size), a bank's header up to its chunk size (or its first program).
constexpr int32_t kPresetHeaderSize = 56;
constexpr int32_t kBankHeaderSize = 156;
constexpr int32_t kPresetNameSize = 28;
// The longest file read: a chunk is bounded as the host bounds a state.
constexpr int64_t kPresetFileLimit = int64_t(1) << 30;

struct PresetProgram {
  std::string name;  // at most 27 characters
  std::vector<float> parameters;
};
struct PresetFileContents {
  bool bank = false;
  bool chunk = false;
  int32_t uniqueId = 0;
  int32_t pluginVersion = 0;
  // The parameter count a chunk preset states (its programs hold none).
  int32_t parameterCount = 0;
  // A chunk preset or bank: its one name (a preset) and the chunk.
  std::string chunkName;
  std::vector<uint8_t> chunkBytes;
  // A parameter preset: one program; a parameter bank: one per program.
  std::vector<PresetProgram> programs;
};

// The file's image; the contents must be consistent (checked by the
// caller that made them).
std::vector<uint8_t> PresetFileBytes(const PresetFileContents& contents);
// Reads an image; on refusal the status and, in *problem, why.
OSErr ParsePresetBytes(const uint8_t* bytes, size_t size, PresetFileContents* out, std::string* problem);
// Reads the file; a file of another plug-in than expectedId (0: any) is
// refused. Problems name the file.
OSErr ReadPresetFile(const std::string& path, int32_t expectedId, PresetFileContents* out, std::string* problem);
// Writes the file whole or not at all.
OSErr WritePresetFile(const std::string& path, const PresetFileContents& contents);

// The plug-in's state as a preset (the current program) or a bank (every
// program), in the chunk form when the plug-in keeps its programs as
// chunks; the program name of a preset is `name`, cut to 27 characters.
OSErr CapturePluginPreset(PluginInstance* instance, bool bank, const std::string& name, PresetFileContents* out);
// Gives the preset or bank to the plug-in: the chunk, or the parameters
// through the one parameter road (a bank program by program, the current
// program kept). A file of another plug-in, or parameters the plug-in
// does not have, are refused before anything changes.
OSErr ApplyPluginPreset(PluginInstance* instance, const PresetFileContents& contents, std::string* problem);
// The program name a saved file carries: its name without the extension,
// cut to 27 characters.
std::string PresetNameFromPath(const std::string& path);
