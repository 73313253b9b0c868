// The runtime's stat, access and rename on DOS paths, and its error number.
#include "platform/crt.h"

#include "dos/FileFacts.h"
#include "dos/Move.h"
#include "dos/Namespace.h"
#include "platform/errors.h"

#include <cctype>
#include <cerrno>
#include <new>
#include <string>

namespace crt
{
namespace
{

int FromErrno(int error)
{
    switch (error)
    {
    case ENOMEM:
        return CRT_ENOMEM;
    case ENOTDIR:
        return CRT_ENOTDIR;
    case ENOENT:
        return CRT_ENOENT;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
        return CRT_EACCES;
    case EEXIST:
    case ENOTEMPTY:
        return CRT_EEXIST;
    case EXDEV:
        return CRT_EXDEV;
    case ENOSPC:
    case EDQUOT:
        return CRT_ENOSPC;
    default:
        return CRT_EOTHER;
    }
}

int FromApiret(APIRET rc)
{
    switch (rc)
    {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
        return CRT_ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
        return CRT_EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
        return CRT_ENOMEM;
    case ERROR_FILE_EXISTS:
        return CRT_EEXIST;
    case ERROR_NOT_SAME_DEVICE:
        return CRT_EXDEV;
    case ERROR_DISK_FULL:
        return CRT_ENOSPC;
    default:
        return CRT_EOTHER;
    }
}

int Fail(int number)
{
    ErrorNumber() = number;
    return -1;
}

template <typename Body>
int Guarded(Body&& body) noexcept
{
    try
    {
        return body();
    }
    catch (const std::bad_alloc&)
    {
        return Fail(CRT_ENOMEM);
    }
    catch (...)
    {
        return Fail(CRT_EOTHER);
    }
}

// 0 is A:; the drive a path names, else the current one.
int DriveNumber(const char* path)
{
    if (std::isalpha(static_cast<unsigned char>(path[0])) != 0 && path[1] == ':')
    {
        return std::toupper(static_cast<unsigned char>(path[0])) - 'A';
    }
    std::string current;
    return dosfs::CurrentDirectory(current) == NO_ERROR ? current[0] - 'A' : 0;
}

unsigned short ModeOf(const dosfs::FileFacts& facts)
{
    unsigned short mode = dosfs::IsDirectory(facts) ? S_IFDIR_ : S_IFREG_;
    if (dosfs::IsOwnerReadable(facts))
    {
        mode |= S_IREAD_;
    }
    if (dosfs::IsOwnerWritable(facts))
    {
        mode |= S_IWRITE_;
    }
    return mode;
}

int StatPath(const char* path, Stat* st)
{
    if (path == nullptr || st == nullptr)
    {
        return Fail(CRT_EOTHER);
    }
    dosfs::NativeRef native;
    const APIRET rc = dosfs::ToNativeRef(path, dosfs::Resolve::Existing, native);
    if (rc != NO_ERROR)
    {
        return Fail(FromApiret(rc));
    }
    dosfs::FileFacts facts;
    const int error = dosfs::ReadFacts(native.Dir(), native.Name(), facts);
    if (error != 0)
    {
        return Fail(FromErrno(error));
    }
    st->st_mode = ModeOf(facts);
    st->st_drive = DriveNumber(path);
    st->st_size = static_cast<std::int64_t>(facts.size);
    st->st_mtime_ = facts.written.tv_sec;
    st->st_atime_ = facts.accessed.tv_sec;
    st->st_ctime_ = facts.created.tv_sec;
    return 0;
}

int AccessPath(const char* path, int mode)
{
    if (path == nullptr || (mode != 0 && mode != 2 && mode != 4 && mode != 6))
    {
        return Fail(CRT_EOTHER);
    }
    dosfs::NativeRef native;
    const APIRET rc = dosfs::ToNativeRef(path, dosfs::Resolve::Existing, native);
    if (rc != NO_ERROR)
    {
        return Fail(FromApiret(rc));
    }
    const int error = dosfs::CheckAccess(native.At(), (mode & 4) != 0, (mode & 2) != 0);
    return error == 0 ? 0 : Fail(FromErrno(error));
}

int RenamePath(const char* oldPath, const char* newPath)
{
    if (oldPath == nullptr || newPath == nullptr)
    {
        return Fail(CRT_EOTHER);
    }
    int error = 0;
    const APIRET rc = dosfs::MovePath(oldPath, newPath, error);
    if (rc != NO_ERROR)
    {
        return Fail(error != 0 ? FromErrno(error) : FromApiret(rc));
    }
    return 0;
}

} // namespace

int& ErrorNumber()
{
    thread_local int number = 0;
    return number;
}

int stat(const char* path, Stat* st)
{
    return Guarded([&] { return StatPath(path, st); });
}

int access(const char* path, int mode)
{
    return Guarded([&] { return AccessPath(path, mode); });
}

int rename(const char* oldPath, const char* newPath)
{
    return Guarded([&] { return RenamePath(oldPath, newPath); });
}

} // namespace crt
