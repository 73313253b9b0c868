// Native paths of any length as the system calls take them.
//
// A path that fits PATH_MAX is used as it stands, with AT_FDCWD, and costs no
// system call. A longer one is reached through its directory, opened with
// O_PATH in pieces that fit, and its last name; the calls that have no *at
// form take /proc/self/fd/<directory>/<name> for it.
#pragma once

#include <cstddef>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>

namespace dosfs
{

// One native file as the system calls reach it, while whoever made it keeps
// dir open. The *at calls take dir and name; the calls without an *at form
// (extended attributes, statfs) take path, which names the same file.
struct FileAt
{
    int dir = AT_FDCWD;    // AT_FDCWD, or an open directory
    const char* name = ""; // relative to dir; the whole path with AT_FDCWD
    const char* path = ""; // a path that fits PATH_MAX
};

// Whether a path (without its zero byte) fits PATH_MAX.
bool FitsPathMax(std::string_view path);

// A native path and what the system calls need to reach it. Owns the
// directory it holds open; moves, never copies.
class NativeRef
{
public:
    NativeRef() = default;
    ~NativeRef();
    NativeRef(NativeRef&& other) noexcept;
    NativeRef& operator=(NativeRef&& other) noexcept;
    NativeRef(const NativeRef&) = delete;
    NativeRef& operator=(const NativeRef&) = delete;

    // The whole absolute path, of any length.
    const std::string& Full() const { return full_; }
    int Dir() const { return dir_; }
    const char* Name() const { return full_.c_str() + nameAt_; }
    FileAt At() const;

    friend int OpenNativeRef(std::string full, NativeRef& out);
    friend int OpenNativeRefBelow(const NativeRef& directory, std::string_view relative,
                                  NativeRef& out);

private:
    NativeRef(std::string full, int dir, std::size_t nameAt);
    void Swap(NativeRef& other) noexcept;

    std::string full_;
    std::size_t nameAt_ = 0; // where Name() starts in full_
    int dir_ = AT_FDCWD;
    std::string procPath_; // for a path that does not fit
};

// An absolute native path: 0, or the error number of opening its directory.
// out is set only on success.
int OpenNativeRef(std::string full, NativeRef& out);

// The same for a path below a directory already reached (relative: names
// joined by '/'), walking only the part below it.
int OpenNativeRefBelow(const NativeRef& directory, std::string_view relative, NativeRef& out);

// openat with O_CLOEXEC. A process out of descriptors has its soft limit
// raised to the hard one and tries again: every search open on a deep tree
// holds one. -1 with errno on failure.
int OpenAt(int dir, const char* path, int flags);

// A directory stream of dir and name, following a last link as opendir
// does; null with errno on failure.
DIR* OpenDirectoryAt(int dir, const char* name);

} // namespace dosfs
