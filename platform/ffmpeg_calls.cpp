/*
 * Opens the FFmpeg libraries on the first call and fills one table of their functions, which every
 * later call returns.
 */
#include "platform/ffmpeg_calls.h"

#include <string>
#include <type_traits>

#include "platform/libraries.h"

namespace {

// The major version comes from the headers compiled against, because structure layouts may change
// between majors: major 58 gives libavutil.so.58.
std::string Soname(const char* stem, int major) { return std::string(stem) + ".so." + std::to_string(major); }

}  // namespace

const FfmpegCalls* Ffmpeg() {
  // Runs once, even if several threads call at the same time; a failure is kept as well, so null
  // stays null for the run.
  static const FfmpegCalls* const calls = [] () -> const FfmpegCalls* {
    void* const libraries[] = {LoadLibraryA(Soname("libavutil", LIBAVUTIL_VERSION_MAJOR).c_str()),
                               LoadLibraryA(Soname("libswresample", LIBSWRESAMPLE_VERSION_MAJOR).c_str()),
                               LoadLibraryA(Soname("libavcodec", LIBAVCODEC_VERSION_MAJOR).c_str()),
                               LoadLibraryA(Soname("libavformat", LIBAVFORMAT_VERSION_MAJOR).c_str())};
    for (void* library : libraries) {
      if (library == nullptr) return nullptr;
    }
    static FfmpegCalls found;
    bool complete = true;
    const auto resolve = [&](auto* call, const char* name) {
      for (void* library : libraries) {
        if (void* address = GetProcAddress(library, name)) {
          *call = reinterpret_cast<std::remove_pointer_t<decltype(call)>>(address);
          return;
        }
      }
      // One missing name is enough to refuse the whole table, so callers need not check single
      // entries.
      complete = false;
    };
#define KESTEL_FFMPEG_RESOLVE(name) resolve(&found.name, #name);
    KESTEL_FFMPEG_CALLS(KESTEL_FFMPEG_RESOLVE)
#undef KESTEL_FFMPEG_RESOLVE
    if (complete) found.av_log_set_level(AV_LOG_QUIET);
    return complete ? &found : nullptr;
  }();
  return calls;
}
