// The scratch directory of a test.
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace test_support {

// Makes a uniquely named directory, optionally enters it, and undoes both on destruction. path_ is
// filled in only once everything has worked, so an empty path_ tells the destructor to do nothing.
// Failures are reported to the running test without throwing. The file helpers build on path_ and
// don't depend on the working directory.
ScratchDirectory::ScratchDirectory(Enter enter) {
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "terrain-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so pattern then holds the real name.
    if (error || mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a scratch directory from " << pattern;
        return;
    }
    if (enter == Enter::Yes) {
        const std::filesystem::path current = std::filesystem::current_path(error);
        if (error || chdir(pattern.c_str()) != 0) {
            ADD_FAILURE() << "cannot enter the scratch directory " << pattern;
            // Removed here because path_ is still empty and the destructor would skip it.
            std::filesystem::remove_all(pattern, error);
            return;
        }
        previous_ = current.string();
    }
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    if (path_.empty()) return;
    // Leave first, so the process isn't left standing in a deleted directory.
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) ADD_FAILURE() << "cannot leave the scratch directory";
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

std::string ScratchDirectory::file(const std::string& relative) const { return path_ + "/" + relative; }

std::string ScratchDirectory::makeFile(const std::string& relative) const {
    const std::filesystem::path made = file(relative);
    // An ofstream creates no folders, so they must exist first.
    std::filesystem::create_directories(made.parent_path());
    std::ofstream(made) << "x";
    return made.string();
}

std::string ScratchDirectory::makeFolder(const std::string& relative) const {
    const std::string made = file(relative);
    std::filesystem::create_directories(made);
    return made;
}

}  // namespace test_support
