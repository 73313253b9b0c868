// The drive map.
//
// The user's drive file, "drives" in the configuration directory, replaces
// the map made from the mount table. Its format, one drive per line:
//
//     # comment
//     C: /
//     T: /home/me/projects
//     E: cd /media/disc
//     N: network /srv/share
//
// A letter from C to Z (either case) and a colon, blanks, then an absolute
// native directory that runs to the end of the line (inner blanks belong to
// it, trailing blanks do not). Between the colon and the directory, kind
// words separated by blanks may say what the drive is, whatever the mount
// that holds the directory says: "cd" (optical, a CD-ROM file system) and
// "network" (a remote share). Lines that start with '#' and blank lines are
// ignored. A line of any other form, and a letter that an earlier line
// already gave, is skipped. A file without a single good line counts as no
// file.
#include "dos/Config.h"
#include "dos/Mounts.h"
#include "dos/Namespace.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

namespace dosfs
{
namespace
{

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    {
        text.remove_suffix(1);
    }
    return text;
}

// "/a//b/./c/../d/" as "/a/b/d".
std::string NormalDirectory(std::string_view path)
{
    std::vector<std::string_view> names;
    while (!path.empty())
    {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        if (name == "..")
        {
            if (!names.empty())
            {
                names.pop_back();
            }
        }
        else if (!name.empty() && name != ".")
        {
            names.push_back(name);
        }
        if (slash == std::string_view::npos)
        {
            break;
        }
        path.remove_prefix(slash + 1);
    }
    std::string normal;
    for (std::string_view name : names)
    {
        normal.append("/").append(name);
    }
    return normal.empty() ? std::string("/") : normal;
}

// The kernel's spelling of an existing directory, so that the paths it
// reports (the current directory, the executable) fall inside the drive.
std::string Canonical(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
    {
        return path;
    }
    std::string canonical(resolved);
    std::free(resolved);
    return canonical;
}

bool ReadWholeFile(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

std::vector<Drive> DrivesFromFile(const std::vector<MountEntry>& mounts)
{
    std::string text;
    if (!ReadWholeFile(ConfigDirectory() + "/drives", text))
    {
        return {};
    }
    std::vector<Drive> drives = ParseDriveFile(text);
    for (Drive& drive : drives)
    {
        drive.root = Canonical(drive.root);
        if (const MountEntry* mount = MountHolding(mounts, drive.root))
        {
            const bool optical = drive.optical;
            const bool remote = drive.remote;
            DescribeDrive(drive, *mount);
            drive.optical = drive.optical || optical;
            drive.remote = drive.remote || remote;
        }
    }
    return drives;
}

std::vector<Drive> LoadDrives()
{
    const std::vector<MountEntry> mounts = ReadMountTable();
    std::vector<Drive> drives = DrivesFromFile(mounts);
    return drives.empty() ? DrivesFromMounts(mounts) : drives;
}

struct DriveMap
{
    std::mutex mutex;
    bool loaded = false;
    std::vector<Drive> drives;
    std::atomic<std::uint64_t> generation{0};
};

DriveMap& TheMap()
{
    static DriveMap map;
    return map;
}

bool IsWithin(std::string_view path, std::string_view root)
{
    if (root == "/")
    {
        return !path.empty() && path.front() == '/';
    }
    return path.substr(0, root.size()) == root &&
           (path.size() == root.size() || path[root.size()] == '/');
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Takes the kind words off the front of what follows a drive's colon and
// marks the drive with them; false for a word that is not one.
bool TakeKindWords(std::string_view& rest, Drive& drive)
{
    rest = TrimBlanks(rest);
    while (!rest.empty() && rest.front() != '/')
    {
        std::size_t end = 0;
        while (end < rest.size() && !IsBlank(rest[end]))
        {
            ++end;
        }
        const std::string_view word = rest.substr(0, end);
        if (word == "cd")
        {
            drive.optical = true;
        }
        else if (word == "network")
        {
            drive.remote = true;
        }
        else
        {
            return false;
        }
        rest = TrimBlanks(rest.substr(end));
    }
    return true;
}

} // namespace

std::vector<Drive> ParseDriveFile(std::string_view text)
{
    std::vector<Drive> drives;
    while (!text.empty())
    {
        const std::size_t end = text.find('\n');
        const std::string_view line = TrimBlanks(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.size() < 3 || line[1] != ':')
        {
            continue;
        }
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
        std::string_view directory = line.substr(2);
        const bool spaced = IsBlank(line[2]) || line[2] == '/';
        Drive drive;
        if (letter < 'C' || letter > 'Z' || !spaced || !TakeKindWords(directory, drive) ||
            directory.empty() ||
            std::any_of(drives.begin(), drives.end(),
                        [&](const Drive& other) { return other.letter == letter; }))
        {
            continue;
        }
        drive.letter = letter;
        drive.root = NormalDirectory(directory);
        drives.push_back(std::move(drive));
    }
    std::sort(drives.begin(), drives.end(),
              [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
    return drives;
}

// Drives() hands out the map itself: ReloadDrives() belongs to start-up and
// tests, not to times when other threads are walking drives.
const std::vector<Drive>& Drives()
{
    DriveMap& map = TheMap();
    std::lock_guard lock(map.mutex);
    if (!map.loaded)
    {
        map.drives = LoadDrives();
        map.loaded = true;
    }
    return map.drives;
}

void ReloadDrives()
{
    DriveMap& map = TheMap();
    std::vector<Drive> drives = LoadDrives();
    std::lock_guard lock(map.mutex);
    map.drives = std::move(drives);
    map.loaded = true;
    ++map.generation;
}

std::uint64_t DrivesGeneration()
{
    return TheMap().generation.load();
}

const Drive* FindDrive(char letter)
{
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (const Drive& drive : Drives())
    {
        if (drive.letter == upper)
        {
            return &drive;
        }
    }
    return nullptr;
}

const Drive* DriveOfNative(std::string_view nativePath)
{
    const Drive* best = nullptr;
    for (const Drive& drive : Drives())
    {
        if (IsWithin(nativePath, drive.root) &&
            (best == nullptr || drive.root.size() > best->root.size()))
        {
            best = &drive;
        }
    }
    return best;
}

} // namespace dosfs
