// DOS paths and native paths.
#include "dos/Namespace.h"

#include "dos/Config.h"
#include "dos/FileErrors.h"
#include "dos/FileFacts.h"
#include "dos/ListingCache.h"
#include "platform/errors.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dosfs
{
namespace
{

// ---- names -----------------------------------------------------------------

// The characters a DOS name cannot hold; in DOS names they are U+F000 plus
// the character, three bytes of UTF-8: EF 80|81 xx.
constexpr std::string_view kUnrepresentable = "\\:*?\"<>|";
constexpr char32_t kPrivateBase = 0xF000;

bool IsUnrepresentable(char c)
{
    return kUnrepresentable.find(c) != std::string_view::npos;
}

void AppendPrivate(std::string& out, char c)
{
    const char32_t code = kPrivateBase + static_cast<unsigned char>(c);
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
}

// The character that the three bytes at text[i] stand for, or 0.
char PrivateCharacterAt(std::string_view text, std::size_t i)
{
    if (text.size() - i < 3 || static_cast<unsigned char>(text[i]) != 0xEF)
    {
        return 0;
    }
    const auto second = static_cast<unsigned char>(text[i + 1]);
    const auto third = static_cast<unsigned char>(text[i + 2]);
    if ((second != 0x80 && second != 0x81) || (third & 0xC0) != 0x80)
    {
        return 0;
    }
    const char c = static_cast<char>(((second & 0x01) << 6) | (third & 0x3F));
    return IsUnrepresentable(c) ? c : 0;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// What a name of a DOS path may not hold; the separators have been split off.
bool IsValidDosName(std::string_view name)
{
    return name.find_first_of(":*?\"<>|") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::string JoinNative(const std::string& directory, std::string_view name)
{
    std::string path = directory;
    if (path != "/")
    {
        path.push_back('/');
    }
    path.append(name);
    return path;
}

std::string JoinNative(const std::string& directory, const std::vector<std::string>& names,
                       std::size_t first)
{
    std::string path = directory;
    for (std::size_t i = first; i < names.size(); ++i)
    {
        if (path != "/")
        {
            path.push_back('/');
        }
        path.append(names[i]);
    }
    return path;
}

bool Exists(const NativeRef& entry)
{
    struct stat info = {};
    return fstatat(entry.Dir(), entry.Name(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether the path names an entry (a last link not followed); native then
// reaches it.
bool Exists(std::string path, NativeRef& native)
{
    NativeRef ref;
    if (OpenNativeRef(std::move(path), ref) != 0 || !Exists(ref))
    {
        return false;
    }
    native = std::move(ref);
    return true;
}

// The same for names[first...] below a directory already reached.
bool ExistsBelow(const NativeRef& directory, const std::vector<std::string>& names,
                 std::size_t first, NativeRef& native)
{
    std::string relative = names[first];
    for (std::size_t i = first + 1; i < names.size(); ++i)
    {
        relative.append("/").append(names[i]);
    }
    NativeRef ref;
    if (OpenNativeRefBelow(directory, relative, ref) != 0 || !Exists(ref))
    {
        return false;
    }
    native = std::move(ref);
    return true;
}

APIRET ErrorOfReaching(int error)
{
    return error == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(error);
}

APIRET ReachDirectory(const std::string& path, NativeRef& native)
{
    NativeRef ref;
    struct stat info = {};
    if (OpenNativeRef(path, ref) != 0 || fstatat(ref.Dir(), ref.Name(), &info, 0) != 0 ||
        !S_ISDIR(info.st_mode))
    {
        return ERROR_PATH_NOT_FOUND;
    }
    native = std::move(ref);
    return NO_ERROR;
}

// Adds one name of a path to the names so far: "." and empty names change
// nothing, ".." takes back the last name but never goes above the first.
void ApplyName(std::vector<std::string>& names, std::string_view name)
{
    if (name == "..")
    {
        if (!names.empty())
        {
            names.pop_back();
        }
    }
    else if (!name.empty() && name != ".")
    {
        names.emplace_back(name);
    }
}

// Appends the names of a DOS path, splitting on either separator, dropping
// empty names and applying "." and ".." to the names already there (".." at
// the top stays at the top). False for a name a DOS path cannot hold.
bool AppendDosNames(std::string_view path, std::vector<std::string>& names)
{
    std::size_t start = 0;
    while (start <= path.size())
    {
        std::size_t end = start;
        while (end < path.size() && !IsSeparator(path[end]))
        {
            ++end;
        }
        const std::string_view name = path.substr(start, end - start);
        if (!IsValidDosName(name))
        {
            return false;
        }
        ApplyName(names, name);
        start = end + 1;
    }
    return true;
}

// ---- resolution ------------------------------------------------------------

APIRET ResolveFrom(const std::string& root, const std::vector<std::string>& names, Resolve mode,
                   NativeRef& native)
{
    if (names.empty())
    {
        return ReachDirectory(root, native);
    }
    if (Exists(JoinNative(root, names, 0), native))
    {
        return NO_ERROR;
    }

    // Name by name, each step from the directory before, so that a path of
    // any depth is walked once.
    NativeRef directory;
    int error = OpenNativeRef(root, directory);
    for (std::size_t i = 0; error == 0 && i < names.size(); ++i)
    {
        const bool last = i + 1 == names.size();
        std::string match;
        const Lookup found = FindName(directory, names[i], match);
        if (found == Lookup::NoDirectory)
        {
            return ERROR_PATH_NOT_FOUND;
        }
        if (found != Lookup::Found)
        {
            if (last && mode == Resolve::ParentExists)
            {
                return ErrorOfReaching(OpenNativeRefBelow(directory, names[i], native));
            }
            if (found == Lookup::Denied)
            {
                return ERROR_ACCESS_DENIED;
            }
            return last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        }
        NativeRef entry;
        error = OpenNativeRefBelow(directory, match, entry);
        // Past a name in another case, the rest may well be exact again.
        if (error == 0 && !last && match != names[i] && ExistsBelow(entry, names, i + 1, native))
        {
            return NO_ERROR;
        }
        directory = std::move(entry);
    }
    if (error != 0)
    {
        return ErrorOfReaching(error);
    }
    native = std::move(directory);
    return NO_ERROR;
}

std::string WorkingDirectory()
{
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr)
    {
        return {};
    }
    std::string directory(cwd);
    std::free(cwd);
    return directory;
}

// Native names of a native path, "." and ".." applied as written.
std::vector<std::string> NativeNames(std::string_view path)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= path.size())
    {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view name = path.substr(start, end - start);
        ApplyName(names, name);
        start = end + 1;
    }
    return names;
}

bool HasDotNames(std::string_view path)
{
    for (std::string_view dots : {"/./", "/../"})
    {
        if (path.find(dots) != std::string_view::npos)
        {
            return true;
        }
    }
    const std::string_view tail = path.substr(path.rfind('/') + 1);
    return tail == "." || tail == "..";
}

std::string RealPath(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
    {
        return {};
    }
    std::string real(resolved);
    std::free(resolved);
    return real;
}

// An absolute native path without repeated separators and dot names. Where
// the names go through symbolic links, ".." is the kernel's.
std::string NormalNative(std::string_view path)
{
    if (HasDotNames(path))
    {
        std::string real = RealPath(std::string(path));
        if (!real.empty())
        {
            return real;
        }
    }
    std::string normal;
    for (const std::string& name : NativeNames(path))
    {
        normal.append("/").append(name);
    }
    return normal.empty() ? std::string("/") : normal;
}

// The kernel's spelling of the path, or of its directory when the last name
// does not exist.
std::string CanonicalNative(const std::string& path)
{
    std::string real = RealPath(path);
    if (!real.empty() || path == "/")
    {
        return real;
    }
    const std::size_t slash = path.rfind('/');
    std::string directory = RealPath(slash == 0 ? std::string("/") : path.substr(0, slash));
    return directory.empty() ? std::string() : JoinNative(directory, path.substr(slash + 1));
}

std::string DosFromNative(const Drive& drive, std::string_view native)
{
    std::string dos;
    dos.push_back(drive.letter);
    dos.append(":\\");
    const std::string_view inside = drive.root == "/" ? native : native.substr(drive.root.size());
    bool first = true;
    for (const std::string& name : NativeNames(inside))
    {
        if (!first)
        {
            dos.push_back('\\');
        }
        dos.append(NativeNameToDos(name));
        first = false;
    }
    return dos;
}

// What a user types or pastes from a terminal: "/home/me/docs", "~" and
// "~/docs" are native paths, where a DOS path always has a drive or a
// backslash.
bool IsNativeForm(std::string_view path)
{
    return path.front() == '/' || path == "~" || path.substr(0, 2) == "~/";
}

std::string NativeOfNativeForm(std::string_view path)
{
    if (path.front() != '~')
    {
        return std::string(path);
    }
    const std::string home = HomeDirectory();
    return home.empty() ? std::string() : home + std::string(path.substr(1));
}

bool IsWithin(std::string_view path, std::string_view root)
{
    return root == "/" || path == root ||
           (path.substr(0, root.size()) == root && path[root.size()] == '/');
}

// A walk never enters a hidden folder, so it never reaches what lies below one.
bool HasHiddenNameBelow(std::string_view path, std::string_view root)
{
    const std::string_view inside = root == "/" ? path : path.substr(root.size());
    return inside.find("/.") != std::string_view::npos;
}

} // namespace

std::string NativeNameToDos(std::string_view nativeName)
{
    std::string dos;
    dos.reserve(nativeName.size());
    for (const char c : nativeName)
    {
        if (IsUnrepresentable(c))
        {
            AppendPrivate(dos, c);
        }
        else
        {
            dos.push_back(c);
        }
    }
    return dos;
}

std::string DosNameToNative(std::string_view dosName)
{
    std::string native;
    native.reserve(dosName.size());
    for (std::size_t i = 0; i < dosName.size();)
    {
        const char c = PrivateCharacterAt(dosName, i);
        if (c != 0)
        {
            native.push_back(c);
            i += 3;
        }
        else
        {
            native.push_back(dosName[i]);
            ++i;
        }
    }
    return native;
}

namespace
{

// Whether the directory that holds a native path is there.
bool HasDirectory(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == 0 ? std::string("/") : path.substr(0, slash);
    if (!FitsPathMax(directory))
    {
        return true; // OpenNativeRef has opened it
    }
    struct stat info = {};
    return stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A native absolute path names the one file it spells, inside a drive: no
// name is looked up in another case and no character is mapped, so a file
// found once is never mistaken for a namesake.
APIRET SpeltNativeRef(std::string_view path, Resolve mode, NativeRef& native)
{
    if (path.find('\0') != std::string_view::npos)
    {
        return ERROR_INVALID_NAME;
    }
    const std::string normal = NormalNative(path);
    if (DriveOfNative(normal) == nullptr)
    {
        return ERROR_PATH_NOT_FOUND;
    }
    if (normal == "/")
    {
        return ReachDirectory(normal, native);
    }
    NativeRef ref;
    const int error = OpenNativeRef(normal, ref);
    if (error != 0)
    {
        return ErrorOfReaching(error);
    }
    if (!Exists(ref))
    {
        if (!HasDirectory(normal))
        {
            return ERROR_PATH_NOT_FOUND;
        }
        if (mode == Resolve::Existing)
        {
            return ERROR_FILE_NOT_FOUND;
        }
    }
    native = std::move(ref);
    return NO_ERROR;
}

} // namespace

APIRET ToNativeRef(std::string_view dosPath, Resolve mode, NativeRef& native)
{
    if (dosPath.empty())
    {
        return ERROR_FILE_NOT_FOUND; // as the kernel answers for ""
    }
    if (IsNativeForm(dosPath))
    {
        const std::string absolute = NativeOfNativeForm(dosPath);
        return absolute.empty() ? ERROR_PATH_NOT_FOUND : SpeltNativeRef(absolute, mode, native);
    }
    char letter = 0;
    std::string_view rest = dosPath;
    if (dosPath.size() >= 2 && dosPath[1] == ':')
    {
        if (std::isalpha(static_cast<unsigned char>(dosPath[0])) == 0)
        {
            return ERROR_INVALID_NAME;
        }
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(dosPath[0])));
        rest.remove_prefix(2);
    }

    // A relative path starts at the current directory when that is on its
    // drive, else at the drive's root; a path without a drive is on the
    // current directory's drive.
    std::vector<std::string> names;
    const bool relative = rest.empty() || !IsSeparator(rest.front());
    if (letter == 0 || relative)
    {
        std::string current;
        const bool hasCurrent = CurrentDirectory(current) == NO_ERROR;
        if (letter == 0 && !hasCurrent)
        {
            return ERROR_PATH_NOT_FOUND;
        }
        if (letter == 0)
        {
            letter = current[0];
        }
        if (relative && hasCurrent && letter == current[0])
        {
            AppendDosNames(std::string_view(current).substr(2), names);
        }
    }
    const Drive* drive = FindDrive(letter);
    if (drive == nullptr)
    {
        return ERROR_INVALID_DRIVE;
    }
    if (!AppendDosNames(rest, names))
    {
        return ERROR_INVALID_NAME;
    }
    for (std::string& name : names)
    {
        name = DosNameToNative(name);
    }
    return ResolveFrom(drive->root, names, mode, native);
}

bool ExactNative(std::string_view dosPath, std::string& native)
{
    if (dosPath.size() < 3 || dosPath[1] != ':' || !IsSeparator(dosPath[2]) ||
        std::isalpha(static_cast<unsigned char>(dosPath[0])) == 0)
    {
        return false;
    }
    const Drive* drive = FindDrive(dosPath[0]);
    std::vector<std::string> names;
    if (drive == nullptr || !AppendDosNames(dosPath.substr(2), names))
    {
        return false;
    }
    for (std::string& name : names)
    {
        name = DosNameToNative(name);
    }
    native = JoinNative(drive->root, names, 0);
    return true;
}

APIRET ToNative(std::string_view dosPath, Resolve mode, std::string& native)
{
    NativeRef ref;
    const APIRET rc = ToNativeRef(dosPath, mode, ref);
    if (rc == NO_ERROR)
    {
        native = ref.Full();
    }
    return rc;
}

APIRET ToDos(std::string_view nativePath, std::string& dos)
{
    if (nativePath.empty() || nativePath.find('\0') != std::string_view::npos)
    {
        return ERROR_PATH_NOT_FOUND;
    }
    std::string absolute(nativePath);
    if (absolute.front() != '/')
    {
        const std::string cwd = WorkingDirectory();
        if (cwd.empty())
        {
            return ERROR_PATH_NOT_FOUND;
        }
        absolute = JoinNative(cwd, absolute);
    }
    std::string normal = NormalNative(absolute);
    const Drive* drive = DriveOfNative(normal);
    if (drive == nullptr)
    {
        normal = CanonicalNative(normal);
        drive = normal.empty() ? nullptr : DriveOfNative(normal);
    }
    if (drive == nullptr)
    {
        return ERROR_PATH_NOT_FOUND;
    }
    dos = DosFromNative(*drive, normal);
    return NO_ERROR;
}

std::vector<std::string> DosNamesOnEveryDrive(std::string_view nativePath)
{
    std::string dos;
    std::string native;
    FileFacts place;
    if (ToDos(nativePath, dos) != NO_ERROR || !ExactNative(dos, native) ||
        ReadFacts(AT_FDCWD, native.c_str(), place) != 0)
    {
        return {};
    }
    std::vector<const Drive*> walkers;
    for (const Drive& drive : Drives())
    {
        FileFacts root;
        if (IsWithin(native, drive.root) && !HasHiddenNameBelow(native, drive.root) &&
            ReadFacts(AT_FDCWD, drive.root.c_str(), root) == 0 && root.mount == place.mount)
        {
            walkers.push_back(&drive);
        }
    }
    std::stable_sort(walkers.begin(), walkers.end(),
                     [](const Drive* a, const Drive* b)
                     { return a->root.size() < b->root.size(); });
    std::vector<std::string> names;
    for (const Drive* drive : walkers)
    {
        names.push_back(DosFromNative(*drive, native));
    }
    return names;
}

APIRET CurrentDirectory(std::string& dos)
{
    const std::string cwd = WorkingDirectory();
    if (cwd.empty())
    {
        return ERROR_PATH_NOT_FOUND;
    }
    return ToDos(cwd, dos);
}

} // namespace dosfs
