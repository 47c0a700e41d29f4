// Linked only into the test binaries of the files listed in
// KESTEL_TESTS_WITHOUT_LEAK_CHECK (tests/CMakeLists.txt): the leak
// checker asks this at exit, and a binary that answers 1 is not checked.
extern "C" int __lsan_is_turned_off() { return 1; }
