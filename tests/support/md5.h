// MD5 digest (RFC 1321) as lowercase hex, for comparing decoded pixel buffers and files with the
// digests listed beside the test data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

std::string md5Hex(const uint8_t* data, size_t size);

inline std::string md5Hex(const std::vector<uint8_t>& bytes) { return md5Hex(bytes.data(), bytes.size()); }

}  // namespace test_support
