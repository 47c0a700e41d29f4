// What every test binary shares: a fresh KESTEL_HOME per process, the layer
// started, and helpers for temporary files.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"

// Gives this process and every process it starts a /dev/shm of their own
// (an empty tmpfs in a private mount namespace) where the system permits
// one, with libjack's metadata environment built in it; otherwise the
// machine's is used. Call before any thread starts.
void UseOwnSharedMemoryFolder();
// The temporary KESTEL_HOME of this test process (created at start).
const std::string& TestHome();
// A fresh, empty folder below TestHome().
std::string MakeTestFolder(const std::string& name);
// The system's plug-in folder variables (VST_PATH, LXVST_PATH, CLAP_PATH)
// with folders below `home` (lib/vst, lib/lxvst, CommonFiles/clap), which
// a test process and the program runs it starts take in place of the
// machine's plug-in folders.
std::vector<std::pair<std::string, std::string>> TestPluginFolderVariables(const std::string& home);
// The path of a file under tests/data.
std::string TestDataPath(const std::string& name);
// The build folder (for the kestel binary and the compiled resource file).
std::string TestBinaryDir();
// Opens a copy of the program's compiled resources (kestel.rsrc of the
// build) read-only in a fresh folder named `folder`, as the current resource
// file: the reference, or -1 when the compiled file is missing.
int16_t OpenProgramResourcesCopy(const std::string& folder);
// A suite's program resources, opened with its first test: *file is left
// as it is when already open, otherwise gets the copy opened in `folder`; a
// missing compiled file fails the test rather than skipping it.
void OpenProgramResources(int16_t* file, const std::string& folder);
// Closes the suite's program resources when open and sets *file to -1.
void CloseProgramResources(int16_t* file);
// The whole content of a file ("" when it cannot be read).
std::string ReadFileBytes(const std::string& path);
// Replaces the file's content.
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The spec of a path (a test fails when the path does not fit one).
FileSpec SpecOfPath(const std::string& path);
// A new resource file at the path, opened read-write as the current one;
// its reference, or -1.
int16_t CreateResourceFile(const std::string& path);
// Compiles the resource source text (the rescomp language of tools/rescomp)
// into a file of the folder and opens it read-write as the current resource
// file: its reference, or -1 (a test fails, with the compiler's output).
int16_t OpenCompiledResources(const std::string& folder, const std::string& source);
// Adds a resource of the bytes, unnamed, to the current resource file (a
// test fails when it cannot).
void AddResource(ResType type, int16_t id, const std::vector<uint8_t>& bytes);
// The bytes of a 'STR#' string list of the entries.
std::vector<uint8_t> StringListBytes(const std::vector<std::string>& entries);
// A process id above the system's largest, which no process can have.
int64_t IdOfNoProcess();
