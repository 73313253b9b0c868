#include "dos/XattrSupport.h"

#include <cerrno>
#include <mutex>
#include <set>
#include <sys/xattr.h>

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

} // namespace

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
