// tp_noentry.so: a library with no plug-in entry at all, as a plug-in
// family's shared core library is.
extern "C" __attribute__((visibility("default"))) int tp_noentry_version() { return 1; }
