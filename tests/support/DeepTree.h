// A chain of directories far deeper than a path of PATH_MAX bytes reaches,
// made, looked at and removed with the *at calls one level at a time, never
// through the platform.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace deeptree
{

// An open descriptor, closed at the end of its scope.
class Fd
{
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
        {
            close(fd_);
        }
    }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }

private:
    int fd_;
};

constexpr int kOpenDirectory = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Unlinks everything in the directory but its subdirectories; sub is the
// first of those, empty when there is none. False when something could not
// be read or removed.
inline bool ClearFiles(int dir, std::string& sub)
{
    sub.clear();
    DIR* stream = fdopendir(dup(dir));
    if (stream == nullptr)
    {
        return false;
    }
    bool cleared = true;
    while (const dirent* entry = readdir(stream))
    {
        const std::string name = entry->d_name;
        struct stat info
        {
        };
        if (name == "." || name == ".." ||
            fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        {
            continue;
        }
        if (S_ISDIR(info.st_mode))
        {
            sub = sub.empty() ? name : sub;
        }
        else if (unlinkat(dir, name.c_str(), 0) != 0)
        {
            cleared = false;
        }
    }
    closedir(stream);
    return cleared;
}

// Opens the subdirectory name of dir, first giving its owner back the rights
// a test may have taken from it.
inline Fd OpenToRemove(int dir, const std::string& name)
{
    fchmodat(dir, name.c_str(), S_IRWXU, 0);
    return Fd(openat(dir, name.c_str(), kOpenDirectory));
}

// Removes name (in dir) and everything below it, however deep, with one
// directory open at a time: down into the first subdirectory until there is
// none, then back up through "..". Folders the test shut are opened again.
inline bool RemoveTreeAt(int dir, const std::string& name)
{
    struct stat info
    {
    };
    if (fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    {
        return errno == ENOENT;
    }
    if (!S_ISDIR(info.st_mode))
    {
        return unlinkat(dir, name.c_str(), 0) == 0;
    }
    std::vector<std::string> names{name}; // from dir down to current
    Fd current = OpenToRemove(dir, name);
    while (current.Valid())
    {
        std::string sub;
        if (!ClearFiles(current.Get(), sub))
        {
            return false;
        }
        if (!sub.empty())
        {
            current = OpenToRemove(current.Get(), sub);
            names.push_back(sub);
            continue;
        }
        Fd up(openat(current.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!up.Valid() || unlinkat(up.Get(), names.back().c_str(), AT_REMOVEDIR) != 0)
        {
            return false;
        }
        names.pop_back();
        if (names.empty())
        {
            return true;
        }
        current = std::move(up);
    }
    return false;
}

// "deep0001", "deep0002", ...: eight characters a level.
inline std::string LevelName(int level)
{
    char name[16];
    std::snprintf(name, sizeof name, "deep%04d", level);
    return name;
}

inline std::string UpperCase(std::string text)
{
    for (char& c : text)
    {
        if (c >= 'a' && c <= 'z')
        {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// levels directories under top: top/deep0001/deep0002/... Depth 0 is top.
class DeepTree
{
public:
    // dosTop is top as a DOS path without a trailing separator ("T:").
    DeepTree(std::string top, std::string dosTop, int levels)
        : top_(std::move(top)), dosTop_(std::move(dosTop)), levels_(levels)
    {
        Fd dir(openat(AT_FDCWD, top_.c_str(), kOpenDirectory));
        for (int level = 1; level <= levels && dir.Valid(); ++level)
        {
            const std::string name = LevelName(level);
            EXPECT_EQ(mkdirat(dir.Get(), name.c_str(), 0755), 0) << std::strerror(errno);
            dir = Fd(openat(dir.Get(), name.c_str(), kOpenDirectory));
        }
        made_ = dir.Valid();
    }
    ~DeepTree()
    {
        Fd top(openat(AT_FDCWD, top_.c_str(), kOpenDirectory));
        EXPECT_TRUE(RemoveTreeAt(top.Get(), LevelName(1))) << std::strerror(errno);
    }
    DeepTree(const DeepTree&) = delete;
    DeepTree& operator=(const DeepTree&) = delete;

    bool Made() const { return made_; }
    int Levels() const { return levels_; }

    std::string Native(int depth) const
    {
        std::string path = top_;
        for (int level = 1; level <= depth; ++level)
        {
            path += "/" + LevelName(level);
        }
        return path;
    }

    std::string Dos(int depth) const
    {
        std::string path = dosTop_;
        for (int level = 1; level <= depth; ++level)
        {
            path += "\\" + LevelName(level);
        }
        return depth == 0 ? path + "\\" : path;
    }

    // The directory at depth, opened level by level (O_PATH unless asked).
    Fd Open(int depth, int flags = O_PATH | O_DIRECTORY) const
    {
        const auto flagsAt = [&](int level)
        { return (level == depth ? flags : O_PATH | O_DIRECTORY) | O_CLOEXEC; };
        Fd dir(openat(AT_FDCWD, top_.c_str(), flagsAt(0)));
        for (int level = 1; level <= depth && dir.Valid(); ++level)
        {
            dir = Fd(openat(dir.Get(), LevelName(level).c_str(), flagsAt(level)));
        }
        return dir;
    }

    void Write(int depth, const std::string& name, const std::string& content) const
    {
        const Fd dir = Open(depth);
        Fd file(openat(dir.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        ASSERT_TRUE(file.Valid()) << name << ": " << std::strerror(errno);
        ASSERT_EQ(write(file.Get(), content.data(), content.size()),
                  static_cast<ssize_t>(content.size()));
    }

    // lstat of a name at depth; st_mode 0 when it is missing.
    struct stat Stat(int depth, const std::string& name) const
    {
        struct stat info
        {
        };
        const Fd dir = Open(depth);
        if (fstatat(dir.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        {
            info.st_mode = 0;
        }
        return info;
    }

private:
    std::string top_;
    std::string dosTop_;
    int levels_;
    bool made_ = false;
};

} // namespace deeptree
