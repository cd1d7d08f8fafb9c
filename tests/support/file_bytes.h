// Whole files as bytes, for tests that write a fixture to disk or check what a program wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// Every byte of the file; empty when it cannot be opened (a missing file compares unequal to
// any expected content but the empty one).
std::vector<uint8_t> readFile(const std::string& path);

// Replaces the file with exactly these bytes. A file that cannot be written fails the test, and
// the result is false.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace test_support
