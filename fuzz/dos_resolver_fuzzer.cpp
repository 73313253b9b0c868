// DOS paths resolved against a real tree: a small tree of its own, mapped as
// drive T:, with names that differ only by case, names no DOS name can hold,
// a link inside the tree and a folder the current directory stands in. The
// input is one DOS path, absolute or relative, or a native one.
#include "Checks.h"
#include "dos/Config.h"
#include "dos/Namespace.h"
#include "platform/errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace
{

std::string treeRoot;
// Relative paths resolve from the tree's "here" folder, the current directory
// while an input is tried; libFuzzer's own relative paths need the first one.
int hereFolder = -1;
int fuzzerFolder = -1;
std::filesystem::path scratchFolder;

void RemoveScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(scratchFolder, ignored);
}

using fuzzcheck::Require;

void MakeFile(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

void MakeTree(const std::filesystem::path& tree)
{
    MakeFile(tree / "Docs" / "Readme.TXT");
    MakeFile(tree / "Docs" / "Sub Dir" / "deep.c");
    MakeFile(tree / "CASE.txt");
    MakeFile(tree / "case.TXT");
    MakeFile(tree / "co:lon?.txt");
    MakeFile(tree / "bad\xff.txt");
    MakeFile(tree / "here" / "now.txt");
    std::filesystem::create_symlink("Docs", tree / "ToDocs");
    std::filesystem::create_symlink("missing", tree / "Dangling");
}

bool UnderTheTree(const std::string& native)
{
    return native == treeRoot || native.starts_with(treeRoot + "/");
}

bool Exists(const std::string& path)
{
    struct stat facts;
    return lstat(path.c_str(), &facts) == 0;
}

bool IsDirectory(const std::string& path)
{
    struct stat facts;
    return stat(path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

// U+F000 to U+F0FF, the forms of the characters a DOS name cannot hold.
bool HoldsPrivateUseForm(const std::string& native)
{
    for (std::size_t at = 0; at + 1 < native.size(); ++at)
    {
        if (static_cast<unsigned char>(native[at]) == 0xEF &&
            (static_cast<unsigned char>(native[at + 1]) & 0xFC) == 0x80)
        {
            return true;
        }
    }
    return false;
}

std::string Parent(const std::string& native)
{
    const std::size_t slash = native.rfind('/');
    return slash == 0 ? "/" : native.substr(0, slash);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tandrel-resolver-XXXXXX");
    Require(mkdtemp(pattern.data()) != nullptr);
    const std::filesystem::path base = std::filesystem::canonical(pattern);
    scratchFolder = base;
    std::atexit(RemoveScratchFolder);
    treeRoot = (base / "tree").string();
    MakeTree(treeRoot);
    setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
    std::filesystem::create_directories(ConfigDirectory());
    std::ofstream(ConfigDirectory() + "/drives") << "T: " << treeRoot << "\n";
    dosfs::ReloadDrives();
    hereFolder = open((base / "tree" / "here").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fuzzerFolder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Require(hereFolder >= 0 && fuzzerFolder >= 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Require(fchdir(hereFolder) == 0);
    for (const dosfs::Resolve mode : {dosfs::Resolve::Existing, dosfs::Resolve::ParentExists})
    {
        std::string native;
        if (dosfs::ToNative(input, mode, native) != NO_ERROR)
        {
            continue;
        }
        // What resolves names the drive's tree, never a place above it.
        Require(UnderTheTree(native));
        if (mode == dosfs::Resolve::Existing)
        {
            Require(Exists(native));
        }
        else
        {
            Require(IsDirectory(Parent(native)));
        }
        // A resolved path spelled exactly resolves to itself. A native path
        // names a new file exactly as spelt, where its DOS name may find a
        // file of the same name in other case; and a native name that holds
        // the private-use forms themselves has no DOS name of its own.
        std::string dos;
        Require(dosfs::ToDos(native, dos) == NO_ERROR);
        if (HoldsPrivateUseForm(native))
        {
            continue;
        }
        std::string again;
        Require(dosfs::ToNative(dos, mode, again) == NO_ERROR);
        Require(again == native || (!Exists(native) && Exists(again)));
    }
    Require(fchdir(fuzzerFolder) == 0);
    return 0;
}
