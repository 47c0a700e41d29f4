// tp_flush.so: a library whose constructor sets the loading thread's
// flush-to-zero and denormals-are-zero bits and leaves them so, as some
// packaged plug-in libraries do when they are loaded.
#include <xmmintrin.h>

namespace {

constexpr unsigned kFlushBits = 0x8040;
int gConstructorRuns = 0;

__attribute__((constructor)) void SetFlushMode() {
  ++gConstructorRuns;
  _mm_setcsr(_mm_getcsr() | kFlushBits);
}

}  // namespace

// How often the constructor ran: the test knows the library's code ran.
extern "C" __attribute__((visibility("default"))) int tp_flush_constructor_runs() { return gConstructorRuns; }
