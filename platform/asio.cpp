// Loading driver libraries: dlopen and the factory entry. The library stays
// loaded for as long as its driver object lives, so its code is never
// unmapped under a driver thread that release has not yet stopped.
#include "platform/asio.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "platform/debug_output.h"
#include "platform/status.h"

bool AsioLibraryExists(const char* path) { return path != nullptr && path[0] != 0 && access(path, F_OK) == 0; }

OSErr AsioCreateInstance(const char* libraryPath, const char* classId, AsioInstance* instance) {
  void* library = dlopen(libraryPath, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    OutputDebugStringA((std::string("driver library not loaded: ") + (reason != nullptr ? reason : libraryPath)).c_str());
    return kErrFileNotFound;
  }
  auto factory = reinterpret_cast<AsioFactory>(dlsym(library, kAsioFactoryEntry));
  if (factory == nullptr) {
    dlclose(library);
    return kErrFileNotFound;
  }
  AsioDriver* driver = factory(classId);
  if (driver == nullptr || driver->ops == nullptr) {
    dlclose(library);
    return kAsioNotPresent;
  }
  instance->driver = driver;
  instance->library = library;
  return noErr;
}

void AsioReleaseInstance(AsioInstance* instance) {
  if (instance->driver != nullptr) instance->driver->ops->release(instance->driver);
  if (instance->library != nullptr) dlclose(instance->library);
  instance->driver = nullptr;
  instance->library = nullptr;
}
