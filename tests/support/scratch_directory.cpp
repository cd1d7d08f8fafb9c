// The scratch working directory of a test.
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace test_support {

ScratchDirectory::ScratchDirectory() {
    char pattern[] = "/tmp/terrain-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (made == nullptr || error || chdir(made) != 0) {
        ADD_FAILURE() << "cannot enter a scratch directory";
        return;
    }
    previous = current.string();
    path = made;
}

ScratchDirectory::~ScratchDirectory() {
    if (path.empty()) return;
    if (chdir(previous.c_str()) != 0) ADD_FAILURE() << "cannot leave the scratch directory";
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

}  // namespace test_support
