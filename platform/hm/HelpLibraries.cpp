// Finding and reading help libraries, and reading help tables from the
// resources.
//
// A library name with a drive or a directory in it is a DOS path. A bare
// name is looked for beside the executable, then in each directory of the
// HELP environment variable, without regard to case. HELP separates its
// directories with ';' (DOS paths, "C:\HELP;D:\DOCS") or ':' (native paths,
// "/usr/share/help:/opt/help"); a piece that starts with a drive letter is a
// DOS path, one that starts with '/' a native path.
#include "dos/CaseFold.h"
#include "dos/Executable.h"
#include "dos/Namespace.h"
#include "hm/HelpManager.h"
#include "pm/Resources.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace hm
{
namespace
{

constexpr off_t kMaxLibrarySize = 64 << 20;

bool HasDirectory(std::string_view name)
{
    return name.find_first_of("\\/:") != std::string_view::npos;
}

bool StartsWithDrive(std::string_view text)
{
    return text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) != 0 &&
           text[1] == ':';
}

std::vector<std::string_view> Split(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> pieces;
    while (!text.empty())
    {
        const std::size_t cut = text.find_first_of(separators);
        const std::string_view piece = text.substr(0, cut);
        if (!piece.empty())
        {
            pieces.push_back(piece);
        }
        if (cut == std::string_view::npos)
        {
            break;
        }
        text.remove_prefix(cut + 1);
    }
    return pieces;
}

// The native directories of the HELP environment variable, in order.
std::vector<std::string> HelpDirectories()
{
    std::vector<std::string> directories;
    const char* help = std::getenv("HELP");
    if (help == nullptr)
    {
        return directories;
    }
    for (std::string_view piece : Split(help, ";"))
    {
        const std::vector<std::string_view> parts =
            StartsWithDrive(piece) ? std::vector<std::string_view>{piece} : Split(piece, ":");
        for (std::string_view part : parts)
        {
            std::string native;
            if (part.front() == '/')
            {
                native = std::string(part);
            }
            else if (dosfs::ToNative(part, dosfs::Resolve::Existing, native) != NO_ERROR)
            {
                continue;
            }
            directories.push_back(native);
        }
    }
    return directories;
}

// The file of that name in a native directory: the exact name, else one that
// matches it without regard to case; empty when there is none.
std::string FindInDirectory(const std::string& directory, const std::string& name)
{
    const std::string exact = directory + "/" + name;
    struct stat st;
    if (stat(exact.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    {
        return exact;
    }
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr)
    {
        return {};
    }
    std::string found;
    while (const dirent* entry = readdir(dir))
    {
        if (dosfs::SameNameIgnoringCase(entry->d_name, name))
        {
            found = directory + "/" + entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

std::string FindLibrary(std::string_view name)
{
    std::string native;
    if (HasDirectory(name))
    {
        return dosfs::ToNative(name, dosfs::Resolve::Existing, native) == NO_ERROR ? native
                                                                                   : std::string();
    }
    const std::string nativeName = dosfs::DosNameToNative(name);
    std::vector<std::string> directories;
    if (std::string beside = dosexec::ExecutableDirectory(); !beside.empty())
    {
        directories.push_back(beside);
    }
    for (std::string& directory : HelpDirectories())
    {
        directories.push_back(std::move(directory));
    }
    for (const std::string& directory : directories)
    {
        if (native = FindInDirectory(directory, nativeName); !native.empty())
        {
            return native;
        }
    }
    return {};
}

bool ReadAll(int fd, std::vector<std::byte>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::shared_ptr<const LoadedLibrary> ReadLibrary(const std::string& native)
{
    const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        return nullptr;
    }
    auto loaded = std::make_shared<LoadedLibrary>();
    struct stat st;
    bool read = false;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxLibrarySize)
    {
        loaded->bytes.resize(static_cast<std::size_t>(st.st_size));
        read = ReadAll(fd, loaded->bytes);
    }
    close(fd);
    if (!read)
    {
        return nullptr;
    }
    loaded->library = res::ParseHelpLibrary(res::Bytes(loaded->bytes.data(), loaded->bytes.size()));
    return loaded->library ? loaded : nullptr;
}

std::optional<std::vector<res::HelpSubtableEntry>> LoadSubtable(USHORT id, HMODULE hmod)
{
    std::optional<res::Bytes> bytes = pm::FindResource(hmod, RT_HELPSUBTABLE, id);
    if (!bytes)
    {
        return std::vector<res::HelpSubtableEntry>{}; // an entry without controls
    }
    return res::ParseHelpSubtable(*bytes);
}

} // namespace

std::vector<std::shared_ptr<const LoadedLibrary>> LoadLibraries(PCSZ names)
{
    std::vector<std::shared_ptr<const LoadedLibrary>> libraries;
    if (names == nullptr)
    {
        return libraries;
    }
    for (std::string_view name : Split(names, " \t"))
    {
        const std::string native = FindLibrary(name);
        std::shared_ptr<const LoadedLibrary> library =
            native.empty() ? nullptr : ReadLibrary(native);
        if (!library)
        {
            return {};
        }
        libraries.push_back(std::move(library));
    }
    return libraries;
}

std::optional<HelpTable> LoadHelpTable(ULONG tableId, HMODULE hmod)
{
    if (HIUSHORT(tableId) != 0xFFFF || LOUSHORT(tableId) == 0)
    {
        return std::nullopt;
    }
    std::optional<res::Bytes> bytes = pm::FindResource(hmod, RT_HELPTABLE, LOUSHORT(tableId));
    if (!bytes)
    {
        return std::nullopt;
    }
    std::optional<std::vector<res::HelpTableEntry>> entries = res::ParseHelpTable(*bytes);
    if (!entries)
    {
        return std::nullopt;
    }
    HelpTable table;
    for (const res::HelpTableEntry& entry : *entries)
    {
        std::optional<std::vector<res::HelpSubtableEntry>> controls =
            LoadSubtable(entry.subtable, hmod);
        if (!controls)
        {
            return std::nullopt;
        }
        table[entry.window] = TableEntry{std::move(*controls), entry.extendedPanel};
    }
    return table;
}

} // namespace hm
