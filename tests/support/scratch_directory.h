// A fresh, empty directory for one test under the system's temporary folder, removed with
// everything in it at the end. By default it is also the working directory while it lives: the
// viewer's code reads and writes relative to the working directory ("textures/", "img.raw",
// screenshots).
#pragma once

#include <string>

namespace test_support {

class ScratchDirectory {
public:
    // Yes: the directory becomes the working directory, and the previous one (whatever the test
    // changed it to meanwhile) comes back at the end. No: the working directory is left alone.
    enum class Enter { Yes, No };

    explicit ScratchDirectory(Enter enter = Enter::Yes);
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // The absolute path, without a trailing slash; empty (and the test failed) if the directory
    // could not be made or entered.
    const std::string& path() const { return path_; }

    // path() + "/" + relative.
    std::string file(const std::string& relative) const;

    // Makes a regular file of one byte at the relative path, with the folders above it; returns
    // its path.
    std::string makeFile(const std::string& relative) const;

    // Makes the folder at the relative path, with the folders above it; returns its path.
    std::string makeFolder(const std::string& relative) const;

private:
    std::string previous_;   // the working directory to return to; empty when not entered
    std::string path_;
};

}  // namespace test_support
