/*
 * Passes dlopen handles through lookup and release, answering null or false on failure.
 */
#include "platform/libraries.h"

#include <dlfcn.h>

#include <string>

#include "platform/debug_output.h"

void* LoadLibraryA(const char* path) {
  // Given null, dlopen would answer the main program's handle.
  if (path == nullptr || path[0] == '\0') return nullptr;
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    // Reading dlerror clears its message, so it is called once.
    const char* reason = dlerror();
    OutputDebugStringA((std::string("library not loaded: ") + (reason != nullptr ? reason : path)).c_str());
  }
  return module;
}

void* GetProcAddress(void* module, const char* name) {
  // On Linux, dlsym with a null handle searches the whole program.
  if (module == nullptr || name == nullptr) return nullptr;
  return dlsym(module, name);
}

bool FreeLibrary(void* module) { return module != nullptr && dlclose(module) == 0; }
