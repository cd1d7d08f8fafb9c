// A fresh, empty working directory for one test: the viewer's code reads and writes relative to
// the working directory ("textures/", "img.raw", screenshots).
#pragma once

#include <string>

namespace test_support {

// Enters a new empty directory under /tmp; the destructor returns to the previous working
// directory and removes the scratch one with everything in it.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& directory() const { return path; }

private:
    std::string previous;
    std::string path;
};

}  // namespace test_support
