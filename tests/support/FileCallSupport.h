// What the tests of the file calls share: a drive T: on a temporary tree
// (DriveFixture), extended attributes read and written directly, file times,
// mounts made for one test, and a search run to its end.
#pragma once

#include "platform/dos.h"
#include "support/DriveFixture.h"
#include "support/LocalTime.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace filetest
{

inline std::optional<std::string> Xattr(const std::string& path, const char* name)
{
    char buffer[65536];
    const ssize_t length = lgetxattr(path.c_str(), name, buffer, sizeof buffer);
    if (length < 0)
    {
        return std::nullopt;
    }
    return std::string(buffer, static_cast<std::size_t>(length));
}

inline void SetXattr(const std::string& path, const char* name, const std::string& value)
{
    ASSERT_EQ(lsetxattr(path.c_str(), name, value.data(), value.size(), 0), 0)
        << name << ": " << std::strerror(errno);
}

inline void SetWriteTime(const std::string& path, time_t seconds, long nanoseconds = 0)
{
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0)
        << std::strerror(errno);
}

inline mode_t ModeOf(const std::string& path)
{
    struct stat info
    {
    };
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

// A file system mounted on a directory until the end of the scope. Mounting
// takes root and a kernel that lets this process mount.
class ScopedMount
{
public:
    ScopedMount(const std::string& source, const std::string& target, const char* type,
                unsigned long flags)
        : target_(target)
    {
        if (geteuid() != 0)
        {
            error_ = "mounting needs root";
        }
        else if (mount(source.c_str(), target.c_str(), type, flags, nullptr) != 0)
        {
            error_ = std::string("mount failed: ") + std::strerror(errno);
        }
        else
        {
            mounted_ = true;
        }
    }
    ~ScopedMount()
    {
        if (mounted_)
        {
            umount2(target_.c_str(), MNT_DETACH);
        }
    }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Error() const { return error_; }

private:
    std::string target_;
    std::string error_;
    bool mounted_ = false;
};

struct Found
{
    std::string name;
    ULONG attributes = 0;
    FILEFINDBUF3 entry{};
};

// Every entry of a search, one per call as the program asks for them.
inline std::vector<Found> FindAll(const std::string& spec, ULONG attribute,
                                  APIRET* firstResult = nullptr)
{
    std::vector<Found> found;
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF3 entry{};
    ULONG count = 1;
    APIRET rc =
        DosFindFirst(spec.c_str(), &handle, attribute, &entry, sizeof entry, &count, FIL_STANDARD);
    if (firstResult != nullptr)
    {
        *firstResult = rc;
    }
    if (rc != NO_ERROR)
    {
        EXPECT_EQ(handle, HDIR_CREATE) << "no handle for a search that found nothing";
        return found;
    }
    while (rc == NO_ERROR)
    {
        EXPECT_EQ(count, 1u);
        found.push_back({entry.achName, entry.attrFile, entry});
        count = 1;
        rc = DosFindNext(handle, &entry, sizeof entry, &count);
    }
    EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
    EXPECT_EQ(DosFindClose(handle), NO_ERROR);
    return found;
}

inline std::set<std::string> NamesOf(const std::vector<Found>& found)
{
    std::set<std::string> names;
    for (const Found& f : found)
    {
        names.insert(f.name);
    }
    return names;
}

inline std::set<std::string> Names(const std::string& spec, ULONG attribute)
{
    return NamesOf(FindAll(spec, attribute));
}

inline std::optional<Found> FindOne(const std::vector<Found>& found, const std::string& name)
{
    for (const Found& f : found)
    {
        if (f.name == name)
        {
            return f;
        }
    }
    return std::nullopt;
}

// The DOS form of a native name character that DOS names cannot hold.
inline std::string Private(char c)
{
    const unsigned code = 0xF000u + static_cast<unsigned char>(c);
    std::string utf8;
    utf8.push_back(static_cast<char>(0xE0 | (code >> 12)));
    utf8.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    return utf8;
}

} // namespace filetest
