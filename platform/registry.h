// The registry store: keys holding named string and number values, kept in
// the text file "registry.txt" of the settings folder "DevuvaRuzirudeda".
//
// A key is a path as a registry editor shows it, root first, components
// separated by '\': "HKEY_LOCAL_MACHINE\Software\VST". Key and value names
// compare without case (ASCII); the store keeps the case they were first
// written with. The empty value name is the key's default value. A key
// comes into being with its first value (the keys above it with it) and
// stays when its values are deleted.
//
// Every call reads the file afresh; every change rewrites it through a
// temporary file in the same folder, flushed and renamed over the old one,
// so the store is never half-written. Calls are thread-safe.
//
// File format (UTF-8, one item per line):
//   [HKEY_LOCAL_MACHINE\Software\VST]      a key
//   s VSTPluginsPath=/home/me/vst          a string value
//   n Channels=8                           a 32-bit number, unsigned decimal
// In names and strings the bytes '\', control characters and (in names) '='
// are written as \\, \n, \r, \t, \= or \xHH, so any value round-trips. Lines
// that do not read as one of these forms (damage, overlong lines, binary
// garbage) are skipped, and values that follow a damaged key line are
// skipped with it; a later change drops them from the file.
#pragma once
#include <cstdint>

#include "platform/status.h"

// Status codes: kErrFileNotFound (-43) when the key or value is missing (or
// the index is past the last subkey); kErrParam (-50) for a bad key or name,
// a value of the other kind, or a result that does not fit `size` (the
// output is then the empty string); file errors as the file layer maps them.

// Copies the string (NUL-terminated) into `out`, which holds `size` bytes.
OSErr RegistryGetString(const char* key, const char* valueName, char* out, int32_t size);
// Creates the key when needed; replaces a value of either kind.
OSErr RegistrySetString(const char* key, const char* valueName, const char* value);
OSErr RegistryGetNumber(const char* key, const char* valueName, uint32_t* out);
OSErr RegistrySetNumber(const char* key, const char* valueName, uint32_t value);
OSErr RegistryDeleteValue(const char* key, const char* valueName);
// The name of the index-th key directly below `key` (from 0), in the order of
// their names compared without case.
OSErr RegistryEnumerateSubkeys(const char* key, int32_t index, char* out, int32_t size);
