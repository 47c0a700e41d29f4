// What every test binary shares: a fresh KESTEL_HOME per process, the layer
// started, and helpers for temporary files.
#pragma once
#include <string>

// The temporary KESTEL_HOME of this test process (created at start).
const std::string& TestHome();
// A fresh, empty folder below TestHome().
std::string MakeTestFolder(const std::string& name);
// The path of a file under tests/data.
std::string TestDataPath(const std::string& name);
// The build folder (for the kestel binary and the compiled resource file).
std::string TestBinaryDir();
