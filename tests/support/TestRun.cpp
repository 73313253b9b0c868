#include "support/TestRun.h"

#include "support/DeepTree.h"

#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace testrun
{

namespace fs = std::filesystem;

namespace
{

fs::path TemporaryDirectory()
{
    std::error_code error;
    const fs::path directory = fs::temp_directory_path(error);
    return error ? fs::path("/tmp") : directory;
}

} // namespace

RunFolder::RunFolder()
{
    std::string pattern = (TemporaryDirectory() / "tandrel-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
    {
        throw std::runtime_error("cannot make a temporary folder for the tests: " + pattern);
    }
    chmod(pattern.c_str(), 0711);
    path_ = pattern;
    owner_ = getpid();
    setenv("TMPDIR", path_.c_str(), 1);
    setenv("TEST_TMPDIR", path_.c_str(), 1);
}

RunFolder::~RunFolder()
{
    // A child forked by a test that ends through exit() must not take the
    // folder from under its parent.
    if (getpid() == owner_)
    {
        RemoveTree(path_);
    }
}

std::string PictureFolder()
{
    const std::string folder = TANDREL_TEST_PICTURES "/";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder;
}

void RemoveTree(const fs::path& root)
{
    fs::path tree = root.lexically_normal();
    if (!tree.has_filename())
    {
        tree = tree.parent_path();
    }
    const deeptree::Fd parent(open(tree.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.Valid())
    {
        deeptree::RemoveTreeAt(parent.Get(), tree.filename().string());
    }
}

} // namespace testrun
