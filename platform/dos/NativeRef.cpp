#include "dos/NativeRef.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace dosfs
{
namespace
{

constexpr std::size_t kPathMax = PATH_MAX; // bytes, the zero byte included

void CloseDirectory(int fd)
{
    if (fd != AT_FDCWD)
    {
        close(fd);
    }
}

// The soft limit raised to the hard one; false when it already was there.
bool RaiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
    {
        return false;
    }
    limit.rlim_cur = limit.rlim_max;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// Opens a directory whose path (absolute, or relative to from) may be of
// any length, piece by piece, each piece ending at a name boundary and
// fitting PATH_MAX. The kernel follows links inside and at the end of each
// piece as it would in the whole path. from stays open. 0, or the error
// number.
int OpenDirectory(int from, std::string_view path, int& fd)
{
    int at = from;
    while (!path.empty())
    {
        std::size_t cut = path.size();
        if (!FitsPathMax(path))
        {
            cut = path.rfind('/', kPathMax - 1);
            if (cut == std::string_view::npos || cut == 0)
            {
                if (at != from)
                {
                    close(at);
                }
                return ENAMETOOLONG; // one name longer than PATH_MAX
            }
        }
        const std::string piece(path.substr(0, cut));
        const int next = OpenAt(at, piece.c_str(), O_PATH | O_DIRECTORY);
        const int error = errno;
        if (at != from)
        {
            close(at);
        }
        if (next < 0)
        {
            return error;
        }
        at = next;
        path.remove_prefix(std::min(cut + 1, path.size()));
    }
    if (at == from)
    {
        return EINVAL; // no name to open
    }
    fd = at;
    return 0;
}

} // namespace

bool FitsPathMax(std::string_view path)
{
    return path.size() < kPathMax;
}

NativeRef::~NativeRef()
{
    CloseDirectory(dir_);
}

NativeRef::NativeRef(NativeRef&& other) noexcept
{
    Swap(other);
}

NativeRef& NativeRef::operator=(NativeRef&& other) noexcept
{
    NativeRef moved(std::move(other));
    Swap(moved);
    return *this;
}

void NativeRef::Swap(NativeRef& other) noexcept
{
    full_.swap(other.full_);
    std::swap(nameAt_, other.nameAt_);
    std::swap(dir_, other.dir_);
    procPath_.swap(other.procPath_);
}

NativeRef::NativeRef(std::string full, int dir, std::size_t nameAt)
    : full_(std::move(full)), nameAt_(nameAt), dir_(dir)
{
    if (dir_ != AT_FDCWD)
    {
        procPath_ = "/proc/self/fd/" + std::to_string(dir_) + "/" + Name();
    }
}

FileAt NativeRef::At() const
{
    return {dir_, Name(), procPath_.empty() ? full_.c_str() : procPath_.c_str()};
}

int OpenNativeRef(std::string full, NativeRef& out)
{
    if (FitsPathMax(full))
    {
        out = NativeRef(std::move(full), AT_FDCWD, 0);
        return 0;
    }
    const std::size_t slash = full.rfind('/');
    if (slash == std::string::npos || slash + 1 == full.size())
    {
        return ENAMETOOLONG;
    }
    int dir = AT_FDCWD;
    const std::string_view whole = full;
    const int error = OpenDirectory(AT_FDCWD, slash == 0 ? "/" : whole.substr(0, slash), dir);
    if (error != 0)
    {
        return error;
    }
    out = NativeRef(std::move(full), dir, slash + 1);
    return 0;
}

int OpenNativeRefBelow(const NativeRef& directory, std::string_view relative, NativeRef& out)
{
    std::string full = directory.Full();
    if (full != "/")
    {
        full.push_back('/');
    }
    full.append(relative);
    if (FitsPathMax(full))
    {
        out = NativeRef(std::move(full), AT_FDCWD, 0);
        return 0;
    }
    const std::size_t slash = relative.rfind('/');
    const std::size_t nameLength =
        slash == std::string_view::npos ? relative.size() : relative.size() - slash - 1;
    if (nameLength == 0)
    {
        return ENAMETOOLONG;
    }
    const int base = OpenAt(directory.Dir(), directory.Name(), O_PATH | O_DIRECTORY);
    if (base < 0)
    {
        return errno;
    }
    int dir = base;
    if (slash != std::string_view::npos)
    {
        const int error = OpenDirectory(base, relative.substr(0, slash), dir);
        close(base);
        if (error != 0)
        {
            return error;
        }
    }
    const std::size_t nameAt = full.size() - nameLength;
    out = NativeRef(std::move(full), dir, nameAt);
    return 0;
}

int OpenAt(int dir, const char* path, int flags)
{
    const int fd = openat(dir, path, flags | O_CLOEXEC);
    if (fd >= 0 || errno != EMFILE || !RaiseDescriptorLimit())
    {
        return fd;
    }
    return openat(dir, path, flags | O_CLOEXEC);
}

DIR* OpenDirectoryAt(int dir, const char* name)
{
    const int fd = OpenAt(dir, name, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
    {
        return nullptr;
    }
    DIR* stream = fdopendir(fd);
    if (stream == nullptr)
    {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return stream;
}

} // namespace dosfs
