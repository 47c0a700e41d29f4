// Plug-in libraries: loading a shared library by its path, finding an
// exported routine in it, and releasing it. A library is loaded with its
// symbols kept to itself (two plug-ins built from one framework must not
// bind to each other's copies) and every reference resolved at once, so a
// missing symbol fails the load instead of a later call.
#pragma once

// The loaded library, or null when it cannot be loaded (the reason goes to
// the debug output).
void* LoadLibraryA(const char* path);
// The exported routine or data of that name, or null.
void* GetProcAddress(void* module, const char* name);
// Releases one load of the library; true when it succeeded.
bool FreeLibrary(void* module);
