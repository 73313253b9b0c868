#include "dos/XattrSupport.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <set>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace dosfs
{
namespace
{

struct Unsupported
{
    std::mutex mutex;
    std::set<MountKey> mounts;
};

Unsupported& TheUnsupported()
{
    static Unsupported unsupported;
    return unsupported;
}

// A value may grow between asking for its size and reading it; a few rounds
// catch up with any sane writer.
constexpr int kReadAttempts = 4;
constexpr std::size_t kFirstGuess = 256;

template <typename Read>
int ReadGrowing(std::string& out, Read read)
{
    out.resize(kFirstGuess);
    for (int attempt = 0; attempt < kReadAttempts; ++attempt)
    {
        const ssize_t length = read(out.data(), out.size());
        if (length >= 0)
        {
            out.resize(static_cast<std::size_t>(length));
            return 0;
        }
        if (errno != ERANGE)
        {
            return errno;
        }
        const ssize_t needed = read(nullptr, 0);
        if (needed < 0)
        {
            return errno;
        }
        out.resize(static_cast<std::size_t>(needed) + kFirstGuess);
    }
    return ERANGE;
}

#if defined(__x86_64__) || defined(__aarch64__) || defined(__riscv)
constexpr long kGetXattrAt = 464;
constexpr long kListXattrAt = 465;
#else
constexpr long kGetXattrAt = -1;
constexpr long kListXattrAt = -1;
#endif

struct XattrArgs
{
    std::uint64_t value;
    std::uint32_t size;
    std::uint32_t flags;
};

std::atomic<bool> noXattrAt{kGetXattrAt < 0};

// An older kernel knows no such call (ENOSYS); a sandbox's system-call
// filter may refuse it (EPERM), where the path calls would be allowed.
bool CallRefused(int error)
{
    return error == ENOSYS || error == EPERM;
}

bool ThroughDirectory(const FileAt& file)
{
    return file.dir != AT_FDCWD && file.name[0] != '\0' && !noXattrAt.load();
}

ssize_t GetAt(const FileAt& file, const char* name, char* buffer, std::size_t size)
{
    if (ThroughDirectory(file))
    {
        XattrArgs args{reinterpret_cast<std::uintptr_t>(buffer),
                       static_cast<std::uint32_t>(std::min<std::size_t>(size, UINT32_MAX)), 0};
        const long result = syscall(kGetXattrAt, file.dir, file.name, AT_SYMLINK_NOFOLLOW, name,
                                    &args, sizeof args);
        if (result >= 0 || !CallRefused(errno))
        {
            return result;
        }
        noXattrAt.store(true);
    }
    return lgetxattr(file.path, name, buffer, size);
}

ssize_t ListAt(const FileAt& file, char* buffer, std::size_t size)
{
    if (ThroughDirectory(file))
    {
        const long result =
            syscall(kListXattrAt, file.dir, file.name, AT_SYMLINK_NOFOLLOW, buffer, size);
        if (result >= 0 || !CallRefused(errno))
        {
            return result;
        }
        noXattrAt.store(true);
    }
    return llistxattr(file.path, buffer, size);
}

} // namespace

int GetXattr(const FileAt& file, const char* name, std::string& value)
{
    return ReadGrowing(value, [&](char* buffer, std::size_t size)
                       { return GetAt(file, name, buffer, size); });
}

int ListXattrs(const FileAt& file, std::string& names)
{
    return ReadGrowing(names,
                       [&](char* buffer, std::size_t size) { return ListAt(file, buffer, size); });
}

ssize_t XattrSize(const FileAt& file, const char* name)
{
    return GetAt(file, name, nullptr, 0);
}

int GetXattr(const char* path, const char* name, std::string& value)
{
    return ReadGrowing(value, [&](char* buffer, std::size_t size)
                       { return lgetxattr(path, name, buffer, size); });
}

int ListXattrs(const char* path, std::string& names)
{
    return ReadGrowing(names, [&](char* buffer, std::size_t size)
                       { return llistxattr(path, buffer, size); });
}

bool XattrsUnsupported(const MountKey& mount)
{
    Unsupported& unsupported = TheUnsupported();
    std::lock_guard lock(unsupported.mutex);
    return unsupported.mounts.count(mount) != 0;
}

void NoteXattrsUnsupported(const MountKey& mount)
{
    Unsupported& unsupported = TheUnsupported();
    std::lock_guard lock(unsupported.mutex);
    unsupported.mounts.insert(mount);
}

} // namespace dosfs
