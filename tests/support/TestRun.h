// What every test process shares: a temporary folder of its own for the run,
// the folder the pictures of the tests go to, and the removal of what a test
// made, folders it shut included.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace testrun
{

// A folder of the run's own under the temporary directory, named in TMPDIR and
// TEST_TMPDIR for as long as it lives, so that every file a test writes goes
// there. Others may pass through it (tests that work as another user reach
// their trees) but not list it. The process that made it removes it.
class RunFolder
{
public:
    RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    ~RunFolder();

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    pid_t owner_ = 0;
};

// The folder the pictures the tests save go to, with its closing '/':
// tests/pictures/ of the build tree, which outlives the run so that the
// pictures can be looked at.
std::string PictureFolder();

// Removes the tree, first giving its owner back the rights to the folders a
// test shut. Reports nothing: what cannot be removed stays.
void RemoveTree(const std::filesystem::path& root);

} // namespace testrun
